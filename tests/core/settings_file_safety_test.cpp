// config.ini as other programs and accidents leave it: other encodings and line ends,
// something that is not a file in its place, failing writes, absurd values, huge sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestUtil.h"
#include "platform/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace {

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

std::vector<std::string> FolderEntries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Utf16Le(const std::u16string& text)
{
    std::string out = "\xFF\xFE";
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string Utf16Be(const std::u16string& text)
{
    std::string out = "\xFE\xFF";
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// Each form a Windows tool may leave: loaded, then saved with one key changed (自动预览
// from 关 to 开). The result is UTF-8 without BOM with the file's own line ends, and no
// section appears twice.
TEST(SettingsFileForms, ReadsEveryFormAndWritesUtf8KeepingLineEnds)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string saved;
    };
    const std::string crlfUtf8 =
        "[预览选项]\r\n自动预览=开\r\n全部预览=关\r\n预览数量=10\r\n"
        "[颜色]\r\n背景颜色=8429696\r\n字体颜色=8388608\r\n"
        "[字体]\r\n字体名称=宋体\r\n字体大小=12\r\n字体样式=常规\r\n";
    // A save adds the tags' code page, the rename order, the question before renaming names
    // not shown and the subfolder option, which none of these files holds yet.
    const std::string tagsCrlf = "[MP3标签]\r\n传统编码=自动\r\n[更名]\r\n顺序更名=关\r\n未预览时确认=开\r\n"
                                 "[添加文件]\r\n包含子文件夹=关\r\n";
    const std::string savedCrlf = crlfUtf8 + tagsCrlf;
    const std::u16string utf16 =
        u"[预览选项]\r\n自动预览=关\r\n全部预览=关\r\n预览数量=10\r\n"
        u"[颜色]\r\n背景颜色=8429696\r\n字体颜色=8388608\r\n"
        u"[字体]\r\n字体名称=宋体\r\n字体大小=12\r\n字体样式=常规\r\n";
    const Case cases[] = {
        {"UTF-8 with BOM",
         "\xEF\xBB\xBF[预览选项]\r\n自动预览=关\r\n全部预览=关\r\n预览数量=10\r\n"
         "[颜色]\r\n背景颜色=8429696\r\n字体颜色=8388608\r\n"
         "[字体]\r\n字体名称=宋体\r\n字体大小=12\r\n字体样式=常规\r\n",
         savedCrlf},
        {"UTF-16 LE with BOM", Utf16Le(utf16), savedCrlf},
        {"UTF-16 BE with BOM", Utf16Be(utf16), savedCrlf},
        // 字体 = D7 D6 CC E5, 宋体 = CB CE CC E5 in GBK; only the font section is there.
        {"GBK", "[\xD7\xD6\xCC\xE5]\r\n\xD7\xD6\xCC\xE5\xC3\xFB\xB3\xC6=\xCB\xCE\xCC\xE5\r\n"
                "\xD7\xD6\xCC\xE5\xB4\xF3\xD0\xA1=12\r\n",
         "[字体]\r\n字体名称=宋体\r\n字体大小=12\r\n字体样式=常规\r\n"
         "[预览选项]\r\n自动预览=开\r\n全部预览=关\r\n预览数量=10\r\n"
         "[颜色]\r\n背景颜色=8429696\r\n字体颜色=8388608\r\n" + tagsCrlf},
        {"CR only",
         "[预览选项]\r自动预览=关\r[字体]\r字体名称=宋体\r字体大小=12",
         "[预览选项]\r自动预览=开\r全部预览=关\r预览数量=10\r[字体]\r字体名称=宋体\r字体大小=12\r"
         "字体样式=常规\r[颜色]\r背景颜色=8429696\r字体颜色=8388608\r[MP3标签]\r传统编码=自动\r"
         "[更名]\r顺序更名=关\r未预览时确认=开\r[添加文件]\r包含子文件夹=关\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("config.ini");
        WriteFile(path, c.bytes);
        Settings s;
        LoadSettings(s, path);
        EXPECT_EQ(s.fontName, "宋体");
        EXPECT_EQ(s.fontSize, 12);
        EXPECT_EQ(s.autoPreview, 0);
        s.autoPreview = 1;
        ASSERT_TRUE(SaveSettings(s, path));
        EXPECT_EQ(ReadFile(path), c.saved);
    }
}

TEST(SettingsFileForms, BytesThatAreNeitherUtf8NorGbkStayAsTheyAre)
{
    IniFile ini;
    // FF is no GBK lead byte: the line is not decoded and is written back unchanged.
    ini.LoadBytes("[A]\nname=\xFF\xFE\x80\nx=1\n");
    EXPECT_EQ(ini.Get("A", "name", ""), "\xFF\xFE\x80");
    ini.Set("A", "x", "2");
    EXPECT_EQ(ini.Text(), "[A]\nname=\xFF\xFE\x80\nx=2\n");
}

TEST(SettingsFileForms, NewLinesFollowTheLastLineWithoutABreak)
{
    struct Case {
        const char* before;
        const char* section;
        const char* after;
    };
    const Case cases[] = {
        {"", "A", "[A]\nk=v\n"},
        {"[A]", "A", "[A]\nk=v\n"},
        {"[A]\nx=1", "A", "[A]\nx=1\nk=v\n"},
        {"[A]\nx=1", "B", "[A]\nx=1\n[B]\nk=v\n"},
        {"[A]\r\nx=1\r\n\r\n[B]\r\n", "A", "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\n"},
        {"[A]\rx=1\r\r[B]\r", "B", "[A]\rx=1\r\r[B]\rk=v\r"},
        {"[A]\nk=old\r\n", "a", "[A]\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        IniFile ini;
        ini.LoadBytes(c.before);
        ini.Set(c.section, "k", "v");
        EXPECT_EQ(ini.Text(), c.after);
        EXPECT_EQ(ini.Get(c.section, "K", "none"), "v");
    }
}

// A folder or a FIFO named config.ini: the defaults are used, the save reports failure
// without blocking or throwing, and the thing in its place is left alone.
TEST(SettingsFileSafety, FolderOrFifoInPlaceOfTheFile)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        TempDir dir;
        const auto path = dir.file("config.ini");
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        else
            std::filesystem::create_directory(path);
        Settings s;
        s.fontSize = 99;
        LoadSettings(s, path);
        Settings defaults;
        ResetSettings(defaults);
        EXPECT_EQ(s, defaults);
        EXPECT_FALSE(LoadWindowLayout(path).hasGeometry);
        EXPECT_FALSE(SaveSettings(s, path));
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"config.ini"});
    }
}

