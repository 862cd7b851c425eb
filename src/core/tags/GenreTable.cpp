#include "tags/GenreTable.h"

#include <array>

namespace {

// The ID3v1 genres 0..79 and the common extension 80..125, spelled as players show them
// (including the traditional misspelling "Psychadelic" at 67).
constexpr std::array<const char*, 126> kNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
    "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack",
    "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret",
    "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin",
    "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
    "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul",
    "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall",
};

// Genre numbers in the order the genre selectors list them. The order is nearly but not
// quite alphabetical ("Acid Jazz" precedes "Acid", "Pop/Funk" precedes "Pop-Folk"), so it
// is kept as data rather than recomputed by a sort.
constexpr std::array<unsigned char, 126> kDisplayOrder = {
    123, 74,  73,  34,  99,  20,  40,  26,  90,  116, 41,  85,  96,  89,  0,   107,
    65,  88,  104, 102, 97,  61,  1,   32,  112, 57,  2,   58,  125, 3,   50,  22,
    4,   55,  122, 120, 98,  52,  48,  54,  124, 25,  84,  80,  115, 81,  119, 5,
    30,  36,  59,  38,  91,  49,  6,   79,  7,   35,  100, 19,  46,  47,  33,  8,
    29,  63,  86,  71,  45,  9,   77,  82,  64,  10,  66,  39,  11,  103, 12,  75,
    13,  62,  53,  109, 117, 23,  108, 92,  67,  93,  121, 43,  14,  15,  68,  16,
    76,  87,  118, 78,  17,  114, 110, 69,  21,  111, 95,  105, 42,  37,  24,  56,
    44,  101, 83,  94,  106, 113, 18,  51,  60,  70,  31,  72,  27,  28,
};

constexpr std::array<unsigned char, 126> InvertOrder()
{
    std::array<unsigned char, 126> position{};
    for (std::size_t i = 0; i < kDisplayOrder.size(); ++i)
        position[kDisplayOrder[i]] = static_cast<unsigned char>(i);
    return position;
}
constexpr std::array<unsigned char, 126> kDisplayPosition = InvertOrder();

constexpr bool InRange(int n)
{
    return n >= 0 && n < static_cast<int>(kNames.size());
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

const int kGenreCount = static_cast<int>(kNames.size());

const char* GenreName(int number)
{
    return InRange(number) ? kNames[static_cast<std::size_t>(number)] : "";
}

int GenreDisplayIndex(int number)
{
    return InRange(number) ? kDisplayPosition[static_cast<std::size_t>(number)] : -1;
}

int GenreAtDisplayIndex(int position)
{
    return InRange(position) ? kDisplayOrder[static_cast<std::size_t>(position)] : -1;
}

void FillGenreTable() {}

bool HasExtension(std::string_view name, std::string_view ext)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view tail = name.substr(dot + 1);
    if (tail.size() != ext.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (AsciiUpper(tail[i]) != AsciiUpper(ext[i]))
            return false;
    return true;
}
