/*
 * Checks the genre table and a file-extension helper. Numbers 0 to 191 map to names and anything
 * outside gives an empty string. A second ordering, the display order, must be a permutation of
 * the 192 numbers, and GenreDisplayIndex and GenreAtDisplayIndex must undo each other. Fixed
 * positions in that order are pinned. HasExtension is checked for case folding and for its
 * last-dot rule.
 */
#include "tags/GenreTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(GenreTable, NamesByNumber)
{
    EXPECT_EQ(kGenreCount, 192);
    // Numbers outside 0..191, including 255, must give an empty string; EXPECT_STREQ compares
    // text, so a null result would fail these rows.
    const std::pair<int, const char*> cases[] = {
        {0, "Blues"},        {17, "Rock"},       {40, "AlternRock"}, {67, "Psychadelic"},
        {79, "Hard Rock"},   {80, "Folk"},       {123, "A capella"}, {125, "Dance Hall"},
        // The later extension as TagLib and mutagen read it.
        {126, "Goa"},        {127, "Drum & Bass"}, {132, "BritPop"},  {137, "Heavy Metal"},
        {146, "JPop"},       {185, "Neue Deutsche Welle"},            {189, "Dubstep"},
        {191, "Psybient"},
        {-1, ""},            {192, ""},          {255, ""},
    };
    for (const auto& [number, name] : cases)
        EXPECT_STREQ(GenreName(number), name) << number;
}

TEST(GenreTable, DisplayOrderIsAPermutationWithItsInverse)
{
    std::set<int> seen;
    // Each number must land in [0, 192) and map straight back; the set of 192 distinct positions
    // at the end proves no two numbers share one.
    for (int n = 0; n < kGenreCount; ++n) {
        const int position = GenreDisplayIndex(n);
        ASSERT_GE(position, 0);
        ASSERT_LT(position, kGenreCount);
        seen.insert(position);
        EXPECT_EQ(GenreAtDisplayIndex(position), n);
    }
    EXPECT_EQ(seen.size(), 192u);
}

TEST(GenreTable, DisplayPositions)
{
    // Number 0 sits at display position 25, while position 0 holds number 123.
    EXPECT_EQ(GenreDisplayIndex(0), 25);
    EXPECT_EQ(GenreAtDisplayIndex(0), 123);   // A capella
    EXPECT_EQ(GenreAtDisplayIndex(1), 148);   // Abstract
    EXPECT_EQ(GenreAtDisplayIndex(2), 74);    // Acid Jazz before Acid
    EXPECT_EQ(GenreAtDisplayIndex(4), 34);    // Acid
    EXPECT_EQ(GenreAtDisplayIndex(191), 181); // World Music
    // These three pairs require an order in which a name comes before a shorter name it begins
    // with, and "Pop/Funk" comes before "Pop-Folk"; a plain byte comparison would put both the
    // other way.
    EXPECT_LT(GenreDisplayIndex(62), GenreDisplayIndex(53));  // Pop/Funk before Pop-Folk
    EXPECT_LT(GenreDisplayIndex(190), GenreDisplayIndex(163)); // Garage Rock before Garage
    EXPECT_LT(GenreDisplayIndex(163), GenreDisplayIndex(188)); // Garage before G-Funk
    // Out-of-range input gives -1 in both directions, so neither function can index past the
    // table.
    for (int outside : {-1, 192, 255}) {
        EXPECT_EQ(GenreDisplayIndex(outside), -1);
        EXPECT_EQ(GenreAtDisplayIndex(outside), -1);
    }
}

TEST(HasExtension, ComparesTheTextAfterTheLastDotWithoutAsciiCase)
{
    // Only the text after the last dot counts: "/dir.x/s.mp3" matches, while "song.mp3.bak", a
    // name with no dot, and "song.mp3 " with its trailing space do not.
    const std::pair<const char*, bool> cases[] = {
        {"Song.Mp3", true},  {".mp3", true},          {"a.b.MP3", true},
        {"/dir.x/s.mp3", true},
        {"song.mp3.bak", false}, {"mp3", false},      {"song.", false},
        {"song.mp3 ", false},    {"song.mp", false},  {"song.mp33", false},
        // Only ASCII letters fold: a full-width "ＭＰ３" is not MP3.
        {"song.ＭＰ３", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(HasExtension(name, "MP3"), expected) << name;
}

}  // namespace