// Makes one step of the replacement fail, as a full disk or a failing device would.
class FailingOps : public FileOps {
public:
    enum class Fail { CreateTemp, Write, Sync, Rename };
    explicit FailingOps(Fail fail) : fail_(fail) {}

    int CreateTemp(const std::string& folder, const std::string& base, std::string& temp) const override
    {
        if (fail_ == Fail::CreateTemp) {
            errno = ENOSPC;
            return -1;
        }
        return FileOps::CreateTemp(folder, base, temp);
    }
    // The disk is full after the first 20 bytes: the new file would be cut mid-character.
    std::int64_t Write(int fd, const char* data, std::size_t size) const override
    {
        if (fail_ != Fail::Write)
            return FileOps::Write(fd, data, size);
        if (written_ >= 20) {
            errno = ENOSPC;
            return -1;
        }
        const auto n = FileOps::Write(fd, data, std::min<std::size_t>(size, 20 - written_));
        written_ += static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
        return n;
    }
    bool Sync(int fd) const override
    {
        return fail_ == Fail::Sync ? (errno = EIO, false) : FileOps::Sync(fd);
    }
    bool Rename(const std::string& from, const std::string& to) const override
    {
        return fail_ == Fail::Rename ? (errno = EIO, false) : FileOps::Rename(from, to);
    }

private:
    Fail fail_;
    mutable std::size_t written_ = 0;
};

TEST(SettingsFileSafety, FailedSaveKeepsTheOldFileWhole)
{
    const std::string old = "; mine\n[字体]\n字体名称=黑体\n字体大小=14\n";
    for (const auto fail : {FailingOps::Fail::CreateTemp, FailingOps::Fail::Write,
                            FailingOps::Fail::Sync, FailingOps::Fail::Rename}) {
        SCOPED_TRACE(static_cast<int>(fail));
        TempDir dir;
        const auto path = dir.file("config.ini");
        WriteFile(path, old);
        ::chmod(path.c_str(), 0640);
        Settings s;
        LoadSettings(s, path);
        s.fontSize = 20;
        const FailingOps ops(fail);
        EXPECT_FALSE(SaveSettings(s, path, nullptr, ops));
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"config.ini"});

        // The same save on a working disk replaces the file and keeps its mode.
        ASSERT_TRUE(SaveSettings(s, path));
        Settings again;
        LoadSettings(again, path);
        EXPECT_EQ(again.fontSize, 20);
        EXPECT_EQ(again.fontName, "黑体");
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"config.ini"});
    }
}

