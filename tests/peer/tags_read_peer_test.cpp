// Our ID3 readers against TagLib: for every fixture, each field TagLib reports must be
// what we read.
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v2Reader.h"
#include "text/Numbers.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>

#include <iconv.h>

#include <filesystem>
#include <string>

namespace {

// to8Bit(true) gives UTF-8, so TagLib's text compares byte for byte with the UTF-8 our records
// hold.
std::string Utf8(const TagLib::String& s)
{
    return s.to8Bit(true);
}

// TagLib reads ID3v1 as Latin-1; for the GBK fixtures it gets its own GBK decoding, done
// here with iconv directly rather than through our code page functions.
class GbkHandler : public TagLib::ID3v1::StringHandler {
public:
    // Only the bytes before the first NUL are decoded, so slot padding is dropped. The output
    // buffer holds three bytes per input byte plus four, which is enough for GBK to UTF-8. A
    // one-byte character becomes one byte and a two-byte character at most three. After
    // conversion, the buffer shrinks to what iconv wrote, and surrounding whitespace is stripped
    // as padded ID3v1 slots need.
    TagLib::String parse(const TagLib::ByteVector& data) const override
    {
        std::string in(data.data(), data.size());
        in = in.substr(0, in.find('\0'));
        std::string out(in.size() * 3 + 4, '\0');
        iconv_t cd = iconv_open("UTF-8", "GBK");
        char* src = in.data();
        char* dst = out.data();
        std::size_t srcLeft = in.size(), dstLeft = out.size();
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv_close(cd);
        out.resize(out.size() - dstLeft);
        return TagLib::String(out, TagLib::String::UTF8).stripWhiteSpace();
    }
};

// Every field TagLib reports from the ID3v2 tag, as our record would hold it; fields it
// does not report stay empty and are not compared.
TagRecord TagLibV2(TagLib::ID3v2::Tag& tag)
{
    TagRecord r;
    const auto& frames = tag.frameListMap();
    // Gives the text of the first frame with that id, or an empty string when the id is absent or
    // its list is empty. Empty means not reported.
    auto text = [&](const char* id) -> std::string {
        const auto it = frames.find(id);
        return it == frames.end() || it->second.isEmpty() ? std::string() : Utf8(it->second.front()->toString());
    };
    r.title = Utf8(tag.title());
    r.artist = Utf8(tag.artist());
    r.album = Utf8(tag.album());
    r.comment = Utf8(tag.comment());
    // TagLib gives year 0 when there is none. That maps to an empty string, so the year is then
    // skipped rather than compared as "0".
    r.year = tag.year() ? DecimalText(tag.year()) : "";
    r.track = text("TRCK");
    // TagLib's genre: each reference as its name, then the refinement ("(9)Heavy" is
    // "Metal Heavy"), as the editor shows it.
    r.genre = Utf8(tag.genre());
    r.composer = text("TCOM");
    r.originalArtist = text("TOPE");
    r.copyright = text("TCOP");
    r.encodedBy = text("TENC");
    // The URL is taken only when the first WXXX frame casts to a user URL frame. Otherwise it
    // stays empty and is not compared.
    if (const auto it = frames.find("WXXX"); it != frames.end() && !it->second.isEmpty())
        if (auto* url = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame*>(it->second.front()))
            r.url = Utf8(url->url());
    return r;
}

TagRecord TagLibV1(TagLib::ID3v1::Tag& tag)
{
    TagRecord r;
    r.title = Utf8(tag.title());
    r.artist = Utf8(tag.artist());
    r.album = Utf8(tag.album());
    r.comment = Utf8(tag.comment());
    r.year = tag.year() ? DecimalText(tag.year()) : "";
    r.track = tag.track() ? DecimalText(tag.track()) : "";
    // Unlike the other fields, the genre number is always filled, so the v1 genre is always
    // compared. Ours must read it as decimal text, e.g. Jazz as "8".
    r.genre = DecimalText(tag.genreNumber());
    return r;
}

// Compares the fields TagLib reports; returns how many were compared.
int ExpectSameWhereReported(const TagRecord& ours, const TagRecord& peer, const std::string& what)
{
    int compared = 0;
    // Member pointers let one loop check all twelve string fields by name.
    const std::pair<const char*, std::string TagRecord::*> fields[] = {
        {"title", &TagRecord::title},       {"artist", &TagRecord::artist},
        {"album", &TagRecord::album},       {"track", &TagRecord::track},
        {"year", &TagRecord::year},         {"genre", &TagRecord::genre},
        {"comment", &TagRecord::comment},   {"composer", &TagRecord::composer},
        {"originalArtist", &TagRecord::originalArtist},
        {"copyright", &TagRecord::copyright},
        {"url", &TagRecord::url},           {"encodedBy", &TagRecord::encodedBy},
    };
    for (const auto& [name, field] : fields) {
        // An empty peer field means TagLib did not report it. A value only we read is therefore
        // never counted against us.
        if ((peer.*field).empty())
            continue;
        EXPECT_EQ(ours.*field, peer.*field) << what << " " << name;
        ++compared;
    }
    return compared;
}

// Our readers run first, with our own decoding. TagLib then opens the same path separately for the
// comparison.
void CompareWithTagLib(const std::string& path, bool gbkV1)
{
    InputFile file;
    ASSERT_TRUE(file.open(path));
    TagRecord v2, v1;
    const bool haveV2 = ReadId3v2(file, v2);
    const bool haveV1 = ReadId3v1(file, v1);

    GbkHandler gbk;
    // The handler is set globally before the MPEG file is opened, because TagLib decodes the ID3v1
    // text while the file is read. gbk must outlive that file object.
    if (gbkV1)
        TagLib::ID3v1::Tag::setStringHandler(&gbk);
    {
        TagLib::MPEG::File peer(path.c_str());
        ASSERT_TRUE(peer.isValid()) << path;
        EXPECT_EQ(haveV2, peer.hasID3v2Tag()) << path;
        EXPECT_EQ(haveV1, peer.hasID3v1Tag()) << path;
        int compared = 0;
        if (haveV2 && peer.hasID3v2Tag())
            compared += ExpectSameWhereReported(v2, TagLibV2(*peer.ID3v2Tag()), path + " v2");
        if (haveV1 && peer.hasID3v1Tag())
            compared += ExpectSameWhereReported(v1, TagLibV1(*peer.ID3v1Tag()), path + " v1");
        // A tagged fixture on which TagLib reports nothing would compare nothing.
        EXPECT_EQ(compared > 0, haveV1 || haveV2) << path;
    }
    // The default handler is restored while gbk is still alive, so later fixtures decode ID3v1 as
    // Latin-1 again.
    TagLib::ID3v1::Tag::setStringHandler(nullptr);
}

struct PeerCase {
    const char* file;
    bool gbkV1;
};

class TagReadPeerTest : public testing::TestWithParam<PeerCase> {};

TEST_P(TagReadPeerTest, FixtureReadsAsTagLibReadsIt)
{
    // Fixtures are read from the TQ_TEST_DATA directory.
    CompareWithTagLib(std::string(TQ_TEST_DATA) + "/" + GetParam().file, GetParam().gbkV1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TagReadPeerTest,
    testing::Values(PeerCase{"base.mp3", false}, PeerCase{"id3v2_tool.mp3", false},
                    PeerCase{"id3v2_tool_v1only.mp3", false}, PeerCase{"mid3v2_v24_utf8.mp3", false},
                    PeerCase{"mutagen_v24_utf16.mp3", false}, PeerCase{"mutagen_v23_utf16.mp3", false},
                    PeerCase{"eyed3_v24.mp3", false}, PeerCase{"ffmpeg_v23.mp3", false},
                    PeerCase{"ffmpeg_v24.mp3", false}, PeerCase{"kid3_v1_gbk.mp3", true},
                    PeerCase{"kid3_v1_gbk_long.mp3", true}),
    [](const auto& info) {
        // The test name is the file name up to its first dot, e.g. "kid3_v1_gbk_long.mp3" becomes
        // "kid3_v1_gbk_long".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// Tags that TagLib writes at test time, as ID3v2.3 and ID3v2.4 with an ID3v1 block.
class TagLibWrittenTest : public testing::TestWithParam<TagLib::ID3v2::Version> {};

TEST_P(TagLibWrittenTest, ReadsWhatTagLibWrote)
{
    testutil::TempDir dir;
    const std::string path = dir.file("taglib.mp3");
    // The fixture is copied so the shared base.mp3 is never modified by TagLib's save.
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/base.mp3", path);
    {
        TagLib::MPEG::File f(path.c_str());
        auto* v2 = f.ID3v2Tag(true);
        v2->setTitle(TagLib::String("静夜思 (Night)", TagLib::String::UTF8));
        v2->setArtist(TagLib::String("李白", TagLib::String::UTF8));
        v2->setAlbum(TagLib::String("Caf\xc3\xa9 Songs", TagLib::String::UTF8));
        v2->setComment("Nice");
        v2->setYear(1999);
        v2->setTrack(12);
        v2->setGenre("Rock");
        auto* v1 = f.ID3v1Tag(true);
        v1->setTitle(TagLib::String("Caf\xc3\xa9", TagLib::String::UTF8));
        v1->setArtist("Artist");
        v1->setYear(2001);
        v1->setTrack(9);
        v1->setGenre("Jazz");
        // Both tags are written in the ID3v2 version given by the parameter. StripOthers drops any
        // tag types other than those saved.
        ASSERT_TRUE(f.save(TagLib::MPEG::File::AllTags, TagLib::File::StripOthers, GetParam()));
    }
    // The generic field-by-field comparison runs first. The exact expected values are then checked
    // against our own reads.
    CompareWithTagLib(path, false);

    InputFile file;
    ASSERT_TRUE(file.open(path));
    TagRecord v2, v1;
    ASSERT_TRUE(ReadId3v2(file, v2));
    ASSERT_TRUE(ReadId3v1(file, v1));
    EXPECT_EQ(v2.title, "静夜思 (Night)");
    EXPECT_EQ(v2.artist, "李白");
    EXPECT_EQ(v2.album, "Café Songs");
    EXPECT_EQ(v2.comment, "Nice");
    EXPECT_EQ(v2.year, "1999");
    EXPECT_EQ(v2.track, "12");
    EXPECT_EQ(v2.genre, "Rock");
    EXPECT_EQ(v1.title, "Café");
    EXPECT_EQ(v1.artist, "Artist");
    EXPECT_EQ(v1.year, "2001");
    EXPECT_EQ(v1.track, "9");
    // The ID3v1 genre is the number of the standard genre table, where Jazz is 8. The same number
    // written as decimal text is what TagLibV1 produces for comparison.
    EXPECT_EQ(v1.genre, "8");
}

// The v3 and v4 parameters are named "v23" and "v24" in the test names.
INSTANTIATE_TEST_SUITE_P(Versions, TagLibWrittenTest, testing::Values(TagLib::ID3v2::v3, TagLib::ID3v2::v4),
                         [](const auto& info) { return info.param == TagLib::ID3v2::v3 ? "v23" : "v24"; });

}  // namespace
