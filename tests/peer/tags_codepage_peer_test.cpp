// Legacy tag text repaired with a chosen code page and written back: TagLib and mutagen
// must read the Unicode text, and the ID3v1 block keeps the chosen code page's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <id3v2tag.h>
#include <mpegfile.h>
#include <tstring.h>

#include "TestUtil.h"
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/LegacyConvert.h"
#include "text/CodePage.h"

using namespace std::string_literals;

namespace {

struct Fixture {
    const char* name;
    CodePage page;
    std::string bytes;
    std::string text;
};

const Fixture kFixtures[] = {
    {"Gbk", CodePage::Gbk, "\xD6\xDC\xBD\xDC\xC2\xD7", "周杰伦"},
    {"Big5", CodePage::Big5, "\xA9\x50\xAA\x4E\xAD\xDB", "周杰倫"},
    {"ShiftJis", CodePage::ShiftJis, "\x89\x46\x91\xBD\x93\x63\x83\x71\x83\x4A\x83\x8B", "宇多田ヒカル"},
    {"EucKr", CodePage::EucKr, "\xC0\xCC\xBC\xB1\xC8\xF1", "이선희"},
    {"Windows1251", CodePage::Windows1251, "\xCA\xE8\xED\xEE", "Кино"},
    {"Windows1252", CodePage::Windows1252, "Caf\xE9", "Café"},
};

std::string Be32(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// MPEG audio, an ID3v2.3 tag with TIT2 and TALB under encoding byte 0, an ID3v1 block
// with the same bytes as title: as an old Windows tagger left such files.
std::string LegacyFile(const std::string& bytes)
{
    auto frame = [&](const char* id) {
        return std::string(id) + Be32(static_cast<std::uint32_t>(1 + bytes.size())) + "\0\0\0"s + bytes;
    };
    const std::string body = frame("TIT2") + frame("TALB") + std::string(32, '\0');
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string tag = "ID3\x03\0\0"s + static_cast<char>((n >> 21) & 0x7F) +
                      static_cast<char>((n >> 14) & 0x7F) + static_cast<char>((n >> 7) & 0x7F) +
                      static_cast<char>(n & 0x7F) + body;
    std::string audio;
    for (int i = 0; i < 4; ++i)
        audio += "\xFF\xFB\x90\x00"s + std::string(413, '\0');
    std::string v1 = "TAG" + bytes + std::string(30 - bytes.size(), '\0') + std::string(94, '\0') + "\xFF"s;
    return tag + audio + v1;
}

// What mutagen reads as the first text of a frame, as UTF-8. The system's Python, where
// Debian's python3-mutagen is installed.
std::string MutagenText(const std::string& path, const char* id)
{
    const std::string command = "/usr/bin/python3 -c 'import sys, mutagen.id3; "
                                "t = mutagen.id3.ID3(sys.argv[1]); "
                                "sys.stdout.buffer.write(str(t[sys.argv[2]].text[0]).encode())' '" +
                                path + "' " + id + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

class CodePagePeerTest : public testing::TestWithParam<Fixture> {};

// What the tag editor's Update does after the user chose the code page: the ID3v2 texts
// read from legacy bytes written as shown, ID3v1 in the chosen code page.
TEST_P(CodePagePeerTest, RepairedTextReadsRightInTagLibAndMutagen)
{
    const Fixture& f = GetParam();
    testutil::TempDir dir;
    const std::string path = dir.file("song.mp3");
    testutil::WriteFile(path, LegacyFile(f.bytes));

    TagRecord v1, v2;
    LegacyReport v1Report, v2Report;
    {
        InputFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(ReadId3v1(file, v1, f.page, &v1Report));
        ASSERT_TRUE(ReadId3v2(file, v2, f.page, &v2Report));
    }
    ASSERT_EQ(v2.title, f.text);
    ASSERT_EQ(v1.title, f.text);
    // The texts read from legacy bytes count as changed, as in the editor.
    TagFieldSet repaired;
    for (const LegacyField& legacy : v2Report.fields)
        for (std::size_t i = 0; i < kTagFieldCount; ++i)
            repaired[i] = repaired[i] || kTagFieldMembers[i] == legacy.field;
    ASSERT_TRUE(WriteId3v2Tag(path, v2, repaired));
    ASSERT_TRUE(WriteId3v1Tag(path, v1, LegacyWrite{f.page, &v1Report.fields}));

    {
        TagLib::MPEG::File file(path.c_str(), false);
        ASSERT_TRUE(file.ID3v2Tag());
        EXPECT_EQ(file.ID3v2Tag()->title().to8Bit(true), f.text);
        EXPECT_EQ(file.ID3v2Tag()->album().to8Bit(true), f.text);
    }
    EXPECT_EQ(MutagenText(path, "TIT2"), f.text);
    EXPECT_EQ(MutagenText(path, "TALB"), f.text);

    // The ID3v1 title slot holds the code page's bytes, as it did.
    const std::string bytes = testutil::ReadFile(path);
    EXPECT_EQ(bytes.substr(bytes.size() - 125, f.bytes.size()), f.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CodePagePeerTest, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// The list's batch conversion: the twelve fields and the carried frames alike.
TEST(CodePagePeer, BatchConversionReadsRightInTagLibAndMutagen)
{
    const std::string big5 = "\xA9\x50\xAA\x4E\xAD\xDB";  // 周杰倫
    auto frame = [](const std::string& id, const std::string& body) {
        return id + Be32(static_cast<std::uint32_t>(body.size())) + "\0\0"s + body;
    };
    const std::string body = frame("TIT2", "\0"s + big5) + frame("TPE2", "\0"s + big5) +
                             frame("TXXX", "\0note\0"s + big5) + frame("COMM", "\0chi\0"s + big5) +
                             std::string(16, '\0');
    const auto n = static_cast<std::uint32_t>(body.size());
    const std::string tag = "ID3\x03\0\0"s + static_cast<char>((n >> 21) & 0x7F) +
                            static_cast<char>((n >> 14) & 0x7F) + static_cast<char>((n >> 7) & 0x7F) +
                            static_cast<char>(n & 0x7F) + body;
    testutil::TempDir dir;
    const std::string path = dir.file("song.mp3");
    testutil::WriteFile(path, tag + "\xFF\xFB\x90\x00"s + std::string(413, '\0'));

    ASSERT_EQ(ConvertLegacyTextToUnicode(path, CodePage::Big5), ConvertOutcome::Converted);
    {
        TagLib::MPEG::File file(path.c_str(), false);
        ASSERT_TRUE(file.ID3v2Tag());
        TagLib::ID3v2::Tag& v2 = *file.ID3v2Tag();
        EXPECT_EQ(v2.title().to8Bit(true), "周杰倫");
        EXPECT_EQ(v2.comment().to8Bit(true), "周杰倫");
        ASSERT_FALSE(v2.frameListMap()["TPE2"].isEmpty());
        EXPECT_EQ(v2.frameListMap()["TPE2"].front()->toString().to8Bit(true), "周杰倫");
    }
    EXPECT_EQ(MutagenText(path, "TPE2"), "周杰倫");
    EXPECT_EQ(MutagenText(path, "TXXX:note"), "周杰倫");
}

}  // namespace
