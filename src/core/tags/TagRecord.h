#pragma once
// The twelve texts of one ID3 tag (v1 or v2), as UTF-8. An empty text means absent.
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
