// The chain tab driven by control names: steps added from the tabs, reordered, switched off,
// replaced after a double-click opened them, collisions numbered, presets saved, deleted,
// exported and imported; the replace tab's regular expressions; subfolders; the count per
// folder; title case and the added MP3 scheme.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "CliArgs.h"
#include "gui/GuiTestUtil.h"
#include "main/ChainPage.h"
#include "main/PreviewDriver.h"
#include "main/ListController.h"
#include "main/RulePanel.h"
#include "rules/Presets.h"

using guitest::WindowTest;

namespace {

class ChainTabTest : public WindowTest {
protected:
    // Automatic preview of every row, so each edit previews at once and Cell reads the current new
    // names.
    void SetUp() override
    {
        WindowTest::SetUp();
        state->settings.autoPreview = 1;
        state->settings.previewAll = 1;
    }
    // Finds a control by its UTF-8 object name; a missing control counts as a test failure that
    // names it.
    template <typename T>
    T* Control(const char* name)
    {
        auto* control = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QListWidget* Steps() { return Control<QListWidget>("规则链列表框"); }
    void Click(const char* button) { Control<QPushButton>(button)->click(); }
    // Maps the tab to its page through PageOfRuleTab, so the tests do not depend on the order of
    // the pages.
    void ShowTab(RuleTab tab) { ui().选择夹->setCurrentIndex(PageOfRuleTab(*ui().选择夹, tab)); }
    // Sets a box's text as typing would (its change handling runs).
    void Type(QLineEdit* box, const char* text) { box->setText(QString::fromUtf8(text)); }
    // The replace tab set to find `find` and put `with`, added to the chain.
    void AddReplaceStep(const char* find, const char* with)
    {
        ShowTab(RuleTab::Replace);
        Type(ui().查找内容编辑框, find);
        Type(ui().替换为编辑框, with);
        Click("添加到规则链按钮");
    }
    // Both the name and the extension are set to all lower case before the step is added.
    void AddLowerCaseStep()
    {
        ShowTab(RuleTab::Case);
        ui().文件名全部小写单选框->click();
        ui().扩展名全部小写单选框->click();
        Click("添加到规则链按钮");
    }
    QStringList StepTexts()
    {
        QStringList texts;
        for (int i = 0; i < Steps()->count(); ++i)
            texts << Steps()->item(i)->text();
        return texts;
    }
    void SelectStep(int row) { Steps()->setCurrentRow(row); }
    // Press and release go first so the view's current item is the one double-clicked; the point
    // lies 20 pixels right of the item's centre.
    void DoubleClickStep(int row)
    {
        QListWidget* list = Steps();
        // Without this the rectangle of an item on a page that was just shown may not be laid out
        // yet.
        QCoreApplication::processEvents();  // the page just shown lays its list out
        const QPoint at = list->visualItemRect(list->item(row)).center() + QPoint(20, 0);
        // A view takes a double-click on the item its press went to, as a user's does.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // The text the chain list shows for a rule; tests compare list items against it.
    QString Summary(const Rule& rule) { return QString::fromUtf8(StepSummary(rule).c_str()); }
    ChainPage& Page() { return *Control<ChainPage>("组合规则页"); }
    RulePanel& Panel() { return window->rulePanel(); }
};

// Only find and replacement are set; every other option keeps its default, matching what
// AddReplaceStep adds from a tab left at defaults.
ReplaceOptions Replace(const char* find, const char* with)
{
    ReplaceOptions o;
    o.find = find;
    o.replacement = with;
    return o;
}

CaseOptions Lower()
{
    CaseOptions o;
    o.nameMode = o.extMode = CaseMode::AllLower;
    return o;
}

TEST_F(ChainTabTest, StepsApplyInOrderWhileTheChainTabIsCurrent)
{
    AddRows({"a b.TXT", "b c.TXT"}, "/x/");
    AddReplaceStep("b", "Q");
    AddLowerCaseStep();
    ShowTab(RuleTab::Chain);
    // Replace comes first and lower case second, the order the steps were added.
    EXPECT_EQ(StepTexts(), (QStringList{Summary(Replace("b", "Q")), Summary(Lower())}));

    // Each operation on the chain, and the names the rows then get.
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* row0;
        const char* row1;
    };
    const Case cases[] = {
        {"replace, then lower case", [] {}, "a q.txt", "q c.txt"},
        {"lower case moved up", [&] { SelectStep(1); Click("上移步骤按钮"); }, "a Q.txt", "Q c.txt"},
        {"replace switched off", [&] { Steps()->item(1)->setCheckState(Qt::Unchecked); }, "a b.txt", "b c.txt"},
        {"switched on again", [&] { Steps()->item(1)->setCheckState(Qt::Checked); }, "a Q.txt", "Q c.txt"},
        {"lower case moved down", [&] { SelectStep(0); Click("下移步骤按钮"); }, "a q.txt", "q c.txt"},
        {"lower case removed", [&] { SelectStep(1); Click("删除步骤按钮"); }, "a Q.TXT", "Q c.TXT"},
        // An empty chain stands for the tab current before the chain tab: lower case.
        {"chain cleared", [&] { Click("清空规则链按钮"); }, "a b.txt", "b c.txt"},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(Cell(0, 1), QString::fromUtf8(c.row0)) << c.what;
        EXPECT_EQ(Cell(1, 1), QString::fromUtf8(c.row1)) << c.what;
    }
    // After 清空 the chain holds no steps.
    EXPECT_EQ(Steps()->count(), 0);

    // Off the chain tab, the current tab's rule alone applies, whatever the chain holds.
    AddReplaceStep("a", "Z");
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Z b.TXT"));
    AddLowerCaseStep();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a b.txt"));
    ShowTab(RuleTab::Chain);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("z b.txt"));
}

// The same chain built on the chain tab and given as command-line options names the rows
// alike, collisions included.
TEST_F(ChainTabTest, TheChainNamesRowsAsTheCommandLineDoes)
{
    testutil::TempDir data;
    // The names cover a space, a colon, two names that lower case to the same x1.txt, and a
    // non-ASCII capital.
    for (const char* name : {"My Song.MP3", "a:b c.TXT", "X1.txt", "x1.TXT", "Über Alles.txt"})
        testutil::WriteFile(data.file(name), "");
    window->list().AddFolder(data.folder(), true);
    AddReplaceStep(" ", "_");
    AddLowerCaseStep();
    ShowTab(RuleTab::Chain);
    // The step with index 2 replaces characters that are not allowed with "_" by default, so a:b
    // c.TXT ends as a_b_c.txt.
    Control<QComboBox>("组合步骤组合框")->setCurrentIndex(2);  // 非法字符, "_" by default
    Click("添加组合步骤按钮");
    Control<QCheckBox>("冲突时自动编号选择框")->click();
    // Computes the new names for every row, so the whole vector can be compared.
    window->preview().ComputeNewNames(files().count());

    const CliCommand command = ParseCommandLine({"preview", "--replace", " ", "--with", "_", "--case", "lower",
                                                 "--windows-safe", "--auto-number-conflicts", data.folder()});
    FileList cli;
    // The command-line list gets the same rows in the same order, so the two vectors can be
    // compared position by position.
    for (std::size_t r = 0; r < files().names.size(); ++r)
        cli.AppendRow(files().names[r], data.folder());
    RuleContext context;
    context.rows = cli.count();
    ApplyChain(command.rename.chain, command.rename.rule, cli, context);
    EXPECT_EQ(cli.newNames, files().newNames);
    // X1.txt and x1.TXT both want x1.txt; exactly one of them is numbered.
    EXPECT_EQ(std::count(cli.newNames.begin(), cli.newNames.end(), "x1 (1).txt"), 1);
    EXPECT_EQ(std::count(cli.newNames.begin(), cli.newNames.end(), "a_b_c.txt"), 1);
    // Lower case also reaches Ü, giving über_alles.txt.
    EXPECT_EQ(std::count(cli.newNames.begin(), cli.newNames.end(), "über_alles.txt"), 1);
}

TEST_F(ChainTabTest, DoubleClickOpensTheStepOnItsTabAndReplaceWritesTheEditBack)
{
    AddRows({"a b.txt"}, "/x/");
    AddReplaceStep("b", "Q");
    AddLowerCaseStep();
    // After the step is added, the find box is changed, so the tab no longer matches the step and
    // the double-click must load the step's own options.
    Type(ui().查找内容编辑框, "something else");
    ShowTab(RuleTab::Chain);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a q.txt"));

    DoubleClickStep(0);
    EXPECT_EQ(Panel().CurrentTab(), RuleTab::Replace);
    EXPECT_EQ(ui().查找内容编辑框->text(), QStringLiteral("b"));
    EXPECT_EQ(ui().替换为编辑框->text(), QStringLiteral("Q"));
    Type(ui().替换为编辑框, "Z");
    ShowTab(RuleTab::Chain);
    // Editing the tab does not change the step; the selection stays on row 0, so 替换步骤按钮 writes the
    // edit back to that step.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a q.txt"));  // the step keeps its options until replaced
    EXPECT_EQ(Steps()->currentRow(), 0);
    Click("替换步骤按钮");
    EXPECT_EQ(StepTexts().front(), Summary(Replace("b", "Z")));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a z.txt"));
}

// Every kind of step, opened from the chain, shows on its tab exactly as it was added: the
// tab reads back the same rule.
TEST_F(ChainTabTest, AnOpenedStepReadsBackFromItsTabUnchanged)
{
    // Each field is set away from its default, so a field that the tab fails to show or read back
    // makes the comparison fail.
    NumberingOptions numbering;
    numbering.rebuildName = numbering.rebuildExtension = true;
    numbering.start = 5;
    numbering.increment = 2;
    numbering.namePrefix = "p";
    numbering.mainName = "照片";
    numbering.nameSuffix = "s";
    numbering.nameDigits = 3;
    numbering.extPrefix = "e";
    numbering.newExtension = "jpg";
    numbering.extSuffix = "x";
    numbering.extDigitsEmpty = false;
    numbering.extDigits = 2;
    numbering.restartPerFolder = true;
    ReplaceOptions regex = Replace("(\\d+)", "<$1>");
    regex.regex = true;
    regex.caseSensitive = true;
    regex.searchNames = regex.searchExtensions = true;
    InsertOptions insert;
    insert.nameText = "前";
    insert.nameMode = InsertMode::Position;
    insert.namePosition = 3;
    insert.extText = "z";
    insert.extMode = InsertMode::End;
    insert.extPosition = 1;
    CaseOptions title;
    title.nameMode = CaseMode::Title;
    title.extMode = CaseMode::FirstLower;
    TagNamingOptions tags;
    tags.pattern = "#4 - #2";
    tags.preferV1 = true;
    RemoveCharsOptions remove;
    remove.from = 2;
    remove.count = 3;
    remove.fromEnd = true;
    SpacesOptions spaces;
    spaces.separatorsToSpaces = true;
    WindowsSafeOptions safe;
    safe.replacement = "-";

    const Rule rules[] = {numbering, regex, insert, title, tags, remove, spaces, safe};
    for (const Rule& rule : rules) {
        ShowTab(RuleTab::Chain);
        // The chain is cleared each round, so the step under test is always row 0.
        Click("清空规则链按钮");
        Page().AddStep(rule);
        DoubleClickStep(0);
        // Kinds that exist only in the chain open on the chain tab; for the other kinds the tab is
        // taken from the rule's index in the variant.
        const RuleTab tab = KindOf(rule).chainOnly ? RuleTab::Chain : static_cast<RuleTab>(rule.index());
        EXPECT_EQ(Panel().CurrentTab(), tab) << StepSummary(rule);
        // The rule read back from the tab must equal the added rule, field for field.
        EXPECT_TRUE(Panel().ReadRuleOfTab(tab) == rule) << StepSummary(rule);
    }
}

TEST_F(ChainTabTest, CollisionsAreNumberedOnRequest)
{
    testutil::TempDir dir;
    for (const char* name : {"a1.txt", "a2.txt", "a3.txt", "a.txt"})
        testutil::WriteFile(dir.file(name), "");
    window->list().AddFolder(dir.folder(), true);
    ShowTab(RuleTab::Replace);
    Control<QCheckBox>("正则表达式选择框")->click();
    // Every digit is removed, so a1.txt, a2.txt and a3.txt all want a.txt.
    Type(ui().查找内容编辑框, "\\d");
    Type(ui().替换为编辑框, "");
    Click("添加到规则链按钮");
    ShowTab(RuleTab::Chain);
    // Rows in name order: a.txt stays, a1..a3 all want "a.txt".
    EXPECT_EQ(Cell(1, 1), QStringLiteral("a.txt"));
    EXPECT_TRUE(files().conflicts[1]);

    // Auto-numbering: a.txt keeps its name and the others get (1) to (3) in row order, so no row
    // is left in conflict.
    Control<QCheckBox>("冲突时自动编号选择框")->click();
    const QString expected[] = {QStringLiteral("a.txt"), QStringLiteral("a (1).txt"), QStringLiteral("a (2).txt"),
                                QStringLiteral("a (3).txt")};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(Cell(r, 1), expected[r]) << r;
        EXPECT_FALSE(files().conflicts[static_cast<std::size_t>(r)]) << r;
    }
    // The rename then creates exactly the four previewed names on disk.
    guitest::ToolbarButton(*window, 5)->trigger();
    for (const QString& name : expected)
        EXPECT_TRUE(std::filesystem::exists(dir.file(name.toStdString()))) << name.toStdString();
}

