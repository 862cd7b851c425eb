/*
 * Turns the argument vector into a CliCommand, and throws UsageError through Fail at the first
 * fault it meets. ParseCommandLine dispatches on the first word. preview, rename and preset save
 * go through Tokens, which splits and checks options against the table RenameOptions builds from
 * RuleKinds. They then go through ReadChain, which groups the tokens into one step per rule and
 * hands each step to the overloaded ReadOption and FinishOptions of that rule's options record via
 * std::visit. tags has its own fixed option sets, while undo, history and recover are checked
 * inline.
 */
#include "CliArgs.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "CliOutput.h"
#include "rules/Presets.h"
#include "tags/TagPattern.h"
#include "text/Utf8.h"

namespace {

// Every parse error leaves through here. Because it never returns, callers can use it where a
// value would otherwise be needed, as at the end of ReadScope.
[[noreturn]] void Fail(const std::string& message)
{
    throw UsageError{message};
}

// Parses the whole value as a base-10 integer into long long, then narrows it to 32 bits; option
// only labels the messages. Examples: "12" gives 12, while "12a" fails because ptr stops before
// end. "+5" fails because from_chars accepts only a leading '-'. "3000000000" fails the range
// check. "-1" fails only when allowNegative is false.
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

// The two flags a --scope value sets; each rule copies them into its own name and extension
// switches.
struct Scope {
    bool name;
    bool ext;
};

// Matches exactly and case-sensitively: "name" gives {true,false}, "ext" gives {false,true}, and
// "all" gives both. Any other word, including an empty one, is a usage error.
Scope ReadScope(const std::string& value)
{
    if (value == "name") return {true, false};
    if (value == "ext") return {false, true};
    if (value == "all") return {true, true};
    Fail("--scope 的值只能是 name、ext 或 all：“" + value + "”");
}

// What the parser knows of an option of preview and rename.
struct KnownOption {
    // Set when the rule's description gives a value placeholder. Tokens then accepts "=value" or
    // takes the next argument as the value.
    bool takesValue = false;
    bool optionalValue = false;  // only as "--name=value"
    std::vector<std::size_t> owners;  // the kinds of rule it belongs to; none: every rename
    std::optional<std::size_t> chooses;  // the kind of rule giving it chooses
};
using KnownOptions = std::map<std::string, KnownOption, std::less<>>;

// The options of every kind of rule, from their descriptions, and those of every rename.
const KnownOptions& RenameOptions()
{
    // Built once on first use and shared by every parse. The six global options get entries with
    // no owners. A rule option listed by several kinds, such as --scope, gets a single entry whose
    // owners name each of those kinds. Its takesValue and optionalValue come from the last kind
    // that lists it.
    static const KnownOptions known = [] {
        // --preset and --rules set the first member, takesValue, through aggregate initialisation;
        // the other four take no value.
        KnownOptions out{{"--order", {}}, {"--json", {}}, {"--auto-number-conflicts", {}}, {"--recursive", {}},
                         {"--preset", {true}}, {"--rules", {true}}};
        const auto kinds = RuleKinds();
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            for (const RuleOption& option : kinds[k]->options) {
                // operator[] creates the entry the first time a name appears and reuses it for
                // later kinds.
                KnownOption& entry = out[std::string(option.name)];
                entry.takesValue = !option.value.empty();
                entry.optionalValue = option.optionalValue;
                entry.owners.push_back(k);
                // If several kinds mark the same option as choosing, the highest kind index wins.
                if (option.choosesRule)
                    entry.chooses = k;
            }
        }
        return out;
    }();
    return known;
}

// "a、b 或 c".
std::string Alternatives(const std::vector<std::string_view>& names)
{
    // {a} gives "a", {a,b} gives "a 或 b", and an empty list gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " 或 " : "、";
        out += names[i];
    }
    return out;
}

