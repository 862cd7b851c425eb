// The window before, during and after a batch, driven by control names: the question
// before renaming names not shown, the tool tips of every party of a clash and a mark
// colour that reads on any colours, the summary's details, the window that counts a long
// add or rename and stops it, interrupted batches in the history, the folder chooser's
// start and the rule panel kept across a restart.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "gui/GuiTestUtil.h"
#include "historywindow/HistoryWindow.h"
#include "main/Actions.h"
#include "main/ListController.h"
#include "main/PreviewDriver.h"
#include "rename/Journal.h"
#include "tags/Id3v2Writer.h"
#include "ui_HistoryWindow.h"
#include "widgets/ColorrefUi.h"
#include "widgets/LongWorkWindowUi.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::ReadFile;
using testutil::Snapshot;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Plays the user who clicks 取消 in the window of a long command once `when(done)` holds;
// keeps the first count the window showed.
class CancelWhen : public QObject {
public:
    // Installs the filter on the whole application, so it sees the Show event of a progress window
    // that the command creates after this object exists; construct it before triggering the
    // command.
    explicit CancelWhen(std::function<bool(qulonglong)> when) : when_(std::move(when))
    {
        qApp->installEventFilter(this);
    }
    // Removes the filter when the object goes out of scope, so later tests in the same process no
    // longer have their events run through it.
    ~CancelWhen() override { qApp->removeEventFilter(this); }

    // Label text at the first countShown signal, which comes before any click; the tests check it
    // against the count the window opens with.
    QString firstText;
    // Makes sure the button is clicked at most once, even though later counts still satisfy the
    // condition.
    bool clicked = false;

protected:
    // Only reacts to the Show event of a LongWorkWindow named 进度窗口; at that point it hooks that
    // window's countShown signal, which then reads the label and may click 取消.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<LongWorkWindow*>(watched);
        if (window && event->type() == QEvent::Show && window->objectName() == QStringLiteral("进度窗口")) {
            // `this` is the context of the connection, so Qt drops the connection when this object
            // is destroyed and the lambda never runs with a dangling `this`.
            connect(window, &LongWorkWindow::countShown, this, [this, window](qulonglong done, qulonglong) {
                if (firstText.isEmpty())
                    firstText = window->findChild<QLabel*>(QStringLiteral("进度文字标签"))->text();
                // The click happens inside the countShown slot, so it lands while the command is
                // still running and between two counts, which is where cancelling is tested.
                if (!clicked && when_(done)) {
                    clicked = true;
                    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("取消按钮")), Qt::LeftButton);
                }
            });
        }
        // Returning false lets the Show event go on to the window unchanged.
        return false;
    }

private:
    std::function<bool(qulonglong)> when_;
};

class BatchTrustTest : public WindowTest {
protected:
    // Each file is written before AddRows runs, with its own name as its content, so the rows are
    // added from files that already exist in `data`.
    void MakeRows(const std::vector<std::string>& names)
    {
        for (const auto& n : names)
            WriteFile(data.file(n), n);
        AddRows(names, data.folder());
    }
    // Reads the tool tip the list model gives one cell; the clash test compares these texts word
    // for word.
    QString Tip(int row, int column)
    {
        return guitest::Model(*window).index(row, column).data(Qt::ToolTipRole).toString();
    }
    // Index 1 of 选择夹 is the page that holds the find and replace boxes; filling them changes the
    // current rule.
    void ReplaceRule(const QString& find, const QString& by)
    {
        ui().选择夹->setCurrentIndex(1);
        ui().查找内容编辑框->setText(find);
        ui().替换为编辑框->setText(by);
    }
    // The rename command is the toolbar action at index 5; the tests trigger it rather than
    // clicking a button.
    QAction* Rename() { return guitest::ToolbarButton(*window, 5); }
    // A fresh temporary folder for the files of one test.
    TempDir data;
};

