// Every frame the tag editor does not edit survives an Update in a form that TagLib and
// mutagen read back. Fixtures are made at test time: by mutagen (tests/peer/
// mutagen_frames.py, python3-mutagen) where it can write the case, by hand for v2.2. For
// each, the title is typed and everything else left as shown; then both peers' full
// frame lists before and after must agree (the edited title equal to what was typed) and
// the audio bytes must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <attachedpictureframe.h>
#include <chapterframe.h>
#include <commentsframe.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tableofcontentsframe.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>
#include <urllinkframe.h>

#include "TestUtil.h"
#include "platform/InputFile.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagPattern.h"

using namespace std::string_literals;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

const std::string kScript = std::string(TQ_PEER_DIR) + "/mutagen_frames.py";
// Debian's python3-mutagen belongs to the system's Python.
const std::string kPython = "/usr/bin/python3";

bool RunCommand(const std::string& command, std::string* output = nullptr)
{
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output)
            output->append(buffer, n);
    return ::pclose(pipe) == 0;
}

std::string Quoted(const std::string& s)
{
    return "'" + s + "'";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> MutagenFrames(const std::string& path)
{
    std::string out;
    EXPECT_TRUE(RunCommand(kPython + " " + Quoted(kScript) + " dump " + Quoted(path), &out)) << path;
    return Lines(out);
}

std::string Utf8(const TagLib::String& s)
{
    return s.to8Bit(true);
}

std::string TagLibContent(TagLib::ID3v2::Frame* frame);

// key (ID and what makes a frame unique to TagLib), then content.
std::string TagLibLine(TagLib::ID3v2::Frame* frame)
{
    const std::string id(frame->frameID().data(), frame->frameID().size());
    std::string key = id;
    if (auto* c = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame))
        key += ":" + Utf8(c->description());
    else if (auto* u = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame*>(frame))
        key += ":" + Utf8(u->description());
    else if (auto* t = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame))
        key += ":" + Utf8(t->description());
    else if (auto* l = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame))
        key += ":" + Utf8(l->description());
    else if (auto* p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
        key += ":" + Utf8(p->description());
    return key + "\t" + TagLibContent(frame);
}

std::string TagLibContent(TagLib::ID3v2::Frame* frame)
{
    std::string out;
    if (auto* p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
        const TagLib::ByteVector data = p->picture();
        return Utf8(p->mimeType()) + " type " + std::to_string(p->type()) + " " +
               std::to_string(data.size()) + " bytes " + std::to_string(data.checksum());
    }
    const TagLib::ID3v2::FrameList* embedded = nullptr;
    if (auto* c = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame)) {
        out = std::to_string(c->startTime()) + "-" + std::to_string(c->endTime());
        embedded = &c->embeddedFrameList();
    } else if (auto* t = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame*>(frame)) {
        out = std::to_string(t->entryCount()) + " entries";
        embedded = &t->embeddedFrameList();
    } else if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
               text && !dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
        // Several values joined the way ID3v2.3 stores them: "/" for people, else a list.
        const std::string id(frame->frameID().data(), frame->frameID().size());
        const bool people = id == "TPE1" || id == "TCOM" || id == "TOPE" || id == "TEXT" || id == "TOLY";
        return Utf8(text->fieldList().toString(people ? "/" : "|"));
    } else {
        return Utf8(frame->toString());
    }
    std::vector<std::string> inner;
    for (auto* sub : *embedded)
        inner.push_back(TagLibLine(sub));
    std::sort(inner.begin(), inner.end());
    for (const std::string& line : inner)
        out += " [" + line + "]";
    return out;
}

