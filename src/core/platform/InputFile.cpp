#include "platform/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp StampOf(const struct stat& st)
{
    FileStamp s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
}

}  // namespace

bool StampFile(const std::string& path, FileStamp& stamp, bool* plain)
{
    struct stat st {};
    // The entry itself first: a symbolic link costs a second call, a file only the one.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return false;
    stamp = StampOf(st);
    if (plain)
        *plain = !link && st.st_nlink == 1;
    return true;
}

InputFile::~InputFile()
{
    close();
}

bool InputFile::open(const std::string& path)
{
    close();
    // O_NONBLOCK: a FIFO listed under an .mp3 name must not hang the preview waiting for a
    // writer; it is refused below like every other file that is not a regular file.
    // Without following a symbolic link first, to learn whether the path names the file
    // itself; a link costs a second open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    bool link = false;
    if (fd < 0 && errno == ELOOP) {
        link = true;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    stamp_ = StampOf(st);
    plain_ = !link && st.st_nlink == 1;
    return true;
}

void InputFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    stamp_ = {};
    plain_ = false;
}

std::size_t InputFile::readAt(std::uint64_t offset, std::size_t n, std::string& out) const
{
    out.clear();
    if (fd_ < 0 || offset >= stamp_.size)
        return 0;
    // The size was checked at open; never allocate more than the file can give.
    if (n > stamp_.size - offset)
        n = static_cast<std::size_t>(stamp_.size - offset);
    out.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, out.data() + done, n - done,
                                  static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    out.resize(done);
    return done;
}
