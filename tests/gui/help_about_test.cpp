// Help: the help file through the desktop's opener, the "内容" notice, the About window.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "gui/GuiTestUtil.h"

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
// executable, else the HTML help document, else a message saying where it is.
TEST_F(HelpAboutTest, HelpOpensTheChmFileOrTheHelpDocument)
{
    const std::string folder = programDir.folder();
    const std::string document = folder + "help/index.html";
    const std::function<void()> triggers[3] = {
        [this] {
            Activate(*window);
            QTest::keyClick(window->listView(), Qt::Key_F1);
        },
        [this] { ui().内容动作->trigger(); },
        [this] { window->toolbarButton(7)->trigger(); }};
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        std::filesystem::remove_all(folder + "help");
        std::filesystem::remove(folder + "HELP.CHM");
        const auto reset = [this] {
            prompts.started.clear();
            prompts.openedDocuments.clear();
            prompts.messages.clear();
        };

        // Nothing shipped: a message names where the document was looked for.
        reset();
        triggers[how]();
        EXPECT_TRUE(prompts.started.empty());
        EXPECT_TRUE(prompts.openedDocuments.empty());
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(document)));

        // The document beside the executable, opened by the desktop.
        std::filesystem::create_directories(folder + "help");
        testutil::WriteFile(document, "<html></html>");
        reset();
        prompts.openResult = true;
        triggers[how]();
        EXPECT_EQ(prompts.openedDocuments, std::vector<QString>{QString::fromUtf8(document)});
        EXPECT_TRUE(prompts.messages.empty());

        // Nothing could open it: the message gives its path.
        reset();
        prompts.openResult = false;
        triggers[how]();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(document)));

        // HELP.CHM beside the executable goes first, to the opener.
        testutil::WriteFile(folder + "HELP.CHM", "ITSF");
        reset();
        triggers[how]();
        ASSERT_EQ(prompts.started.size(), 1u);
        EXPECT_EQ(prompts.started[0].second, QStringList{QString::fromUtf8(folder + "HELP.CHM")});
        EXPECT_TRUE(prompts.openedDocuments.empty());
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_TRUE(prompts.modalWindows.empty());
    }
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
        window->statusPane(1)->setText(QStringLiteral("x"));

        window->toolbarButton(7)->trigger();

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
