/*
 * Saves named rule chains (presets) as INI-style text, reads them back, and keeps them in a
 * PresetStore. Each Fields overload lists one rule kind's options once. Writer turns each option
 * into an "N.key=value" line, and Reader, driven by ApplyKey, matches one key back to its field,
 * so writing and reading use the same list. ReadPresetsText accepts only a strict form: unique
 * valid section names, and steps numbered 1, 2, 3 each with a rule line before its options. Any
 * error rejects the whole text, and PresetStore::Load then sets the damaged file aside and starts
 * empty.
 */
#include "rules/Presets.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <utility>

#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/WholeFile.h"
#include "settings/IniFile.h"
#include "text/Numbers.h"
#include "text/Utf8.h"

namespace {

// The keys of each kind of rule, one call of `field` per option: the same list writes and
// reads, so that the two cannot drift apart.
template <typename F>
void Fields(NumberingOptions& o, F&& field)
{
    // These keys are what the file holds. An unknown key rejects the whole text, so renaming one
    // here makes older files fail to load, while a key missing from the file leaves the option at
    // its DefaultRule value.
    field("rebuildName", o.rebuildName);
    field("rebuildExtension", o.rebuildExtension);
    field("start", o.start);
    field("increment", o.increment);
    field("prefix", o.namePrefix);
    field("name", o.mainName);
    field("suffix", o.nameSuffix);
    field("digits", o.nameDigits);
    field("extPrefix", o.extPrefix);
    field("ext", o.newExtension);
    field("extSuffix", o.extSuffix);
    field("extDigitsEmpty", o.extDigitsEmpty);
    field("extDigits", o.extDigits);
    field("perFolder", o.restartPerFolder);
}

template <typename F>
void Fields(ReplaceOptions& o, F&& field)
{
    field("find", o.find);
    field("with", o.replacement);
    field("caseSensitive", o.caseSensitive);
    field("names", o.searchNames);
    field("extensions", o.searchExtensions);
    field("regex", o.regex);
}

template <typename F>
void Fields(InsertOptions& o, F&& field)
{
    field("text", o.nameText);
    // The mode is written as a word from kInsertWords by its enum index, so that table follows
    // InsertMode's order: Position, End, None.
    field("mode", o.nameMode);
    field("at", o.namePosition);
    field("extText", o.extText);
    field("extMode", o.extMode);
    field("extAt", o.extPosition);
}

template <typename F>
void Fields(CaseOptions& o, F&& field)
{
    field("name", o.nameMode);
    field("ext", o.extMode);
    field("changeName", o.changeName);
    field("changeExtension", o.changeExtension);
}

template <typename F>
void Fields(TagNamingOptions& o, F&& field)
{
    field("pattern", o.pattern);
    field("v1First", o.preferV1);
    field("codePage", o.codePage);
}

template <typename F>
void Fields(DateNamingOptions& o, F&& field)
{
    field("pattern", o.pattern);
    field("source", o.source);
    field("shiftMinutes", o.shiftMinutes);
}

template <typename F>
void Fields(ChineseScriptOptions& o, F&& field)
{
    field("conversion", o.conversion);
    field("changeName", o.changeName);
    field("changeExtension", o.changeExtension);
}

template <typename F>
void Fields(PinyinOptions& o, F&& field)
{
    // The style's enum fields go through kToneWords and kCapitalWords, and the separator is
    // written as a quoted string so that an empty separator survives.
    field("tones", o.style.tones);
    field("separator", o.style.separator);
    field("capitals", o.style.capitals);
    field("changeName", o.changeName);
    field("changeExtension", o.changeExtension);
}

template <typename F>
void Fields(WidthOptions& o, F&& field)
{
    field("direction", o.style.direction);
    field("spaces", o.style.spaces);
    field("cjkPunctuation", o.style.cjkPunctuation);
    field("changeName", o.changeName);
    field("changeExtension", o.changeExtension);
}

template <typename F>
void Fields(NameCodePageOptions& o, F&& field)
{
    // The code page is written by its name, in quotes, and read back only if that name
    // round-trips.
    field("codePage", o.page);
}

template <typename F>
void Fields(RemoveCharsOptions& o, F&& field)
{
    field("from", o.from);
    field("count", o.count);
    field("fromEnd", o.fromEnd);
}

template <typename F>
void Fields(SpacesOptions& o, F&& field)
{
    field("separatorsToSpaces", o.separatorsToSpaces);
    field("spacesToUnderscores", o.spacesToUnderscores);
}

template <typename F>
void Fields(WindowsSafeOptions& o, F&& field)
{
    field("replacement", o.replacement);
}

// Entry i of each table is the word for the enumerator with value i: Writer indexes the table with
// the enum, and ReadWord casts the matching index back. Reordering a table or its enum therefore
// changes what stored words mean.
constexpr std::string_view kCaseWords[] = {"upper", "lower", "first-upper", "first-lower", "title"};
constexpr std::string_view kInsertWords[] = {"position", "end", "none"};
constexpr std::string_view kToneWords[] = {"tone", "plain", "initials"};
constexpr std::string_view kCapitalWords[] = {"none", "syllable", "word"};
constexpr std::string_view kWidthWords[] = {"half", "full"};
constexpr std::string_view kConversionWords[] = {"s2t", "t2s", "s2tw", "s2twp", "s2hk", "tw2sp"};

// Escapes quote, backslash, newline, CR and tab so that a value stays on one line, e.g. a"b
// becomes "a\"b". Every other byte passes through unchanged.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// The inverse of Quote: the surrounding quotes are required, a bare quote inside is refused, and
// so is any escape other than the five Quote writes. So "a\"b" gives a"b, while "a"b" or "x\q"
// gives nullopt.
std::optional<std::string> Unquote(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        if (c == '"')
            return std::nullopt;
        if (c == '\\') {
            // A backslash right before the closing quote has nothing left to escape. For the value
            // "\" (size 3) at i = 1, i + 2 = 3 triggers the refusal.
            if (i + 2 >= value.size())
                return std::nullopt;
            switch (value[++i]) {
            case '"': c = '"'; break;
            case '\\': c = '\\'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            default: return std::nullopt;
            }
        }
        out += c;
    }
    return out;
}

