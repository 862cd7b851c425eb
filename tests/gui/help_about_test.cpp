// Help: the help file through the desktop's opener, the "内容" notice, the About window.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTest>
#include <filesystem>

#include "gui/GuiTestUtil.h"
#include "helpwindow/HelpWindow.h"

namespace {

using guitest::WindowTest;

// Shortcuts only reach the active window.
void Activate(QWidget& w)
{
    w.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);
}

class HelpAboutTest : public WindowTest {
protected:
    // Runs "关于(&A)..." and plays `play` in the About window; returns whether the
    // window closed while it was played.
    bool PlayAbout(const std::function<void(QDialog&)>& play)
    {
        bool closed = false;
        prompts.modalScripts.push_back([&closed, &play](QDialog& dialog) {
            QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
            dialog.show();
            play(dialog);
            EXPECT_EQ(dialog.isVisible(), !closed);
            return dialog.result();
        });
        ui().关于动作->trigger();
        EXPECT_EQ(prompts.modalWindows, std::vector<QString>{QStringLiteral("AboutWindow")});
        prompts.modalWindows.clear();
        return closed;
    }
};

// F1, "内容(&D)..." and the toolbar's "帮助" choose the same target: HELP.CHM beside the
// executable, to the desktop's opener; else the HTML help document in the program's own
// help window (no process started); else a message saying where it was looked for.
TEST_F(HelpAboutTest, HelpOpensTheChmFileOrTheHelpWindow)
{
    const std::string folder = programDir.folder();
    const std::string document = folder + "help/index.html";
    const std::function<void()> triggers[3] = {
        [this] {
            Activate(*window);
            QTest::keyClick(guitest::ListView(*window), Qt::Key_F1);
        },
        [this] { ui().内容动作->trigger(); },
        [this] { guitest::ToolbarButton(*window, 7)->trigger(); }};
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        std::filesystem::remove_all(folder + "help");
        std::filesystem::remove(folder + "HELP.CHM");
        delete window->findChild<HelpWindow*>();
        const auto reset = [this] {
            prompts.started.clear();
            prompts.messages.clear();
        };

        // Nothing shipped: a message names where the document was looked for.
        reset();
        triggers[how]();
        EXPECT_TRUE(prompts.started.empty());
        EXPECT_EQ(window->findChild<HelpWindow*>(), nullptr);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(document)));

        // The document beside the executable, in the help window, whatever the desktop.
        std::filesystem::create_directories(folder + "help");
        testutil::WriteFile(document, "<html><body><h1>帮助</h1><h2>添加文件</h2><p>正文</p></body></html>");
        reset();
        triggers[how]();
        EXPECT_TRUE(prompts.started.empty());
        EXPECT_TRUE(prompts.messages.empty());
        auto* help = window->findChild<HelpWindow*>();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Tavrel-Quillon 帮助"));
        EXPECT_EQ(help->browser().source(), QUrl::fromLocalFile(QString::fromUtf8(document)));
        // Asked again, the same window comes up.
        triggers[how]();
        EXPECT_EQ(window->findChildren<HelpWindow*>().size(), 1);

        // HELP.CHM beside the executable goes first, to the opener.
        testutil::WriteFile(folder + "HELP.CHM", "ITSF");
        reset();
        triggers[how]();
        ASSERT_EQ(prompts.started.size(), 1u);
        EXPECT_EQ(prompts.started[0].second, QStringList{QString::fromUtf8(folder + "HELP.CHM")});
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_TRUE(prompts.modalWindows.empty());
    }
}

