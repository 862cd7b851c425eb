#pragma once
// Loading, saving and resetting the Settings record through "config.ini".
#include <string>

#include "settings/Settings.h"

// The full path of "config.ini" in the given program folder.
std::string ConfigFilePath(const std::string& programFolder);

void ResetSettings(Settings& settings);
// Fills every field from the file, or resets to the defaults when there is no file.
void LoadSettings(Settings& settings, const std::string& configPath);
// Writes the nine keys (the eight of the preview, colours and font, and 顺序更名 in
// section 更名); returns false when the file could not be written (the
// program closes all the same and says nothing).
bool SaveSettings(const Settings& settings, const std::string& configPath);

// "常规", "粗体", "斜体" or "粗斜体" for the flags, and back.
std::string FontStyleWord(const Settings& settings);
void ReadFontStyleWord(Settings& settings, const std::string& word);
