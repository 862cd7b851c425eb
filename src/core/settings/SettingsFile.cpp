/*
 * Keeps the user's settings record, the main window's layout and the rule panel's state in one INI
 * file through IniFile. Each loader opens the file on its own and falls back to defaults or an
 * empty result when it cannot. The writer loads the existing file first, so lines it does not set
 * survive. It then sets every key of the record, and the layout and rule keys when given, and
 * saves the whole document in one atomic replacement. SaveSettings wraps the writer so that no
 * exception leaves it.
 */
#include "settings/SettingsFile.h"

#include <exception>
#include <new>
#include <string_view>

#include "platform/FileSystem.h"
#include "settings/IniFile.h"
#include "text/Numbers.h"

namespace {
constexpr const char* kPreview = "预览选项";
constexpr const char* kColours = "颜色";
constexpr const char* kFont = "字体";
constexpr const char* kTags = "MP3标签";
constexpr const char* kRename = "更名";
constexpr const char* kAdding = "添加文件";
constexpr const char* kOn = "开";
constexpr const char* kOff = "关";

// The main window's layout: a section of its own, beside the record's three.
constexpr const char* kWindow = "窗口";
constexpr const char* kLeft = "左边";
constexpr const char* kTop = "顶边";
constexpr const char* kWidth = "宽度";
constexpr const char* kHeight = "高度";
constexpr const char* kMaximized = "最大化";
constexpr const char* kColumns = "列宽";
constexpr int kMaxColumns = 16;

// The rule panel: the current tab, and each control's value under its name.
constexpr const char* kRules = "规则";
constexpr const char* kRuleTab = "当前页";

// A value with spaces at either end, or in quotes already, is kept in quotes: the file's
// reader trims what stands around a value.
std::string QuotedValue(const std::string& value)
{
    // Only a leading quote counts: for example `a"` stays bare, since UnquotedValue strips quotes
    // only when both ends hold one.
    const bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '"' ||
                                          value.front() == '\t' || value.back() == '\t');
    // A value that already starts and ends with quotes gets a second pair, so `"x"` is stored as
    // `""x""` and UnquotedValue gives back `"x"` unchanged.
    return quote ? '"' + value + '"' : value;
}

std::string UnquotedValue(std::string value)
{
    // Exactly one pair is stripped; a lone `"` (size 1) is left as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}
constexpr int kMaxExtent = 100000;

std::int32_t Flag(const std::string& value)
{
    // Any text other than the exact "on" word, including an empty value, reads as 0.
    return value == kOn ? 1 : 0;
}
}  // namespace

std::string ConfigFilePath(const std::string& programFolder)
{
    // "C:/prog/" and "C:/prog" both give "C:/prog/config.ini"; a backslash at the end is not
    // recognised and gets a '/' added.
    if (!programFolder.empty() && programFolder.back() == '/')
        return programFolder + "config.ini";
    return programFolder + "/config.ini";
}

// These values match the fallbacks LoadSettings passes to Get, so a missing key and a missing file
// give the same field.
void ResetSettings(Settings& s)
{
    s.autoPreview = 0;
    s.previewAll = 0;
    s.previewCount = 10;
    s.backColour = 8429696;
    s.textColour = 8388608;
    s.fontName = "宋体";
    s.fontSize = 10;
    s.bold = 0;
    s.italic = 0;
    s.tagCodePage = CodePage::Auto;
    s.orderedRename = 0;
    s.includeSubfolders = 0;
    s.confirmUnpreviewed = 1;
}

std::string FontStyleWord(const Settings& s)
{
    // Only the value 1 counts, so a stored 2 is written back as not bold.
    const bool bold = s.bold == 1, italic = s.italic == 1;
    if (bold && italic)
        return "粗斜体";
    if (bold)
        return "粗体";
    if (italic)
        return "斜体";
    return "常规";
}

