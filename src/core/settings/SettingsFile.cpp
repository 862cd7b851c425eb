#include "settings/SettingsFile.h"

#include <filesystem>

#include "settings/IniFile.h"
#include "text/Numbers.h"

namespace {
constexpr const char* kPreview = "预览选项";
constexpr const char* kColours = "颜色";
constexpr const char* kFont = "字体";
constexpr const char* kRename = "更名";
constexpr const char* kOn = "开";
constexpr const char* kOff = "关";

std::int32_t Flag(const std::string& value)
{
    return value == kOn ? 1 : 0;
}
}  // namespace

std::string ConfigFilePath(const std::string& programFolder)
{
    if (!programFolder.empty() && programFolder.back() == '/')
        return programFolder + "config.ini";
    return programFolder + "/config.ini";
}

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
    s.orderedRename = 0;
}

std::string FontStyleWord(const Settings& s)
{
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
    s.bold = (word == "粗体" || word == "粗斜体" || word == "加粗") ? 1 : 0;
    s.italic = (word == "斜体" || word == "粗斜体" || word == "倾斜") ? 1 : 0;
}

void LoadSettings(Settings& s, const std::string& configPath)
{
    std::error_code ec;
    IniFile ini;
    if (!std::filesystem::is_regular_file(configPath, ec) || !ini.Load(configPath)) {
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
    s.orderedRename = Flag(ini.Get(kRename, "顺序更名", kOff));
}

bool SaveSettings(const Settings& s, const std::string& configPath)
{
    IniFile ini;
    ini.Load(configPath);
    ini.Set(kPreview, "自动预览", s.autoPreview == 1 ? kOn : kOff);
    ini.Set(kPreview, "全部预览", s.previewAll == 1 ? kOn : kOff);
    ini.Set(kPreview, "预览数量", DecimalText(s.previewCount));
    ini.Set(kColours, "背景颜色", DecimalText(s.backColour));
    ini.Set(kColours, "字体颜色", DecimalText(s.textColour));
    ini.Set(kFont, "字体名称", s.fontName);
    ini.Set(kFont, "字体大小", DecimalText(s.fontSize));
    ini.Set(kFont, "字体样式", FontStyleWord(s));
    ini.Set(kRename, "顺序更名", s.orderedRename == 1 ? kOn : kOff);
    return ini.Save(configPath);
}
