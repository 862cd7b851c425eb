#pragma once
// The photos and movies that tests/data/make_dated_media.sh stamps with other programs'
// tools (ImageMagick, exiftool, ffmpeg): made once per test program, in a temporary folder
// removed when the program ends.
#include <cstdlib>
#include <memory>
#include <string>

#include "TestUtil.h"

// The folder that holds them, or null when the script failed.
inline const testutil::TempDir* DatedMediaFolder()
{
    static const std::unique_ptr<testutil::TempDir> folder = []() -> std::unique_ptr<testutil::TempDir> {
        auto made = std::make_unique<testutil::TempDir>();
        const std::string command = std::string(TQ_TEST_DATA) + "/make_dated_media.sh " + made->folder();
        if (std::system(command.c_str()) != 0)
            return nullptr;
        return made;
    }();
    return folder.get();
}
