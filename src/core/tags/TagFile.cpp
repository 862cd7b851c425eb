/*
 * Gives each tag kind its display name; any other value yields an empty view.
 */
#include "tags/TagFile.h"

std::string_view TagKindName(TagKind kind)
{
    switch (kind) {
    case TagKind::Id3v1: return "ID3v1";
    case TagKind::Id3v2: return "ID3v2";
    case TagKind::Native: return "标签";
    }
    return {};
}
