// What sits around the ID3 tags: container files that must not get one, every ID3v2 tag
// and its padding at the start, a Lyrics3 block that belongs to the ID3v1 block.
#include "tags/TagSurroundings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestUtil.h"
#include "platform/WriteFailure.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Writer.h"

using namespace std::string_literals;

namespace {

std::string Audio()
{
    std::string audio;
    for (int frame = 0; frame < 4; ++frame) {
        audio += "\xFF\xFB\x90\x64";
        for (int i = 0; i < 413; ++i)
            audio += static_cast<char>((frame * 17 + i * 5) & 0xFF);
    }
    return audio;
}

// An ID3v2.3 tag with one title frame and `padding` zero bytes inside its declared size.
std::string Tag(const std::string& title, std::size_t padding = 16)
{
    // The zero byte ahead of the title is the ID3v2 text-encoding byte, which selects ISO-8859-1
    // for the text that follows.
    const std::string body = "\0"s + title;
    const std::uint32_t n = static_cast<std::uint32_t>(body.size());
    // In ID3v2.3 a frame's size is a plain big-endian count of the body only, after the 10-byte
    // frame header. For title "One" the body is 4 bytes, so the size bytes are 00 00 00 04 and the
    // frame is 14 bytes.
    const std::string frame = "TIT2"s + static_cast<char>(n >> 24) + static_cast<char>(n >> 16) +
                              static_cast<char>(n >> 8) + static_cast<char>(n) + "\0\0"s + body;
    const std::string all = frame + std::string(padding, '\0');
    // The declared tag size covers the frames plus the padding but not the 10-byte tag header.
    // "One" with the default padding gives 14 + 16 = 30, so the whole tag is 40 bytes.
    const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(all.size()));
    // The header is "ID3", version 3, revision 0, a zero flags byte and the four synchsafe size
    // bytes.
    return "ID3\x03\0\0"s + std::string(size.begin(), size.end()) + all;
}

std::string V1Block(const std::string& title)
{
    // This is a 128-byte ID3v1 block: "TAG", the title from offset 3, and the rest zero. Titles
    // passed here are short enough to stay inside the 30-byte title field.
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, title.size(), title);
    // The final byte is the genre byte. It is set non-zero so the block does not end in a zero
    // byte.
    b[127] = '\xff';
    return b;
}

// The tag is 32 bytes in all, the length of an APEv2 footer.
std::string ApeTag()
{
    // An APEv2 footer-only tag as far as its framing goes: readers look for "APETAGEX".
    return "APETAGEX\xD0\x07\0\0"s + std::string(20, '\0');
}

std::string Lyrics3v2(const std::string& lyrics)
{
    // Each field is a three-letter id, a five-digit length and its data. "Some lyrics" gives
    // "LYR00011Some lyrics" (19 bytes), so the body is 11 + 10 + 19 = 40 bytes. Lyrics must stay
    // under 100000 bytes to fit five digits.
    const std::string body = "LYRICSBEGIN" "IND00002" "10" "LYR" + std::string(5 - std::to_string(lyrics.size()).size(), '0') +
                             std::to_string(lyrics.size()) + lyrics;
    const std::string size = std::to_string(body.size());
    // The six-digit size counts from "LYRICSBEGIN" to the end of the last field, excluding itself
    // and "LYRICS200". The body above gives "000040" and a 55-byte block.
    return body + std::string(6 - size.size(), '0') + size + "LYRICS200";
}

std::string Lyrics3v1(const std::string& lyrics)
{
    // The version 1 block has no size field, only its begin and end markers around the text.
    return "LYRICSBEGIN" + lyrics + "LYRICSEND";
}

