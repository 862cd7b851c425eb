// What our tag writers produce, read by TagLib; and frames written by TagLib and by
// mutagen, which our rewrite must keep.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include <attachedpictureframe.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tstring.h>
#include <unsynchronizedlyricsframe.h>
#include <urllinkframe.h>

#include "TestUtil.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz): 417 bytes each.
std::string Silence(int frames)
{
    // Each frame is the four-byte MPEG header plus 413 zero bytes (4 + 413 = 417), so the
    // fixture's Silence(12) is 5004 bytes of audio.
    std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    std::string out;
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}

std::string Utf8(const TagLib::String& s)
{
    return s.to8Bit(true);
}

TagLib::String Str(const std::string& utf8)
{
    return TagLib::String(utf8, TagLib::String::UTF8);
}

std::string FirstFrameText(TagLib::ID3v2::Tag& tag, const char* id)
{
    // frameListMap() is indexed with a frame ID. An ID the tag lacks gives an empty list, so the
    // result is "<missing>" rather than an access to a list that does not exist.
    const TagLib::ID3v2::FrameList& list = tag.frameListMap()[id];
    return list.isEmpty() ? std::string("<missing>") : Utf8(list.front()->toString());
}

std::uint32_t TagBodySize(const std::string& file)
{
    // Reads the syncsafe size in header bytes 6 to 9, seven bits from each byte. For example,
    // bytes 00 00 02 01 give (2 << 7) | 1 = 257, so the tag ends at 10 + 257 = 267. A footer is
    // not counted.
    std::uint32_t n = 0;
    for (int i = 6; i < 10; ++i)
        n = (n << 7) | (static_cast<unsigned char>(file[i]) & 0x7F);
    return n;
}

// The stored frames of the tag at the start of `file`, by ID (first of each): the bytes
// after the frame header, and the whole frame. Enough for tags without unsynchronisation
// or an extended header, as TagLib and mutagen write them.
struct RawFrame {
    std::string data;
    std::string whole;
};
std::map<std::string, RawFrame> RawFrames(const std::string& file)
{
    std::map<std::string, RawFrame> frames;
    // Byte 3 of the tag header is the major version. It decides how each frame's size field is
    // read below.
    const int major = file[3];
    const std::size_t end = 10 + TagBodySize(file);
    std::size_t pos = 10;
    // The walk stops when fewer than ten bytes, one frame header, are left in the tag body, or at
    // a zero byte, where padding begins.
    while (pos + 10 <= end && file[pos] != '\0') {
        std::uint32_t n = 0;
        for (int i = 4; i < 8; ++i) {
            const auto b = static_cast<unsigned char>(file[pos + i]);
            // v2.4 frame sizes are syncsafe (7 bits a byte). v2.2.3 sizes are plain big-endian
            // 32-bit. For example, bytes 00 00 01 00 read as 128 in v2.4 and as 256 in v2.3.
            n = major == 4 ? (n << 7) | (b & 0x7F) : (n << 8) | b;
        }
        // emplace does not replace an existing key, so a later frame with the same ID is skipped
        // and the first one is kept. The whole frame is the 10-byte header (ID, size, flags) plus
        // the data.
        frames.emplace(file.substr(pos, 4), RawFrame{file.substr(pos + 10, n), file.substr(pos, 10 + n)});
        pos += 10 + n;
    }
    return frames;
}

// What TagLib makes of the frames that a tag editor does not know.
struct KeptFrames {
    std::string pictureMime, pictureDescription, pictureData;
    // -1 marks that no APIC frame was read. A real picture type is never negative, so a lost cover
    // shows up as a difference.
    int pictureType = -1;
    std::string lyricsLanguage, lyricsDescription, lyrics;
    std::string userText;

    // The defaulted comparison checks every field, so one assertion on two KeptFrames covers the
    // picture, the lyrics and the user text together.
    bool operator==(const KeptFrames&) const = default;
};

