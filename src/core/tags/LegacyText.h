#pragma once
// What the tag readers tell about the texts they read from legacy bytes (ID3v1 slots,
// ID3v2 strings under encoding byte 0), and what the writers need to put an unchanged
// field back as it was.
#include <cstddef>
#include <string>
#include <vector>

#include "tags/TagRecord.h"

// A field read from legacy bytes beyond ASCII: the bytes as stored (an ID3v1 field's
// whole slot, an ID3v2 field's string) and the text they were read as. A writer given it writes the bytes again while the field still holds that
// text, so a field the user did not change keeps its bytes whatever their code page.
struct LegacyField {
    std::string TagRecord::* field = nullptr;
    std::string bytes;
    std::string text;
};

struct LegacyReport {
    // The fields whose bytes a writer can put back as they are (one value of a plain text
    // frame or an ID3v1 slot).
    std::vector<LegacyField> fields;
    // Bytes of the shown legacy texts that the chosen code page could not decode.
    std::size_t undecodable = 0;
};

// The stored bytes of `field` when `originals` holds them for exactly the text it has now.
const std::string* UnchangedLegacyBytes(const std::vector<LegacyField>* originals,
                                        std::string TagRecord::* field, const std::string& text);
