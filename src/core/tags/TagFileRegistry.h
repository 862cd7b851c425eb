#pragma once
// The formats whose tags the program reads and writes, and the choice among them for a
// file: by the name's extension first, as most files are named for what they hold and a
// name costs no reading; by the file's first bytes for a name no format claims (a tagged
// MP3 saved as "song.dat"). A file that no format claims has no tags for the program.
#include <memory>
#include <string>
#include <string_view>

#include "tags/TagFile.h"

class InputFile;

namespace TagFiles {

// Why Open gave no file.
enum class OpenFailure { None, Unreadable, NoFormat };

// Whether a format claims files of this name.
bool SupportsName(std::string_view name);

// The format that claims files of this name (the path's last part counts), or nullptr;
// `shared`, when given, tells whether another format claims the name too (".aac" is an
// ADTS stream or an MP4 file, ".ogg" holds Vorbis, Opus, Speex or FLAC): then the file's
// first bytes decide (FormatFor).
const TagFormat* FormatForName(std::string_view path, bool* shared = nullptr);
// The format that claims the open file by its first bytes, or nullptr.
const TagFormat* FormatForContent(const InputFile& file);

// The format for the file at `path`, open for reading as `file`: by the name, and among the
// formats that share the name by the content; by the content alone for a name no format
// claims; nullptr when none claims it.
const TagFormat* FormatFor(const InputFile& file, std::string_view path);

// Opens the file at `path` with its format; nullptr when it cannot be opened for reading
// or no format claims it (`why` tells which).
std::unique_ptr<TagFile> Open(const std::string& path, OpenFailure* why = nullptr);

}  // namespace TagFiles
