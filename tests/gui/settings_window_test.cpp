// The settings window, driven by its control names through the "设置(&S)..." command.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "widgets/SpinEditUi.h"
#include "gui/GuiTestUtil.h"
#include "settings/SettingsFile.h"
#include "widgets/ColorrefUi.h"
#include "settingswindow/SettingsWindow.h"

// Readable failure messages for whole records.
static void PrintTo(const Settings& s, std::ostream* os)
{
    *os << "{autoPreview " << s.autoPreview << ", previewAll " << s.previewAll << ", previewCount "
        << s.previewCount << ", textColour " << s.textColour << ", backColour " << s.backColour
        << ", fontName \"" << s.fontName << "\", fontSize " << s.fontSize << ", bold " << s.bold
        << ", italic " << s.italic << "}";
}

namespace {

using guitest::WindowTest;

// Each control is looked up by object name once; a missing name leaves that pointer null, so
// complete() must be checked before any member is used.
struct SettingsControls {
    explicit SettingsControls(QDialog& d)
        : autoPreview(d.findChild<QCheckBox*>(QStringLiteral("自动预览选择框"))),
          countRadio(d.findChild<QRadioButton*>(QStringLiteral("预览指定数量单选框"))),
          countBox(d.findChild<SpinEdit*>(QStringLiteral("预览数量编辑框"))),
          allRadio(d.findChild<QRadioButton*>(QStringLiteral("预览全部单选框"))),
          back(d.findChild<ColourPicker*>(QStringLiteral("超级列表框背景颜色选择器"))),
          text(d.findChild<ColourPicker*>(QStringLiteral("超级列表框字体颜色选择器"))),
          font(d.findChild<QPushButton*>(QStringLiteral("字体按钮"))),
          defaults(d.findChild<QPushButton*>(QStringLiteral("默认按钮"))),
          ok(d.findChild<QPushButton*>(QStringLiteral("确定按钮"))),
          cancel(d.findChild<QPushButton*>(QStringLiteral("取消按钮"))),
          apply(d.findChild<QPushButton*>(QStringLiteral("应用按钮")))
    {
    }
    bool complete() const
    {
        // True only if all eleven lookups found their control.
        return autoPreview && countRadio && countBox && allRadio && back && text && font &&
               defaults && ok && cancel && apply;
    }

