#pragma once
// Character boundaries in UTF-8 byte texts. Positions and cuts never split a
// character: a position moves forward to the next boundary, a cut moves back.
// Bytes that are not valid UTF-8 count as one character each.
#include <cstddef>
#include <string>
#include <string_view>

// Length in bytes of the character starting at text[pos] (1 for invalid bytes).
std::size_t CharLength(std::string_view text, std::size_t pos);
// True when a character starts at byte offset pos (0-based); pos == size counts.
bool IsCharBoundary(std::string_view text, std::size_t pos);
// The first boundary at or after pos (0-based), at most text.size().
std::size_t NextBoundary(std::string_view text, std::size_t pos);
// The last boundary at or before pos (0-based).
std::size_t PrevBoundary(std::string_view text, std::size_t pos);
// The longest prefix of at most maxBytes bytes that ends on a boundary.
std::string_view CutAtBoundary(std::string_view text, std::size_t maxBytes);
bool IsValidUtf8(std::string_view text);

// The name as a list shows it: valid UTF-8 as it is; otherwise every byte from 80 hex up
// written "\xHH" (upper-case hex) and every backslash doubled, so that two different byte
// names never read the same. Bytes of a local code page often happen to form a UTF-8
// character here and there (GBK "周" D6 DC BD ..., where DC BD is a Syriac mark), so no
// byte of such a name is shown as a character.
std::string ReadableName(std::string_view name);