std::vector<std::string> TagLibFrames(const std::string& path)
{
    TagLib::MPEG::File file(path.c_str(), false);
    std::vector<std::string> lines;
    if (!file.isValid() || !file.ID3v2Tag())
        return lines;
    for (auto* frame : file.ID3v2Tag()->frameList())
        lines.push_back(TagLibLine(frame));
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string AudioOf(const std::string& file)
{
    const auto header = ParseId3v2Header(file);
    return header ? file.substr(Id3v2TagLength(*header)) : file;
}

std::string KeyOf(const std::string& line)
{
    return line.substr(0, line.find('\t'));
}

bool IsWrittenId(const std::string& key)
{
    static const std::set<std::string> kIds = {"TRCK", "TENC", "WXXX", "TCOP", "TOPE", "TCOM",
                                               "COMM", "TCON", "TYER", "TALB", "TPE1", "TIT2"};
    return kIds.count(key.substr(0, 4)) > 0;
}

// Checks one peer's view: every line of `before` is in `after`, but for the title (typed)
// and what `expectChanged` maps to its new form; lines only in `after` are frames the
// editor writes.
void ExpectKept(const char* peer, const std::string& name, const std::vector<std::string>& before,
                const std::vector<std::string>& after, const std::set<std::string>& ignored,
                std::string (*expectChanged)(const std::string&))
{
    std::set<std::string> expected;
    for (const std::string& line : before) {
        const std::string key = KeyOf(line);
        if (key == "TIT2" || ignored.count(key.substr(0, 4)))
            continue;
        expected.insert(expectChanged ? expectChanged(line) : line);
    }
    const std::set<std::string> got(after.begin(), after.end());
    for (const std::string& line : expected)
        EXPECT_TRUE(got.count(line)) << peer << " lost or changed in " << name << ": " << line;
    for (const std::string& line : got) {
        if (expected.count(line) || ignored.count(KeyOf(line).substr(0, 4)))
            continue;
        EXPECT_TRUE(IsWrittenId(KeyOf(line))) << peer << " gained in " << name << ": " << line;
    }
}

// mutagen keys a comment by language too: the edited one goes out with the language the
// editor writes ("CHS"); v2.3 stores only the year of an original release date.
std::string MutagenAfterRewrite(const std::string& line)
{
    if (line.rfind("COMM::", 0) == 0) {
        std::string out = "COMM::CHS" + line.substr(9);
        const auto lang = out.find("lang=");
        return out.replace(lang + 5, 3, "CHS");
    }
    if (line.rfind("TDOR\t", 0) == 0)
        return line.substr(0, line.find('-'));
    // mutagen builds TDRC from v2.3's TYER, TDAT and TIME with seconds
    if (line.rfind("TDRC\t", 0) == 0 && line.size() == std::string("TDRC\ttext=2003-05-12 20:15").size())
        return line + ":00";
    return line;
}

// TagLib keeps v2.2 names it has no v2.4 frame for, such as RVA; v2.3 has RVAD.
std::string TagLibAfterRewrite(const std::string& line)
{
    return line.rfind("RVA\t", 0) == 0 ? "RVAD" + line.substr(3) : line;
}

std::string Frame22(const std::string& id, const std::string& data)
{
    const auto n = static_cast<std::uint32_t>(data.size());
    return id + static_cast<char>(n >> 16) + static_cast<char>(n >> 8) + static_cast<char>(n) + data;
}

std::string Silence()
{
    std::string out;
    for (int i = 0; i < 12; ++i)
        out += "\xFF\xFB\x90\x00"s + std::string(409, '\0') + "\x55\xAA\x55\xAA"s;
    return out;
}

class TagRewritePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunCommand(kPython + " -c 'import mutagen' 2>/dev/null"))
            GTEST_SKIP() << "python3-mutagen is not installed (setup.sh installs it)";
    }
    TempDir dir;
};