// Splits "--opt=value" and gives each option its value; paths stay in order.
struct Token {
    std::string option;  // empty for a path
    std::string value;
    bool hasValue = false;
};

std::vector<Token> Tokens(const std::vector<std::string>& args, std::size_t from, const KnownOptions& known)
{
    // Each argument from index `from` on yields at most one token. An option that takes a value
    // also consumes the following argument, so the loop index can jump ahead by one.
    std::vector<Token> tokens;
    bool pathsOnly = false;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything that is not a long option, or anything after the first bare "--", is a path
        // candidate. That first "--" is swallowed and turns pathsOnly on; a later "--" becomes a
        // path.
        if (pathsOnly || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            if (arg == "--" && !pathsOnly) {
                pathsOnly = true;
                continue;
            }
            // Before "--", a word starting with '-' is refused, so such paths must come after
            // "--". A lone "-" passes as a path.
            if (!pathsOnly && arg.size() > 1 && arg[0] == '-')
                Fail("未知选项：" + arg);
            // Paths keep their text in value and leave option empty, which is how ReadChain tells
            // them apart.
            tokens.push_back({{}, arg, true});
            continue;
        }
        Token token;
        // For "--digits=3" the option is "--digits" and the value is "3". Without '=', substr(0,
        // npos) keeps the whole argument.
        const auto equals = arg.find('=');
        token.option = arg.substr(0, equals);
        const auto found = known.find(token.option);
        if (found == known.end())
            Fail("未知选项：" + token.option);
        const bool takesValue = found->second.takesValue;
        if (equals != std::string::npos) {
            // '=' is allowed only on options that take a value or accept an optional one. An
            // option with optionalValue but no takesValue never takes the next argument, so it
            // gets a value only through '='.
            if (!takesValue && !found->second.optionalValue)
                Fail(token.option + " 不带值");
            token.value = arg.substr(equals + 1);
            token.hasValue = true;
        } else if (takesValue) {
            // A value-taking option with nothing after it is an error. Otherwise the next argument
            // is its value even if it starts with '-' or is empty, so --with "" gives an empty
            // value.
            if (i + 1 >= args.size())
                Fail(token.option + " 缺少值");
            token.value = args[++i];
            token.hasValue = true;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

using Seen = std::set<std::string>;

// The option block of each kind of rule: ReadOption takes one of the options its kind
// lists (rules/RuleKind.h) into the record, FinishOptions checks what depends on several
// options or on one left out, once every option has been read.

void ReadOption(NumberingOptions& n, const Token& t)
{
    // Reads the options owned by the numbering record. --digits and --ext-digits must be
    // non-negative, while --start and --step may be negative. ReadChain has already refused
    // options of other kinds, so an option not matched here changes nothing.
    const std::string& v = t.value;
    if (t.option == "--prefix") n.namePrefix = v;
    else if (t.option == "--name") n.mainName = v;
    else if (t.option == "--suffix") n.nameSuffix = v;
    else if (t.option == "--digits") n.nameDigits = Integer(t.option, v, false);
    else if (t.option == "--start") n.start = Integer(t.option, v, true);
    else if (t.option == "--step") n.increment = Integer(t.option, v, true);
    else if (t.option == "--per-folder") n.restartPerFolder = true;
    else if (t.option == "--ext-prefix") n.extPrefix = v;
    else if (t.option == "--ext") n.newExtension = v;
    else if (t.option == "--ext-suffix") n.extSuffix = v;
    else if (t.option == "--ext-digits") {
        // Giving --ext-digits also clears extDigitsEmpty, which keeps its record default when the
        // option is left out.
        n.extDigits = Integer(t.option, v, false);
        n.extDigitsEmpty = false;
    } else if (t.option == "--scope") {
        // --scope overwrites both flags, so "ext" also turns rebuildName off.
        const Scope s = ReadScope(v);
        n.rebuildName = s.name;
        n.rebuildExtension = s.ext;
    }
}

void FinishOptions(NumberingOptions&, const Seen&) {}

void ReadOption(ReplaceOptions& o, const Token& t)
{
    // An empty search text is refused here, but an empty replacement from --with is accepted.
    if (t.option == "--replace") {
        if (t.value.empty())
            Fail("--replace 的查找内容不能为空");
        o.find = t.value;
    } else if (t.option == "--with") {
        o.replacement = t.value;
    } else if (t.option == "--case-sensitive") {
        o.caseSensitive = true;
    } else if (t.option == "--regex") {
        o.regex = true;
    } else if (t.option == "--scope") {
        const Scope s = ReadScope(t.value);
        o.searchNames = s.name;
        o.searchExtensions = s.ext;
    }
}

void FinishOptions(ReplaceOptions& o, const Seen& seen)
{
    // --with must be present even when empty, so leaving it out is an error rather than a silent
    // deletion.
    if (!seen.count("--with"))
        Fail("--replace 需要 --with（给出空文本 --with \"\" 表示删除）");
    // Whatever ReplaceRuleError reports about the complete record becomes a usage error prefixed
    // with "--replace".
    if (const auto error = ReplaceRuleError(o))
        Fail("--replace 的" + error->Text());
}

void ReadOption(InsertOptions& o, const Token& t)
{
    // --at and --ext-at are non-negative positions; the at-end forms set the part's mode to End
    // instead.
    if (t.option == "--insert") o.nameText = t.value;
    else if (t.option == "--ext-insert") o.extText = t.value;
    else if (t.option == "--at") o.namePosition = Integer(t.option, t.value, false);
    else if (t.option == "--ext-at") o.extPosition = Integer(t.option, t.value, false);
    else if (t.option == "--at-end") o.nameMode = InsertMode::End;
    else if (t.option == "--ext-at-end") o.extMode = InsertMode::End;
}

void FinishOptions(InsertOptions& o, const Seen& seen)
{
    // The position and at-end forms of each part exclude each other. This is checked here because
    // each option was read separately.
    if (seen.count("--at") && seen.count("--at-end"))
        Fail("--at 与 --at-end 只能给出一个");
    if (seen.count("--ext-at") && seen.count("--ext-at-end"))
        Fail("--ext-at 与 --ext-at-end 只能给出一个");
    // A part without its text gets nothing, not an empty insertion at a position.
    if (!seen.count("--insert"))
        o.nameMode = InsertMode::None;
    if (!seen.count("--ext-insert"))
        o.extMode = InsertMode::None;
}

void ReadOption(CaseOptions& o, const Token& t)
{
    const std::string& v = t.value;
    // --case sets the same mode for name and extension; --scope then decides which of the two it
    // is applied to.
    if (t.option == "--case") {
        if (v == "upper") o.nameMode = CaseMode::AllUpper;
        else if (v == "lower") o.nameMode = CaseMode::AllLower;
        else if (v == "first-upper") o.nameMode = CaseMode::FirstUpper;
        else if (v == "first-lower") o.nameMode = CaseMode::FirstLower;
        else if (v == "title") o.nameMode = CaseMode::Title;
        else Fail("--case 的值只能是 upper、lower、first-upper、first-lower 或 title：“" + v + "”");
        // The extension always takes the name's mode. Whether it changes depends only on
        // changeExtension.
        o.extMode = o.nameMode;
    } else if (t.option == "--scope") {
        const Scope s = ReadScope(v);
        o.changeName = s.name;
        o.changeExtension = s.ext;
    }
}

void FinishOptions(CaseOptions&, const Seen&) {}

void ReadOption(TagNamingOptions& o, const Token& t)
{
    const std::string& v = t.value;
    if (t.option == "--tags") {
        if (v.empty())
            Fail("--tags 的命名模式不能为空");
        // The pattern is refused when LimitTagPattern does not return it unchanged, and the
        // message reports this as exceeding kTagPatternMaxBytes.
        if (LimitTagPattern(v) != v)
            Fail("--tags 的命名模式超过 " + std::to_string(kTagPatternMaxBytes) + " 字节");
        o.pattern = v;
    } else if (t.option == "--v1-first") {
        o.preferV1 = true;
    }
}

void FinishOptions(TagNamingOptions&, const Seen&) {}

void ReadOption(DateNamingOptions& o, const Token& t)
{
    const std::string& v = t.value;
    if (t.option == "--date") {
        if (v.empty())
            Fail("--date 的命名模式不能为空");
        o.pattern = v;
    } else if (t.option == "--date-source") {
        // DateSourceOfWord gives an empty optional for a word it does not know.
        const auto source = DateSourceOfWord(v);
        if (!source)
            Fail("--date-source 的值只能是 exif、file 或 exif-or-file：“" + v + "”");
        o.source = *source;
    } else if (t.option == "--shift") {
        const auto shift = ParseClockShift(v);
        // An empty --shift is refused explicitly, whatever ParseClockShift returns for it.
        if (v.empty() || !shift)
            Fail("--shift 的值应为 ±[天:]时:分，例如 -1:30 或 +2:3:00：“" + v + "”");
        o.shiftMinutes = *shift;
    }
}

void FinishOptions(DateNamingOptions&, const Seen&) {}

void ReadOption(ChineseScriptOptions& o, const Token& t)
{
    if (t.option == "--chinese") {
        // An empty optional means an unknown conversion name. Whether the conversion can actually
        // run is checked later, in FinishOptions.
        const auto conversion = ChineseConversionFromName(t.value);
        if (!conversion)
            Fail("--chinese 的值只能是 s2t、t2s、s2tw、s2twp、s2hk 或 tw2sp：“" + t.value + "”");
        o.conversion = *conversion;
    } else if (t.option == "--scope") {
        const Scope s = ReadScope(t.value);
        o.changeName = s.name;
        o.changeExtension = s.ext;
    }
}

// A converter whose data is missing refuses the command before any file is looked at.
void FinishOptions(ChineseScriptOptions& o, const Seen&)
{
    if (const auto problem = ChineseConversionProblem(o.conversion))
        Fail(*problem);
}

void ReadOption(PinyinOptions& o, const Token& t)
{
    const std::string& v = t.value;
    if (t.option == "--pinyin") {
        // Each value word is matched exactly and case-sensitively; unknown words fail with the
        // list of accepted ones.
        if (v == "tone") o.style.tones = PinyinTones::Marks;
        else if (v == "plain") o.style.tones = PinyinTones::Plain;
        else if (v == "initials") o.style.tones = PinyinTones::Initials;
        else Fail("--pinyin 的值只能是 tone、plain 或 initials：“" + v + "”");
    } else if (t.option == "--separator") {
        o.style.separator = v;
    } else if (t.option == "--capitalize") {
        if (v == "syllable") o.style.capitals = PinyinCapitals::Syllable;
        else if (v == "word") o.style.capitals = PinyinCapitals::Word;
        else if (v == "none") o.style.capitals = PinyinCapitals::None;
        else Fail("--capitalize 的值只能是 syllable、word 或 none：“" + v + "”");
    } else if (t.option == "--scope") {
        const Scope s = ReadScope(v);
        o.changeName = s.name;
        o.changeExtension = s.ext;
    }
}

void FinishOptions(PinyinOptions& o, const Seen&)
{
    // A '/' in the separator is refused; an empty separator is accepted. PinyinProblem takes no
    // argument, so it is checked for every pinyin step whatever its options are.
    if (o.style.separator.find('/') != std::string::npos)
        Fail("--separator 不能包含“/”：“" + o.style.separator + "”");
    if (const auto problem = PinyinProblem())
        Fail(*problem);
}

void ReadOption(WidthOptions& o, const Token& t)
{
    if (t.option == "--width") {
        // Only "half" and "full" are accepted.
        if (t.value == "half") o.style.direction = WidthDirection::ToHalf;
        else if (t.value == "full") o.style.direction = WidthDirection::ToFull;
        else Fail("--width 的值只能是 half 或 full：“" + t.value + "”");
    } else if (t.option == "--cjk-punct") {
        o.style.cjkPunctuation = true;
    } else if (t.option == "--keep-spaces") {
        // --keep-spaces turns off the style's spaces conversion. Without it, spaces keeps the
        // record's default.
        o.style.spaces = false;
    } else if (t.option == "--scope") {
        const Scope s = ReadScope(t.value);
        o.changeName = s.name;
        o.changeExtension = s.ext;
    }
}

void FinishOptions(WidthOptions& o, const Seen& seen)
{
    // This check runs after all the step's options are read, so --cjk-punct may come before or
    // after --width half.
    if (seen.count("--cjk-punct") && o.style.direction != WidthDirection::ToHalf)
        Fail("--cjk-punct 只能与 --width half 一起使用");
}

void ReadOption(NameCodePageOptions& o, const Token& t)
{
    // Lowercases the ASCII letters of the value and of each page's name before comparing, so "GBK"
    // and "gbk" match alike. The Auto entry is compared with the word "auto" rather than with
    // CodePageName. A value matching no page in kCodePages fails.
    std::string lower;
    for (const char c : t.value)
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    for (const CodePage page : kCodePages) {
        std::string name(page == CodePage::Auto ? std::string_view("auto") : CodePageName(page));
        for (char& c : name)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (name == lower) {
            o.page = page;
            return;
        }
    }
    Fail("--name-codepage 的值只能是 auto、gbk、big5、shift_jis、euc-kr、windows-1251 或 windows-1252：“" + t.value +
         "”");
}

void FinishOptions(NameCodePageOptions&, const Seen&) {}

void ReadOption(RemoveCharsOptions& o, const Token& t)
{
    // FROM,COUNT[,end]
    const std::string& v = t.value;
    // "1,4,end" gives from 1, count 4 and fromEnd true, and "2,3" gives from 2 and count 3. "5"
    // fails for lack of a comma. "1,4,end,x" fails because the third part must be exactly "end".
    const auto comma = v.find(',');
    if (comma == std::string::npos)
        Fail("--remove-chars 的值应为 起点,个数[,end]：“" + v + "”");
    const auto second = v.find(',', comma + 1);
    o.from = Integer(t.option + " 的起点", v.substr(0, comma), false);
    // With no second comma, COUNT runs to the end of the string; otherwise it stops just before
    // that comma. COUNT may be 0.
    o.count = Integer(t.option + " 的个数", v.substr(comma + 1, second == std::string::npos ? std::string::npos
                                                                                            : second - comma - 1),
                      false);
    // Integer has already refused negatives, so this only turns away 0, since FROM counts from 1.
    if (o.from < 1)
        Fail("--remove-chars 的起点从 1 数起：“" + v + "”");
    // fromEnd is only ever set here, never cleared, so without a third part it keeps the record's
    // default.
    if (second != std::string::npos) {
        if (v.substr(second + 1) != "end")
            Fail("--remove-chars 的第三部分只能是 end：“" + v + "”");
        o.fromEnd = true;
    }
}

void FinishOptions(RemoveCharsOptions&, const Seen&) {}

void ReadOption(SpacesOptions& o, const Token& t)
{
    // Both are plain flags; giving neither leaves the record's defaults.
    if (t.option == "--separators-to-spaces") o.separatorsToSpaces = true;
    else if (t.option == "--spaces-to-underscores") o.spacesToUnderscores = true;
}

void FinishOptions(SpacesOptions&, const Seen&) {}

void ReadOption(WindowsSafeOptions& o, const Token& t)
{
    // Without '=', the record's default replacement stays. "--windows-safe=" with nothing after it
    // sets an empty replacement.
    if (!t.hasValue)
        return;
    for (const char c : t.value)
        if (IsWindowsForbidden(c))
            Fail("--windows-safe 的替换字符本身不被允许：“" + t.value + "”");
    if (!t.value.empty() && (t.value.back() == '.' || t.value.back() == ' '))
        Fail("--windows-safe 的替换字符不能以点或空格结尾：“" + t.value + "”");
    o.replacement = t.value;
}

void FinishOptions(WindowsSafeOptions&, const Seen&) {}

// The steps of a command line: each option that chooses a rule starts a step, and the
// options after it (or, for the first step, before it too) fill that step.
struct StepTokens {
    // Index into RuleKinds() of this step's rule.
    std::size_t kind = 0;
    // Points into the token vector that ReadChain received, so that vector must outlive the steps.
    std::vector<const Token*> tokens;
};

// Reads the rules, their options, the options of every rename and the paths from tokens.
void ReadChain(const std::vector<Token>& tokens, RenameArgs& out)
{
    // Works in two passes. The first sorts tokens into paths, global options and rule steps. The
    // second builds each step's Rule from DefaultRule and its tokens, then checks it with
    // FinishOptions.
    const KnownOptions& known = RenameOptions();
    const auto kinds = RuleKinds();
    std::vector<StepTokens> steps;
    std::vector<const Token*> leading;  // rule options before the first rule
    for (const auto& t : tokens) {
        if (t.option.empty()) {
            out.paths.push_back(t.value);
            continue;
        }
        // find always succeeds, because Tokens refused every option missing from the same table.
        const KnownOption& option = known.find(t.option)->second;
        if (option.owners.empty()) {
            if (t.option == "--order") out.order = true;
            else if (t.option == "--json") out.json = true;
            else if (t.option == "--auto-number-conflicts") out.chain.autoNumberConflicts = true;
            else if (t.option == "--recursive") out.recursive = true;
            else if (t.option == "--preset" || t.option == "--rules") {
                if (t.value.empty())
                    Fail(t.option + " 的值不能为空");
                // The position is the number of steps so far, so a preset given between two rules
                // is placed between them once it is resolved.
                out.sources.push_back({steps.size(), t.value, t.option == "--rules"});
            }
            continue;
        }
        // An option that chooses a rule starts a step, unless it is another own option of the
        // current step's rule not yet given there ("--insert x --ext-insert y" is one step).
        const auto givenInStep = [&] {
            for (const Token* given : steps.back().tokens)
                if (given->option == t.option)
                    return true;
            return false;
        };
        // A choosing option joins the current step only if that step has the same kind and the
        // option is not yet in it. Suppose --insert and --ext-insert both choose the insert kind.
        // Then "--case upper --insert a --ext-insert b --insert c" gives three steps: case; insert
        // with a and b; and insert with c.
        if (option.chooses && !(!steps.empty() && steps.back().kind == *option.chooses && !givenInStep())) {
            steps.push_back({*option.chooses, {}});
            // Rule options given before any rule move into the first step, so the first rule's
            // options may come before it.
            if (steps.size() == 1)
                steps.back().tokens = std::move(leading);
            steps.back().tokens.push_back(&t);
        } else if (steps.empty()) {
            leading.push_back(&t);
        } else {
            steps.back().tokens.push_back(&t);
        }
    }
    // With no step, only a chain made entirely of --preset or --rules is accepted. Rule options
    // with no rule, or no rule at all, are errors.
    if (steps.empty() && (out.sources.empty() || !leading.empty())) {
        if (!leading.empty())
            Fail(leading.front()->option + " 之前缺少它的规则");
        std::vector<std::string_view> names;
        for (const RuleKindInfo* k : kinds)
            names.push_back(k->commandLineName());
        Fail("缺少规则：请给出 " + Alternatives(names) + " 之一，或 --preset、--rules");
    }
    for (const StepTokens& step : steps) {
        Rule rule = DefaultRule(step.kind);
        Seen seen;
        for (const Token* t : step.tokens) {
            // A repeat within one step is refused. The same option in different steps is fine.
            if (!seen.insert(t->option).second)
                Fail(t->option + " 给出了不止一次");
            const KnownOption& option = known.find(t->option)->second;
            // An option whose owners do not include this step's kind is reported together with the
            // rules it does belong to.
            if (std::find(option.owners.begin(), option.owners.end(), step.kind) == option.owners.end()) {
                std::vector<std::string_view> owners;
                for (std::size_t k : option.owners)
                    owners.push_back(kinds[k]->commandLineName());
                Fail(t->option + " 只能与 " + Alternatives(owners) + " 一起使用");
            }
            // std::visit picks the ReadOption overload for the alternative that DefaultRule put in
            // the variant.
            std::visit([&](auto& options) { ReadOption(options, *t); }, rule);
        }
        // Runs once per step, after all its options, with the names given in that step.
        std::visit([&](auto& options) { FinishOptions(options, seen); }, rule);
        out.chain.steps.push_back({std::move(rule), true});
    }
    // rule mirrors the first step. When there are no steps, it keeps its default.
    if (!out.chain.steps.empty())
        out.rule = out.chain.steps.front().rule;
}

RenameArgs ParseRename(const std::vector<std::string>& args)
{
    RenameArgs out;
    // Reached only for "preview" or "rename"; tokens start after the command word. Paths are
    // required even when the chain comes only from presets.
    out.rename = args[0] == "rename";
    ReadChain(Tokens(args, 1, RenameOptions()), out);
    if (out.paths.empty())
        Fail("缺少路径：请给出至少一个文件或文件夹");
    return out;
}

PresetArgs ParsePreset(const std::vector<std::string>& args)
{
    PresetArgs out;
    // A missing subcommand becomes an empty word, which falls through to the unknown-subcommand
    // error.
    const std::string action = args.size() > 1 ? args[1] : std::string();
    if (action == "list") {
        out.action = PresetArgs::Action::List;
        if (args.size() > 2)
            Fail("preset list 不接受参数：" + args[2]);
        return out;
    }
    if (action == "show") out.action = PresetArgs::Action::Show;
    else if (action == "delete") out.action = PresetArgs::Action::Delete;
    else if (action == "save") out.action = PresetArgs::Action::Save;
    else Fail("preset 的子命令只能是 list、show、delete 或 save：“" + action + "”");
    if (args.size() < 3)
        Fail("preset " + action + " 需要预设名称");
    out.name = args[2];
    if (!IsValidPresetName(out.name))
        Fail("预设名称无效（不能为空，不能含“[”“]”、换行，首尾不能是空格）：“" + out.name + "”");
    // show and delete take exactly one name and nothing after it.
    if (out.action != PresetArgs::Action::Save) {
        if (args.size() > 3)
            Fail("preset " + action + " 只接受一个名称，多出的参数：" + args[3]);
        return out;
    }
    // save reads the rest like a rename chain without paths, --order, --json or --recursive. It
    // keeps --auto-number-conflicts and any --preset or --rules sources.
    ReadChain(Tokens(args, 3, RenameOptions()), out.rules);
    if (!out.rules.paths.empty())
        Fail("preset save 不接受路径：" + out.rules.paths.front());
    if (out.rules.order || out.rules.json || out.rules.recursive)
        Fail("preset save 只保存规则和 --auto-number-conflicts");
    return out;
}

TagArgs ParseTags(const std::vector<std::string>& args)
{
    TagArgs out;
    if (args.size() < 2)
        Fail("tags 需要 show、set、remove 或 convert");
    const std::string& action = args[1];
    static const std::vector<std::pair<std::string, std::string>> fieldOptions{
        {"--title", "title"}, {"--artist", "artist"}, {"--album", "album"}, {"--year", "year"},
        {"--track", "track"}, {"--comment", "comment"}, {"--genre", "genre"},
    };
    // The allowed options depend on the subcommand: show allows --json, set allows --v1, --v2 and
    // the field options, remove allows --v1, --v2 and --with-lyrics3, and convert allows
    // --chinese.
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
    } else if (action == "convert") {
        out.action = TagArgs::Action::Convert;
        known = {"--chinese"};
    } else {
        Fail("tags 的子命令只能是 show、set、remove 或 convert：“" + action + "”");
    }
    // --v1, --v2, --with-lyrics3 and --json take no value; every field option takes one.
    std::vector<std::string> rest(args.begin(), args.end());
    std::set<std::string> seen;
    bool pathsOnly = false;
    // Unlike Tokens, there is no '=' form, so "--title=x" is an unknown option. A lone "-" is also
    // read as an option and refused.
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
        } else if (arg == "--chinese") {
            if (i + 1 >= rest.size())
                Fail(arg + " 缺少值");
            const auto conversion = ChineseConversionFromName(rest[++i]);
            if (!conversion)
                Fail("--chinese 的值只能是 s2t、t2s、s2tw、s2twp、s2hk 或 tw2sp：“" + rest[i] + "”");
            out.conversion = *conversion;
        } else {
            // A field value is taken from the next argument even if it starts with '-'.
            if (i + 1 >= rest.size())
                Fail(arg + " 缺少值");
            // Tags hold Unicode text: bytes that are not UTF-8 (a terminal in another
            // encoding) would be stored as replacement characters or "?".
            if (!IsValidUtf8(rest[i + 1]))
                Fail(arg + " 的值不是有效的 UTF-8 文本，请检查终端的字符编码");
            // Only field options reach this branch, so exactly one entry matches, and it consumes
            // the value.
            for (const auto& [option, key] : fieldOptions)
                if (option == arg)
                    out.fields.emplace_back(key, rest[++i]);
        }
    }
    const bool v1 = seen.count("--v1") > 0;
    const bool v2 = seen.count("--v2") > 0;
    if (v1 && v2)
        Fail("--v1 与 --v2 只能给出一个");
    if (out.withLyrics3 && !v1)
        Fail("--with-lyrics3 只能与 --v1 一起使用");
    // Without --v1 or --v2, both flags stay true from the defaults and kindChosen stays false.
    if (v1 || v2) {
        out.v1 = v1;
        out.v2 = v2;
        out.kindChosen = true;
    }
    if (out.action == TagArgs::Action::Convert) {
        if (!seen.count("--chinese"))
            Fail("tags convert 需要 --chinese s2t|t2s|s2tw|s2twp|s2hk|tw2sp");
        if (const auto problem = ChineseConversionProblem(out.conversion))
            Fail(*problem);
    }
    if (out.files.empty())
        Fail("缺少文件：请给出音频文件");
    // set and remove work on a single file; show and convert accept several.
    if (out.action != TagArgs::Action::Show && out.action != TagArgs::Action::Convert && out.files.size() > 1)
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
        Fail("缺少命令：preview、rename、undo、history、recover、preset 或 tags（--help 显示用法）");
    // The scan covers every argument, including values and paths after "--". Any "--help" or "-h"
    // returns the default command, whose kind is Help.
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
            // The batch must be all ASCII digits; leading zeros and arbitrarily long numbers pass
            // here. With no argument, batch stays empty.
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
        // Exactly one of the two is required: both or neither fails, while repeating the same one
        // is allowed.
        if (command.finish == command.rollback)
            Fail("recover 需要 --finish 或 --rollback 之一");
    } else if (name == "preset") {
        command.kind = CliCommand::Kind::Preset;
        command.preset = ParsePreset(args);
    } else if (name == "tags") {
        command.kind = CliCommand::Kind::Tags;
        command.tags = ParseTags(args);
    } else {
        Fail("未知命令：" + name);
    }
    return command;
}
