// The two sides of the kill test for tag writes (kill_tag_writes.sh).
//   tag_kill_helper make PATH AUDIO     writes a ~5 MB MP3 (an ID3v2 tag with a picture,
//                                       MPEG frames, an ID3v1 block) and its audio bytes
//   tag_kill_helper write PATH          rewrites both tags of PATH over and over, with
//                                       titles of changing length (so the audio moves),
//                                       until it is killed
//   tag_kill_helper check PATH AUDIO    exit 0 when PATH is whole: one readable ID3v2 tag,
//                                       exactly the audio of AUDIO, an ID3v1 block
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Make(const std::string& path, const std::string& audioPath)
{
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417-byte frames, each a little different.
    std::string audio;
    for (int i = 0; audio.size() < 5 * 1024 * 1024; ++i) {
        std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, static_cast<char>(i));
        frame[4] = static_cast<char>(i >> 8);
        audio += frame;
    }
    WriteAll(audioPath, audio);
    WriteAll(path, audio);
    TagRecord r;
    r.title = "Start";
    r.artist = "Kill test";
    if (!WriteId3v2Tag(path, r) || !WriteId3v1Tag(path, r))
        return 1;
    return 0;
}

int Write(const std::string& path)
{
    for (unsigned n = 0;; ++n) {
        TagRecord r;
        r.title = "Title " + std::string(n % 2000, 'x');  // tags of 1 to 3 KB
        r.artist = "Kill test";
        r.comment = std::to_string(n);
        if (!WriteId3v2Tag(path, r) || !WriteId3v1Tag(path, r)) {
            std::fprintf(stderr, "write %u failed\n", n);
            return 1;
        }
    }
}

int Check(const std::string& path, const std::string& audioPath)
{
    const std::string file = ReadAll(path);
    const std::string audio = ReadAll(audioPath);
    const auto header = ParseId3v2Header(file);
    if (!header) {
        std::fprintf(stderr, "%s: no ID3v2 tag\n", path.c_str());
        return 1;
    }
    const std::uint64_t tag = Id3v2TagLength(*header);
    if (file.size() != tag + audio.size() + 128 || file.compare(tag, audio.size(), audio) != 0 ||
        file.compare(file.size() - 128, 3, "TAG") != 0) {
        std::fprintf(stderr, "%s: torn (%zu bytes)\n", path.c_str(), file.size());
        return 1;
    }
    InputFile in;
    TagRecord v1, v2;
    if (!in.open(path) || !ReadId3v2(in, v2) || !ReadId3v1(in, v1) || v2.artist != "Kill test" ||
        v1.artist != "Kill test") {
        std::fprintf(stderr, "%s: tags unreadable\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4)
        return Make(argv[2], argv[3]);
    if (mode == "write" && argc == 3)
        return Write(argv[2]);
    if (mode == "check" && argc == 4)
        return Check(argv[2], argv[3]);
    std::fprintf(stderr, "usage: tag_kill_helper make|write|check PATH [AUDIO]\n");
    return 2;
}