TEST_F(TagRewritePeerTest, UneditedFramesSurviveForBothPeers)
{
    ASSERT_TRUE(RunCommand(kPython + " " + Quoted(kScript) + " make " + Quoted(dir.path().string())));
    // iTunes' v2.2 frames, which mutagen cannot write.
    const std::string v22 = Frame22("TT2", "\0Title"s) + Frame22("TP1", "\0Artist"s) +
                            Frame22("TCP", "\0" "1"s) + Frame22("TST", "\0Sort title"s) +
                            Frame22("TSA", "\0Sort album"s) + Frame22("TSP", "\0Sort artist"s) +
                            Frame22("TS2", "\0Sort album artist"s) + Frame22("TSC", "\0Sort composer"s) +
                            Frame22("RVA", "\x03\x10\x01\x02\x03\x04"s) +
                            Frame22("COM", "\0engiTunNORM\0 000001F4"s);
    const auto size = static_cast<std::uint32_t>(v22.size());
    WriteFile(dir.file("itunes_v22.mp3"), "ID3\x02\0\0\0\0"s + static_cast<char>((size >> 7) & 0x7F) +
                                              static_cast<char>(size & 0x7F) + v22 + Silence());

    const char* cases[] = {"itunes_v22", "wxxx_described", "itunes_comments", "chapters",
                           "multi_value", "utf8", "timestamp"};
    for (const char* name : cases) {
        const std::string path = dir.file(std::string(name) + ".mp3");
        const std::string original = ReadFile(path);
        ASSERT_FALSE(original.empty()) << name;
        const auto mutagenBefore = MutagenFrames(path);
        const auto taglibBefore = TagLibFrames(path);
        ASSERT_FALSE(taglibBefore.empty()) << name;

        InputFile file;
        TagRecord shown;
        ASSERT_TRUE(file.open(path) && ReadId3v2(file, shown)) << name;
        file.close();
        TagRecord edited = shown;
        edited.title = "Edited title";
        edited.genre = Id3v2GenreText(shown.genre);
        ASSERT_TRUE(WriteId3v2Tag(path, edited)) << name;

        const std::string after = ReadFile(path);
        EXPECT_EQ(AudioOf(after), AudioOf(original)) << name;
        const auto mutagenAfter = MutagenFrames(path);
        EXPECT_NE(std::find(mutagenAfter.begin(), mutagenAfter.end(), "TIT2\ttext=Edited title"), mutagenAfter.end()) << name;
        ExpectKept("mutagen", name, mutagenBefore, mutagenAfter, {}, MutagenAfterRewrite);
        // TagLib reads v2.3 dates as the frames they are (TYER, TDAT, TIME, TORY);
        // mutagen, which folds them into TDRC and TDOR, checks those.
        ExpectKept("TagLib", name, taglibBefore, TagLibFrames(path),
                   {"TDRC", "TYER", "TDAT", "TIME", "TORY", "TDOR"}, TagLibAfterRewrite);

        TagRecord reread;
        ASSERT_TRUE(file.open(path) && ReadId3v2(file, reread)) << name;
        EXPECT_EQ(reread.title, "Edited title") << name;
        shown.title = reread.title;
        EXPECT_EQ(reread, shown) << name;
    }
}

// A tag after leading junk: TagLib reads it, we do not. An Update would leave two tags
// that disagree, so it is refused and the file stays as it was.
TEST_F(TagRewritePeerTest, TagAfterLeadingJunkIsRefused)
{
    ASSERT_TRUE(RunCommand(kPython + " " + Quoted(kScript) + " make " + Quoted(dir.path().string())));
    const std::string path = dir.file("junk.mp3");
    const std::string original = "\0\0junk"s + ReadFile(dir.file("wxxx_described.mp3"));
    WriteFile(path, original);
    ASSERT_FALSE(TagLibFrames(path).empty());
    TagRecord r;
    r.title = "Edited title";
    EXPECT_FALSE(WriteId3v2Tag(path, r));
    EXPECT_EQ(ReadFile(path), original);
}

// Text marked UTF-8 that is not UTF-8 keeps its legacy reading, but a name built from it
// holds no control characters.
TEST_F(TagRewritePeerTest, MislabelledUtf8NeverPutsControlCharactersInNames)
{
    const std::string frame = "TIT2\0\0\0\x07\0\0\x03" "A\x85" "B\x9F"s;
    const std::string path = dir.file("excessive.mp3");
    WriteFile(path, "ID3\x03\0\0\0\0\0"s + static_cast<char>(frame.size()) + frame + Silence());
    InputFile file;
    TagRecord r;
    ASSERT_TRUE(file.open(path) && ReadId3v2(file, r));
    EXPECT_EQ(r.title, "A\xC2\x85" "B\xC2\x9F");
    EXPECT_EQ(BuildTagName(ParseTagPattern("#2"), r), "AB.mp3");
}

}  // namespace