// Writes one value as text.
struct Writer {
    std::string& out;
    // The step's number and dot, so that every key of step i is written as "i.key".
    std::string prefix;  // "2."

    // The value is written as given. Callers quote strings so that newlines inside them cannot
    // split the line.
    void Line(std::string_view key, const std::string& value) { out += prefix + std::string(key) + "=" + value + "\n"; }
    void operator()(std::string_view key, std::string& v) { Line(key, Quote(v)); }
    void operator()(std::string_view key, bool& v) { Line(key, v ? "1" : "0"); }
    void operator()(std::string_view key, std::int32_t& v) { Line(key, DecimalText(v)); }
    void operator()(std::string_view key, CaseMode& v) { Line(key, std::string(kCaseWords[static_cast<int>(v)])); }
    void operator()(std::string_view key, InsertMode& v) { Line(key, std::string(kInsertWords[static_cast<int>(v)])); }
    void operator()(std::string_view key, CodePage& v) { Line(key, Quote(CodePageName(v))); }
    void operator()(std::string_view key, DateSource& v) { Line(key, std::string(DateSourceWord(v))); }
    void operator()(std::string_view key, PinyinTones& v) { Line(key, std::string(kToneWords[static_cast<int>(v)])); }
    void operator()(std::string_view key, PinyinCapitals& v) { Line(key, std::string(kCapitalWords[static_cast<int>(v)])); }
    void operator()(std::string_view key, WidthDirection& v) { Line(key, std::string(kWidthWords[static_cast<int>(v)])); }
    void operator()(std::string_view key, ChineseConversion& v)
    {
        Line(key, std::string(kConversionWords[static_cast<int>(v)]));
    }
};

// Reads the value of one key into the field of that name; `found` tells whether the key
// named a field, `ok` whether its value fitted.
struct Reader {
    std::string_view key, value;
    bool found = false, ok = true;

    template <typename T>
    void operator()(std::string_view name, T& field)
    {
        if (name != key)
            return;
        found = true;
        // Only the call whose name matches sets ok. Calls for other names return early, so one
        // Reader can be passed through a whole Fields list.
        ok = Read(field);
    }
    bool Read(std::string& v)
    {
        auto text = Unquote(value);
        if (!text)
            return false;
        v = std::move(*text);
        return true;
    }
    bool Read(bool& v)
    {
        // Booleans are exactly "0" or "1", the forms Writer produces. "true" or "01" fail.
        if (value != "0" && value != "1")
            return false;
        v = value == "1";
        return true;
    }
    bool Read(std::int32_t& v)
    {
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The whole value must be one int32 in decimal. "", "12x" and out-of-range numbers
        // (from_chars reports result_out_of_range) are refused.
        return !value.empty() && ec == std::errc() && ptr == value.data() + value.size();
    }
    template <typename E, std::size_t N>
    bool ReadWord(E& v, const std::string_view (&words)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            if (words[i] == value) {
                v = static_cast<E>(i);
                return true;
            }
        return false;
    }
    bool Read(CaseMode& v) { return ReadWord(v, kCaseWords); }
    bool Read(InsertMode& v) { return ReadWord(v, kInsertWords); }
    bool Read(DateSource& v)
    {
        const auto source = DateSourceOfWord(value);
        if (source)
            v = *source;
        return source.has_value();
    }
    bool Read(PinyinTones& v) { return ReadWord(v, kToneWords); }
    bool Read(PinyinCapitals& v) { return ReadWord(v, kCapitalWords); }
    bool Read(WidthDirection& v) { return ReadWord(v, kWidthWords); }
    bool Read(ChineseConversion& v) { return ReadWord(v, kConversionWords); }
    bool Read(CodePage& v)
    {
        auto text = Unquote(value);
        if (!text)
            return false;
        // A name is accepted only if the page it gives names itself back as the same text, so any
        // name CodePageFromName does not map exactly is refused.
        v = CodePageFromName(*text);
        return CodePageName(v) == *text;
    }
};