TEST_F(ChainTabTest, PresetsAreSavedLoadedDeletedExportedAndImported)
{
    AddRows({"a b.txt"}, "/x/");
    AddReplaceStep(" ", "_");
    AddLowerCaseStep();
    ShowTab(RuleTab::Chain);
    Control<QCheckBox>("冲突时自动编号选择框")->click();
    auto* presets = Control<QComboBox>("预设组合框");
    // The name typed into the editable combo box is the one that 保存预设 uses.
    presets->setEditText(QString::fromUtf8("车上听"));
    Click("保存预设按钮");
    const std::string path = programDir.file("presets.ini");
    PresetStore store(path);
    store.Load();
    ASSERT_NE(store.Find("车上听"), nullptr);
    // Both steps and the auto-numbering tick are saved in presets.ini.
    EXPECT_EQ(store.Find("车上听")->chain.steps.size(), 2u);
    EXPECT_TRUE(store.Find("车上听")->chain.autoNumberConflicts);
    EXPECT_EQ(presets->findText(QString::fromUtf8("车上听")), 0);

    // Choosing the preset brings its chain back.
    Click("清空规则链按钮");
    // The tick is taken off again before the preset is chosen, so restoring it is visible.
    Control<QCheckBox>("冲突时自动编号选择框")->click();
    // Emitting activated acts as the user choosing entry 0.
    Q_EMIT presets->activated(0);
    EXPECT_EQ(StepTexts(), (QStringList{Summary(Replace(" ", "_")), Summary(Lower())}));
    EXPECT_TRUE(Control<QCheckBox>("冲突时自动编号选择框")->isChecked());
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a_b.txt"));

    // Exported as a file of its own, deleted, and imported back from that file.
    const std::string exported = programDir.file("shared.ini");
    // The queued path answers the save dialog that export opens.
    prompts.saveFiles.push_back(QString::fromStdString(exported));
    Control<QAction>("导出预设动作")->trigger();
    PresetStore copy(exported);
    copy.Load();
    EXPECT_EQ(copy.Names(), std::vector<std::string>{"车上听"});

    // Delete removes the entry from both the combo box and presets.ini; store.Load reads the file
    // again to check this.
    presets->setCurrentIndex(0);
    Click("删除预设按钮");
    EXPECT_EQ(presets->count(), 0);
    store.Load();
    EXPECT_EQ(store.Find("车上听"), nullptr);

    Click("清空规则链按钮");
    // The queued path answers the open dialog that import opens; the preset comes back selected
    // with its two steps, and presets.ini holds it again.
    prompts.files.push_back({QString::fromStdString(exported)});
    Control<QAction>("导入预设动作")->trigger();
    EXPECT_EQ(presets->currentText(), QString::fromUtf8("车上听"));
    EXPECT_EQ(Steps()->count(), 2);
    store.Load();
    EXPECT_NE(store.Find("车上听"), nullptr);
    const auto fileMenu = ui().文件菜单->actions();
    // The export action comes before 退出 in the file menu.
    EXPECT_LT(fileMenu.indexOf(Control<QAction>("导出预设动作")), fileMenu.indexOf(ui().退出动作));
}