    QCheckBox* autoPreview;
    QRadioButton* countRadio;
    SpinEdit* countBox;
    QRadioButton* allRadio;
    ColourPicker* back;
    ColourPicker* text;
    QPushButton *font, *defaults, *ok, *cancel, *apply;
};

// Shortcuts only reach the active window.
void Activate(QWidget& w)
{
    w.activateWindow();
    // Activation goes through the event loop, so pending events are processed before the active
    // window is checked.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);
}

// Selects the box's text and types over it, key by key.
void Retype(QLineEdit* box, const QString& text)
{
    // Keys are typed over the selection so that the box's input filtering sees each key. An empty
    // text instead deletes the selection with Backspace, leaving the box empty.
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

// An arbitrary colour that MarkList paints on the list's Base role.
const QColor kMarkColour(1, 2, 3);

class SettingsWindowTest : public WindowTest {
protected:
    using Play = std::function<void(QDialog&, SettingsControls&)>;

    // The config is written before Open() so the window loads it. The preview counter is reset and
    // connected only after opening, so previews run while opening are not counted.
    void OpenWithConfig(const std::string& ini)
    {
        testutil::WriteFile(ConfigFilePath(programDir.folder()), ini);
        Open();
        previews = 0;
        QObject::connect(window.get(), &MainWindow::previewRan, [this] { ++previews; });
    }

    // Opens the window with its menu command (or its shortcut Ctrl+S) and plays the
    // user's part in it. closedWith then holds the code the window closed with, or -1
    // when it did not close.
    void PlaySettings(Play play, bool byShortcut = false)
    {
        // Reset first, so a dialog that never closes leaves -1 behind.
        closedWith = -1;
        // The queued script runs when the dialog is shown modally, and its return value stands for
        // the modal's result. If a control is missing, the script fails the test and returns
        // Rejected without playing.
        prompts.modalScripts.push_back([this, play](QDialog& dialog) {
            SettingsControls c(dialog);
            if (!c.complete()) {
                ADD_FAILURE() << "a named control of the settings window is missing";
                return int(QDialog::Rejected);
            }
            // Records the code passed to finished, which the tests compare with Accepted or
            // Rejected.
            QObject::connect(&dialog, &QDialog::finished, [this](int r) { closedWith = r; });
            play(dialog, c);
            return dialog.result();
        });
        // The modal count taken beforehand proves that exactly one new modal window opened and
        // that it was the settings window.
        const auto before = prompts.modalWindows.size();
        if (byShortcut) {
            Activate(*window);
            // Ctrl+S is sent to the list view after the main window has been made active.
            QTest::keyClick(guitest::ListView(*window), Qt::Key_S, Qt::ControlModifier);
        } else
            ui().设置动作->trigger();
        ASSERT_EQ(prompts.modalWindows.size(), before + 1);
        EXPECT_EQ(prompts.modalWindows.back(), QStringLiteral("SettingsWindow"));
    }

    QColor ListColour(QPalette::ColorRole role) { return guitest::ListView(*window)->palette().color(role); }
    QFont ListFont() { return guitest::ListView(*window)->font(); }
    // Paints over the list so that a later ApplySettings shows by undoing it.
    void MarkList()
    {
        QPalette p = guitest::ListView(*window)->palette();
        // Only the Base role is overwritten; the settings checks read Base to see whether an apply
        // repainted the list.
        p.setColor(QPalette::Base, kMarkColour);
        guitest::ListView(*window)->setPalette(p);
    }

    int previews = 0;  // ApplySettings runs, seen through the previews they run
    int closedWith = -1;
};

// Preview, colour and font values that all differ from the defaults; the style 粗斜体 gives both bold
// and italic.
constexpr const char* kNonDefaults =
    "[预览选项]\n自动预览=开\n全部预览=开\n预览数量=50\n"
    "[颜色]\n背景颜色=255\n字体颜色=65280\n"
    "[字体]\n字体名称=DejaVu Sans\n字体大小=14\n字体样式=粗斜体\n";

TEST_F(SettingsWindowTest, ControlsCarryTheirNamesCaptionsAndLimits)
{
    // The dialog is opened by its shortcut here, since the second argument is true.
    PlaySettings([](QDialog& d, SettingsControls& c) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("设置"));
        const std::pair<QAbstractButton*, const char*> captions[] = {
            {c.autoPreview, "自动预览"}, {c.countRadio, "预览的项目数："}, {c.allRadio, "预览全部"},
            {c.font, "字体..."},        {c.defaults, "恢复默认"},        {c.ok, "确定"},
            {c.cancel, "取消"},         {c.apply, "应用"}};
        for (const auto& [button, caption] : captions)
            EXPECT_EQ(button->text(), QString::fromUtf8(caption)) << caption;
        for (const char* text : {"预览框背景的颜色", "预览框字体的颜色", "预览框字体的大小"}) {
            bool found = false;
            // Captions held by labels are found by scanning every label in the dialog.
            for (auto* label : d.findChildren<QLabel*>())
                found = found || label->text() == QString::fromUtf8(text);
            EXPECT_TRUE(found) << text;
        }
        // The group has an empty title and contains all three preview-count controls.
        auto* group = d.findChild<QGroupBox*>(QStringLiteral("分组框1"));
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->title().isEmpty());
        EXPECT_TRUE(group->isAncestorOf(c.countRadio) && group->isAncestorOf(c.countBox) &&
                    group->isAncestorOf(c.allRadio));
        auto* line = d.findChild<QFrame*>(QStringLiteral("外形框2"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->frameShape(), QFrame::HLine);

        // The count box: digits only, three at most, spinning within 1..200.
        c.autoPreview->click();
        c.countRadio->click();
        ASSERT_TRUE(c.countBox->isEnabled());
        // "-7x12345": the minus and the x are rejected, and of the digits only three fit, giving
        // 712.
        Retype(c.countBox, QStringLiteral("-7x12345"));
        EXPECT_EQ(c.countBox->text(), QStringLiteral("712"));
        const struct {
            const char* text;
            int key;
            const char* after;
        } spins[] = {{"199", Qt::Key_Up, "200"}, {"200", Qt::Key_Up, "200"},
                     {"2", Qt::Key_Down, "1"},   {"1", Qt::Key_Down, "1"}};
        for (const auto& s : spins) {
            c.countBox->setText(QString::fromUtf8(s.text));
            QTest::keyClick(c.countBox, static_cast<Qt::Key>(s.key));
            EXPECT_EQ(c.countBox->text(), QString::fromUtf8(s.after)) << s.text;
        }
        c.cancel->click();
    }, true);
    EXPECT_EQ(closedWith, QDialog::Rejected);
}

