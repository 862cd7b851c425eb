// The program's start: the window is on the screen before any journal is read; a batch an
// earlier run left unfinished is still offered for recovery, right after.
#include <QEvent>
#include <QTest>
#include <fstream>

#include "gui/GuiTestUtil.h"
#include "main/StartUpUi.h"
#include "rename/Journal.h"

using guitest::ScriptedPrompts;
using testutil::Exists;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Counts the messages shown when the watched window first painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const ScriptedPrompts& prompts) : prompts_(prompts) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && messagesAtPaint < 0)
            messagesAtPaint = static_cast<int>(prompts_.messages.size());
        return false;
    }
    int messagesAtPaint = -1;

private:
    const ScriptedPrompts& prompts_;
};

// A finished batch of `moves` moves, written as the journal's text (the files it names
// need not exist: only the history would ever read it).
void WriteFinishedJournal(const std::string& path, int moves)
{
    std::ofstream out(path, std::ios::binary);
    out << kJournalMagic << "\nbatch rename 1700000000\n";
    for (int i = 0; i < moves; ++i)
        out << "m " << i << " 1 " << 1000 + i << " /nowhere/ old" << i << ".txt new" << i << ".txt\n";
    out << "begin\n";
    for (int i = 0; i < moves; ++i)
        out << "d " << i << '\n';
    out << "end " << moves << '\n';
}

}  // namespace

TEST(StartUp, WindowPaintsBeforeTheRecoveryPromptThatStillComes)
{
    TempDir program, journals, data;
    WriteFinishedJournal(journals.file("1.journal"), 200000);
    // An interrupted batch: the plan is on disk, one of its two moves made, then the
    // process is gone (the writer closes without "end").
    WriteFile(data.file("a.txt"), "A");
    WriteFile(data.file("b.txt"), "B");
    {
        JournalWriter writer(journals.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, data.folder(), "a.txt", "x.txt"},
                                                       {1, data.folder(), "b.txt", "y.txt"}}));
        ASSERT_EQ(std::rename(data.file("a.txt").c_str(), data.file("x.txt").c_str()), 0);
        writer.Done(0);
    }

    AppState state;
    state.programFolder = program.folder();
    state.journalFolder = journals.folder();
    ScriptedPrompts prompts;
    prompts.choices = {1};  // "回滚": roll the interrupted batch back
    MainWindow window(state, prompts);
    FirstPaint paint(prompts);
    window.installEventFilter(&paint);

    StartMainWindow(window, {}, data.folder());
    EXPECT_TRUE(prompts.messages.empty()) << "nothing is asked before the window is up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.messages.size() >= 2; }, 10000));
    EXPECT_EQ(paint.messagesAtPaint, 0);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8("上次的更名没有完成")));
    EXPECT_TRUE(prompts.messages[1].text.contains(QString::fromUtf8("已回滚中断的更名")));
    EXPECT_TRUE(Exists(data.file("a.txt")));
    EXPECT_TRUE(Exists(data.file("b.txt")));
    EXPECT_FALSE(Exists(data.file("x.txt")));
    EXPECT_EQ(prompts.messages.size(), 2u) << "the finished batch is not offered";
}

// Paths named on the command line are listed after the recovery, as before.
TEST(StartUp, CommandLinePathsAreAddedAfterTheFirstPaint)
{
    TempDir program, journals, data;
    WriteFile(data.file("song.mp3"), "x");
    AppState state;
    state.programFolder = program.folder();
    state.journalFolder = journals.folder();
    ScriptedPrompts prompts;
    MainWindow window(state, prompts);
    StartMainWindow(window, {"song.mp3"}, data.folder());
    EXPECT_EQ(state.files.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.files.count() == 1; }, 10000));
    EXPECT_EQ(state.files.names[0], "song.mp3");
}