TEST_F(ChainTabTest, WithoutStepsAPresetKeepsTheRuleOfTheTabTheChainStandsFor)
{
    ShowTab(RuleTab::Replace);
    Type(ui().查找内容编辑框, "x");
    // With no steps, the chain stands for the replace tab shown before it, so the preset saves
    // that rule as its single step.
    ShowTab(RuleTab::Chain);
    Control<QComboBox>("预设组合框")->setEditText(QStringLiteral("one"));
    Click("保存预设按钮");
    PresetStore store(programDir.file("presets.ini"));
    store.Load();
    ASSERT_NE(store.Find("one"), nullptr);
    ASSERT_EQ(store.Find("one")->chain.steps.size(), 1u);
    EXPECT_TRUE(store.Find("one")->chain.steps.front().rule == Rule{Replace("x", "")});

    // A name the file cannot hold is refused with a message.
    prompts.messages.clear();
    // A name with brackets is refused: one message, and the file still holds only "one".
    Control<QComboBox>("预设组合框")->setEditText(QStringLiteral("[bad]"));
    Click("保存预设按钮");
    ASSERT_EQ(prompts.messages.size(), 1u);
    store.Load();
    EXPECT_EQ(store.Names(), std::vector<std::string>{"one"});
}

TEST_F(ChainTabTest, ADamagedPresetsFileIsReportedOnceAndSetAside)
{
    // Content that is not a presets file, written before the window opens.
    testutil::WriteFile(programDir.file("presets.ini"), "this is not a presets file\n");
    Open();
    // The chain tab is shown twice, but only one message may appear.
    ShowTab(RuleTab::Chain);
    ShowTab(RuleTab::Numbering);
    ShowTab(RuleTab::Chain);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QString::fromUtf8("预设文件已损坏，已另存为"))) <<
        prompts.messages[0].text.toStdString();
    // The damaged file is moved away under a name starting with presets.ini.damaged-, and exactly
    // one such copy exists.
    EXPECT_FALSE(std::filesystem::exists(programDir.file("presets.ini")));
    int asides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(programDir.path()))
        asides += entry.path().filename().string().starts_with("presets.ini.damaged-") ? 1 : 0;
    EXPECT_EQ(asides, 1);
}

