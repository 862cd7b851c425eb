#pragma once
// Converting an MP3 file's legacy ID3v2 texts (encoding byte 0 holding bytes beyond ASCII,
// in practice a local code page) to UTF-16, which every player reads the same.
#include <string>

#include "platform/AtomicFile.h"
#include "tags/Id3v2Frames.h"
#include "tags/TagFile.h"
#include "text/CodePage.h"

// Rewrites the file's ID3v2 tag (in its own version, through the same atomic replacement
// as every tag write) with every legacy text decoded in `page` and stored as UTF-16 with
// BOM: the text frames (T***, TXXX), COMM and USLT, the fields the editor shows among
// them; every other frame stays as it was. A file without an ID3v2 tag or without legacy text beyond ASCII is left
// alone (Unchanged); an unreadable file or a failed write is Failed, the file as it was.
ConvertOutcome ConvertLegacyTextToUnicode(const std::string& path, CodePage page,
                                          const FileOps& ops = SystemFileOps());

// The frame (of a v2.3 or v2.4 tag, as `major` says; a v2.2 frame counts by its v2.3
// name) with its legacy text re-encoded as UTF-16 in `page`; false, the frame untouched,
// when it holds none (or is compressed, encrypted or grouped).
bool ConvertLegacyFrame(Id3v2Frame& frame, CodePage page, int major);