void ReadFontStyleWord(Settings& s, const std::string& word)
{
    // "加粗" and "倾斜" are accepted as well, but FontStyleWord writes only the four standard words,
    // so a save turns them into "粗体" or "斜体".
    s.bold = (word == "粗体" || word == "粗斜体" || word == "加粗") ? 1 : 0;
    s.italic = (word == "斜体" || word == "粗斜体" || word == "倾斜") ? 1 : 0;
}

int ListFontSize(const Settings& s)
{
    // For example, a stored 100 or 0 gives 10 here while s.fontSize keeps 100 or 0.
    if (s.fontSize < kMinListFontSize || s.fontSize > kMaxListFontSize)
        return 10;
    return s.fontSize;
}

void LoadSettings(Settings& s, const std::string& configPath)
{
    IniFile ini;
    bool loaded = false;
    try {
        // Load may allocate the whole file, so an out-of-memory failure is caught here rather than
        // escaping to the caller.
        loaded = ini.Load(configPath);
    } catch (const std::bad_alloc&) {
        loaded = false;  // a file too large to hold reads as a missing one
    }
    // A file that exists but is not loaded resets every field; once the file has loaded, each
    // missing key takes its own fallback instead.
    if (!loaded) {
        ResetSettings(s);
        return;
    }
    s.autoPreview = Flag(ini.Get(kPreview, "自动预览", kOff));
    s.previewAll = Flag(ini.Get(kPreview, "全部预览", kOff));
    s.previewCount = ParseDecimal(ini.Get(kPreview, "预览数量", "10"));
    s.backColour = ParseDecimal(ini.Get(kColours, "背景颜色", "8429696"));
    s.textColour = ParseDecimal(ini.Get(kColours, "字体颜色", "8388608"));
    s.fontName = ini.Get(kFont, "字体名称", "宋体");
    s.fontSize = ParseDecimal(ini.Get(kFont, "字体大小", "10"));
    ReadFontStyleWord(s, ini.Get(kFont, "字体样式", "常规"));
    s.tagCodePage = CodePageFromName(ini.Get(kTags, "传统编码", "自动"));
    s.orderedRename = Flag(ini.Get(kRename, "顺序更名", kOff));
    s.includeSubfolders = Flag(ini.Get(kAdding, "包含子文件夹", kOff));
    s.confirmUnpreviewed = Flag(ini.Get(kRename, "未预览时确认", kOn));
}

RuleMemory LoadRuleMemory(const std::string& configPath, const std::vector<std::string>& names)
{
    RuleMemory memory;
    IniFile ini;
    try {
        if (!ini.Load(configPath))
            return memory;
    } catch (const std::bad_alloc&) {
        return memory;
    }
    // A key's absence is told apart from an empty value by a fallback no value can be.
    const std::string absent("\n");
    const std::string tab = ini.Get(kRules, kRuleTab, absent);
    if (tab != absent)
        memory.tab = ParseDecimal(tab);
    for (const std::string& name : names) {
        const std::string value = ini.Get(kRules, name, absent);
        if (value != absent)
            memory.values.emplace_back(name, UnquotedValue(value));
    }
    return memory;
}

WindowLayout LoadWindowLayout(const std::string& configPath)
{
    WindowLayout layout;
    IniFile ini;
    try {
        if (!ini.Load(configPath))
            return layout;
    } catch (const std::bad_alloc&) {
        return layout;
    }
    const auto width = ParseDecimal(ini.Get(kWindow, kWidth, "0"));
    const auto height = ParseDecimal(ini.Get(kWindow, kHeight, "0"));
    // Position and maximized state are read only with a usable size: width 0 or 200000 leaves
    // hasGeometry false and left/top at 0.
    if (width > 0 && height > 0 && width <= kMaxExtent && height <= kMaxExtent) {
        layout.hasGeometry = true;
        layout.left = ParseDecimal(ini.Get(kWindow, kLeft, "0"));
        layout.top = ParseDecimal(ini.Get(kWindow, kTop, "0"));
        layout.width = width;
        layout.height = height;
        layout.maximized = ini.Get(kWindow, kMaximized, kOff) == kOn;
    }
    // "150,150,200,100,100": a width that is not a positive number ends the list.
    const auto columns = ini.Get(kWindow, kColumns, "");
    std::size_t start = 0;
    // At most kMaxColumns widths are read; further ones are ignored. A trailing comma ("150,")
    // moves start to the size and ends the loop.
    while (start < columns.size() && static_cast<int>(layout.columnWidths.size()) < kMaxColumns) {
        auto comma = columns.find(',', start);
        if (comma == std::string::npos)
            comma = columns.size();
        const auto w = ParseDecimal(std::string_view(columns).substr(start, comma - start));
        // For example, "150,x,200" gives just [150]: the bad piece stops the list rather than
        // being skipped.
        if (w <= 0 || w > kMaxExtent)
            break;
        layout.columnWidths.push_back(w);
        start = comma + 1;
    }
    return layout;
}