TEST_F(ChainTabTest, ARegexThatDoesNotCompileTurnsTheBoxRedPreviewsNothingAndIsNotRenamed)
{
    testutil::TempDir dir;
    testutil::WriteFile(dir.file("abc.txt"), "");
    window->list().AddFolder(dir.folder(), true);
    ShowTab(RuleTab::Replace);
    Control<QCheckBox>("正则表达式选择框")->click();
    Type(ui().查找内容编辑框, "(b)");
    Type(ui().替换为编辑框, "[$1]");
    // "(b)" with "[$1]" wraps the captured b in brackets.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a[b]c.txt"));
    EXPECT_FALSE(ui().查找内容编辑框->property("regexError").toBool());

    // Backspace leaves "(b", which is unbalanced; the box gets the regexError property, a style
    // sheet and a tool tip naming position 2.
    QTest::keyClick(ui().查找内容编辑框, Qt::Key_Backspace);  // "(b"
    EXPECT_TRUE(ui().查找内容编辑框->property("regexError").toBool());
    EXPECT_FALSE(ui().查找内容编辑框->styleSheet().isEmpty());
    const QString tip = ui().查找内容编辑框->toolTip();
    EXPECT_TRUE(tip.startsWith(QString::fromUtf8("正则表达式有误："))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("（位置 2）"))) << tip.toStdString();
    // The preview keeps the last good names rather than clearing them.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a[b]c.txt"));  // nothing new

    prompts.messages.clear();
    // Renaming with the broken pattern is refused with a message, and abc.txt keeps its name.
    guitest::ToolbarButton(*window, 5)->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QString::fromUtf8("无法开始命名：正则表达式有误：")))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(std::filesystem::exists(dir.file("abc.txt")));

    // As a plain find text the same characters are fine.
    Control<QCheckBox>("正则表达式选择框")->click();
    EXPECT_FALSE(ui().查找内容编辑框->property("regexError").toBool());
    EXPECT_TRUE(ui().查找内容编辑框->toolTip().isEmpty());
}

