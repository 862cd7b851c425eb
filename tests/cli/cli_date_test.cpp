// The command line's names from dates: --date with its source and clock correction, run as
// a separate process on copies of photos and movies stamped by exiftool and ffmpeg.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "DatedMedia.h"
#include "TestUtil.h"

using testutil::TempDir;

namespace {

// Replaces every "{d}" with the work folder's path, as the expected json's "folder" field needs.
std::string Expand(std::string text, const std::string& folder)
{
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
        text.replace(at, 3, folder);
    return text;
}

// The names in a folder.
std::vector<std::string> Names(const std::filesystem::path& root)
{
    // Names are sorted so the comparison with a case's `after` does not depend on directory order.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The stamped media are built once for the whole suite and copied into each row's own folder,
// because renames change them.
class CliDates : public ::testing::Test {
protected:
    static void SetUpTestSuite() { media_ = DatedMediaFolder(); }
    void SetUp() override
    {
        // `media_` stays null when building the media failed, so every test stops here instead of
        // dereferencing it.
        ASSERT_NE(media_, nullptr) << "tests/data/make_dated_media.sh failed";
        // The command line inherits the zone: movie times are shown in it.
        if (const char* old = std::getenv("TZ"))
            oldZone_ = old;
        // The child process inherits this environment, so movie times shown in the local zone come
        // out in UTC and match the table.
        setenv("TZ", "UTC0", 1);
    }
    void TearDown() override
    {
        // Restores the zone the process had, or removes TZ if it had none, so later suites see the
        // environment unchanged.
        if (oldZone_)
            setenv("TZ", oldZone_->c_str(), 1);
        else
            unsetenv("TZ");
    }

    static const TempDir* media_;
    std::optional<std::string> oldZone_;
};
const TempDir* CliDates::media_ = nullptr;

struct Case {
    const char* title;
    std::vector<std::string> files;  // copied from the stamped media
    std::vector<std::string> args;
    int status;
    std::string out;         // exact stdout, "*" for not checked
    std::string errHas;      // a part of stderr ("": stderr must be empty)
    std::vector<std::string> after;  // the folder's names afterwards; empty: as before
};

TEST_F(CliDates, TableOfInvocations)
{
    // The shifts use [days:]hours:minutes. For example, original.jpg's 10:20:30 on 2023-05-01
    // minus 10:21 gives 2023-04-30 23:59:30, and movie.mov's 2022-12-31 23:30 minus 1:23:45 gives
    // 2022-12-29 23:45.
    const std::vector<Case> cases{
        {"capture dates; a photo without one keeps its name and is reported",
         {"original.jpg", "no_date.jpg", "movie.mov"},
         {"preview", "--date", "#Y#M#D_#h#m#s", "--date-source", "exif", "{d}"}, 1,
         "movie.mov\t20221231_233000.mov\nno_date.jpg\tno_date.jpg\t无拍摄时间\n"
         "original.jpg\t20230501_102030.jpg\n",
         "", {}},
        {"the default source falls back to the modification time",
         {"no_date.jpg"}, {"preview", "--date", "#Y-#M-#D", "{d}"}, 0, "no_date.jpg\t2001-02-03.jpg\n", "", {}},
        {"json carries the reason", {"no_date.jpg"},
         {"preview", "--date", "#Y", "--date-source", "exif", "--json", "{d}"}, 1,
         "[\n {\"folder\":\"{d}/\",\"old\":\"no_date.jpg\",\"new\":\"no_date.jpg\",\"status\":\"conflict\","
         "\"reason\":\"无拍摄时间\"}\n]\n",
         "", {}},
        {"a burst of one second conflicts", {"burst_1.jpg", "burst_2.jpg"},
         {"preview", "--date", "#Y#M#D_#h#m#s", "{d}"}, 1,
         "burst_1.jpg\t20220815_140005.jpg\nburst_2.jpg\t20220815_140005.jpg\t与第 1 行的新文件名相同\n", "", {}},
        {"a burst numbered on request is renamed", {"burst_1.jpg", "burst_2.jpg", "burst_3.jpg"},
         {"rename", "--date", "#Y#M#D_#h#m#s", "--auto-number-conflicts", "{d}"}, 0, "*", "",
         {"20220815_140005 (1).jpg", "20220815_140005 (2).jpg", "20220815_140005.jpg"}},
        {"a correction forward across midnight, month and year", {"movie.mp4", "original.png"},
         {"rename", "--date", "#Y#M#D_#h#m", "--shift", "+0:45", "{d}"}, 0, "*", "",
         {"20230101_0015.mp4", "20230501_1105.png"}},
        {"back across midnight and the month's start", {"original.jpg"},
         {"rename", "--date", "#Y#M#D_#h#m#s", "--shift", "-10:21", "{d}"}, 0, "*", "", {"20230430_235930.jpg"}},
        {"days, hours and minutes back", {"movie.mov"},
         {"rename", "--date", "#Y#M#D_#h#m", "--shift", "-1:23:45", "{d}"}, 0, "*", "", {"20221229_2345.mov"}},
        {"forward by hours and minutes", {"original.tif"},
         {"rename", "--date", "#h#m#s_#n", "--shift", "+13:40", "{d}"}, 0, "*", "", {"000030_original.tif"}},
        {"modification time only, with the camera model", {"original.webp", "notes.txt"},
         {"rename", "--date", "#Y_#c", "--date-source", "file", "{d}"}, 0, "*", "",
         {"2001_.txt", "2001_Canon EOS R5.webp"}},
        {"a rename leaves a file without a date where it is and fails", {"original.jpg", "garbage.jpg"},
         {"rename", "--date", "#Y", "--date-source", "exif", "{d}"}, 1, "*", "",
         {"2023.jpg", "garbage.jpg"}},
        {"a correction that does not read", {"original.jpg"}, {"preview", "--date", "#Y", "--shift", "90", "{d}"},
         2, "", "--shift 的值应为", {}},
        {"minutes take two digits", {"original.jpg"}, {"preview", "--date", "#Y", "--shift", "+1:5", "{d}"}, 2, "",
         "--shift 的值应为", {}},
        {"an unknown source", {"original.jpg"},
         {"preview", "--date", "#Y", "--date-source", "camera", "{d}"}, 2, "", "--date-source 的值只能是", {}},
        {"an empty pattern", {"original.jpg"}, {"preview", "--date", "", "{d}"}, 2, "", "不能为空", {}},
        {"the correction belongs to --date", {"original.jpg"},
         {"preview", "--replace", "a", "--with", "b", "--shift", "1:00", "{d}"}, 2, "", "只能与 --date 一起使用", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir work, state;
        for (const std::string& name : c.files) {
            const std::string path = work.file(name);
            std::filesystem::copy_file(media_->file(name), path);
            // 2001-02-03 04:05:06 UTC
            const timespec times[2] = {{981173106, 0}, {981173106, 0}};
            // The stamp gives every copy a known modification time. That is why the file source
            // and the fallback produce "2001" names such as "2001-02-03.jpg".
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        const std::vector<std::string> before = Names(work.path());
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(Expand(arg, work.path().string()));
        // The run's status is not printed on a mismatch here, so a failing row shows only the
        // trace title and the values compared.
        const CliRun run = RunCli(args, work.path().string(), state.path().string());
        EXPECT_EQ(run.status, c.status);
        if (c.out != "*") {
            EXPECT_EQ(run.out, Expand(c.out, work.path().string()));
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        }
        // With `after` empty the names must be as before, so previews and refused rows leave the
        // copies where they are.
        EXPECT_EQ(Names(work.path()), c.after.empty() ? before : c.after);
    }
}

}  // namespace
