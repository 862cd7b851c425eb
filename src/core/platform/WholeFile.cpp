#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"

namespace {
constexpr std::size_t kEditRoom = 64 * 1024;
}  // namespace

bool ReadRegularFile(const std::string& path, std::string& out)
{
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // One allocation of the file's size, with a little room for the few lines a settings
    // save adds, so that editing a huge file does not copy it again.
    return ReadWholeOpenFile(fd.get(), out, kEditRoom);
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, const FileOps& ops)
{
    struct stat st;
    bool created = false;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        // The replacement needs a file to replace; O_EXCL never takes over a file that
        // appeared meanwhile, nor writes through a dangling symbolic link.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        ::close(fd);
        created = true;
    } else if (!S_ISREG(st.st_mode)) {
        return false;
    }
    bool written = false;
    {
        AtomicReplacement replacement(path, ops);
        written = replacement.Write(bytes) && replacement.Commit();
    }
    if (!written && created)
        ::unlink(path.c_str());
    return written;
}