TEST_F(BatchTrustTest, RenamingNamesNotShownAsksFirst)
{
    // One scenario: the three preview settings, whether 预览 is pressed, and how many rows the
    // question should say are not yet shown.
    struct Case {
        const char* title;
        int autoPreview, previewAll, previewCount;
        bool pressPreview;  // "预览" after the rule's last change
        int unshown;        // the K of the question; 0: no question
    };
    // Worked example: with automatic preview on and previewCount 2, rows a1 and b1 are previewed
    // and c1 is not, so K is 1; with automatic preview off and 预览 never pressed, all three rows
    // are unshown, so K is 3.
    const std::vector<Case> cases{
        {"automatic preview off, nothing previewed", 0, 0, 10, false, 3},
        {"automatic preview of the first two rows", 1, 0, 2, false, 1},
        {"automatic preview off, 预览 pressed", 0, 0, 10, true, 0},
        {"automatic preview of every row", 1, 1, 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case reopens the window, so settings and rows from the case before do not carry
        // over.
        Open();
        TempDir folder;
        for (const char* n : {"a1.txt", "b1.txt", "c1.txt"})
            WriteFile(folder.file(n), n);
        // The settings are set before AddRows, so adding the rows already previews by them.
        state->settings.autoPreview = c.autoPreview;
        state->settings.previewAll = c.previewAll;
        state->settings.previewCount = c.previewCount;
        AddRows({"a1.txt", "b1.txt", "c1.txt"}, folder.folder());
        ReplaceRule(QStringLiteral("1"), QStringLiteral("2"));
        if (c.pressPreview)
            guitest::ToolbarButton(*window, 4)->trigger();
        // The scripted answer is "否" with the tick box left empty; it is used only if a question
        // is asked.
        prompts.checkedAnswers = {{false, false}};  // "否"
        Rename()->trigger();
        // When no question is due, the rename goes ahead: c1.txt becomes c2.txt and the summary is
        // the only message; it is cleared for the next case.
        if (c.unshown == 0) {
            EXPECT_TRUE(prompts.checkedQuestions.empty());
            EXPECT_TRUE(Exists(folder.file("c2.txt")));
            EXPECT_EQ(prompts.messages.size(), 1u);  // the summary
            prompts.messages.clear();
            continue;
        }
        ASSERT_EQ(prompts.checkedQuestions.size(), 1u);
        const auto& asked = prompts.checkedQuestions[0];
        // The total of 3 comes from the three rows; only the unshown count changes from case to
        // case.
        EXPECT_EQ(asked.text, QString::fromUtf8("将更名 3 个文件，其中 %1 个文件的新文件名尚未预览。是否继续？").arg(c.unshown));
        EXPECT_EQ(asked.checkText, QString::fromUtf8("以后不再询问"));
        // "否": nothing moved, no summary.
        EXPECT_TRUE(Exists(folder.file("a1.txt")));
        EXPECT_TRUE(prompts.messages.empty());
        // Cleared so that the next case can check for exactly one question.
        prompts.checkedQuestions.clear();
    }
}

TEST_F(BatchTrustTest, NotAskingAgainIsKeptInConfigIni)
{
    MakeRows({"a.txt", "b.txt"});
    ui().文件名前缀编辑框->setText(QStringLiteral("p"));
    // "是" with "以后不再询问" ticked: the rename goes ahead and the setting turns off.
    prompts.checkedAnswers = {{true, true}};  // "是" with "以后不再询问" ticked
    Rename()->trigger();
    ASSERT_EQ(prompts.checkedQuestions.size(), 1u);
    // Prefix p with numbering from 0 turns the first row, a.txt, into p0.txt.
    EXPECT_TRUE(Exists(data.file("p0.txt")));
    EXPECT_EQ(state->settings.confirmUnpreviewed, 0);

    ui().文件名前缀编辑框->setText(QStringLiteral("q"));
    Rename()->trigger();  // one click renames
    // The count stays at 1 from the first rename, which shows that the second click asked nothing.
    EXPECT_EQ(prompts.checkedQuestions.size(), 1u);
    EXPECT_TRUE(Exists(data.file("q0.txt")));

    // Closing the window writes config.ini; the two keys must appear next to each other, in this
    // order.
    window->close();
    const std::string config = ReadFile(programDir.file("config.ini"));
    EXPECT_NE(config.find("顺序更名=关\n未预览时确认=关\n"), std::string::npos) << config;
    Open();
    EXPECT_EQ(state->settings.confirmUnpreviewed, 0);
}

// Rows 2 and 3 want the name that row 1 keeps; rows 5 and 6 the name that row 4 takes.
// Every party names the others.
TEST_F(BatchTrustTest, EveryPartyOfAClashNamesTheOthers)
{
    // With "_" removed: a_.txt and _a.txt both become a.txt, the name row 1 keeps; b_.txt becomes
    // b.txt, and _b.txt and b__.txt want that same name; c.txt is left unchanged.
    MakeRows({"a.txt", "a_.txt", "_a.txt", "b_.txt", "_b.txt", "b__.txt", "c.txt"});
    // Full automatic preview, so ReplaceRule previews every row at once and the tips are already
    // set.
    state->settings.autoPreview = 1;
    state->settings.previewAll = 1;
    ReplaceRule(QStringLiteral("_"), QString());
    ASSERT_EQ(Cell(3, 1), QStringLiteral("b.txt"));
    // Row 1 keeps its name, so both its old-name cell and its new-name cell list the rows that
    // want that name.
    EXPECT_EQ(Tip(0, 0), QString::fromUtf8("第 2、3 行的新文件名与此相同"));
    EXPECT_EQ(Tip(0, 1), QString::fromUtf8("第 2、3 行的新文件名与此相同"));
    EXPECT_EQ(Tip(1, 1), QString::fromUtf8("目标已存在（第 1 行的文件）"));
    EXPECT_EQ(Tip(2, 1), QString::fromUtf8("目标已存在（第 1 行的文件）"));
    EXPECT_EQ(Tip(3, 1), QString::fromUtf8("第 5、6 行的新文件名与此相同"));
    EXPECT_EQ(Tip(4, 1), QString::fromUtf8("与第 4 行的新文件名相同"));
    // c.txt takes part in no clash, so neither of its cells has a tip.
    EXPECT_EQ(Tip(6, 0), QString());
    EXPECT_EQ(Tip(6, 1), QString());
    // Six rows carry a tip, but the pane counts only four.
    EXPECT_EQ(Pane(1), QString::fromUtf8("冲突 4 行"));
}

TEST_F(BatchTrustTest, MarkColourReadsOnAnyColoursTheUserChose)
{
    struct Case {
        const char* title;
        // In this layout the lowest byte is red, so 0x000096 is a dark red and 0x9696FF a light
        // red.
        int back, text;  // COLORREF 0x00BBGGRR
    };
    const std::vector<Case> cases{
        {"defaults", 8429696, 8388608},
        {"black on white", 0xFFFFFF, 0x000000},
        {"white on black", 0x000000, 0xFFFFFF},
        {"dark red text on white", 0xFFFFFF, 0x000096},
        {"light red text on black", 0x000000, 0x9696FF},
        {"text in red on a red background", 0x0000C8, 0x000096},
        {"dark green", 0x004000, 0xC0C0C0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        state->settings.backColour = c.back;
        state->settings.textColour = c.text;
        // The colours only reach the model through ApplySettings, so it runs before the mark
        // colour is read.
        window->ApplySettings();
        const QColor mark = guitest::Model(*window).markColour();
        // The mark must keep a contrast ratio of at least 3 against the background and lie at
        // least 150 away from the text colour, so that it stands out from both.
        EXPECT_GE(ContrastRatio(mark, ColourFromColorref(c.back)), 3.0) << mark.name().toStdString();
        EXPECT_GE(ColourDistance(mark, ColourFromColorref(c.text)), 150.0) << mark.name().toStdString();
    }
}

TEST_F(BatchTrustTest, SummaryDetailsListFailedAndUnchangedRows)
{
    MakeRows({"a.txt", "b.txt", "ca.txt"});
    // x.txt is written after the rows are added, so it is not a row; it only blocks a.txt from
    // becoming x.txt.
    WriteFile(data.file("x.txt"), "someone else's");
    ReplaceRule(QStringLiteral("a"), QStringLiteral("x"));
    Rename()->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    // b.txt contains no "a", so its name stays as it is; it still counts among the 2 successes
    // next to ca.txt → cx.txt, yet the details list it as 未改变.
    EXPECT_EQ(prompts.messages[0].text,
              QString::fromUtf8("文件总数：3 个文件\r\n\r\n2 个文件更名成功！\r\n1 个文件更名失败！"));
    EXPECT_EQ(prompts.messages[0].details,
              QString::fromUtf8("第 1 行 a.txt → x.txt：目标已存在\n第 2 行 b.txt：未改变"));
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名失败"));
    EXPECT_EQ(Cell(1, 3), QString::fromUtf8("未改变"));
    EXPECT_EQ(Cell(2, 3), QString::fromUtf8("更名成功"));
    EXPECT_TRUE(Exists(data.file("cx.txt")));
}

TEST_F(BatchTrustTest, Mp3RowsWithoutTagSayNoTagAndTheTagColumnFillsOnPreview)
{
    TagRecord tag;
    tag.artist = "Artist";
    tag.title = "Song";
    // The bare file gets the same bytes but never a tag.
    WriteFile(data.file("tagged.mp3"), std::string(2000, '\x55'));
    ASSERT_TRUE(WriteId3v2Tag(data.file("tagged.mp3"), tag));
    WriteFile(data.file("bare.mp3"), std::string(2000, '\x55'));
    AddRows({"tagged.mp3", "bare.mp3"}, data.folder());
    // Index 4 of 选择夹 holds the MP3 naming box; with this tag, #1 gives the artist and #2 the
    // title, as Artist-Song.mp3 shows.
    ui().选择夹->setCurrentIndex(4);
    ui().MP3命名规则编辑框->setText(QStringLiteral("#1-#2"));

    // The spy starts before the preview, so it records every dataChanged the preview sends.
    QSignalSpy changed(&guitest::Model(*window), &QAbstractItemModel::dataChanged);
    guitest::ToolbarButton(*window, 4)->trigger();  // automatic preview is off
    bool tagColumnTold = false;
    // Passes if any reported range spans the TagState column; without such a signal a view would
    // not redraw that column.
    for (const auto& args : changed)
        tagColumnTold = tagColumnTold || (args[0].toModelIndex().column() <= FileListModel::TagState &&
                                          args[1].toModelIndex().column() >= FileListModel::TagState);
    EXPECT_TRUE(tagColumnTold);
    // Only the file without a tag shows 无标签; the tagged row leaves the tag column empty.
    EXPECT_EQ(Cell(1, 4), QString::fromUtf8("无标签"));
    EXPECT_EQ(Cell(0, 4), QString());

    Rename()->trigger();
    EXPECT_TRUE(Exists(data.file("Artist-Song.mp3")));
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名成功"));
    // The bare row keeps its name and is marked 无标签 rather than 更名失败; it is the only row in the
    // details.
    EXPECT_EQ(Cell(1, 3), QString::fromUtf8("无标签"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].details, QString::fromUtf8("第 2 行 bare.mp3：无标签"));
}

TEST_F(BatchTrustTest, CountText)
{
    // Both counts get comma separators every three digits.
    EXPECT_EQ(LongWorkWindow::CountText(QString::fromUtf8("正在加入"), 120000, 1000000),
              QString::fromUtf8("正在加入 120,000 / 1,000,000"));
}

// 取消 after the tenth of 40 moves: the batch stops there, says so, its journal is a
// finished batch of those ten, and undo gives back exactly those.
TEST_F(BatchTrustTest, CancelledRenameStopsAfterTheCurrentMoveAndUndoesWhatItDid)
{
    TempDir journal;
    // The journal goes to a temporary folder, so the history read later holds only this batch.
    state->journalFolder = journal.folder();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("f" + std::to_string(100 + i) + ".txt");
    MakeRows(names);
    // Snapshot of the folder before the rename; after the undo the folder must match it exactly.
    const auto before = Snapshot(data.path());
    // The test depends on this batch opening the progress window; the assertion on user.clicked
    // checks that it did.
    window->actions().SetLongWorkRows(0);
    ui().文件名前缀编辑框->setText(QStringLiteral("p"));

    CancelWhen user([](qulonglong done) { return done >= 10; });
    Rename()->trigger();
    ASSERT_TRUE(user.clicked);
    // The first count is 0 / 40, shown before any move.
    EXPECT_EQ(user.firstText, QString::fromUtf8("正在更名 0 / 40"));
    int renamed = 0;
    // Numbering starts at 0, so p0 to p39 are every name the batch could have given; exactly ten
    // of them must exist.
    for (int i = 0; i < 40; ++i)
        renamed += Exists(data.file("p" + std::to_string(i) + ".txt")) ? 1 : 0;
    EXPECT_EQ(renamed, 10);
    EXPECT_EQ(Cell(9, 3), QString::fromUtf8("更名成功"));
    // Row 11 is the first row the batch did not reach; it keeps its old name f110.txt.
    EXPECT_EQ(Cell(10, 3), QString::fromUtf8("未更名"));
    EXPECT_EQ(Cell(10, 0), QStringLiteral("f110.txt"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QString::fromUtf8("更名已取消。\r\n\r\n文件总数：40 个文件\r\n\r\n10 个文件更名成功！\r\n"
                                "0 个文件更名失败！\r\n30 个文件未更名。"));
    EXPECT_TRUE(prompts.messages[0].details.startsWith(QString::fromUtf8("第 11 行 f110.txt：未更名")));
    // No progress window stays behind.
    EXPECT_FALSE(window->findChild<LongWorkWindow*>());

    // The cancelled batch is recorded as one complete batch of ten moves, not as an interrupted
    // one.
    const auto history = BatchHistory(journal.folder(), 20);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].complete);
    EXPECT_EQ(history[0].renamed, 10);

    // Toolbar action 3 undoes the last batch; it must be enabled after a cancelled rename.
    ASSERT_TRUE(guitest::ToolbarButton(*window, 3)->isEnabled());
    guitest::ToolbarButton(*window, 3)->trigger();
    EXPECT_EQ(Snapshot(data.path()), before);
    // Only the rows the batch reached were to be undone, and all of them were.
    EXPECT_EQ(prompts.messages.back().text, QString::fromUtf8("上一次的操作已经成功撤消！"));
    // Only the rows the batch reached become 撤消成功; row 11 stays 未更名.
    EXPECT_EQ(Cell(9, 3), QString::fromUtf8("撤消成功"));
    EXPECT_EQ(Cell(10, 3), QString::fromUtf8("未更名"));
}

TEST_F(BatchTrustTest, CancelledAddKeepsTheRowsAddedSoFar)
{
    for (int i = 0; i < 40; ++i)
        WriteFile(data.file("f" + std::to_string(100 + i)), "x");
    // Here the setting sits on the list controller and controls the window for adding rows; the
    // first count shown is 2 / 40.
    window->list().SetLongWorkRows(10);
    CancelWhen user([](qulonglong added) { return added >= 10; });
    // The folder chooser's answer is queued before toolbar action 0 opens it.
    prompts.folders.push_back(QString::fromStdString(data.folder()));
    guitest::ToolbarButton(*window, 0)->trigger();
    ASSERT_TRUE(user.clicked);
    EXPECT_EQ(user.firstText, QString::fromUtf8("正在加入 2 / 40"));
    // The file list, the model and the pane must all agree on the ten rows added before the click.
    ASSERT_EQ(files().count(), 10);
    EXPECT_EQ(Cell(9, 0), QStringLiteral("f109"));
    EXPECT_EQ(guitest::Model(*window).rowCount(), 10);
    EXPECT_EQ(Pane(0), QString::fromUtf8("10个文件"));
    EXPECT_TRUE(Rename()->isEnabled());
}

// "以后再说" leaves the batch for the next start, and meanwhile the history lists it as
// interrupted; chosen there, it is rolled back, and the next start asks nothing more.
TEST_F(BatchTrustTest, BatchLeftForLaterIsInTheHistoryAndStaysOffered)
{
    TempDir states;
    state->journalFolder = states.folder();
    for (const char* n : {"1.txt", "2.txt", "3.txt"})
        WriteFile(data.file(n), n);
    {
        // The writer lives only in this block: the batch begins with three moves, only the first
        // is done on disk and marked Done, and the batch is never finished, so it is left
        // interrupted.
        JournalWriter writer(states.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, data.folder(), "1.txt", "one.txt"},
                                                       {1, data.folder(), "2.txt", "two.txt"},
                                                       {2, data.folder(), "3.txt", "three.txt"}}));
        std::filesystem::rename(data.file("1.txt"), data.file("one.txt"));
        writer.Done(0);
    }
    // Choice 2 stands for "以后再说".
    prompts.choices = {2};  // "以后再说"
    OfferRecovery(*window);
    OfferRecovery(*window);  // the next start asks again
    // Each start asked, and one.txt still exists, so nothing was rolled back.
    ASSERT_EQ(prompts.choiceButtons.size(), 2u);
    EXPECT_TRUE(Exists(data.file("one.txt")));

    prompts.messages.clear();
    // Runs when the history dialog is shown modally; its return value becomes the dialog's result.
    prompts.modalScripts.push_back([](QDialog& dialog) {
        auto& ui = static_cast<HistoryWindow&>(dialog).ui();
        QTableWidget* table = ui.撤消历史列表框;
        EXPECT_EQ(table->rowCount(), 1);
        // Stops before item(0, …) is used when the table has no row.
        if (table->rowCount() != 1)
            return static_cast<int>(QDialog::Rejected);
        EXPECT_TRUE(table->item(0, 3)->text().endsWith(QString::fromUtf8("（已中断）")))
            << table->item(0, 3)->text().toStdString();
        // Column 2 shows 1, the one move that was done.
        EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("1"));
        table->selectRow(0);
        QTest::mouseClick(ui.撤消所选批次按钮, Qt::LeftButton);
        // Once rolled back, the batch is no longer waiting, so the table is empty.
        EXPECT_EQ(table->rowCount(), 0);  // rolled back, it is no longer waiting
        return static_cast<int>(QDialog::Rejected);
    });
    window->findChild<QAction*>(QStringLiteral("撤消历史动作"))->trigger();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].flags, 68);
    // One file got its name back and two still had their old names, so all of 1.txt to 3.txt
    // exist.
    EXPECT_EQ(prompts.messages[1].text,
              QString::fromUtf8("已回滚中断的更名：1 个文件恢复原来的文件名，2 个文件原已使用原来的文件名。"));
    for (const char* n : {"1.txt", "2.txt", "3.txt"})
        EXPECT_TRUE(Exists(data.file(n))) << n;

    OfferRecovery(*window);
    // The count stays at 2, so the next start asked nothing.
    EXPECT_EQ(prompts.choiceButtons.size(), 2u);
}