// A name on which the pattern hits PCRE2's match limit keeps its name and is marked.
TEST_F(ChainTabTest, ANameTooComplexForThePatternIsMarkedAndKeepsItsName)
{
    testutil::TempDir dir;
    testutil::WriteFile(dir.file("aa.txt"), "");
    testutil::WriteFile(dir.file(std::string(30, 'a') + "b.txt"), "");
    window->list().AddFolder(dir.folder(), true);
    ShowTab(RuleTab::Replace);
    Control<QCheckBox>("正则表达式选择框")->click();
    // The replacement is typed first, so the first preview with the pattern already uses "z".
    Type(ui().替换为编辑框, "z");
    Type(ui().查找内容编辑框, "(a+)+$");
    // On "aa" the nested repetition matches the whole name; on thirty a's followed by b it fails
    // only after heavy backtracking and hits the match limit.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("z.txt"));
    EXPECT_FALSE(files().conflicts[0]);
    EXPECT_EQ(files().newNames[1], files().names[1]);
    // The row is not given a new name; it is marked with RegexTooComplex.
    EXPECT_EQ(files().conflicts[1].problem, RowProblem::RegexTooComplex);

    // Renamed anyway: the other row is renamed, this one keeps its name and is a failure
    // with its reason, in the list and in the summary.
    prompts.messages.clear();
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_TRUE(std::filesystem::exists(dir.file("z.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(30, 'a') + "b.txt")));
    // The simple row is renamed and the complex one fails with its reason, in the list and in the
    // summary details.
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名成功"));
    EXPECT_EQ(Cell(1, 3), QString::fromUtf8("更名失败"));
    EXPECT_EQ(files().failures[1].problem, RowProblem::RegexTooComplex);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8("1 个文件更名失败")))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].details.contains(QString::fromUtf8("正则表达式过于复杂")))
        << prompts.messages[0].details.toStdString();
}

