// The process side of the test that a tag write's temporary copy does not outlive the
// process (tests/core/temporary_files_test.cpp).
//   signal_write_helper v1|v2 PATH wait|exit
// Writes a tag to PATH through file operations that stop once the copy of the audio has
// begun: they print "copying" on standard output, then wait for a signal (wait) or end
// the process with exit status 3 (exit), as another thread ending the program would.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"

namespace {

class StoppingOps : public FileOps {
public:
    explicit StoppingOps(bool exitAtOnce) : exitAtOnce_(exitAtOnce) {}

    std::int64_t CopyData(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                          std::size_t size) const override
    {
        const std::int64_t n = FileOps::CopyData(from, fromOffset, to, toOffset, size < 4096 ? size : 4096);
        static const char kMark[] = "copying\n";
        if (::write(STDOUT_FILENO, kMark, sizeof kMark - 1) < 0)
            std::_Exit(4);
        if (exitAtOnce_)
            std::exit(3);
        for (;;)
            ::pause();
        return n;
    }

private:
    bool exitAtOnce_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: signal_write_helper v1|v2 PATH wait|exit\n");
        return 2;
    }
    const std::string tag = argv[1], path = argv[2], mode = argv[3];
    const StoppingOps ops(mode == "exit");
    TagRecord record;
    record.title = "Never written";
    const bool written = tag == "v1" ? WriteId3v1Tag(path, record, ops) : WriteId3v2Tag(path, record, ops);
    return written ? 0 : 1;
}