TEST(ContainerFormat, ByTheFirstBytes)
{
    // Formats are recognised from at most the first 12 bytes. A leading ID3v2 tag, a bare MPEG
    // frame start, a three-byte prefix and an empty head all give no container.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"RIFF\x24\x08\0\0WAVEfmt "s, "RIFF/WAVE"},
        {"RF64\xff\xff\xff\xffWAVEds64"s, "RIFF/WAVE"},
        {"RIFF\x24\x08\0\0AVI LIST"s, "RIFF/AVI"},
        {"FORM\0\0\x10\0AIFFCOMM"s, "AIFF"},
        {"FORM\0\0\x10\0AIFCFVER"s, "AIFF"},
        {"fLaC\0\0\0\x22\x10\0\x10\0"s, "FLAC"},
        {"OggS\0\x02\0\0\0\0\0\0"s, "Ogg"},
        {"\0\0\0\x20" "ftypM4A \0\0"s, "MP4"},
        {"\x1A\x45\xDF\xA3\x01\0\0\0\0\0\0\x1F"s, "Matroska"},
        {"ID3\x03\0\0\0\0\0\x10TIT2"s, std::nullopt},
        {"\xFF\xFB\x90\x64\0\0\0\0\0\0\0\0"s, std::nullopt},
        {"RIF"s, std::nullopt},
        {""s, std::nullopt},
    };
    for (const auto& [head, format] : cases)
        EXPECT_EQ(ContainerFormat(head), format) << head;
}

class TagSurroundingsFileTest : public testing::Test {
protected:
    std::string Make(const std::string& bytes)
    {
        // A counter gives each file its own name, so cases in one test never overwrite each
        // other's files.
        const std::string path = dir.file("f" + std::to_string(++count) + ".mp3");
        testutil::WriteFile(path, bytes);
        return path;
    }
    testutil::TempDir dir;
    int count = 0;
};

TEST_F(TagSurroundingsFileTest, RemovingV2TakesEveryLeadingTagAndItsPadding)
{
    const std::string audio = Audio();
    // Removal takes every tag at the very start, the zero bytes between and after them, and stops
    // at the first non-zero byte. Zeros with no tag before them, and a tag after the audio, are
    // kept.
    const struct {
        const char* what;
        std::string file;
        std::string after;
    } cases[] = {
        {"one tag", Tag("One") + audio, audio},
        {"two tags in a row", Tag("First") + Tag("Second") + audio, audio},
        {"zeros behind the declared size", Tag("One") + std::string(32 * 1024, '\0') + audio, audio},
        {"tag, zeros, tag", Tag("One") + std::string(100, '\0') + Tag("Two", 0) + audio, audio},
        {"ID3v1 block stays", Tag("One") + Tag("Two") + audio + V1Block("v1"), audio + V1Block("v1")},
        {"only zeros up to the ID3v1 block", Tag("One") + std::string(300, '\0') + V1Block("v1"), V1Block("v1")},
        {"no tag: zeros at the start are not ours", std::string(50, '\0') + audio, std::string(50, '\0') + audio},
        {"a tag later in the file stays", audio + Tag("Late"), audio + Tag("Late")},
    };
    for (const auto& c : cases) {
        const std::string path = Make(c.file);
        EXPECT_TRUE(RemoveId3v2Tag(path)) << c.what;
        EXPECT_EQ(testutil::ReadFile(path), c.after) << c.what;
    }
}

TEST_F(TagSurroundingsFileTest, ContainerFilesAreRefusedAndLeftAsTheyAre)
{
    // The WAVE data ends in a real ID3v1 block. A refused ID3v1 removal is then due to the
    // container, not to a missing block.
    const std::string wave = "RIFF\x24\x08\0\0WAVEfmt \x10\0\0\0"s + std::string(200, '\x01') + V1Block("in RIFF");
    const std::string flac = "fLaC\0\0\0\x22"s + std::string(200, '\x02');
    const std::string taggedWave = Tag("Old") + wave;
    for (const std::string& bytes : {wave, flac}) {
        const std::string path = Make(bytes);
        EXPECT_FALSE(RemoveId3v2Tag(path));
        EXPECT_FALSE(RemoveId3v1Tag(path));
        EXPECT_FALSE(RemoveId3v1Tag(path, WithLyrics3::Yes));
        TagRecord record;
        record.title = "New";
        // The failure is cleared before each write, so the check that follows sees only that
        // call's failure.
        ClearWriteFailure();
        EXPECT_FALSE(WriteId3v2Tag(path, record));
        EXPECT_EQ(LastWriteFailure(), WriteFailure::NotMp3);
        ClearWriteFailure();
        EXPECT_FALSE(WriteId3v1Tag(path, record));
        EXPECT_EQ(LastWriteFailure(), WriteFailure::NotMp3);
        EXPECT_EQ(testutil::ReadFile(path), bytes);
        EXPECT_TRUE(FileContainerFormat(path));
    }
    // A tag put in front of a container by mistake is found behind the tag, and may be
    // removed: that gives the container back.
    const std::string path = Make(taggedWave);
    EXPECT_EQ(FileContainerFormat(path), "RIFF/WAVE");
    // The file is still a container behind its leading tag, so the ID3v1 removal is refused.
    EXPECT_FALSE(RemoveId3v1Tag(path));
    EXPECT_TRUE(RemoveId3v2Tag(path));
    EXPECT_EQ(testutil::ReadFile(path), wave);
    // An MP3, with or without tags, is no container.
    EXPECT_FALSE(FileContainerFormat(Make(Tag("T") + Tag("U") + Audio() + V1Block("x"))));
    EXPECT_FALSE(FileContainerFormat(Make(Audio())));
}

