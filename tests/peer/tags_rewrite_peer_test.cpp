// Every frame the tag editor does not edit survives an Update as TagLib and mutagen read
// it. Fixtures are made at test time: by mutagen (tests/peer/mutagen_frames.py,
// python3-mutagen) where it can write the case, by hand for v2.2. For each, one field is
// typed and everything else left as shown; then both peers' full frame lists before and
// after must be the same but for the edited frame, and the audio bytes must be the same.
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

// Checks one peer's view: the frame lists before and after are the same but for the lines
// of `edited` (a key's first four letters), and what `expectChanged` maps a line to.
void ExpectKept(const char* peer, const std::string& name, const std::vector<std::string>& before,
                const std::vector<std::string>& after, const std::string& edited,
                std::string (*expectChanged)(const std::string&) = nullptr)
{
    std::set<std::string> expected;
    for (const std::string& line : before)
        if (KeyOf(line).substr(0, 4) != edited)
            expected.insert(expectChanged ? expectChanged(line) : line);
    std::set<std::string> got;
    for (const std::string& line : after)
        if (KeyOf(line).substr(0, 4) != edited)
            got.insert(line);
    for (const std::string& line : expected)
        EXPECT_TRUE(got.count(line)) << peer << " lost or changed in " << name << ": " << line;
    for (const std::string& line : got)
        EXPECT_TRUE(expected.count(line)) << peer << " gained in " << name << ": " << line;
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
        TagFieldSet title;
        title.set(static_cast<std::size_t>(TagField::Title));
        ASSERT_TRUE(WriteId3v2Tag(path, edited, title)) << name;

        const std::string after = ReadFile(path);
        EXPECT_EQ(AudioOf(after), AudioOf(original)) << name;
        const auto mutagenAfter = MutagenFrames(path);
        EXPECT_NE(std::find(mutagenAfter.begin(), mutagenAfter.end(), "TIT2\ttext=Edited title"), mutagenAfter.end()) << name;
        ExpectKept("mutagen", name, mutagenBefore, mutagenAfter, "TIT2");
        ExpectKept("TagLib", name, taglibBefore, TagLibFrames(path), "TIT2", TagLibAfterRewrite);
        // The tag keeps its version; v2.2 becomes v2.3.
        EXPECT_EQ(after[3], original[3] == 2 ? 3 : original[3]) << name;

        TagRecord reread;
        ASSERT_TRUE(file.open(path) && ReadId3v2(file, reread)) << name;
        EXPECT_EQ(reread.title, "Edited title") << name;
        shown.title = reread.title;
        EXPECT_EQ(reread, shown) << name;
    }
}

// One of several values edited in a v2.4 tag: the others stay values of their own for both
// peers, and the other multi-value frames, the timestamp and the genres stay as they were.
TEST_F(TagRewritePeerTest, V24SeveralValuesStayValues)
{
    ASSERT_TRUE(RunCommand(kPython + " " + Quoted(kScript) + " make " + Quoted(dir.path().string())));
    const struct {
        const char* name;
        TagField field;
        const char* text;
        const char* mutagenLine;
        const char* taglibLine;
    } cases[] = {
        {"multi_value", TagField::Artist, "Artist A/Artist C", "TPE1\ttext=Artist A/Artist C", "TPE1\tArtist A/Artist C"},
        {"multi_value", TagField::Album, "Album, Third", "TALB\ttext=Album\\0Third", "TALB\tAlbum|Third"},
        {"timestamp", TagField::Title, "Edited title", "TIT2\ttext=Edited title", "TIT2\tEdited title"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        const std::string original = ReadFile(path);
        const auto mutagenBefore = MutagenFrames(path);
        const auto taglibBefore = TagLibFrames(path);
        TagRecord record;
        FieldText(record, c.field) = c.text;
        TagFieldSet changed;
        changed.set(static_cast<std::size_t>(c.field));
        ASSERT_TRUE(WriteId3v2Tag(path, record, changed)) << c.text;

        const std::string after = ReadFile(path);
        EXPECT_EQ(after[3], '\x04') << c.text;
        EXPECT_EQ(AudioOf(after), AudioOf(original)) << c.text;
        const std::string id(c.mutagenLine, 4);
        const auto mutagenAfter = MutagenFrames(path);
        const auto taglibAfter = TagLibFrames(path);
        EXPECT_NE(std::find(mutagenAfter.begin(), mutagenAfter.end(), c.mutagenLine), mutagenAfter.end()) << c.text;
        EXPECT_NE(std::find(taglibAfter.begin(), taglibAfter.end(), c.taglibLine), taglibAfter.end()) << c.text;
        ExpectKept("mutagen", c.text, mutagenBefore, mutagenAfter, id);
        ExpectKept("TagLib", c.text, taglibBefore, taglibAfter, id);
        WriteFile(path, original);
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
