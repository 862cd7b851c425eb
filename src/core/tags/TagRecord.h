#pragma once
// The twelve texts of one ID3 tag (v1 or v2), as UTF-8. An empty text means absent.
#include <array>
#include <bitset>
#include <cstddef>
#include <string>

struct TagRecord {
    std::string title;
    std::string artist;
    std::string album;
    std::string track;
    std::string year;
    std::string genre;
    std::string comment;
    std::string composer;
    std::string originalArtist;
    std::string copyright;
    std::string url;
    std::string encodedBy;

    bool operator==(const TagRecord&) const = default;
};

// The fields of a TagRecord by name, so that an edit can say which of them it changed:
// a write touches the stored form of those fields only.
enum class TagField : std::size_t {
    Title,
    Artist,
    Album,
    Track,
    Year,
    Genre,
    Comment,
    Composer,
    OriginalArtist,
    Copyright,
    Url,
    EncodedBy,
};
constexpr std::size_t kTagFieldCount = 12;
using TagFieldSet = std::bitset<kTagFieldCount>;

// The member of TagRecord that holds each field, in TagField order.
inline constexpr std::array<std::string TagRecord::*, kTagFieldCount> kTagFieldMembers = {
    &TagRecord::title,    &TagRecord::artist,         &TagRecord::album,     &TagRecord::track,
    &TagRecord::year,     &TagRecord::genre,          &TagRecord::comment,   &TagRecord::composer,
    &TagRecord::originalArtist, &TagRecord::copyright, &TagRecord::url,      &TagRecord::encodedBy,
};

inline std::string& FieldText(TagRecord& record, TagField field)
{
    return record.*kTagFieldMembers[static_cast<std::size_t>(field)];
}
inline const std::string& FieldText(const TagRecord& record, TagField field)
{
    return record.*kTagFieldMembers[static_cast<std::size_t>(field)];
}

// The fields whose text differs between two records.
inline TagFieldSet ChangedFields(const TagRecord& before, const TagRecord& after)
{
    TagFieldSet changed;
    for (std::size_t i = 0; i < kTagFieldCount; ++i)
        changed[i] = before.*kTagFieldMembers[i] != after.*kTagFieldMembers[i];
    return changed;
}