// Both KindWord and RuleOfWord drop the first two characters of the command-line name, so a file
// names a rule by the option word without its dashes.
std::string_view KindWord(const Rule& rule)
{
    std::string_view name = KindOf(rule).commandLineName();
    return name.substr(2);  // "--replace" -> "replace"
}

std::optional<Rule> RuleOfWord(std::string_view word)
{
    const auto kinds = RuleKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k]->commandLineName().substr(2) == word)
            return DefaultRule(k);
    return std::nullopt;
}

// Spaces and tabs are removed at both ends, and CR at the end too, so lines of a CRLF file lose
// their CR.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// One preset's keys as they are read: "autoNumberConflicts" and "N.key".
bool ApplyKey(Preset& preset, std::map<int, ChainStep>& steps, std::map<int, bool>& typed, std::string_view key,
              std::string_view value)
{
    if (key == "autoNumberConflicts") {
        Reader r{key, value};
        return r.Read(preset.chain.autoNumberConflicts);
    }
    const auto dot = key.find('.');
    if (dot == std::string_view::npos)
        return false;
    int index = 0;
    const auto [ptr, ec] = std::from_chars(key.data(), key.data() + dot, index);
    // Step numbers run only from 1 to 1000. "0.rule", "x.rule" and "12a.rule" are refused.
    if (ec != std::errc() || ptr != key.data() + dot || index < 1 || index > 1000)
        return false;
    const std::string_view name = key.substr(dot + 1);
    // Looking up a number creates its step on first sight, and typed records whether its rule line
    // has come yet.
    ChainStep& step = steps[index];
    if (name == "rule") {
        // A second rule line for the same step is refused, because it would reset options already
        // read.
        if (typed[index])
            return false;
        auto rule = RuleOfWord(value);
        if (!rule)
            return false;
        step.rule = std::move(*rule);
        typed[index] = true;
        return true;
    }
    if (!typed[index])
        return false;  // a step's rule comes before its options
    if (name == "enabled") {
        Reader r{name, value};
        return r.Read(step.enabled);
    }
    Reader reader{name, value};
    // std::visit picks the Fields overload of the step's rule kind. A key that kind does not list
    // leaves found false and fails. A repeated key is accepted, and the later value wins.
    std::visit([&](auto& options) { Fields(options, reader); }, step.rule);
    return reader.found && reader.ok;
}

// Local time as year, month, day, a dash, then hour, minute and second, used to name a damaged
// file that is set aside.
std::string TimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

}  // namespace

std::string PresetsFilePath(const std::string& settingsFolder)
{
    // This is plain concatenation, so settingsFolder must already end with its separator.
    return settingsFolder + "presets.ini";
}

// A name becomes a "[name]" section header, and header lines are trimmed on reading. Brackets,
// control characters, surrounding spaces or tabs, and invalid UTF-8 would therefore not survive a
// reload.
bool IsValidPresetName(std::string_view name)
{
    if (name.empty() || Trim(name) != name || !IsValidUtf8(name))
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']' || c == 0x7F)
            return false;
    return true;
}

std::string PresetsText(const std::vector<Preset>& presets)
{
    std::string out = "; Tavrel-Quillon 的预设（规则链），每节一个，节名即预设名称。\n";
    for (const Preset& preset : presets) {
        out += "\n[" + preset.name + "]\n";
        out += std::string("autoNumberConflicts=") + (preset.chain.autoNumberConflicts ? "1" : "0") + "\n";
        for (std::size_t i = 0; i < preset.chain.steps.size(); ++i) {
            // The step is copied because the Fields overloads take non-const references to
            // options.
            ChainStep step = preset.chain.steps[i];
            // Steps are numbered from 1, e.g. the second step writes "2.rule=replace" and
            // "2.enabled=1".
            Writer writer{out, DecimalText(static_cast<std::int64_t>(i + 1)) + "."};
            writer.Line("rule", std::string(KindWord(step.rule)));
            writer.Line("enabled", step.enabled ? "1" : "0");
            std::visit([&](auto& options) { Fields(options, writer); }, step.rule);
        }
    }
    return out;
}

