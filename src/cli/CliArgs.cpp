#include "CliArgs.h"

#include <charconv>
#include <climits>
#include <map>
#include <set>

#include "CliOutput.h"
#include "tags/TagPattern.h"
#include "text/Utf8.h"

namespace {

[[noreturn]] void Fail(const std::string& message)
{
    throw UsageError{message};
}

// The options each rule owns; an option of another rule is a fault.
const std::map<std::string, CliRule>& RuleOfOption()
{
    static const std::map<std::string, CliRule> owners{
        {"--prefix", CliRule::Number},     {"--name", CliRule::Number},
        {"--suffix", CliRule::Number},     {"--digits", CliRule::Number},
        {"--start", CliRule::Number},      {"--step", CliRule::Number},
        {"--ext-prefix", CliRule::Number}, {"--ext", CliRule::Number},
        {"--ext-suffix", CliRule::Number}, {"--ext-digits", CliRule::Number},
        {"--with", CliRule::Replace},      {"--case-sensitive", CliRule::Replace},
        {"--at", CliRule::Insert},         {"--at-end", CliRule::Insert},
        {"--ext-at", CliRule::Insert},     {"--ext-at-end", CliRule::Insert},
        {"--v1-first", CliRule::Tags},
    };
    return owners;
}

const std::set<std::string>& FlagsWithoutValue()
{
    static const std::set<std::string> flags{"--number", "--case-sensitive", "--at-end", "--ext-at-end",
                                             "--v1-first", "--order", "--json"};
    return flags;
}

const char* RuleFlag(CliRule rule)
{
    switch (rule) {
    case CliRule::Number: return "--number";
    case CliRule::Replace: return "--replace";
    case CliRule::Insert: return "--insert";
    case CliRule::Case: return "--case";
    case CliRule::Tags: return "--tags";
    default: return "";
    }
}

std::int32_t Integer(const std::string& option, const std::string& value, bool allowNegative)
{
    long long n = 0;
    const char* begin = value.data();
    const char* end = begin + value.size();
    const auto [ptr, ec] = std::from_chars(begin, end, n);
    if (value.empty() || ec != std::errc() || ptr != end)
        Fail(option + " 的值不是整数：“" + value + "”");
    if (n > INT32_MAX || n < INT32_MIN)
        Fail(option + " 的值超出范围：“" + value + "”");
    if (!allowNegative && n < 0)
        Fail(option + " 的值不能为负数：“" + value + "”");
    return static_cast<std::int32_t>(n);
}

struct Scope {
    bool name;
    bool ext;
};

Scope ReadScope(const std::string& value)
{
    if (value == "name") return {true, false};
    if (value == "ext") return {false, true};
    if (value == "all") return {true, true};
    Fail("--scope 的值只能是 name、ext 或 all：“" + value + "”");
}

// Splits "--opt=value" and gives each option its value; paths stay in order.
struct Token {
    std::string option;  // empty for a path
    std::string value;
    bool hasValue = false;
};

std::vector<Token> Tokens(const std::vector<std::string>& args, std::size_t from,
                          const std::set<std::string>& known)
{
    std::vector<Token> tokens;
    bool pathsOnly = false;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (pathsOnly || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            if (arg == "--" && !pathsOnly) {
                pathsOnly = true;
                continue;
            }
            if (!pathsOnly && arg.size() > 1 && arg[0] == '-')
                Fail("未知选项：" + arg);
            tokens.push_back({{}, arg, true});
            continue;
        }
        Token token;
        const auto equals = arg.find('=');
        token.option = arg.substr(0, equals);
        if (!known.count(token.option))
            Fail("未知选项：" + token.option);
        if (equals != std::string::npos) {
            if (FlagsWithoutValue().count(token.option))
                Fail(token.option + " 不带值");
            token.value = arg.substr(equals + 1);
            token.hasValue = true;
        } else if (!FlagsWithoutValue().count(token.option)) {
            if (i + 1 >= args.size())
                Fail(token.option + " 缺少值");
            token.value = args[++i];
            token.hasValue = true;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

RenameArgs ParseRename(const std::vector<std::string>& args)
{
    std::set<std::string> known{"--number", "--replace", "--insert", "--ext-insert", "--case", "--tags",
                                "--scope", "--order", "--json"};
    for (const auto& [option, rule] : RuleOfOption())
        known.insert(option);

    RenameArgs out;
    out.rename = args[0] == "rename";
    const auto tokens = Tokens(args, 1, known);

    // The rule first, so that each option can be checked against it.
    std::string ruleOption;
    for (const auto& t : tokens) {
        CliRule rule = CliRule::None;
        if (t.option == "--number") rule = CliRule::Number;
        else if (t.option == "--replace") rule = CliRule::Replace;
        else if (t.option == "--insert" || t.option == "--ext-insert") rule = CliRule::Insert;
        else if (t.option == "--case") rule = CliRule::Case;
        else if (t.option == "--tags") rule = CliRule::Tags;
        if (rule == CliRule::None)
            continue;
        if (out.rule != CliRule::None && out.rule != rule)
            Fail("只能给出一个规则：" + ruleOption + " 与 " + t.option);
        out.rule = rule;
        ruleOption = t.option;
    }
    if (out.rule == CliRule::None)
        Fail("缺少规则：请给出 --number、--replace、--insert、--case 或 --tags 之一");

    std::set<std::string> seen;
    bool scopeGiven = false;
    bool withGiven = false;
    for (const auto& t : tokens) {
        if (t.option.empty()) {
            out.paths.push_back(t.value);
            continue;
        }
        if (!seen.insert(t.option).second)
            Fail(t.option + " 给出了不止一次");
        const auto owner = RuleOfOption().find(t.option);
        if (owner != RuleOfOption().end() && owner->second != out.rule)
            Fail(t.option + " 只能与 " + RuleFlag(owner->second) + " 一起使用");
        const std::string& v = t.value;
        auto& n = out.numbering;
        if (t.option == "--prefix") n.namePrefix = v;
        else if (t.option == "--name") n.mainName = v;
        else if (t.option == "--suffix") n.nameSuffix = v;
        else if (t.option == "--digits") n.nameDigits = Integer(t.option, v, false);
        else if (t.option == "--start") n.start = Integer(t.option, v, true);
        else if (t.option == "--step") n.increment = Integer(t.option, v, true);
        else if (t.option == "--ext-prefix") n.extPrefix = v;
        else if (t.option == "--ext") n.newExtension = v;
        else if (t.option == "--ext-suffix") n.extSuffix = v;
        else if (t.option == "--ext-digits") {
            n.extDigits = Integer(t.option, v, false);
            n.extDigitsEmpty = false;
        } else if (t.option == "--replace") {
            if (v.empty())
                Fail("--replace 的查找内容不能为空");
            out.replace.find = v;
        } else if (t.option == "--with") {
            out.replace.replacement = v;
            withGiven = true;
        } else if (t.option == "--case-sensitive") out.replace.caseSensitive = true;
        else if (t.option == "--insert") out.insert.nameText = v;
        else if (t.option == "--ext-insert") out.insert.extText = v;
        else if (t.option == "--at") out.insert.namePosition = Integer(t.option, v, false);
        else if (t.option == "--ext-at") out.insert.extPosition = Integer(t.option, v, false);
        else if (t.option == "--at-end") out.insert.nameMode = InsertMode::End;
        else if (t.option == "--ext-at-end") out.insert.extMode = InsertMode::End;
        else if (t.option == "--case") {
            if (v == "upper") out.caseMode = CaseMode::AllUpper;
            else if (v == "lower") out.caseMode = CaseMode::AllLower;
            else if (v == "first-upper") out.caseMode = CaseMode::FirstUpper;
            else if (v == "first-lower") out.caseMode = CaseMode::FirstLower;
            else Fail("--case 的值只能是 upper、lower、first-upper 或 first-lower：“" + v + "”");
        } else if (t.option == "--tags") {
            if (v.empty())
                Fail("--tags 的命名模式不能为空");
            if (LimitTagPattern(v) != v)
                Fail("--tags 的命名模式超过 " + std::to_string(kTagPatternMaxBytes) + " 字节");
            out.tags.pattern = v;
        } else if (t.option == "--v1-first") out.tags.preferV1 = true;
        else if (t.option == "--scope") {
            if (out.rule != CliRule::Number && out.rule != CliRule::Replace && out.rule != CliRule::Case)
                Fail("--scope 只能与 --number、--replace 或 --case 一起使用");
            const Scope s = ReadScope(v);
            scopeGiven = true;
            n.rebuildName = s.name;
            n.rebuildExtension = s.ext;
            out.replace.searchNames = s.name;
            out.replace.searchExtensions = s.ext;
            out.caseScope = s.name && s.ext ? CaseScope::All : s.name ? CaseScope::Name : CaseScope::Ext;
        } else if (t.option == "--order") out.order = true;
        else if (t.option == "--json") out.json = true;
    }
    (void)scopeGiven;
    if (seen.count("--at") && seen.count("--at-end"))
        Fail("--at 与 --at-end 只能给出一个");
    if (seen.count("--ext-at") && seen.count("--ext-at-end"))
        Fail("--ext-at 与 --ext-at-end 只能给出一个");
    if (out.rule == CliRule::Insert && !seen.count("--insert"))
        out.insert.nameMode = InsertMode::None;
    if (out.rule == CliRule::Insert && !seen.count("--ext-insert"))
        out.insert.extMode = InsertMode::None;
    if (out.rule == CliRule::Replace && !withGiven)
        Fail("--replace 需要 --with（给出空文本 --with \"\" 表示删除）");
    if (out.paths.empty())
        Fail("缺少路径：请给出至少一个文件或文件夹");
    return out;
}

TagArgs ParseTags(const std::vector<std::string>& args)
{
    TagArgs out;
    if (args.size() < 2)
        Fail("tags 需要 show、set 或 remove");
    const std::string& action = args[1];
    static const std::vector<std::pair<std::string, std::string>> fieldOptions{
        {"--title", "title"}, {"--artist", "artist"}, {"--album", "album"}, {"--year", "year"},
        {"--track", "track"}, {"--comment", "comment"}, {"--genre", "genre"},
    };
    std::set<std::string> known;
    if (action == "show") {
        out.action = TagArgs::Action::Show;
        known = {"--json"};
    } else if (action == "set") {
        out.action = TagArgs::Action::Set;
        known = {"--v1", "--v2"};
        for (const auto& [option, key] : fieldOptions)
            known.insert(option);
    } else if (action == "remove") {
        out.action = TagArgs::Action::Remove;
        known = {"--v1", "--v2", "--with-lyrics3"};
    } else {
        Fail("tags 的子命令只能是 show、set 或 remove：“" + action + "”");
    }
    // --v1, --v2, --with-lyrics3 and --json take no value; every field option takes one.
    std::vector<std::string> rest(args.begin(), args.end());
    std::set<std::string> seen;
    bool pathsOnly = false;
    for (std::size_t i = 2; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        if (!pathsOnly && arg == "--") {
            pathsOnly = true;
            continue;
        }
        if (pathsOnly || arg.empty() || arg[0] != '-') {
            out.files.push_back(arg);
            continue;
        }
        if (!known.count(arg))
            Fail("未知选项：" + arg);
        if (!seen.insert(arg).second)
            Fail(arg + " 给出了不止一次");
        if (arg == "--json") {
            out.json = true;
        } else if (arg == "--with-lyrics3") {
            out.withLyrics3 = true;
        } else if (arg == "--v1" || arg == "--v2") {
            // handled below
        } else {
            if (i + 1 >= rest.size())
                Fail(arg + " 缺少值");
            // Tags hold Unicode text: bytes that are not UTF-8 (a terminal in another
            // encoding) would be stored as replacement characters or "?".
            if (!IsValidUtf8(rest[i + 1]))
                Fail(arg + " 的值不是有效的 UTF-8 文本，请检查终端的字符编码");
            for (const auto& [option, key] : fieldOptions)
                if (option == arg)
                    out.fields.emplace_back(key, rest[++i]);
        }
    }
    const bool v1 = seen.count("--v1") > 0;
    const bool v2 = seen.count("--v2") > 0;
    if (v1 && v2)
        Fail("--v1 与 --v2 只能给出一个");
    if (out.action == TagArgs::Action::Remove && !v1 && !v2)
        Fail("tags remove 需要 --v1 或 --v2");
    if (out.withLyrics3 && !v1)
        Fail("--with-lyrics3 只能与 --v1 一起使用");
    if (v1 || v2) {
        out.v1 = v1;
        out.v2 = v2;
    }
    if (out.files.empty())
        Fail("缺少文件：请给出 MP3 文件");
    if (out.action != TagArgs::Action::Show && out.files.size() > 1)
        Fail("tags " + action + " 只处理一个文件，多出的参数：" + out.files[1]);
    if (out.action == TagArgs::Action::Set && out.fields.empty())
        Fail("tags set 至少需要一个字段：--title、--artist、--album、--year、--track、--comment 或 --genre");
    return out;
}

}  // namespace

CliCommand ParseCommandLine(const std::vector<std::string>& args)
{
    CliCommand command;
    if (args.empty())
        Fail("缺少命令：preview、rename、undo、history、recover 或 tags（--help 显示用法）");
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h")
            return command;
    const std::string& name = args[0];
    if (name == "preview" || name == "rename") {
        command.kind = CliCommand::Kind::Rename;
        command.rename = ParseRename(args);
    } else if (name == "undo") {
        command.kind = CliCommand::Kind::Undo;
        if (args.size() > 2)
            Fail("undo 只接受一个批次编号，多出的参数：" + args[2]);
        if (args.size() == 2) {
            command.batch = args[1];
            if (command.batch.empty() || command.batch.find_first_not_of("0123456789") != std::string::npos)
                Fail("批次编号应为数字：“" + command.batch + "”");
        }
    } else if (name == "history") {
        command.kind = CliCommand::Kind::History;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] != "--json")
                Fail("history 不接受参数：" + args[i]);
            command.json = true;
        }
    } else if (name == "recover") {
        command.kind = CliCommand::Kind::Recover;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--finish") command.finish = true;
            else if (args[i] == "--rollback") command.rollback = true;
            else Fail("recover 只接受 --finish 或 --rollback：" + args[i]);
        }
        if (command.finish == command.rollback)
            Fail("recover 需要 --finish 或 --rollback 之一");
    } else if (name == "tags") {
        command.kind = CliCommand::Kind::Tags;
        command.tags = ParseTags(args);
    } else {
        Fail("未知命令：" + name);
    }
    return command;
}
