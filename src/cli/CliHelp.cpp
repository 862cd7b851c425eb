/*
 * Builds the help text from three parts: fixed usage text; a rules section generated from the
 * descriptions each kind gives in RuleKinds; and fixed text on the other options, subcommands and
 * exit status. In generated lines the descriptions start at one terminal column, with display
 * width estimated from UTF-8 lead bytes.
 */
#include "CliCommands.h"

#include <string_view>

#include "rules/Rule.h"

namespace {

constexpr std::string_view kUsage = R"(用法：
  tavrel-quillon-cli preview 规则 [选项] 路径...
  tavrel-quillon-cli rename  规则 [选项] 路径...
  tavrel-quillon-cli undo [批次编号]
  tavrel-quillon-cli history [--json]
  tavrel-quillon-cli recover --finish|--rollback
  tavrel-quillon-cli preset list | show 名称 | delete 名称
  tavrel-quillon-cli preset save 名称 规则 [选项]
  tavrel-quillon-cli tags show 文件... [--json]
  tavrel-quillon-cli tags set 文件 [--v1|--v2] [--title 文本] [--artist 文本] [--album 文本]
                              [--year 文本] [--track 数字] [--comment 文本] [--genre 流派]
  tavrel-quillon-cli tags remove 文件 --v1 [--with-lyrics3] | --v2
  tavrel-quillon-cli tags convert --chinese s2t|t2s|s2tw|s2twp|s2hk|tw2sp 文件...

与 Tavrel-Quillon 窗口程序使用同一个更名引擎：同样的规则、同样排序的文件列表、同样的更名日志。

路径：文件夹加入其中的全部文件（与“选择目录”相同，不含子文件夹；加 --recursive 时含子文件夹），
文件按给出的顺序加入。
以“-”开头的路径请写在“--”之后。

)";

constexpr std::string_view kAfterRules = R"(其他选项：
  --order    按顺序更名：允许名称互换和链式更名（如 1→2、2→3）
  --preset 名称
             在规则链的这一位置加入保存的预设（presets.ini，与 config.ini 在同一文件夹）
  --rules 文件
             在规则链的这一位置加入一个只含一个预设的文件（格式与 presets.ini 相同）
  --recursive
             作为路径给出的文件夹连同其下各层子文件夹中的文件一起加入（不跟随指向文件夹的链接）
  --auto-number-conflicts
             新名称已被占用时按列表顺序在扩展名前加上“ (1)”“ (2)”…
  --json     输出 JSON 数组，每行一个对象 {"folder","old","new","status","reason"}；
             给出多个规则时另有 "step"：最后改变该名称的规则的序号（从 0 起）或 null
  --help     显示本说明

示例：
  tavrel-quillon-cli preview --replace " " --with _ --case lower --number --digits 3 ~/音乐
  tavrel-quillon-cli rename --replace '^(\d+)-(.*)$' --with '$2 $1' --regex ~/文档
  tavrel-quillon-cli rename --spaces --windows-safe --auto-number-conflicts /media/u盘
  tavrel-quillon-cli rename --remove-chars 1,4,end --case title ~/照片
  tavrel-quillon-cli rename --name-codepage auto --chinese t2s ~/下载/解压的文件
  tavrel-quillon-cli preview --pinyin plain --separator "" --capitalize syllable ~/音乐

preview 每行输出：旧文件名、新文件名、冲突原因（如有），以制表符分隔；名称中的
反斜杠、制表符、换行写作 \\、\t、\n（详见 man tavrel-quillon-cli）。
rename 更名并输出每行的结果和汇总；每一批都记入更名日志
（$XDG_STATE_HOME/tavrel-quillon/，默认 ~/.local/state/tavrel-quillon/）。

undo      撤消最近一次（或指定编号的）已完成批次；只处理仍然使用该批次所给新名称、
          且仍是该批次所更名的那个文件的文件（已被替换的文件跳过并列出）。
          输出与 rename 相同：每行撤消前的文件名、恢复的文件名、状态，然后是汇总；
          已经撤消过的批次不再撤消（“批次 N 已撤消”）。
history   列出已完成的批次：编号、时间、文件夹、文件数。
tags show 每行一个字段：字段名（标题、艺术家、专辑……）和内容；--json 的键名为英文。
tags convert
          对标签的文字做简繁转换（与 --chinese 相同的 OpenCC 转换），只写入有变化的字段，
          其余字段保持原有字节；每个文件输出转换的字段及其前后内容。
recover   完成（--finish）或回滚（--rollback）被中断的批次；只移动日志所记的文件。
preset    list 列出预设；show 显示预设的每一步；delete 删除预设；save 把给出的规则保存为预设。
          presets.ini 损坏时报告一次，并改名为 presets.ini.damaged-日期 保留。
已损坏的日志由 history 和 recover 列出（文件名、行号、损坏之处），退出状态为 1；
recover 只处理日志中还能读出的移动。

退出状态：0 全部成功（preview：没有冲突）；1 有行失败或有冲突；2 用法错误
（包括无法编译的正则表达式）。
)";

// Columns on a terminal: a character of three or four bytes (CJK) takes two.
std::size_t Columns(std::string_view text)
{
    // Counts lead bytes only. ASCII counts one, a two-byte sequence counts one, and three- and
    // four-byte sequences count two; continuation bytes 0x80–0xBF add nothing. For example "a中b"
    // is 5 bytes but 4 columns.
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            columns += 1;
        else if (byte >= 0xE0)
            columns += 2;
        else if (byte >= 0xC0)
            columns += 1;
    }
    return columns;
}

// One line of the help: the option (and its value) and, from a fixed column on, the words.
void AppendLine(std::string& out, std::string_view indent, const RuleOption& option, std::string_view words)
{
    // Pads the left part out to column 29 while at least two spaces would remain, and otherwise
    // puts exactly two spaces. A left part 10 columns wide gets 19 spaces, while one of 27 or 28
    // columns gets 2, so long option text pushes its words right.
    constexpr std::size_t kWordsColumn = 29;
    std::string left(indent);
    left.append(option.name);
    if (!option.value.empty())
        left.append(" ").append(option.value);
    const std::size_t width = Columns(left);
    out.append(left).append(width + 2 <= kWordsColumn ? kWordsColumn - width : 2, ' ');
    out.append(words).append("\n");
}

// Every kind of rule with its options, from the rules' own descriptions.
std::string RulesSection()
{
    std::string out =
        "规则（可给出多个：按给出的顺序组成规则链，每一步处理上一步得出的新名称；\n"
        "规则的选项写在该规则之后）：\n";
    for (const RuleKindInfo* kind : RuleKinds()) {
        // The first listed option heads the kind's entry, so every kind must list at least one
        // option for front() to be valid.
        const RuleOption& own = kind->options.front();
        std::string words(kind->title);
        words.append("（窗口的“").append(kind->tabCaption).append("”选项卡）");
        AppendLine(out, "  ", own, words);
        // An empty RuleOption with no indent has width 0, so the heading option's help text starts
        // at the words column on its own line.
        if (!own.help.empty())
            AppendLine(out, "", RuleOption{}, own.help);
        // The remaining options are listed under it, indented six spaces.
        for (const RuleOption& option : kind->options.subspan(1))
            AppendLine(out, "      ", option, option.help);
    }
    return out.append("\n");
}

}  // namespace

std::string HelpText()
{
    std::string out(kUsage);
    out.append(RulesSection()).append(kAfterRules);
    return out;
}
