#pragma once
// Writing and removing the ID3v2 tag at the start of an MP3 file. A write edits the
// frames of the fields the user changed and keeps everything else of the old tag; a file
// without a tag gets a new ID3v2.3 tag. Both operations may move the audio, so they write
// a new file beside the old one and rename it over (AtomicReplacement).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "tags/Id3v2FrameWrite.h"
#include "tags/Id3v2Frames.h"
#include "tags/LegacyText.h"
#include "tags/TagRecord.h"

// A new tag for `record`, for a file that has none: header (v2.3, no flags), the frames
// of NewId3v2Frames, the `carried` frames (v2.3 form), then 877 zero bytes. nullopt when
// the tag would not fit the 2^28 - 1 bytes its size field can count.
std::optional<std::string> BuildId3v2Tag(const TagRecord& record,
                                         const std::vector<Id3v2Frame>& carried = {},
                                         const std::vector<LegacyField>* originals = nullptr);

// Writes the fields in `changed` into the file's ID3v2 tag. An existing tag is edited,
// not rebuilt: it keeps its version (v2.2 becomes v2.3), and only the frames of the
// changed fields change (EditId3v2Fields); every other frame goes back byte for byte, in
// its place. A file without a tag gets BuildId3v2Tag of `record`. The bytes behind the old
// tag are kept as they are; an old tag whose size field runs past the file's end or over
// the audio ends where its frames and padding end. A file whose tag follows leading junk
// (no tag at its start, one before the audio) is refused, as it would end up with two
// tags. On failure the file is unchanged.
bool WriteId3v2Tag(const std::string& path, const TagRecord& record, const TagFieldSet& changed,
                   const FileOps& ops = SystemFileOps());
// The same with the fields whose text differs from what the tag shows now as changed.
bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const FileOps& ops = SystemFileOps());
// The same, with every frame of the old tag (in its version `major`, 3 or 4, after the
// parser's work: no unsynchronisation, no data-length indicator) passed through `edit`
// first; `edit` returns true when it changed the frame, which is then stored anew.
using Id3v2FrameEdit = std::function<bool(Id3v2Frame& frame, int major)>;
bool WriteId3v2Tag(const std::string& path, const TagRecord& record, const TagFieldSet& changed,
                   const Id3v2FrameEdit& edit, const FileOps& ops = SystemFileOps());

// The tag `stored` (a whole ID3v2 tag as a file holds it, header on; empty for none) with
// the fields in `changed` written as WriteId3v2Tag writes them into a file's tag: only the
// changed fields' frames change, every other frame is kept byte for byte; without a tag,
// BuildId3v2Tag of `record`. For formats that keep the tag elsewhere than at the file's
// start (DSF, at its end). nullopt when the tag cannot be read or would not fit.
std::optional<std::string> EditedId3v2TagBytes(std::string_view stored, const TagRecord& record,
                                               const TagFieldSet& changed);

// Cuts the ID3v2 tags (with their footers) off the start of the file: every tag that
// follows the one before it, and the zero bytes behind a tag's declared size. A file
// without one is left alone and counts as success; a container file (TagSurroundings.h)
// is refused. On failure the file is unchanged.
bool RemoveId3v2Tag(const std::string& path, const FileOps& ops = SystemFileOps());
