#pragma once
// An INI file read and written one key at a time, the way the Windows profile
// functions behave: a missing file, section or key reads as the given default; writing
// a key creates the file, the section and the key as needed and replaces an existing
// value in place, leaving every other line, comment and section as it was.
//
// The document is kept as one UTF-8 text and searched on each access, with no copy per
// line: a settings file is read a few keys at a time, and a huge or hostile file then
// costs its own size in memory and a linear scan per key.
#include <string>
#include <string_view>

class FileOps;

class IniFile {
public:
    // Reads the file; a missing or unreadable file, or anything but a regular file (a
    // folder, a FIFO, a device), leaves the document empty. Returns whether a regular
    // file was read.
    bool Load(const std::string& path);
    // Takes a file's bytes as the document. Windows tools write INI files in several
    // forms; each is turned into UTF-8: a UTF-8 BOM is dropped, UTF-16 with a BOM is
    // decoded, and a file that is not valid UTF-8 but valid GBK is decoded as GBK.
    // Anything else is kept byte for byte. Line ends may be LF, CR LF or CR alone.
    void LoadBytes(std::string bytes);
    // Writes the document back as UTF-8 without BOM, through an atomic replacement:
    // a failed or interrupted write leaves the old file as it was. Only a regular file
    // (or a missing one, which is created) is written. False when nothing was written.
    bool Save(const std::string& path) const;
    bool Save(const std::string& path, const FileOps& ops) const;

    std::string Get(std::string_view section, std::string_view key,
                    std::string_view fallback) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return text_; }

private:
    // Offset of the section's header line, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Offset of the line after the section starting at `header`: the next section's
    // header or the end of the text.
    std::size_t SectionEnd(std::size_t header) const;

    std::string text_;
    std::string eol_ = "\n";  // a new file gets LF; an existing file keeps its own
};

// The file's keys and the program's section names compare ASCII letters without case,
// as the profile functions do.
bool IniNamesEqual(std::string_view a, std::string_view b);