TEST_F(BatchTrustTest, FolderChooserOpensInTheFolderUsedLast)
{
    TempDir other;
    WriteFile(data.file("a.txt"), "a");
    WriteFile(other.file("b.txt"), "b");
    // The first chooser returns data's folder; the second is cancelled with an empty answer.
    prompts.folders = {QString::fromStdString(data.folder()), QString()};
    guitest::ToolbarButton(*window, 0)->trigger();
    guitest::ToolbarButton(*window, 0)->trigger();  // cancelled: dir.txt stays
    // The open dialog writes the same file.
    prompts.files.push_back({QString::fromStdString(other.file("b.txt"))});
    guitest::ToolbarButton(*window, 1)->trigger();
    prompts.folders = {QString()};
    guitest::ToolbarButton(*window, 0)->trigger();

    // Three folder choosers were opened: the first started with nothing, the second in data, and
    // the third in other because of the open dialog.
    ASSERT_EQ(prompts.folderStarts.size(), 3u);
    EXPECT_EQ(prompts.folderStarts[0], QString());  // no dir.txt yet
    EXPECT_EQ(prompts.folderStarts[1], QString::fromStdString(data.folder()));
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].startFolder, QString::fromStdString(data.folder()));
    EXPECT_EQ(prompts.folderStarts[2], QString::fromStdString(other.folder()));
    EXPECT_EQ(ReadFile(programDir.file("dir.txt")).substr(0, other.folder().size()), other.folder());
}

