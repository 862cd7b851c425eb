// The window and the command line give the same new names for the same rule: each case
// is read once from a tab's controls and once from the command line's options, and both
// rules are applied to the same rows.
#include <filesystem>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "CliArgs.h"
#include "gui/GuiTestUtil.h"
#include "main/RulePanel.h"
#include "main/PreviewDriver.h"
#include "rules/Rule.h"

using guitest::WindowTest;

namespace {

// A control of a tab built in code, by its name.
template <typename W>
W* Find(Ui::MainWindow& u, const char* name)
{
    // findChild searches recursively, so the control may sit at any depth below 选择夹; the UTF-8
    // conversion lets the Chinese object names match as written.
    return u.选择夹->findChild<W*>(QString::fromUtf8(name));
}

// One rule written twice. options holds the tokens placed between "preview" and the folder, tab
// picks the page before setControls runs, and setControls changes only what differs from the tab's
// first state.
struct FrontEndCase {
    const char* title;
    std::vector<std::string> options;  // of preview, before the folder
    RuleTab tab;
    std::function<void(Ui::MainWindow&)> setControls;
};

// The list is a function-local static, built on the first call and shared by every later one. Each
// case's options and control settings must describe the same rule, or the names compared at the
// end differ.
const std::vector<FrontEndCase>& Cases()
{
    static const std::vector<FrontEndCase> cases{
        {"numbering with the tab's boxes", {"--number", "--prefix", "P", "--digits", "3", "--start", "5", "--step", "2"},
         RuleTab::Numbering,
         [](Ui::MainWindow& u) {
             // Digit, start and step boxes are line edits, so they get the same strings that the
             // options carry.
             u.文件名前缀编辑框->setText(QString::fromUtf8("P"));
             u.文件名位数调节编辑框->setText(QString::fromUtf8("3"));
             u.起始量编辑框->setText(QString::fromUtf8("5"));
             u.增量编辑框->setText(QString::fromUtf8("2"));
         }},
        {"numbering left at the tab's first state", {"--number"}, RuleTab::Numbering, [](Ui::MainWindow&) {}},
        {"numbered extension only", {"--number", "--ext", "bak", "--ext-digits", "2", "--scope", "ext"},
         RuleTab::Numbering,
         [](Ui::MainWindow& u) {
             // click() rather than setChecked() so the button's clicked handlers run as they would
             // for a user.
             u.常规扩展名单选框->click();
             u.新扩展名编辑框->setText(QString::fromUtf8("bak"));
             u.扩展名位数调节编辑框->setText(QString::fromUtf8("2"));
         }},
        {"name and fixed extension", {"--number", "--name", "x", "--ext-prefix", "e", "--suffix", "_", "--scope", "all"},
         RuleTab::Numbering,
         [](Ui::MainWindow& u) {
             u.常规全部单选框->click();
             u.文件名编辑框->setText(QString::fromUtf8("x"));
             u.文件名后缀编辑框->setText(QString::fromUtf8("_"));
             u.扩展名前缀编辑框->setText(QString::fromUtf8("e"));
         }},
        {"replace everywhere, case sensitive",
         {"--replace", "t", "--with", "ZZ", "--scope", "all", "--case-sensitive"}, RuleTab::Replace,
         [](Ui::MainWindow& u) {
             u.查找内容编辑框->setText(QString::fromUtf8("t"));
             u.替换为编辑框->setText(QString::fromUtf8("ZZ"));
             u.替换删除全部单选框->click();
             u.区分大小写选择框->click();
         }},
        {"delete from the extension", {"--replace", "t", "--with", "", "--scope", "ext"}, RuleTab::Replace,
         [](Ui::MainWindow& u) {
             // 替换为编辑框 is left as the fresh window gives it, which has to match the empty "--with"
             // value.
             u.查找内容编辑框->setText(QString::fromUtf8("t"));
             u.仅扩展名单选框->click();
         }},
        {"replace a Chinese character", {"--replace", "日", "--with", "月"}, RuleTab::Replace,
         [](Ui::MainWindow& u) {
             u.查找内容编辑框->setText(QString::fromUtf8("日"));
             u.替换为编辑框->setText(QString::fromUtf8("月"));
         }},
        {"insert into the name at a character", {"--insert", "中", "--at", "2"}, RuleTab::Insert,
         [](Ui::MainWindow& u) {
             u.插入到文件名的字符编辑框->setText(QString::fromUtf8("中"));
             u.插入文件名位置编辑框->setText(QString::fromUtf8("2"));
         }},
        {"insert at both ends", {"--insert", "X", "--at-end", "--ext-insert", "Y", "--ext-at-end"}, RuleTab::Insert,
         [](Ui::MainWindow& u) {
             u.插入到文件名的字符编辑框->setText(QString::fromUtf8("X"));
             u.插入文件名尾单选框->click();
             u.插入到扩展名的字符编辑框->setText(QString::fromUtf8("Y"));
             u.插入扩展名尾单选框->click();
         }},
        {"insert into the extension only", {"--ext-insert", "Q", "--ext-at", "2"}, RuleTab::Insert,
         [](Ui::MainWindow& u) {
             u.插入到扩展名的字符编辑框->setText(QString::fromUtf8("Q"));
             u.插入扩展名位置编辑框->setText(QString::fromUtf8("2"));
         }},
        {"lower case", {"--case", "lower"}, RuleTab::Case,
         [](Ui::MainWindow& u) {
             u.文件名全部小写单选框->click();
             u.扩展名全部小写单选框->click();
         }},
        {"first letter upper", {"--case", "first-upper"}, RuleTab::Case,
         [](Ui::MainWindow& u) {
             u.文件名首字母大写单选框->click();
             u.扩展名首字母大写单选框->click();
         }},
        {"tags, ID3v2 first", {"--tags", "#1-#2"}, RuleTab::Tags,
         [](Ui::MainWindow& u) { u.MP3命名规则编辑框->setText(QString::fromUtf8("#1-#2")); }},
        {"tags, ID3v1 first", {"--tags", "#2 (#5)", "--v1-first"}, RuleTab::Tags,
         [](Ui::MainWindow& u) {
             u.MP3命名规则编辑框->setText(QString::fromUtf8("#2 (#5)"));
             u.V1优先单选框->click();
         }},
        {"dates from the modification time, corrected", {"--date", "#Y#M#D_#h#m_#n", "--date-source", "file",
                                                         "--shift", "-1:2:30"},
         RuleTab::Date,
         [](Ui::MainWindow& u) {
             // The date tab's controls are looked up by object name rather than through Ui
             // members.
             u.选择夹->findChild<QLineEdit*>(QStringLiteral("日期命名规则编辑框"))
                 ->setText(QString::fromUtf8("#Y#M#D_#h#m_#n"));
             // Combo indexes are positions in the item list: index 1 must be the entry that
             // "--date-source file" selects, so reordering the items breaks this case.
             u.选择夹->findChild<QComboBox*>(QStringLiteral("日期来源组合框"))->setCurrentIndex(1);
             u.选择夹->findChild<QLineEdit*>(QStringLiteral("时间校正编辑框"))->setText(QStringLiteral("-1:2:30"));
         }},
        {"dates, capture time or else the modification time", {"--date", "#D.#M.#Y ##"}, RuleTab::Date,
         [](Ui::MainWindow& u) {
             u.选择夹->findChild<QLineEdit*>(QStringLiteral("日期命名规则编辑框"))->setText(QStringLiteral("#D.#M.#Y ##"));
         }},
        {"simplified to traditional, everywhere", {"--chinese", "s2t", "--scope", "all"}, RuleTab::Chinese,
         [](Ui::MainWindow& u) { Find<QRadioButton>(u, "中文全部单选框")->click(); }},
        {"pinyin initials with a separator", {"--pinyin", "initials", "--separator", "_", "--capitalize", "word"},
         RuleTab::Chinese,
         [](Ui::MainWindow& u) {
             Find<QRadioButton>(u, "拼音单选框")->click();
             // Index 2 in each of the three combos has to line up with "initials", the "_"
             // separator and "word" capitalising.
             Find<QComboBox>(u, "拼音组合框")->setCurrentIndex(2);
             Find<QComboBox>(u, "拼音分隔符组合框")->setCurrentIndex(2);
             Find<QComboBox>(u, "拼音大小写组合框")->setCurrentIndex(2);
         }},
        {"to full width, spaces kept", {"--width", "full", "--keep-spaces"}, RuleTab::Chinese,
         [](Ui::MainWindow& u) {
             Find<QRadioButton>(u, "全角半角单选框")->click();
             Find<QComboBox>(u, "全角半角组合框")->setCurrentIndex(1);
             // setChecked(false) emits toggled but not clicked; this unticked state is what
             // "--keep-spaces" has to reproduce.
             Find<QCheckBox>(u, "全角空格选择框")->setChecked(false);
         }},
        {"name repair", {"--name-codepage", "gbk"}, RuleTab::Chinese,
         [](Ui::MainWindow& u) {
             Find<QRadioButton>(u, "文件名编码单选框")->click();
             // Index 1 of the codepage combo has to match "--name-codepage gbk".
             Find<QComboBox>(u, "文件名编码组合框")->setCurrentIndex(1);
         }},
    };
    return cases;
}

class RuleFrontEndsTest : public WindowTest {};

TEST_F(RuleFrontEndsTest, WindowAndCommandLineGiveTheSameNames)
{
    testutil::TempDir data;
    // Two tagged MP3s, mixed-case extensions, a double extension, a Chinese name, a leading-dot
    // name, no extension, a trailing dot, a space with a Chinese extension, and one name given as
    // raw bytes.
    const std::vector<std::string> names{"Song.mp3", "v1.MP3", "b.TXT", "c.tar.gz", "日记.md", ".bashrc", "noext", "t.",
                                         "头发 软件.发展", "\xC4\xE3\xBA\xC3.txt"};
    // Real tagged files are copied so the tag cases have tags to read, one of them with only an
    // ID3v1 tag.
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/mid3v2_v24_utf8.mp3", data.file("Song.mp3"));
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/id3v2_tool_v1only.mp3", data.file("v1.MP3"));
    // Starts at 2 because the first two names already exist as the copied MP3s; every other file
    // gets the one-byte content "x".
    for (std::size_t i = 2; i < names.size(); ++i)
        testutil::WriteFile(data.file(names[i]), "x");

    // Each case calls Open() and adds the rows again. Since setControls only touches what differs
    // from a tab's first state, the cases depend on that fresh start.
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.title);
        Open();
        AddRows(names, data.folder());
        // PageOfRuleTab maps the case's tab to a page index, so the test does not hard-code the
        // page order.
        ui().选择夹->setCurrentIndex(PageOfRuleTab(*ui().选择夹, c.tab));
        c.setControls(ui());
        // It is given the full row count, so every row gets a new name to compare, not only the
        // leading ones.
        window->preview().ComputeNewNames(files().count());

