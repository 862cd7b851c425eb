// The later extension of the genre table (126..191) as mutagen (Debian's python3-mutagen)
// names it, so that a genre number reads the same here as there.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tags/GenreTable.h"

namespace {

std::vector<std::string> MutagenGenres()
{
    std::vector<std::string> names;
    std::FILE* pipe = ::popen("/usr/bin/python3 -c 'import mutagen.id3\n"
                              "for g in mutagen.id3.TCON.GENRES: print(g)' 2>/dev/null",
                              "r");
    if (!pipe)
        return names;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    ::pclose(pipe);
    return names;
}

TEST(GenrePeer, ExtensionIsNamedAsMutagenNamesIt)
{
    const std::vector<std::string> names = MutagenGenres();
    if (names.empty())
        GTEST_SKIP() << "python3-mutagen is not installed (setup.sh installs it)";
    ASSERT_EQ(static_cast<int>(names.size()), kGenreCount);
    for (int n = 126; n < kGenreCount; ++n)
        EXPECT_EQ(GenreName(n), names[static_cast<std::size_t>(n)]) << n;
}

}  // namespace
