/*
 * Maps ID3v1 genre numbers 0..191 to their names and to their places in the sorted list the genre
 * selectors show. The names and the display order are constant tables. The reverse map, from genre
 * number to place, is built at compile time from the order table, so the two lookups cannot drift
 * apart. Every lookup checks its argument against the table size and returns "" or -1 outside it.
 * The file also holds a file-name extension check that ignores ASCII case.
 */
#include "tags/GenreTable.h"

#include <array>

#include "text/AsciiCase.h"

namespace {

// The ID3v1 genres 0..79, the common extension 80..125 spelled as players show them
// (including the traditional misspelling "Psychadelic" at 67), and the later extension
// 126..191 that TagLib, mutagen and most players read, spelled as mutagen spells it.
constexpr std::array<const char*, 192> kNames = {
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
    "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Afro-Punk",
    "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover",
    "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime",
    "JPop", "Synthpop", "Abstract", "Art Rock", "Baroque", "Bhangra", "Big Beat", "Breakbeat",
    "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro", "Electroclash", "Emo",
    "Experimental", "Garage", "Global", "IDM", "Illbient", "Industro-Goth", "Jam Band",
    "Krautrock", "Leftfield", "Lounge", "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk",
    "Post-Rock", "Psytrance", "Shoegaze", "Space Rock", "Trop Rock", "World Music", "Neoclassical",
    "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock", "G-Funk",
    "Dubstep", "Garage Rock", "Psybient",
};

// Genre numbers in the order the genre selectors list them. The order is nearly but not
// quite alphabetical: letters compare without case, '-' is left out, a space sorts before
// the end of a name ("Acid Jazz" precedes "Acid", "Pop/Funk" precedes "Pop-Folk"). It is
// kept as data rather than recomputed by a sort.
constexpr std::array<unsigned char, 192> kDisplayOrder = {
    123, 148, 74,  73,  34,  99,  133, 20,  40,  26,  145, 149, 184, 183, 90,  116,
    150, 41,  135, 85,  151, 96,  152, 138, 89,  0,   107, 153, 132, 65,  88,  104,
    102, 154, 97,  136, 61,  141, 1,   32,  112, 128, 57,  140, 2,   139, 58,  125,
    3,   50,  22,  4,   155, 55,  127, 122, 156, 189, 120, 98,  157, 158, 159, 160,
    52,  161, 48,  54,  124, 25,  162, 84,  80,  115, 81,  119, 5,   30,  36,  59,
    190, 163, 188, 164, 126, 38,  91,  49,  6,   79,  129, 137, 7,   35,  100, 165,
    166, 187, 131, 19,  167, 46,  47,  33,  168, 8,   29,  146, 63,  169, 86,  170,
    71,  171, 172, 45,  142, 9,   77,  82,  64,  182, 185, 10,  173, 66,  39,  174,
    11,  103, 12,  186, 75,  134, 13,  62,  53,  109, 175, 176, 117, 23,  108, 92,
    191, 67,  93,  177, 121, 43,  14,  15,  68,  16,  76,  87,  118, 78,  17,  143,
    114, 110, 178, 69,  21,  111, 95,  105, 42,  37,  24,  56,  179, 44,  101, 83,
    94,  106, 147, 113, 18,  51,  130, 144, 60,  70,  31,  72,  27,  180, 28,  181,
};

// Builds position so that position[kDisplayOrder[i]] == i. For example, kDisplayOrder[0] is 123,
// so position[123] becomes 0. This depends on kDisplayOrder listing each number 0..191 exactly
// once. A number left out would keep the zero from value-initialization and so report place 0.
constexpr std::array<unsigned char, 192> InvertOrder()
{
    std::array<unsigned char, 192> position{};
    for (std::size_t i = 0; i < kDisplayOrder.size(); ++i)
        position[kDisplayOrder[i]] = static_cast<unsigned char>(i);
    return position;
}
// Evaluated at compile time because InvertOrder is constexpr, so lookups do no work at run time.
constexpr std::array<unsigned char, 192> kDisplayPosition = InvertOrder();

// Serves as the bound for genre numbers and for display places alike, since both run over the same
// 192 entries.
constexpr bool InRange(int n)
{
    return n >= 0 && n < static_cast<int>(kNames.size());
}

}  // namespace

const int kGenreCount = static_cast<int>(kNames.size());

const char* GenreName(int number)
{
    // For example, GenreName(67) gives the spelling "Psychadelic". GenreName(-1) and
    // GenreName(192) both give "".
    return InRange(number) ? kNames[static_cast<std::size_t>(number)] : "";
}

int GenreDisplayIndex(int number)
{
    // Reads the compile-time reverse table. For example, GenreDisplayIndex(123) is 0, because
    // kDisplayOrder begins with 123.
    return InRange(number) ? kDisplayPosition[static_cast<std::size_t>(number)] : -1;
}

int GenreAtDisplayIndex(int position)
{
    // This is the reverse of GenreDisplayIndex over 0..191: GenreAtDisplayIndex(0) is 123, and
    // GenreDisplayIndex(123) is 0.
    return InRange(position) ? kDisplayOrder[static_cast<std::size_t>(position)] : -1;
}

void FillGenreTable() {}

bool HasExtension(std::string_view name, std::string_view ext)
{
    // Searching from the end makes only the last suffix count. For example, "a.tar.mp3" is tested
    // against "mp3", not "tar".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // dot + 1 is at most name.size(), so substr stays valid. A name ending in '.' has an empty
    // extension, which only an empty ext can match.
    return EqualsIgnoringAsciiCase(name.substr(dot + 1), ext);
}