KeptFrames ReadKeptFrames(const std::string& path)
{
    KeptFrames kept;
    TagLib::MPEG::File file(path.c_str(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    // Without an ID3v2 tag, every field keeps its default. Two tagless files therefore compare
    // equal.
    if (!tag)
        return kept;
    const auto& map = tag->frameListMap();
    if (map.contains("APIC"))
        if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(map["APIC"].front())) {
            kept.pictureMime = Utf8(pic->mimeType());
            kept.pictureDescription = Utf8(pic->description());
            kept.pictureData.assign(pic->picture().data(), pic->picture().size());
            kept.pictureType = pic->type();
        }
    if (map.contains("USLT"))
        if (auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(map["USLT"].front())) {
            kept.lyricsLanguage.assign(uslt->language().data(), uslt->language().size());
            kept.lyricsDescription = Utf8(uslt->description());
            kept.lyrics = Utf8(uslt->text());
        }
    if (map.contains("TXXX"))
        kept.userText = Utf8(map["TXXX"].front()->toString());
    return kept;
}

TagRecord Record(std::string title, std::string artist, std::string album, std::string comment,
                 std::string composer, std::string original, std::string copyright,
                 std::string encodedBy)
{
    TagRecord r;
    r.title = std::move(title);
    r.artist = std::move(artist);
    r.album = std::move(album);
    r.comment = std::move(comment);
    r.composer = std::move(composer);
    r.originalArtist = std::move(original);
    r.copyright = std::move(copyright);
    r.encodedBy = std::move(encodedBy);
    // Track, year, genre and URL are the same in every record. Together with the eight texts
    // passed in, they make the twelve fields that the first test checks.
    r.track = "7";
    r.year = "2024";
    r.genre = "Rock";
    r.url = "http://example.com/song";
    return r;
}

// Three cases: ASCII, CJK text, and Latin letters with diacritics. The third also holds a
// four-byte UTF-8 character outside the Basic Multilingual Plane.
const TagRecord kRecords[] = {
    Record("Title", "Artist", "Album", "Comment", "Composer", "Original", "(c) Label", "Encoder"),
    Record("中文歌曲", "歌手", "专辑名", "很好听", "作曲家", "原唱者", "版权所有", "编码器"),
    Record("Björk 😀", "Sigur Rós", "Ágætis byrjun", "naïve", "Æ", "Øy", "©", "Ünïcødé"),
};

class TagWritePeerTest : public ::testing::Test {
protected:
    TempDir dir;
    // dir is declared before path, so it is built first. path can then use dir.file() in its
    // initialiser, and swapping the two members would break this.
    std::string path = dir.file("song.mp3");
    std::string audio = Silence(12);
};

TEST_F(TagWritePeerTest, TagLibReadsTheTwelveTextsWeWrite)
{
    for (const TagRecord& r : kRecords) {
        // The file is reset to bare audio on each pass, so every record is written as a fresh tag
        // and not as a rewrite of the previous one.
        WriteFile(path, audio);
        ASSERT_TRUE(WriteId3v2Tag(path, r)) << r.title;
        TagLib::MPEG::File file(path.c_str(), false);
        ASSERT_TRUE(file.isValid()) << r.title;
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        ASSERT_NE(tag, nullptr) << r.title;
        // A new tag is expected as v2.3. TagLib reports the header's major version.
        EXPECT_EQ(tag->header()->majorVersion(), 3u);
        EXPECT_EQ(Utf8(tag->title()), r.title);
        EXPECT_EQ(Utf8(tag->artist()), r.artist);
        EXPECT_EQ(Utf8(tag->album()), r.album);
        EXPECT_EQ(Utf8(tag->comment()), r.comment);
        EXPECT_EQ(Utf8(tag->genre()), r.genre);
        EXPECT_EQ(tag->year(), 2024u);
        EXPECT_EQ(tag->track(), 7u);
        EXPECT_EQ(FirstFrameText(*tag, "TCOM"), r.composer);
        EXPECT_EQ(FirstFrameText(*tag, "TOPE"), r.originalArtist);
        EXPECT_EQ(FirstFrameText(*tag, "TCOP"), r.copyright);
        EXPECT_EQ(FirstFrameText(*tag, "TENC"), r.encodedBy);
        const TagLib::ID3v2::FrameList& urls = tag->frameListMap()["WXXX"];
        ASSERT_FALSE(urls.isEmpty());
        auto* url = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame*>(urls.front());
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(Utf8(url->url()), r.url);
        // The URL goes in a WXXX frame with an empty description. The test checks that TagLib sees
        // no text there.
        EXPECT_EQ(Utf8(url->description()), "");
    }
}

// ID3v1 as Latin-1 is what TagLib reads by default.
TEST_F(TagWritePeerTest, TagLibReadsOurId3v1Block)
{
    TagRecord r = kRecords[0];
    r.title = "Café Noël";
    // The genre is given as a number string. TagLib's genreNumber() must read it back as the same
    // index from the one-byte ID3v1 field.
    r.genre = "17";
    WriteFile(path, audio);
    ASSERT_TRUE(WriteId3v1Tag(path, r));
    TagLib::MPEG::File file(path.c_str(), false);
    TagLib::ID3v1::Tag* tag = file.ID3v1Tag();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(Utf8(tag->title()), r.title);
    EXPECT_EQ(Utf8(tag->artist()), r.artist);
    EXPECT_EQ(Utf8(tag->album()), r.album);
    EXPECT_EQ(Utf8(tag->comment()), r.comment);
    EXPECT_EQ(tag->year(), 2024u);
    EXPECT_EQ(tag->track(), 7u);
    EXPECT_EQ(tag->genreNumber(), 17u);
}

// A cover and lyrics that TagLib wrote survive our rewrite, byte for byte in a v2.3 tag
// and with the same data behind a v2.3 frame header when the old tag was v2.4.
TEST_F(TagWritePeerTest, CoverAndLyricsWrittenByTagLibSurvive)
{
    // A fixed seed makes the random image the same on every run. The first four bytes are then set
    // to a JPEG start-of-image marker.
    std::mt19937 gen(99);
    std::string image(3000, '\0');
    for (char& c : image)
        c = static_cast<char>(gen() & 0xFF);
    image.replace(0, 4, "\xFF\xD8\xFF\xE0");

    for (const auto version : {TagLib::ID3v2::v3, TagLib::ID3v2::v4}) {
        WriteFile(path, audio);
        {
            TagLib::MPEG::File file(path.c_str(), false);
            TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
            tag->setTitle("Old title");
            auto* pic = new TagLib::ID3v2::AttachedPictureFrame;
            pic->setMimeType("image/jpeg");
            pic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            pic->setDescription(Str("封面"));
            pic->setTextEncoding(TagLib::String::UTF16);
            pic->setPicture(TagLib::ByteVector(image.data(), static_cast<unsigned>(image.size())));
            tag->addFrame(pic);
            auto* lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF16);
            lyrics->setLanguage("chi");
            lyrics->setText(Str("第一行\n第二行"));
            tag->addFrame(lyrics);
            // StripOthers removes any other tag types, so the file holds only the ID3v2 tag of the
            // chosen version followed by the audio.
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, version));
        }
        const std::string before = ReadFile(path);
        // The file must really carry the requested major version in byte 3. Otherwise the v2.3 and
        // v2.4 branches below would test the same thing.
        ASSERT_EQ(before[3], static_cast<char>(version));
        const KeptFrames keptBefore = ReadKeptFrames(path);
        ASSERT_EQ(keptBefore.pictureData, image);
        const auto rawBefore = RawFrames(before);

        ASSERT_TRUE(WriteId3v2Tag(path, kRecords[1]));
        const std::string after = ReadFile(path);
        EXPECT_EQ(ReadKeptFrames(path), keptBefore) << version;
        const auto rawAfter = RawFrames(after);
        for (const char* id : {"APIC", "USLT"}) {
            ASSERT_TRUE(rawAfter.count(id)) << id;
            // For v2.3 the whole frame must match. Coming from v2.4, the frame header is rewritten
            // in v2.3 form (a plain size instead of a syncsafe one), so only the data after the
            // header is compared.
            if (version == TagLib::ID3v2::v3)
                EXPECT_EQ(rawAfter.at(id).whole, rawBefore.at(id).whole) << id;
            else
                EXPECT_EQ(rawAfter.at(id).data, rawBefore.at(id).data) << id;
        }
        // Everything after the new tag must be the original audio unchanged. This also shows that
        // no trailing tag was added.
        EXPECT_EQ(after.substr(10 + TagBodySize(after)), audio);

        TagLib::MPEG::File file(path.c_str(), false);
        EXPECT_EQ(Utf8(file.ID3v2Tag()->title()), kRecords[1].title);
    }
}

