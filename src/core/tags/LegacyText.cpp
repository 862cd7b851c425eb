/*
 * Finds the stored bytes of an unchanged legacy field, matching fields by member pointer.
 */
#include "tags/LegacyText.h"

const std::string* UnchangedLegacyBytes(const std::vector<LegacyField>* originals,
                                        std::string TagRecord::* field, const std::string& text)
{
    if (!originals)
        return nullptr;
    for (const LegacyField& original : *originals)
        if (original.field == field)
            return original.text == text ? &original.bytes : nullptr;
    return nullptr;
}