        // Built as "preview", then the case's options, then the folder, which is the order
        // FrontEndCase::options assumes.
        std::vector<std::string> args{"preview"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(data.folder());
        const CliCommand command = ParseCommandLine(args);
        // A separate list holds the same names in the same order, so the two newNames vectors line
        // up index by index.
        FileList cli;
        for (const auto& name : names)
            cli.AppendRow(name, data.folder());
        RuleContext context;
        // Only rows is set; every other field of the context keeps its default.
        context.rows = cli.count();
        ApplyRule(command.rename.rule, cli, context);

        // Equal index() values mean both front ends built the same alternative of the rule,
        // checked before the names themselves.
        EXPECT_EQ(command.rename.rule.index(), window->rulePanel().CurrentRule().index());
        EXPECT_EQ(cli.newNames, files().newNames);
        // Tag state texts are compared too, so reading the MP3 tags must also give the same
        // per-row outcome on both sides.
        EXPECT_EQ(cli.TagStateTexts(), files().TagStateTexts());
        // A case that changes no name would show nothing.
        EXPECT_NE(cli.newNames, cli.names);
    }
}

// Each tab reads a rule whose description names that tab, so the help's "选项卡" words
// and the window's pages cannot drift apart. Kinds that share a tab (the Chinese tools)
// follow each other; the steps edited on the chain tab alone have no tab of their own and
// come after the others; the chain tab edits a list of steps, not one kind.
TEST_F(RuleFrontEndsTest, EachTabReadsTheRuleThatNamesIt)
{
    // Kinds in their declared order: every kind with a tab of its own must come before any
    // chainOnly kind.
    const auto kinds = RuleKinds();
    std::size_t withTab = 0;
    std::vector<std::string_view> captions;  // each tab's caption once, in kind order
    // Walks the leading run of kinds that have a tab. A caption is pushed only if it differs from
    // the last one, so kinds sharing a tab must be adjacent. A shared caption split by another
    // kind would be pushed twice and fail the final comparison.
    while (withTab < kinds.size() && !kinds[withTab]->chainOnly) {
        if (captions.empty() || captions.back() != kinds[withTab]->tabCaption)
            captions.push_back(kinds[withTab]->tabCaption);
        ++withTab;
    }
    // Once the first chainOnly kind is reached, every later kind must be chainOnly as well.
    for (std::size_t k = withTab; k < kinds.size(); ++k)
        EXPECT_TRUE(kinds[k]->chainOnly) << kinds[k]->title;
    std::vector<std::string_view> pageCaptions;
    // Pages are walked in display order. The chain page is skipped because it reads no single
    // kind.
    for (int page = 0; page < ui().选择夹->count(); ++page) {
        const RuleTab tab = RuleTabOfPage(*ui().选择夹, page);
        if (tab == RuleTab::Chain)
            continue;
        // ReadRuleOfTab builds the rule from the tab's current controls; KindOf gives that rule's
        // kind and caption.
        const Rule rule = window->rulePanel().ReadRuleOfTab(tab);
        EXPECT_EQ(ui().选择夹->tabText(page).toStdString(), KindOf(rule).tabCaption);
        pageCaptions.push_back(KindOf(rule).tabCaption);
    }
    // Page captions in page order must equal the kind captions in kind order, so pages must follow
    // the order of the kinds.
    EXPECT_EQ(pageCaptions, captions);
}

}  // namespace