TEST_F(ChainTabTest, SubfoldersComeWithTheFolderWhenAskedAndTheChoiceIsKept)
{
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub" / "deeper");
    testutil::WriteFile(dir.file("a.txt"), "");
    testutil::WriteFile(dir.file("sub/b.txt"), "");
    testutil::WriteFile(dir.file("sub/deeper/c.txt"), "");
    // A link back to the top: not followed, so no loop.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub" / "up");

    window->list().AddFolder(dir.folder(), true);
    // Without the box ticked, only a.txt at the top is added.
    EXPECT_EQ(files().count(), 1);
    window->list().ClearFileList();

    Control<QCheckBox>("包含子文件夹选择框")->click();
    window->list().AddFolder(dir.folder(), true);
    ASSERT_EQ(files().count(), 3);
    const std::pair<std::string, std::string> rows[] = {
        {dir.folder(), "a.txt"}, {dir.folder() + "sub/", "b.txt"}, {dir.folder() + "sub/deeper/", "c.txt"}};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(files().folders[r], rows[r].first);
        EXPECT_EQ(files().names[r], rows[r].second);
    }
    // No message appears, so the link back to the top was passed over silently.
    EXPECT_TRUE(prompts.messages.empty());

    // Dropping the folder adds the tree too.
    window->list().ClearFileList();
    // A folder dropped without a trailing slash also brings its subfolders: b and c.
    window->list().AddDroppedItems({dir.folder() + "sub"});
    EXPECT_EQ(files().count(), 2);

    window->close();
    // The choice is written under [添加文件] on close and ticks the box again after the restart.
    EXPECT_NE(testutil::ReadFile(programDir.file("config.ini")).find("[添加文件]\n包含子文件夹=开\n"),
              std::string::npos);
    Open();
    EXPECT_TRUE(Control<QCheckBox>("包含子文件夹选择框")->isChecked());
}