// A stored count the box cannot show (four digits) tells whether OK copied anything.
TEST_F(SettingsWindowTest, OkWithoutChangesCopiesAndAppliesNothing)
{
    // 1234 has four digits, but the box keeps only three and shows 123. Had OK written the box
    // back, the stored count would become 123.
    OpenWithConfig("[预览选项]\n自动预览=开\n预览数量=1234\n");
    AddRows({"a.txt", "b.txt"}, "/nowhere/");
    const Settings before = state->settings;
    ASSERT_EQ(before.previewCount, 1234);
    MarkList();
    PlaySettings([](QDialog&, SettingsControls& c) {
        // Nothing has been edited yet, so Apply is disabled.
        EXPECT_FALSE(c.apply->isEnabled());
        EXPECT_EQ(c.countBox->text(), QStringLiteral("123"));
        c.ok->click();
    });
    EXPECT_EQ(closedWith, QDialog::Accepted);
    // The record is unchanged, the list keeps its mark and no preview ran: OK with no edits
    // applied nothing.
    EXPECT_EQ(state->settings, before);
    EXPECT_EQ(ListColour(QPalette::Base), kMarkColour);
    EXPECT_EQ(previews, 0);
}

// The fill announces the count box's text even when it equals the text the window
// definition gives ("10"): only that first notification is ignored.
TEST_F(SettingsWindowTest, OpeningLeavesApplyDisabledUntilTheCountIsEdited)
{
    for (const char* stored : {"10", "37"}) {
        SCOPED_TRACE(stored);
        OpenWithConfig(std::string("[预览选项]\n自动预览=开\n预览数量=") + stored + "\n");
        PlaySettings([stored](QDialog&, SettingsControls& c) {
            EXPECT_EQ(c.countBox->text(), QString::fromUtf8(stored));
            EXPECT_FALSE(c.apply->isEnabled());
            Retype(c.countBox, QStringLiteral("5"));
            EXPECT_TRUE(c.apply->isEnabled());
            c.cancel->click();
        });
    }
}

