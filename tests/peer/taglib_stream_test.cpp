// The stream TagLib edits a file through: each edit a saver makes (write in place, insert
// with a longer or shorter replacement, removal, cut) leaves the bytes a string edited the
// same way holds, also where the tail moves in more than one chunk.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "TestUtil.h"
#include "tags/TaglibStream.h"

namespace {

TagLib::ByteVector Bytes(const std::string& text)
{
    return TagLib::ByteVector(text.data(), static_cast<unsigned int>(text.size()));
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

TEST(TaglibStream, EditsMatchTheSameEditsOfAString)
{
    struct Case {
        const char* what;
        std::size_t size;      // bytes of the file before
        std::string data;      // what is inserted
        unsigned long start;   // where
        unsigned long replace; // bytes it replaces (removeBlock: data empty)
    };
    const std::size_t big = 3 * 1024 * 1024 + 17;  // more than one chunk of a move
    const Case cases[] = {
        {"same length", 100, "XYZ", 10, 3},
        {"grows in the middle", 100, "XYZXYZ", 10, 2},
        {"shrinks in the middle", 100, "X", 10, 30},
        {"pure insertion", 100, "XY", 0, 0},
        {"shrinks at the end", 100, "X", 90, 10},
        {"replacement past the end", 100, "XY", 95, 50},
        {"append", 100, "XY", 100, 0},
        {"removal", 100, "", 20, 30},
        {"large tail grows", big, std::string(5000, 'Q'), 1000, 10},
        {"large tail shrinks", big, "Q", 1000, 70000},
    };
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("f");
        const std::string before = Pattern(c.size);
        testutil::WriteFile(path, before);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        {
            TaglibStream stream(fd, path, true);
            if (c.data.empty())
                stream.removeBlock(c.start, c.replace);
            else
                stream.insert(Bytes(c.data), c.start, c.replace);
            EXPECT_EQ(stream.failure(), 0);
            std::string expected = before;
            const std::size_t start = std::min<std::size_t>(c.start, expected.size());
            expected.replace(start, std::min<std::size_t>(c.replace, expected.size() - start), c.data);
            EXPECT_EQ(stream.length(), static_cast<long>(expected.size()));
            ::close(fd);
            EXPECT_TRUE(testutil::ReadFile(path) == expected);
        }
    }
}

// Reads by position with a seek from each end, through the window and past it; a length
// beyond the file gives what is there.
TEST(TaglibStream, ReadsWhatIsThere)
{
    testutil::TempDir dir;
    const std::string path = dir.file("f");
    const std::string bytes = Pattern(100000);
    testutil::WriteFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TaglibStream stream(fd, path, false);
    auto read = [&](unsigned long n) {
        const TagLib::ByteVector got = stream.readBlock(n);
        return std::string(got.data(), got.size());
    };
    EXPECT_EQ(read(4), bytes.substr(0, 4));
    EXPECT_EQ(read(10), bytes.substr(4, 10));
    stream.seek(-8, TagLib::IOStream::End);
    EXPECT_EQ(read(1000000), bytes.substr(bytes.size() - 8));
    EXPECT_EQ(read(5), "");
    stream.seek(50000);
    stream.seek(-20000, TagLib::IOStream::Current);
    EXPECT_EQ(stream.tell(), 30000);
    EXPECT_EQ(read(40000), bytes.substr(30000, 40000));
    // A read-only stream changes nothing and says so.
    stream.insert(Bytes("X"), 0, 0);
    EXPECT_NE(stream.failure(), 0);
    EXPECT_EQ(testutil::ReadFile(path), bytes);
    ::close(fd);
}

}  // namespace