namespace {
bool WriteSettingsFile(const Settings& s, const std::string& configPath,
                       const WindowLayout* layout, const FileOps& ops, const RuleMemory* rules)
{
    IniFile ini;
    // A missing file loads as an empty document, and the Set calls below build a new file from it.
    if (!ini.Load(configPath)) {
        // A file that exists but could not be read would lose its other lines, and anything
        // else at the path (a folder, a dangling symbolic link) is no settings file: leave it.
        if (KindOfPath(configPath) != PathKind::Missing)
            return false;
    }
    // Every key of the record is set on each save, whatever the file held.
    ini.Set(kPreview, "自动预览", s.autoPreview == 1 ? kOn : kOff);
    ini.Set(kPreview, "全部预览", s.previewAll == 1 ? kOn : kOff);
    ini.Set(kPreview, "预览数量", DecimalText(s.previewCount));
    ini.Set(kColours, "背景颜色", DecimalText(s.backColour));
    ini.Set(kColours, "字体颜色", DecimalText(s.textColour));
    ini.Set(kFont, "字体名称", s.fontName);
    ini.Set(kFont, "字体大小", DecimalText(s.fontSize));
    ini.Set(kFont, "字体样式", FontStyleWord(s));
    ini.Set(kTags, "传统编码", std::string(CodePageName(s.tagCodePage)));
    ini.Set(kRename, "顺序更名", s.orderedRename == 1 ? kOn : kOff);
    ini.Set(kAdding, "包含子文件夹", s.includeSubfolders == 1 ? kOn : kOff);
    ini.Set(kRename, "未预览时确认", s.confirmUnpreviewed == 1 ? kOn : kOff);
    if (layout) {
        // Without a usable geometry, any window keys already in the file are left as they are
        // instead of being cleared.
        if (layout->hasGeometry) {
            ini.Set(kWindow, kLeft, DecimalText(layout->left));
            ini.Set(kWindow, kTop, DecimalText(layout->top));
            ini.Set(kWindow, kWidth, DecimalText(layout->width));
            ini.Set(kWindow, kHeight, DecimalText(layout->height));
            ini.Set(kWindow, kMaximized, layout->maximized ? kOn : kOff);
        }
        // An empty width list likewise leaves an existing column key untouched.
        if (!layout->columnWidths.empty()) {
            std::string widths;
            for (const int w : layout->columnWidths) {
                if (!widths.empty())
                    widths += ',';
                widths += DecimalText(w);
            }
            ini.Set(kWindow, kColumns, widths);
        }
    }
    if (rules) {
        // A tab of -1 means none kept, so the stored tab key is left as it was.
        if (rules->tab >= 0)
            ini.Set(kRules, kRuleTab, DecimalText(rules->tab));
        for (const auto& [name, value] : rules->values)
            ini.Set(kRules, name, QuotedValue(value));
    }
    return ini.Save(configPath, ops);
}
}  // namespace

bool SaveSettings(const Settings& s, const std::string& configPath, const WindowLayout* layout,
                  const FileOps& ops, const RuleMemory* rules)
{
    try {
        return WriteSettingsFile(s, configPath, layout, ops, rules);
    } catch (const std::exception&) {
        return false;  // out of memory on a huge file: the old file stays
    }
}