TEST_F(SettingsWindowTest, EveryChangeEnablesApplyAndCancelledDialogsDoNot)
{
    const QColor red(255, 0, 0);
    const struct Case {
        const char* what;
        std::function<void(guitest::ScriptedPrompts&)> answer;
        std::function<void(SettingsControls&)> act;
        // enables is whether Apply should be enabled after act.
        bool enables;
    } cases[] = {
        {"untick auto preview", {}, [](auto& c) { c.autoPreview->click(); }, true},
        {"preview all", {}, [](auto& c) { c.allRadio->click(); }, true},
        {"given count", {}, [](auto& c) { c.countRadio->click(); }, true},
        {"type a count", {}, [](auto& c) { Retype(c.countBox, QStringLiteral("7")); }, true},
        {"spin the count", {}, [](auto& c) { QTest::keyClick(c.countBox, Qt::Key_Up); }, true},
        {"background colour", [red](auto& p) { p.colours.push_back(red); },
         [](auto& c) { c.back->click(); }, true},
        {"text colour", [red](auto& p) { p.colours.push_back(red); },
         [](auto& c) { c.text->click(); }, true},
        {"font confirmed", [](auto& p) { p.fonts.push_back(QFont(QStringLiteral("DejaVu Sans"), 12)); },
         [](auto& c) { c.font->click(); }, true},
        {"colour dialog cancelled", {}, [](auto& c) { c.back->click(); }, false},
        {"same colour confirmed", [](auto& p) { p.colours.push_back(ColourFromColorref(8429696)); },
         [](auto& c) { c.back->click(); }, false},
        {"font dialog cancelled", {}, [](auto& c) { c.font->click(); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        OpenWithConfig("[预览选项]\n自动预览=开\n");
        // Queue the dialog reply only for cases that define one.
        if (k.answer)
            k.answer(prompts);
        PlaySettings([&k](QDialog&, SettingsControls& c) {
            // Apply must start disabled in every case; only the action decides.
            ASSERT_FALSE(c.apply->isEnabled());
            k.act(c);
            EXPECT_EQ(c.apply->isEnabled(), k.enables);
            c.cancel->click();
        });
        // Queued replies are cleared so an unused one cannot answer the next case's dialog.
        prompts.colours.clear();
        prompts.fonts.clear();
    }
}

TEST_F(SettingsWindowTest, ColourChangeThenCancelChangesNothing)
{
    const Settings before = state->settings;
    prompts.colours.push_back(QColor(255, 0, 0));
    PlaySettings([](QDialog&, SettingsControls& c) {
        c.back->click();
        // colorref keeps red in the low byte, so pure red reads 0x0000FF.
        EXPECT_EQ(c.back->colorref(), 0x0000FF);
        c.cancel->click();
    });
    ASSERT_EQ(prompts.colourRequests.size(), 1u);
    // The colour dialog starts from the current background colour, the one shown by the list at
    // the end.
    EXPECT_EQ(prompts.colourRequests[0], ColourFromColorref(8429696));
    EXPECT_EQ(closedWith, QDialog::Rejected);
    EXPECT_EQ(state->settings, before);
    EXPECT_EQ(ListColour(QPalette::Base), ColourFromColorref(8429696));
}

TEST_F(SettingsWindowTest, ConfirmedFontNameIsStoredAtOnceAndSavedAtExit)
{
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    chosen.setBold(true);
    prompts.fonts.push_back(chosen);
    PlaySettings([this](QDialog&, SettingsControls& c) {
        c.font->click();
        // The confirmed font name enters the record at once, before OK or Apply.
        EXPECT_EQ(state->settings.fontName, "DejaVu Sans");
        c.cancel->click();
    });
    ASSERT_EQ(prompts.fontRequests.size(), 1u);
    // The dialog opened on the default record's font, 宋体 at size 10.
    EXPECT_EQ(prompts.fontRequests[0].family(), QStringLiteral("宋体"));
    EXPECT_EQ(prompts.fontRequests[0].pointSize(), 10);
    EXPECT_EQ(state->settings.fontName, "DejaVu Sans");
    // Cancel kept the size and bold of the record; only the name changed, and the list font was
    // not applied.
    EXPECT_EQ(state->settings.fontSize, 10);
    EXPECT_EQ(state->settings.bold, 0);
    EXPECT_EQ(ListFont().family(), QStringLiteral("宋体"));

    // Closing the window saves the record, and reading the file back shows the name stored at
    // once.
    window->close();
    Settings saved;
    LoadSettings(saved, ConfigFilePath(programDir.folder()));
    EXPECT_EQ(saved.fontName, "DejaVu Sans");
    EXPECT_EQ(saved.fontSize, 10);
    EXPECT_EQ(saved.bold, 0);
}

TEST_F(SettingsWindowTest, FontDialogKeepsItsChoicesButNeverTheStyleOfTheRecord)
{
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    chosen.setBold(true);
    prompts.fonts.push_back(chosen);
    PlaySettings([](QDialog&, SettingsControls& c) {
        c.font->click();
        // The second dialog is cancelled but starts from the first one's choice, bold included.
        c.font->click();  // cancelled
        c.apply->click();
        c.cancel->click();
    });
    ASSERT_EQ(prompts.fontRequests.size(), 2u);
    EXPECT_EQ(prompts.fontRequests[1].family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(prompts.fontRequests[1].pointSize(), 14);
    EXPECT_TRUE(prompts.fontRequests[1].bold());
    EXPECT_EQ(state->settings.fontName, "DejaVu Sans");
    EXPECT_EQ(state->settings.fontSize, 14);
    // Apply stores the chosen name and size but never bold, so the list is shown at size 14, not
    // bold.
    EXPECT_EQ(state->settings.bold, 0);
    EXPECT_EQ(ListFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ListFont().pointSize(), 14);
    EXPECT_FALSE(ListFont().bold());
}

TEST_F(SettingsWindowTest, FontDialogStartsFromTheStoredStyle)
{
    const struct {
        const char* word;
        bool bold, italic;
    } cases[] = {{"常规", false, false}, {"粗体", true, false}, {"斜体", false, true},
                 {"粗斜体", true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.word);
        // Each stored style word must turn into the starting bold and italic of the font dialog.
        OpenWithConfig(std::string("[字体]\n字体名称=Serif\n字体大小=12\n字体样式=") + k.word + "\n");
        // Cleared per case so the single request checked is this case's.
        prompts.fontRequests.clear();
        PlaySettings([](QDialog&, SettingsControls& c) {
            c.font->click();
            c.cancel->click();
        });
        ASSERT_EQ(prompts.fontRequests.size(), 1u);
        EXPECT_EQ(prompts.fontRequests[0].family(), QStringLiteral("Serif"));
        EXPECT_EQ(prompts.fontRequests[0].pointSize(), 12);
        EXPECT_EQ(prompts.fontRequests[0].bold(), k.bold);
        EXPECT_EQ(prompts.fontRequests[0].italic(), k.italic);
    }
}

TEST_F(SettingsWindowTest, RestoreDefaultsThenOkKeepsOnlyBoldAndItalic)
{
    OpenWithConfig(kNonDefaults);
    const Settings before = state->settings;
    ASSERT_EQ(ListColour(QPalette::Base), ColourFromColorref(255));
    PlaySettings([this, before](QDialog&, SettingsControls& c) {
        // Restore defaults resets only the controls: the record still equals before until OK. It
        // unticks automatic preview, which disables the three count controls.
        c.defaults->click();
        EXPECT_FALSE(c.autoPreview->isChecked());
        EXPECT_TRUE(c.countRadio->isChecked());
        EXPECT_FALSE(c.allRadio->isChecked());
        EXPECT_EQ(c.countBox->text(), QStringLiteral("10"));
        EXPECT_EQ(c.back->colorref(), 8429696);
        EXPECT_EQ(c.text->colorref(), 8388608);
        EXPECT_FALSE(c.countRadio->isEnabled() || c.allRadio->isEnabled() || c.countBox->isEnabled());
        EXPECT_TRUE(c.apply->isEnabled());
        EXPECT_EQ(state->settings, before);
        // The cancelled font dialog shows that defaults also reset the dialog's starting font to
        // 宋体 10, plain.
        c.font->click();  // cancelled; shows where the font dialog now starts
        c.ok->click();
    });
    ASSERT_EQ(prompts.fontRequests.size(), 1u);
    EXPECT_EQ(prompts.fontRequests[0].family(), QStringLiteral("宋体"));
    EXPECT_EQ(prompts.fontRequests[0].pointSize(), 10);
    EXPECT_FALSE(prompts.fontRequests[0].bold() || prompts.fontRequests[0].italic());

    Settings expected;
    ResetSettings(expected);
    // After OK the record equals a reset one, except that bold and italic keep the kNonDefaults
    // values.
    expected.bold = 1;
    expected.italic = 1;
    EXPECT_EQ(state->settings, expected);
    EXPECT_EQ(ListColour(QPalette::Base), QColor(128, 160, 128));
    EXPECT_EQ(ListColour(QPalette::Text), QColor(0, 0, 128));
    EXPECT_EQ(ListFont().family(), QStringLiteral("宋体"));
    EXPECT_EQ(ListFont().pointSize(), 10);
    // Pane 2 reports the automatic preview state, now off.
    EXPECT_EQ(Pane(2), QStringLiteral("自动预览－关"));
}

TEST_F(SettingsWindowTest, ApplyThenOkAppliesOnce)
{
    OpenWithConfig("");
    AddRows({"a.txt", "b.txt"}, "/nowhere/");
    ASSERT_EQ(Pane(2), QStringLiteral("自动预览－关"));
    prompts.colours.push_back(QColor(10, 20, 30));
    PlaySettings([this](QDialog&, SettingsControls& c) {
        c.autoPreview->click();
        Retype(c.countBox, QStringLiteral("25"));
        c.allRadio->click();
        c.text->click();
        c.apply->click();
        // Apply disables itself, leaves no override cursor and runs one preview.
        EXPECT_FALSE(c.apply->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(Pane(2), QStringLiteral("自动预览－开"));
        EXPECT_EQ(ListColour(QPalette::Text), QColor(10, 20, 30));
        // The list is marked after Apply, so it shows whether OK applies again.
        MarkList();
        c.ok->click();
    });
    EXPECT_EQ(closedWith, QDialog::Accepted);
    // Nothing changed after Apply, so OK runs no second preview and leaves the mark.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(ListColour(QPalette::Base), kMarkColour);
    EXPECT_EQ(state->settings.autoPreview, 1);
    EXPECT_EQ(state->settings.previewAll, 1);
    EXPECT_EQ(state->settings.previewCount, 25);
    // The text colour is stored with blue in the high byte: 30·65536 + 20·256 + 10 = 1971210.
    EXPECT_EQ(state->settings.textColour, 30 << 16 | 20 << 8 | 10);
}

TEST_F(SettingsWindowTest, OkAppliesPendingChangesAndAnEmptyCountStoresZero)
{
    OpenWithConfig("[预览选项]\n自动预览=开\n");
    AddRows({"a.txt"}, "/nowhere/");
    ASSERT_EQ(Pane(2), QStringLiteral("自动预览－开"));
    PlaySettings([](QDialog&, SettingsControls& c) {
        // An empty count box is stored as 0 on OK.
        Retype(c.countBox, QString());
        EXPECT_TRUE(c.countBox->text().isEmpty());
        // OK also applies this pending untick, which pane 2 then reports.
        c.autoPreview->click();
        c.ok->click();
    });
    EXPECT_EQ(closedWith, QDialog::Accepted);
    EXPECT_EQ(state->settings.previewCount, 0);
    EXPECT_EQ(state->settings.autoPreview, 0);
    EXPECT_EQ(Pane(2), QStringLiteral("自动预览－关"));
}

// The count box follows the previewAll stored in the record, not the ticked radio.
TEST_F(SettingsWindowTest, CountBoxEnablingFollowsTheStoredPreviewAll)
{
    const struct {
        const char* stored;
        bool boxAtOpening;
        const char* radio;  // the radio the user then clicks
        bool boxAfterClick;
        bool boxAfterRetick;
    } cases[] = {{"关", true, "预览全部单选框", false, true},
                 {"开", false, "预览指定数量单选框", true, false}};
    // With "关" stored the box starts enabled, clicking "all" disables it, and unticking then
    // reticking enables it again even though "all" is still ticked. With "开" stored, every state
    // is reversed.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stored);
        OpenWithConfig(std::string("[预览选项]\n自动预览=开\n全部预览=") + k.stored + "\n");
        PlaySettings([&k](QDialog& d, SettingsControls& c) {
            EXPECT_TRUE(c.countRadio->isEnabled() && c.allRadio->isEnabled());
            EXPECT_EQ(c.countBox->isEnabled(), k.boxAtOpening);
            d.findChild<QRadioButton*>(QString::fromUtf8(k.radio))->click();
            EXPECT_EQ(c.countBox->isEnabled(), k.boxAfterClick);
            c.autoPreview->click();
            EXPECT_FALSE(c.countRadio->isEnabled() || c.allRadio->isEnabled() ||
                         c.countBox->isEnabled());
            c.autoPreview->click();
            EXPECT_TRUE(c.countRadio->isEnabled() && c.allRadio->isEnabled());
            EXPECT_EQ(c.countBox->isEnabled(), k.boxAfterRetick);
            c.cancel->click();
        });
    }
}

TEST_F(SettingsWindowTest, PreviewControlsAreDisabledWithoutAutoPreview)
{
    PlaySettings([](QDialog&, SettingsControls& c) {
        // Defaults: automatic preview unticked, the count radio selected, and all three count
        // controls disabled.
        EXPECT_FALSE(c.autoPreview->isChecked());
        EXPECT_TRUE(c.countRadio->isChecked());
        EXPECT_FALSE(c.countRadio->isEnabled() || c.allRadio->isEnabled() || c.countBox->isEnabled());
        c.cancel->click();
    });
}

TEST_F(SettingsWindowTest, OrderedRenameOptionIsAppliedSavedAndReset)
{
    OpenWithConfig("[更名]\n顺序更名=on\n");  // anything but "开" reads as off
    EXPECT_EQ(state->settings.orderedRename, 0);
    PlaySettings([](QDialog& d, SettingsControls& c) {
        auto* box = d.findChild<QCheckBox*>(QStringLiteral("顺序更名选择框"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8("按顺序更名（允许名称互换和链式更名）"));
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(c.apply->isEnabled());
        // Ticking enables Apply, but Cancel leaves the record at 0.
        box->click();
        EXPECT_TRUE(c.apply->isEnabled());
        c.cancel->click();
    });
    EXPECT_EQ(state->settings.orderedRename, 0);

    PlaySettings([](QDialog& d, SettingsControls& c) {
        d.findChild<QCheckBox*>(QStringLiteral("顺序更名选择框"))->click();
        c.ok->click();
    });
    EXPECT_EQ(state->settings.orderedRename, 1);

    PlaySettings([](QDialog& d, SettingsControls& c) {
        auto* box = d.findChild<QCheckBox*>(QStringLiteral("顺序更名选择框"));
        EXPECT_TRUE(box->isChecked());
        // Restore defaults unticks the box, and Apply stores 0 before Cancel.
        c.defaults->click();
        EXPECT_FALSE(box->isChecked());
        c.apply->click();
        c.cancel->click();
    });
    EXPECT_EQ(state->settings.orderedRename, 0);

    // Set directly on the record, so saving at close writes 开 from the record itself.
    state->settings.orderedRename = 1;
    window->close();
    const std::string saved = testutil::ReadFile(ConfigFilePath(programDir.folder()));
    EXPECT_NE(saved.find("[更名]\n顺序更名=开\n"), std::string::npos) << saved;
}

}  // namespace
