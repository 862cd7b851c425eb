/*
 * Positioned reads and writes through pread and pwrite, which leave the descriptor's own offset
 * where it was, plus the length from fstat and ftruncate. Each loop restarts a call that a signal
 * interrupted.
 */
#include "platform/DescriptorIo.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

std::size_t ReadAtInto(int fd, std::uint64_t offset, char* out, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero read is the end of the file, and any other error also ends the loop, so the
        // caller sees only a short count.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool WriteAt(int fd, std::uint64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A pwrite of zero bytes would otherwise loop forever; it is made a failure, with EIO in
        // errno.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::int64_t DescriptorLength(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool TruncateDescriptor(int fd, std::uint64_t length)
{
    while (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        if (errno != EINTR)
            return false;
    return true;
}