TEST_F(TagSurroundingsFileTest, Lyrics3BlockIsFoundThroughTheId3v1Block)
{
    const std::string audio = Audio();
    const std::string v2 = Lyrics3v2("[00:01]Line one\r\n[00:05]Line two");
    const std::string v1 = Lyrics3v1("Old lyrics");
    // Index size - 15 is the leading digit of the six size digits, just before the 9-byte
    // "LYRICS200". A '9' there claims a block of 900000 bytes or more.
    std::string badSize = v2;
    badSize[badSize.size() - 15] = '9';  // the size no longer lands on LYRICSBEGIN
    const struct {
        const char* what;
        std::string file;
        std::uint64_t size;
    } cases[] = {
        {"Lyrics3v2", audio + ApeTag() + v2 + V1Block("t"), v2.size()},
        {"Lyrics3v1", audio + v1 + V1Block("t"), v1.size()},
        {"none", audio + ApeTag() + V1Block("t"), 0},
        {"no ID3v1 block", audio + v2, 0},
        {"size that does not fit", audio + badSize + V1Block("t"), 0},
        {"marker text in the lyrics, no block", audio + "LYRICS200" + V1Block("t"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lyrics3BlockSize(Make(c.file)), c.size) << c.what;
}

TEST_F(TagSurroundingsFileTest, RemovingV1NeverLeavesALyrics3BlockBehind)
{
    const std::string audio = Audio();
    const std::string lyrics = Lyrics3v2("Some lyrics");
    const std::string withLyrics = audio + ApeTag() + lyrics + V1Block("t");

    // Without consent the file stays as it is.
    const std::string refused = Make(withLyrics);
    // Without WithLyrics3::Yes the removal fails, so the Lyrics3 block is never left without the
    // ID3v1 block it belongs to.
    EXPECT_FALSE(RemoveId3v1Tag(refused));
    EXPECT_EQ(testutil::ReadFile(refused), withLyrics);

    // With it, both go and the APEv2 tag ends the file, where readers look for it.
    const std::string both = Make(withLyrics);
    EXPECT_TRUE(RemoveId3v1Tag(both, WithLyrics3::Yes));
    EXPECT_EQ(testutil::ReadFile(both), audio + ApeTag());

    const std::string v1Lyrics = Make(audio + Lyrics3v1("x") + V1Block("t"));
    EXPECT_TRUE(RemoveId3v1Tag(v1Lyrics, WithLyrics3::Yes));
    EXPECT_EQ(testutil::ReadFile(v1Lyrics), audio);

    // Without a Lyrics3 block the choice changes nothing.
    for (WithLyrics3 choice : {WithLyrics3::No, WithLyrics3::Yes}) {
        // Each choice gets a fresh file, since the first removal changes the file.
        const std::string plain = Make(audio + ApeTag() + V1Block("t"));
        EXPECT_TRUE(RemoveId3v1Tag(plain, choice));
        EXPECT_EQ(testutil::ReadFile(plain), audio + ApeTag());
    }
}

}  // namespace
