// Prints the ID3v2 tag of an MP3 file as TagLib reads it, one frame a line: its ID, its
// text and a hash of the frame as TagLib renders it again (so that any value TagLib keeps
// shows up, not only the text). The library test compares these lists before and after
// each write. "none" for a file without an ID3v2 tag.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: taglib_frames FILE\n";
        return 2;
    }
    TagLib::MPEG::File file(argv[1], false);
    if (!file.isValid())
        return 1;
    if (!file.hasID3v2Tag()) {
        std::cout << "none\n";
        return 0;
    }
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    std::cout << "version " << tag->header()->majorVersion() << '\n';
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
        const TagLib::ByteVector bytes = frame->render();
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        const TagLib::ByteVector id = frame->frameID();
        std::cout << std::string(id.data(), id.size()) << '\t' << frame->toString().to8Bit(true) << '\t' << hex << '\n';
    }
    return 0;
}