// The viewer's table of contents lists the page's headings by level, a click on one shows
// it, links between pages open in the viewer with back and forward, and Ctrl+F finds text
// on the page, wrapping around.
TEST_F(HelpAboutTest, HelpWindowNavigatesItsPages)
{
    const std::string folder = programDir.folder() + "help/";
    std::filesystem::create_directories(folder);
    std::string filler;
    for (int i = 0; i < 80; ++i)
        filler += "<p>段落</p>";
    testutil::WriteFile(folder + "index.html",
                        "<html><body><h1>帮助</h1><h2>添加文件</h2>" + filler +
                            "<h3>拖放</h3>" + filler + "<h2>撤消</h2><p>见<a href=\"cli.html\">命令行</a>。</p>" +
                            filler + "<p>结尾的词</p></body></html>");
    testutil::WriteFile(folder + "cli.html", "<html><body><h1>命令行</h1><p>rename</p></body></html>");

    HelpWindow help;
    help.ShowPage(QString::fromUtf8(folder + "index.html"));
    QTreeWidget& toc = help.contents();
    ASSERT_EQ(toc.topLevelItemCount(), 1);
    QTreeWidgetItem* top = toc.topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("帮助"));
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("添加文件"));
    ASSERT_EQ(top->child(0)->childCount(), 1);
    EXPECT_EQ(top->child(0)->child(0)->text(0), QStringLiteral("拖放"));
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("撤消"));

    // A heading far down the page is brought into view.
    QApplication::processEvents();
    const int before = help.browser().verticalScrollBar()->value();
    Q_EMIT toc.itemClicked(top->child(1), 0);
    EXPECT_GT(help.browser().verticalScrollBar()->value(), before);
    EXPECT_EQ(help.browser().textCursor().block().text(), QStringLiteral("撤消"));

    // A link to another page opens it here; back and forward go between the two.
    help.browser().setSource(QUrl::fromLocalFile(QString::fromUtf8(folder + "cli.html")));
    ASSERT_EQ(toc.topLevelItemCount(), 1);
    EXPECT_EQ(toc.topLevelItem(0)->text(0), QStringLiteral("命令行"));
    auto* back = help.findChild<QAction*>(QStringLiteral("后退动作"));
    auto* forward = help.findChild<QAction*>(QStringLiteral("前进动作"));
    ASSERT_TRUE(back && forward);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_TRUE(help.browser().source().path().endsWith(QStringLiteral("index.html")));
    EXPECT_TRUE(forward->isEnabled());
    forward->trigger();
    EXPECT_TRUE(help.browser().source().path().endsWith(QStringLiteral("cli.html")));
    back->trigger();

    // Ctrl+F opens the find bar; Enter finds, and finds again from the top after the end.
    help.show();
    help.activateWindow();
    QApplication::processEvents();
    help.findChild<QAction*>(QStringLiteral("查找动作"))->trigger();
    auto* edit = help.findChild<QLineEdit*>(QStringLiteral("查找编辑框"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    edit->setText(QStringLiteral("结尾的词"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(help.browser().textCursor().selectedText(), QStringLiteral("结尾的词"));
    EXPECT_TRUE(help.FindNext());  // wraps around to the same place
    EXPECT_EQ(help.browser().textCursor().selectedText(), QStringLiteral("结尾的词"));
    edit->setText(QStringLiteral("没有的词"));
    EXPECT_FALSE(help.FindNext());
    EXPECT_TRUE(help.findChild<QLabel*>(QStringLiteral("查找结果标签"))->text().contains(QStringLiteral("没有的词")));
}

// The path reaches the opener as one argument, whatever the folder holds; no shell and
// no quoting is involved, and a failed start is not reported.
TEST_F(HelpAboutTest, HelpButtonHandsTheHelpFileToTheOpener)
{
    const struct {
        const char* folder;
        bool starts;
    } cases[] = {{"my tools", true}, {"帮助 文件", true}, {"it's \"here\"; $(x)", true},
                 {"my tools", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.folder);
        const std::string folder = programDir.folder() + k.folder + "/";
        std::filesystem::create_directories(folder);
        testutil::WriteFile(folder + "HELP.CHM", "ITSF");
        state->programFolder = folder;
        prompts.started.clear();
        prompts.startResult = k.starts;
        guitest::StatusPane(*window, 1)->setText(QStringLiteral("x"));

        guitest::ToolbarButton(*window, 7)->trigger();

        ASSERT_EQ(prompts.started.size(), 1u);
        EXPECT_EQ(prompts.started[0].first, QStringLiteral("xdg-open"));
        EXPECT_EQ(prompts.started[0].second, QStringList{QString::fromUtf8(folder + "HELP.CHM")});
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_TRUE(Pane(1).isEmpty());  // the toolbar handler went on at once
    }
}

TEST_F(HelpAboutTest, AboutShowsNameAndVersionEachTimeItOpens)
{
    for (int opening = 0; opening < 2; ++opening) {
        PlayAbout([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("关于Tavrel-Quillon"));
            EXPECT_EQ(d.size(), QSize(335, 256));
            const std::pair<const char*, const char*> labels[] = {
                {"标签1", "软件名称："}, {"软件名标签", "Tavrel-Quillon V2.0"},
                {"标签2", "版本："},     {"版本标签", "2.0版"},
                {"标签3", "程序："},     {"标签8", "Tavrel-Quillon 开发组"},
                {"标签5", "E_mail："},   {"标签10", "网站首页："}};
            for (const auto& [name, text] : labels) {
                auto* label = d.findChild<QLabel*>(QString::fromUtf8(name));
                ASSERT_NE(label, nullptr) << name;
                EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
                EXPECT_EQ(label->x(), label->text().endsWith(QChar(0xFF1A)) ? 81 : 152) << name;
            }
        });
    }
}

TEST_F(HelpAboutTest, LeftClickClosesAbout)
{
    const struct {
        const char* target;  // empty: the window's own area
        Qt::MouseButton button;
        bool closes;
    } cases[] = {{"", Qt::LeftButton, true},
                 {"软件名标签", Qt::LeftButton, true},
                 {"", Qt::RightButton, false},
                 {"标签3", Qt::RightButton, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.target) + (k.closes ? " left" : " right"));
        const bool closed = PlayAbout([&k](QDialog& d) {
            QWidget* target = *k.target ? d.findChild<QWidget*>(QString::fromUtf8(k.target)) : &d;
            ASSERT_NE(target, nullptr);
            QTest::mousePress(target, k.button, {}, QPoint(3, 3));
        });
        EXPECT_EQ(closed, k.closes);
    }
}

TEST_F(HelpAboutTest, AboutLinksGoToTheOpener)
{
    const struct {
        const char* name;
        const char* shown;
        const char* target;
    } links[] = {{"超级链接框1", "dev@tavrel-quillon.example", "mailto:dev@tavrel-quillon.example"},
                 {"超级链接框2", "官方网站", "https://tavrel-quillon.example"}};
    PlayAbout([&links](QDialog& d) {
        for (const auto& [name, shown, target] : links) {
            auto* label = d.findChild<QLabel*>(QString::fromUtf8(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->x(), 152);
            EXPECT_TRUE(label->text().contains(QLatin1Char('>') + QString::fromUtf8(shown) + QLatin1Char('<')));
            const auto href = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(label->text());
            ASSERT_TRUE(href.hasMatch()) << name;
            EXPECT_EQ(href.captured(1), QString::fromUtf8(target));
            Q_EMIT label->linkActivated(href.captured(1));
        }
    });
    ASSERT_EQ(prompts.started.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(prompts.started[i].first, QStringLiteral("xdg-open"));
        EXPECT_EQ(prompts.started[i].second, QStringList{QString::fromUtf8(links[i].target)});
    }
}

}  // namespace