TEST_F(ChainTabTest, AnUnreadableSubfolderIsReportedAndTheRestAdded)
{
    // Permissions do not stop root, so the test cannot lock the folder then.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.path() / "locked");
    testutil::WriteFile(dir.file("a.txt"), "");
    testutil::WriteFile(dir.file("locked/b.txt"), "");
    // Removing every permission makes locked/ unreadable; only a.txt is added, and one message
    // names locked/ with a trailing slash.
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::none);
    Control<QCheckBox>("包含子文件夹选择框")->click();
    window->list().AddFolder(dir.folder(), true);
    EXPECT_EQ(files().count(), 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(dir.folder() + "locked/")));
}

TEST_F(ChainTabTest, NumberingRestartsInEachFolderTitleCaseAndTheTrackTitleScheme)
{
    AddRows({"one two.txt"}, "/x/");
    AddRows({"three.txt"}, "/y/");
    AddRows({"four.txt"}, "/x/");
    ShowTab(RuleTab::Numbering);
    Type(ui().文件名前缀编辑框, "n");
    // Numbering from 0 runs across all rows, so the third row is n2.
    EXPECT_EQ(Cell(2, 1), QStringLiteral("n2.txt"));
    // Per folder: rows 1 and 3 are in /x/ and get n0 and n1; row 2 is alone in /y/ and gets n0.
    Control<QCheckBox>("每个文件夹重新编号选择框")->click();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("n0.txt"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("n0.txt"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("n1.txt"));

    ShowTab(RuleTab::Case);
    // Each word of the name starts with a capital while the extension is all lower case: one
    // two.txt becomes One Two.txt.
    Control<QRadioButton>("文件名每词首字母大写单选框")->click();
    ui().扩展名全部小写单选框->click();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("One Two.txt"));

    ShowTab(RuleTab::Tags);
    // Five schemes are offered; choosing the scheme at index 4 writes "#4 - #2" into the naming
    // box.
    ASSERT_EQ(ui().预定义方案组合框->count(), 5);
    ui().预定义方案组合框->setCurrentIndex(4);
    EXPECT_EQ(ui().MP3命名规则编辑框->text(), QStringLiteral("#4 - #2"));
}

}  // namespace
