#pragma once
// Saved chains of rules under a name, in "presets.ini" beside config.ini. The file is a
// plain INI text a user can read and edit: one section per preset, named after it, and in
// it the chain's option and each step as numbered keys:
//
//   [Music for the car]
//   autoNumberConflicts=1
//   1.rule=replace        ; the rule's command-line option without "--"
//   1.enabled=1
//   1.find=" "            ; texts in double quotes, \" \\ \n \t escaped
//   1.with="_"
//   2.rule=case
//   2.name=lower
//
// A key a step leaves out keeps that rule's default. A file that cannot be read as such is
// damaged: it is set aside under a name of its own and never overwritten.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/RuleChain.h"

struct Preset {
    std::string name;
    RuleChain chain;
};

// "presets.ini" in the settings folder (ending in "/").
std::string PresetsFilePath(const std::string& settingsFolder);

// Whether `name` can name a preset: not empty, no spaces at either end, no "[", "]", line
// break or control character, valid UTF-8.
bool IsValidPresetName(std::string_view name);

// The presets as the file's text, and back; nothing when the text is damaged (a line that is
// no section, key or comment, a key outside a section, an unknown rule or key, a value that
// does not fit its key, a preset named twice).
std::string PresetsText(const std::vector<Preset>& presets);
std::optional<std::vector<Preset>> ReadPresetsText(std::string_view text);

class PresetStore {
public:
    explicit PresetStore(std::string path) : path_(std::move(path)) {}

    // Reads the file; a missing file gives no presets. A damaged file is renamed to
    // "presets.ini.damaged-YYYYMMDD-HHMMSS" (a free name) and the store starts empty;
    // DamageReport() then holds the message for the user, once.
    void Load();
    // "预设文件已损坏，已另存为 …" after a Load that set a damaged file aside, else empty;
    // cleared by the call.
    std::string TakeDamageReport();

    std::vector<std::string> Names() const;
    const Preset* Find(std::string_view name) const;
    // Adds the preset, or replaces the one of the same name in its place.
    void Put(Preset preset);
    bool Remove(std::string_view name);
    // Writes every preset through an atomic replacement; false when nothing was written
    // (the old file is then as it was) or when a damaged file could not be set aside.
    bool Save() const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<Preset> presets_;
    std::string damageReport_;
    bool damagedInPlace_ = false;  // a damaged file could not be set aside: Save refuses
};
