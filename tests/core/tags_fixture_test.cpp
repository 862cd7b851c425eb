// The fixtures of tests/data, read against the values each tool was given (see
// tests/data/make_fixtures.sh).
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v2Reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The twelve expected strings of one tag, in the order each table row lists them; rows that give
// only seven values leave the last five fields empty.
struct Fields {
    std::string title, artist, album, year, track, genre, comment;
    std::string composer, originalArtist, copyright, url, encodedBy;

    TagRecord record() const
    {
        // Fields lists year before track but TagRecord takes track before year, so the two swap
        // here: a row's "1997", "3/10" becomes a record with track "3/10" and year "1997".
        return {title, artist, album, track, year, genre, comment,
                composer, originalArtist, copyright, url, encodedBy};
    }
};

// An empty optional means the file must carry no tag of that version, so a case is checked both
// for what it has and for what it lacks.
struct FixtureCase {
    const char* file;
    std::optional<Fields> v2;
    std::optional<Fields> v1;
};

class TagFixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(TagFixtureTest, ReadsTheValuesTheToolWrote)
{
    const FixtureCase& c = GetParam();
    InputFile file;
    // TQ_TEST_DATA names the fixture directory; the file name from the case is appended after a
    // slash.
    ASSERT_TRUE(file.open(std::string(TQ_TEST_DATA) + "/" + c.file));

    TagRecord v2;
    // The reader's result must equal whether a tag is expected, so a file without an ID3v2 tag has
    // to make ReadId3v2 return false; ASSERT stops the case before any record is compared.
    ASSERT_EQ(ReadId3v2(file, v2), c.v2.has_value());
    if (c.v2) {
        EXPECT_EQ(v2, c.v2->record());
    }
    TagRecord v1;
    // The same open file is passed to the ID3v1 reader after the ID3v2 read.
    ASSERT_EQ(ReadId3v1(file, v1), c.v1.has_value());
    if (c.v1) {
        EXPECT_EQ(v1, c.v1->record());
    }
}

// Two fixtures share one expected record, so the v2.3 and v2.4 tags written from the same values
// must decode to exactly the same fields.
const Fields kFfmpeg{"月亮代表我的心", "邓丽君", "淡淡幽情", "1977", "5", "Pop", "",
                     "翁清溪", "", "1977 Polydor", "", "ffmpeg-test"};

// Where a file has both tags, the ID3v1 side gives the track as a bare number ("3", not "3/10")
// and the genre as number text ("17" where ID3v2 gives "Rock"); "255" is what the ID3v1-only file
// expects for its genre.
INSTANTIATE_TEST_SUITE_P(
    Files, TagFixtureTest,
    testing::Values(
        FixtureCase{"base.mp3", std::nullopt, std::nullopt},
        FixtureCase{"id3v2_tool.mp3",
                    Fields{"Jóga", "Björk", "Homogenic", "1997", "3/10", "Rock", "Café song",
                           "Björk", "", "", "", "LAME"},
                    Fields{"Jóga", "Björk", "Homogenic", "1997", "3", "17", "Café song"}},
        FixtureCase{"id3v2_tool_v1only.mp3", std::nullopt,
                    Fields{"Only V1", "Solo Artist", "Album One", "2001", "", "255",
                           "A comment that fills thirty!!"}},
        FixtureCase{"mid3v2_v24_utf8.mp3",
                    Fields{"晴天", "周杰伦", "叶惠美", "2003", "3/10", "Rock", "好歌", "周杰伦",
                           "周杰伦", "2003 JVR Music", "http://example.com/jay", "mid3v2"},
                    std::nullopt},
        FixtureCase{"mutagen_v24_utf16.mp3",
                    Fields{"静夜思", "李白", "唐诗", "2004", "7", "Folk", "床前明月光"}, std::nullopt},
        FixtureCase{"mutagen_v23_utf16.mp3",
                    Fields{"Svefn-g-englar", "Sigur Rós", "Ágætis byrjun", "1998", "2/10", "Metal Heavy",
                           "Überlang"},
                    std::nullopt},
        FixtureCase{"eyed3_v24.mp3",
                    Fields{"Green Grass of Tunnel", "Múm", "Finally We Are No One", "2010", "04/11",
                           "Electronic", "Good one", "Múm", "Gunnar Örn", "2002 FatCat",
                           "http://example.com/mum", "eyeD3"},
                    std::nullopt},
        FixtureCase{"ffmpeg_v23.mp3", kFfmpeg, std::nullopt},
        FixtureCase{"ffmpeg_v24.mp3", kFfmpeg, std::nullopt},
        FixtureCase{"kid3_v1_gbk.mp3", std::nullopt,
                    Fields{"李白静夜思", "李白", "唐诗三百首", "1990", "5", "80", "床前明月光"}},
        FixtureCase{"kid3_v1_gbk_long.mp3", std::nullopt,
                    Fields{"A月亮代表我的心月亮代表我的心", "", "", "1990", "5", "255", ""}}),
    [](const auto& info) {
        // Test names come from the file name; gtest accepts only letters, digits and underscores
        // in parameter names.
        std::string name = info.param.file;
        // Everything from the first dot on is cut: "mid3v2_v24_utf8.mp3" becomes
        // "mid3v2_v24_utf8".
        name = name.substr(0, name.find('.'));
        // Any dash is turned into an underscore so that the name stays valid for gtest.
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

}  // namespace
