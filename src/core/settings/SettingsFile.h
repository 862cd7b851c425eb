#pragma once
// Loading, saving and resetting the Settings record through "config.ini".
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "settings/Settings.h"

// The full path of "config.ini" in the given program folder.
std::string ConfigFilePath(const std::string& programFolder);

// Where the main window was and how wide its list's columns were, kept in a section of
// its own so that the eight keys of the record stay as they are.
struct WindowLayout {
    bool hasGeometry = false;  // false: no usable position and size in the file
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    std::vector<int> columnWidths;  // as many as the file gave; empty when none

    bool operator==(const WindowLayout&) const = default;
};

// The rule panel as the user left it, in a section of its own: the current tab's place
// and each control's value by the control's name.
struct RuleMemory {
    int tab = -1;  // -1: none kept
    std::vector<std::pair<std::string, std::string>> values;

    bool operator==(const RuleMemory&) const = default;
};

void ResetSettings(Settings& settings);
// Fills every field from the file, or resets to the defaults when there is no file (or
// anything but a regular file) at that path.
void LoadSettings(Settings& settings, const std::string& configPath);
// Writes the keys of the record (the eight of the preview, colours and font, then
// 传统编码, 顺序更名 and 未预览时确认), the window's layout and the rule panel, when given,
// in one atomic replacement of the file; returns false when the file could not be written, which leaves the old
// file as it was (the program closes all the same and says nothing). Never throws: it
// runs while the main window closes.
bool SaveSettings(const Settings& settings, const std::string& configPath,
                  const WindowLayout* layout = nullptr, const FileOps& ops = SystemFileOps(),
                  const RuleMemory* rules = nullptr);

// The rule panel from the file: the values of the controls named in `names` that the file
// holds, in that order, and the tab; an empty memory when the file or section is missing.
RuleMemory LoadRuleMemory(const std::string& configPath, const std::vector<std::string>& names);

// The window's layout from the file; an empty layout when the file or section is missing.
WindowLayout LoadWindowLayout(const std::string& configPath);

// The list font's size in points: the stored size when it lies in 6..72, else the default
// 10, so that a damaged file cannot make the list unreadable. The record keeps the stored
// value, which the file gets back unchanged unless the settings window changes it.
inline constexpr int kMinListFontSize = 6;
inline constexpr int kMaxListFontSize = 72;
int ListFontSize(const Settings& settings);

// "常规", "粗体", "斜体" or "粗斜体" for the flags, and back.
std::string FontStyleWord(const Settings& settings);
void ReadFontStyleWord(Settings& settings, const std::string& word);