std::optional<std::vector<Preset>> ReadPresetsText(std::string_view text)
{
    std::vector<Preset> presets;
    std::map<int, ChainStep> steps;
    std::map<int, bool> typed;
    // Moves the steps collected so far into the last preset. Before the first section there is
    // none, and the key-line check below refuses keys without a section.
    const auto finish = [&] {
        if (presets.empty())
            return true;
        int expected = 1;
        for (auto& [index, step] : steps) {
            // std::map visits indices in ascending order, so comparing with expected forbids gaps:
            // steps 1 and 3 fail at 3.
            if (index != expected++ || !typed[index])
                return false;  // numbered 1, 2, 3... each with its rule
            presets.back().chain.steps.push_back(std::move(step));
        }
        steps.clear();
        typed.clear();
        return true;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(at, end - at));
        // After the last line, end + 1 passes the text's size and ends the loop.
        at = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // A header must close with ']', and the previous preset's steps must be complete
            // before a new section starts.
            if (line.back() != ']' || !finish())
                return std::nullopt;
            Preset preset;
            // The name between the brackets is not trimmed again, so "[ a ]" fails
            // IsValidPresetName.
            preset.name = std::string(line.substr(1, line.size() - 2));
            if (!IsValidPresetName(preset.name))
                return std::nullopt;
            for (const Preset& other : presets)
                if (other.name == preset.name)
                    return std::nullopt;
            presets.push_back(std::move(preset));
            continue;
        }
        const auto eq = line.find('=');
        // A line without '=' or a key before any section rejects the whole text.
        if (eq == std::string_view::npos || presets.empty())
            return std::nullopt;
        if (!ApplyKey(presets.back(), steps, typed, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))))
            return std::nullopt;
    }
    // The last preset's steps are only checked and attached here.
    if (!finish())
        return std::nullopt;
    return presets;
}

void PresetStore::Load()
{
    // Clearing first means a missing or unreadable file leaves an empty store and no damage
    // report.
    presets_.clear();
    std::string bytes;
    if (KindOfPath(path_) == PathKind::Missing || !ReadRegularFile(path_, bytes))
        return;
    // IniFile takes the encodings Windows tools write (BOM, UTF-16, GBK) to UTF-8.
    IniFile ini;
    ini.LoadBytes(std::move(bytes));
    if (auto presets = ReadPresetsText(ini.Text())) {
        presets_ = std::move(*presets);
        return;
    }
    // Kept aside under a free name, never overwritten.
    // link() refuses a name that exists, so no other file is ever replaced.
    const std::string stem = path_ + ".damaged-" + TimeStamp();
    std::string aside = stem;
    bool kept = false;
    // Tries the stem alone, then stem-2 through stem-999. Any error other than EEXIST stops the
    // search.
    for (int k = 2; k < 1000 && !(kept = ::link(path_.c_str(), aside.c_str()) == 0); ++k) {
        if (errno != EEXIST)
            break;
        aside = stem + "-" + DecimalText(k);
    }
    // The original is unlinked only once a hard link under the new name exists, so its bytes never
    // lose their last name. If either step fails, the file stays in place and Save refuses to run.
    if (kept && ::unlink(path_.c_str()) == 0)
        damageReport_ = "预设文件已损坏，已另存为 " + aside;
    else {
        damageReport_ = "预设文件已损坏，无法另存：" + path_;
        damagedInPlace_ = true;
    }
}

std::string PresetStore::TakeDamageReport()
{
    // Returns the report once and leaves it empty, so each damage message is delivered a single
    // time.
    return std::exchange(damageReport_, std::string());
}

std::vector<std::string> PresetStore::Names() const
{
    std::vector<std::string> names;
    for (const Preset& p : presets_)
        names.push_back(p.name);
    return names;
}

// The pointer points into the store's vector. A later Put that appends, or a Remove, can
// invalidate it.
const Preset* PresetStore::Find(std::string_view name) const
{
    for (const Preset& p : presets_)
        if (p.name == name)
            return &p;
    return nullptr;
}

// A preset with the same name is replaced in place and keeps its position. Otherwise the new one
// goes to the end.
void PresetStore::Put(Preset preset)
{
    for (Preset& p : presets_)
        if (p.name == preset.name) {
            p = std::move(preset);
            return;
        }
    presets_.push_back(std::move(preset));
}

bool PresetStore::Remove(std::string_view name)
{
    for (auto it = presets_.begin(); it != presets_.end(); ++it)
        if (it->name == name) {
            presets_.erase(it);
            return true;
        }
    return false;
}

bool PresetStore::Save() const
{
    if (damagedInPlace_)
        return false;  // the damaged file is the only copy of what it holds
    IniFile ini;
    // The text goes through IniFile, as on loading, and Save returns IniFile's own result.
    ini.LoadBytes(PresetsText(presets_));
    return ini.Save(path_);
}