TEST(SettingsFileSafety, FailedFirstSaveLeavesNoFile)
{
    TempDir dir;
    const auto path = dir.file("config.ini");
    Settings s;
    ResetSettings(s);
    EXPECT_FALSE(SaveSettings(s, path, nullptr, FailingOps(FailingOps::Fail::Write)));
    EXPECT_TRUE(FolderEntries(dir).empty());

    // A first save that works creates the file with the usual permissions.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(SaveSettings(s, path));
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(SettingsFileSafety, SaveThroughASymbolicLinkReplacesItsTarget)
{
    TempDir dir;
    WriteFile(dir.file("real.ini"), "[颜色]\n背景颜色=1\n");
    std::filesystem::create_symlink(dir.file("real.ini"), dir.file("config.ini"));
    Settings s;
    LoadSettings(s, dir.file("config.ini"));
    EXPECT_EQ(s.backColour, 1);
    ASSERT_TRUE(SaveSettings(s, dir.file("config.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("config.ini")));
    EXPECT_NE(ReadFile(dir.file("real.ini")).find("字体大小=10"), std::string::npos);
}

TEST(SettingsFileValues, FontSizeOutsideSixToSeventyTwoUsesTheDefault)
{
    struct Case {
        const char* stored;
        int used;
    };
    const Case cases[] = {{"6", 6},   {"14", 14},  {"72", 72},     {"5", 10},   {"73", 10},
                          {"0", 10},  {"-12", 10}, {"100000", 10}, {"abc", 10}, {"71.9", 71}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        const auto path = dir.file("config.ini");
        WriteFile(path, std::string("[字体]\n字体大小=") + c.stored + "\n");
        Settings s;
        LoadSettings(s, path);
        EXPECT_EQ(ListFontSize(s), c.used);
    }
    // The stored value is the user's: the next save writes it back unchanged.
    TempDir dir;
    const auto path = dir.file("config.ini");
    WriteFile(path, "[字体]\n字体大小=100000\n");
    Settings s;
    LoadSettings(s, path);
    ASSERT_TRUE(SaveSettings(s, path));
    EXPECT_NE(ReadFile(path).find("字体大小=100000\n"), std::string::npos);
}

TEST(SettingsFileValues, WindowLayoutHasASectionOfItsOwn)
{
    TempDir dir;
    const auto path = dir.file("config.ini");
    const std::string before = "[预览选项]\n自动预览=开\n; keep me\n[其他]\nx=1\n";
    WriteFile(path, before);
    Settings s;
    LoadSettings(s, path);
    EXPECT_EQ(LoadWindowLayout(path), WindowLayout{});

    WindowLayout layout;
    layout.hasGeometry = true;
    layout.left = -20;
    layout.top = 35;
    layout.width = 900;
    layout.height = 640;
    layout.maximized = true;
    layout.columnWidths = {180, 320, 200, 100, 96};
    ASSERT_TRUE(SaveSettings(s, path, &layout));
    EXPECT_EQ(LoadWindowLayout(path), layout);
    const auto text = ReadFile(path);
    EXPECT_EQ(text.rfind(before.substr(0, 30), 0), 0u) << text;
    EXPECT_NE(text.find("[窗口]\n左边=-20\n顶边=35\n宽度=900\n高度=640\n最大化=开\n"
                        "列宽=180,320,200,100,96\n"),
              std::string::npos)
        << text;
    Settings again;
    LoadSettings(again, path);
    EXPECT_EQ(again, s);

    // Values no window can have are not restored.
    WriteFile(path, "[窗口]\n宽度=0\n高度=500\n列宽=100,-5,7\n");
    const auto odd = LoadWindowLayout(path);
    EXPECT_FALSE(odd.hasGeometry);
    EXPECT_EQ(odd.columnWidths, std::vector<int>{100});
}

// The settings file is read without a copy per line: a 20 MB file of short lines loads,
// saves and loads again inside an address-space limit of a few times its size. The work
// runs in a child process, so that the limit binds only there.
TEST(SettingsFileSafety, LargeFileLoadsInSmallMemory)
{
    TempDir dir;
    const auto path = dir.file("config.ini");
    constexpr std::size_t kFileSize = 20u << 20;
    {
        std::ofstream out(path, std::ios::binary);
        out << "[预览选项]\n预览数量=33\n[垃圾]\n";
        std::size_t written = 0;
        for (unsigned i = 0; written < kFileSize; ++i) {
            const std::string line = "k" + std::to_string(i % 1000) + "=v\n";
            out << line;
            written += line.size();
        }
        out << "[字体]\n字体大小=12\n";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Whatever the process already maps, plus three times the file.
        std::ifstream status("/proc/self/status");
        std::string word;
        unsigned long vmKb = 0;
        while (status >> word)
            if (word == "VmSize:") {
                status >> vmKb;
                break;
            }
        const rlim_t limit = vmKb * 1024 + 3 * kFileSize;
        const rlimit rl{limit, limit};
        if (vmKb == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0)
            ::_exit(3);
        Settings s;
        LoadSettings(s, path);
        if (s.previewCount != 33 || s.fontSize != 12)
            ::_exit(4);
        s.fontSize = 13;
        if (!SaveSettings(s, path))
            ::_exit(5);
        Settings again;
        LoadSettings(again, path);
        ::_exit(again.fontSize == 13 ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
