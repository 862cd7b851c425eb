#pragma once
// An INI file read and written one key at a time, the way the Windows profile
// functions behave: a missing file, section or key reads as the given default; writing
// a key creates the file, the section and the key as needed and replaces an existing
// value in place, leaving every other line, comment and section as it was.
#include <string>
#include <string_view>
#include <vector>

class IniFile {
public:
    // Reads the file; a missing or unreadable file leaves the document empty.
    // Returns whether the file existed and could be read.
    bool Load(const std::string& path);
    // Writes the document back; returns false when the file could not be written.
    bool Save(const std::string& path) const;

    std::string Get(std::string_view section, std::string_view key,
                    std::string_view fallback) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

private:
    // Index of the section's header line, or -1.
    long FindSection(std::string_view section) const;
    // Index one past the last line belonging to the section starting at header.
    std::size_t SectionEnd(std::size_t header) const;

    std::vector<std::string> lines_;
    std::string eol_ = "\n";  // a new file gets LF; an existing file keeps its own
    bool finalNewline_ = true;
};

// The file's keys and the program's section names compare ASCII letters without case,
// as the profile functions do.
bool IniNamesEqual(std::string_view a, std::string_view b);