TEST_F(BatchTrustTest, RulePanelIsKeptAcrossARestart)
{
    // The leading and trailing spaces must come back as they were, without being trimmed.
    ui().文件名前缀编辑框->setText(QString::fromUtf8(" 照片 "));
    ui().选择夹->setCurrentIndex(1);
    ui().查找内容编辑框->setText(QStringLiteral("IMG_"));
    ui().替换为编辑框->setText(QString::fromUtf8("假日"));
    window->close();
    const std::string config = ReadFile(programDir.file("config.ini"));
    // The [更名] section comes before [规则] in the file.
    EXPECT_LT(config.find("[更名]"), config.find("[规则]")) << config;
    EXPECT_NE(config.find("当前页=1"), std::string::npos) << config;

    Open();
    EXPECT_EQ(ui().选择夹->currentIndex(), 1);
    EXPECT_EQ(ui().文件名前缀编辑框->text(), QString::fromUtf8(" 照片 "));
    EXPECT_EQ(ui().查找内容编辑框->text(), QStringLiteral("IMG_"));
    EXPECT_EQ(ui().替换为编辑框->text(), QString::fromUtf8("假日"));
    // The restored rule is the one a rename applies.
    MakeRows({"IMG_1.jpg"});
    Rename()->trigger();
    EXPECT_TRUE(Exists(data.file("假日1.jpg")));
}

}  // namespace
