#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WriteFailure.h"

namespace {

// The size of the open file when it is a regular file; closes it and gives -1 otherwise,
// with the cause noted when `note`.
int KeepRegular(int fd, std::uint64_t& size, bool note)
{
    if (fd < 0) {
        if (note)
            NoteWriteErrno(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (note)
            NoteWriteErrno(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (note)
            NoteWriteFailure(WriteFailure::NotRegular);
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

}  // namespace

int OpenRegularForEdit(const std::string& path, std::uint64_t& size)
{
    return KeepRegular(::open(path.c_str(), O_RDWR | O_CLOEXEC), size, true);
}

int OpenRegularForReading(const std::string& path, std::uint64_t& size)
{
    return KeepRegular(::open(path.c_str(), O_RDONLY | O_CLOEXEC), size, false);
}