// The same for tags that mutagen wrote (fixtures made by tests/data/write/make.sh).
TEST_F(TagWritePeerTest, FramesWrittenByMutagenSurvive)
{
    for (const char* name : {"mid3v2-v24-cover-lyrics.mp3", "mutagen-v23-cover-lyrics.mp3"}) {
        const std::string original = ReadFile(std::string(TQ_TEST_DATA) + "/write/" + name);
        ASSERT_FALSE(original.empty()) << name;
        WriteFile(path, original);
        const KeptFrames keptBefore = ReadKeptFrames(path);
        // 768 bytes is the picture size in both stored fixtures. Checking it first makes sure the
        // fixture was read before the rewrite is judged.
        ASSERT_EQ(keptBefore.pictureData.size(), 768u) << name;
        ASSERT_FALSE(keptBefore.lyrics.empty()) << name;
        const auto rawBefore = RawFrames(original);

        ASSERT_TRUE(WriteId3v2Tag(path, kRecords[0])) << name;
        const std::string after = ReadFile(path);
        EXPECT_EQ(ReadKeptFrames(path), keptBefore) << name;
        const auto rawAfter = RawFrames(after);
        // The tag keeps its version, and the frames no field edits go on byte for byte.
        EXPECT_EQ(after[3], original[3]) << name;
        for (const char* id : {"APIC", "USLT", "TXXX"}) {
            ASSERT_TRUE(rawAfter.count(id)) << name << " " << id;
            EXPECT_EQ(rawAfter.at(id).whole, rawBefore.at(id).whole) << name << " " << id;
        }
        // The year goes into the frame the tag keeps it in (mutagen wrote TDRC in both).
        EXPECT_EQ(rawAfter.count("TDRC"), 1u) << name;
        EXPECT_EQ(rawAfter.count("TYER"), 0u) << name;
        // The bytes after each tag are compared, not the fixed Silence audio, because the stored
        // fixtures carry their own audio.
        EXPECT_EQ(after.substr(10 + TagBodySize(after)), original.substr(10 + TagBodySize(original)));

        TagLib::MPEG::File file(path.c_str(), false);
        EXPECT_EQ(file.ID3v2Tag()->year(), 2024u) << name;
        EXPECT_EQ(Utf8(file.ID3v2Tag()->title()), kRecords[0].title) << name;
    }
}

}  // namespace
