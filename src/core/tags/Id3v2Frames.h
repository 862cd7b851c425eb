#pragma once
// The ID3v2 tag header and the frame walk shared by the reader and the writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Id3v2Header {
    int major = 0;
    int revision = 0;
    unsigned flags = 0;
    std::uint32_t size = 0;  // bytes after the 10-byte header, footer excluded
};

// The header at the start of a file: "ID3", major version 2..4, revision and flags bytes
// below FF, four synchsafe size bytes each below 0x80. Anything else (or fewer than 10
// bytes) gives nullopt.
std::optional<Id3v2Header> ParseId3v2Header(std::string_view first10);

// Bytes the whole tag occupies: 10 + size, plus 10 for a v2.4 footer (flag 0x10).
std::uint64_t Id3v2TagLength(const Id3v2Header& header);

struct Id3v2Frame {
    std::string id;             // as in the tag ("TIT2"; v2.2 tags: "TT2", "PIC")
    std::string id23;           // the v2.3 equivalent ("TIT2" for TT2, "APIC" for PIC, "" if
                                // none); a v2.3 or v2.4 frame's own ID
    unsigned formatFlags = 0;   // v2.3/v2.4 flag bytes as stored (v2.2: 0)
    unsigned statusFlags = 0;
    // The frame's body with unsynchronisation and the v2.4 data-length indicator removed.
    // A grouping byte (format flag 0x20 in v2.3, 0x40 in v2.4) stays at its front.
    std::string data;
    bool opaque = false;        // compressed or encrypted: data is the stored bytes untouched
    // Where the frame lies, header included, in the body given to ParseId3v2Frames, so
    // that a writer can copy it byte for byte: set for a v2.3 or v2.4 frame that ends
    // within the tag, in a tag without tag-wide unsynchronisation; storedSize 0 otherwise.
    std::size_t storedAt = 0;
    std::size_t storedSize = 0;
};

// The v2.3 name of a v2.2 frame ("TT2" gives "TIT2"); empty when it has none.
std::string_view V23FrameName(std::string_view v22);

// Decides by the v2.3 name whether a frame's data is wanted at all.
using Id3v2FrameFilter = bool (*)(std::string_view id23);

// Walks the frames of a tag body (the `size` bytes after the header, or fewer when the
// file is shorter), undoing tag-level unsynchronisation (v2.2/2.3) and frame-level
// unsynchronisation (v2.4), skipping the extended header, stopping at padding, cutting
// frames that run past the end, skipping bad ones by their size, reading v2.4 frame sizes
// as synchsafe with a fallback to plain sizes where iTunes wrote those. Frames of size 0
// and v2.4 frames too short for their data-length indicator are left out. With `keep`,
// only the frames it accepts are returned (and only their data is copied).
std::vector<Id3v2Frame> ParseId3v2Frames(const Id3v2Header& header, std::string_view body,
                                         Id3v2FrameFilter keep = nullptr);

// Where the frames of a tag body end: the offset in `body` (the stored bytes after the
// header, unsynchronisation included) just after the last frame with a valid ID; 0 when
// there is none. What follows up to the declared size should be padding.
std::size_t Id3v2FramesEnd(const Id3v2Header& header, std::string_view body);

// How many bytes from the start of the file the tag really takes. `body` holds the bytes
// after the header as far as the file has them (a little beyond the declared size helps
// to confirm audio near its end); `audioEnd` is where the file's audio ends (its size, or
// the start of an ID3v1 block). The declared size is trusted unless it runs past
// audioEnd or over audio (an MPEG frame, confirmed by the next one, after the last frame
// of the tag); then the tag ends after its last frame and the zero bytes of padding
// that follow. Bytes that are not provably tag bytes are never counted.
// Readers of a tag read this many bytes beyond its declared size (as far as the file has
// them) and hand them to Id3v2TrustedLength, so that every caller judges the same bytes.
constexpr std::uint64_t kId3v2LookBeyond = 4096;

std::uint64_t Id3v2TrustedLength(const Id3v2Header& header, std::string_view body, std::uint64_t audioEnd);

// The number held in four synchsafe bytes (seven bits each, most significant first).
std::uint32_t DecodeSynchsafe(std::string_view four);
// Removes the 00 that unsynchronisation put after every FF.
std::string UndoUnsync(std::string_view data);

// Position of the first string terminator at or after `from` for an encoding's terminator
// width (1, or 2 aligned to `from`), or npos when there is none.
std::size_t FindTerminator(std::string_view s, std::size_t from, std::size_t width);
