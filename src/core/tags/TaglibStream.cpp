/*
 * Adapts a file descriptor to TagLib's stream calls. Reads go through a 16 KiB read-ahead window,
 * while writes and inserts go straight to the file at the current position. An insert or removal
 * shifts the file's tail in 1 MiB chunks. The length is cached and kept current by writes, tail
 * moves and truncation. A failed change records an error code in failure_ and skips the rest of
 * that call, and a stream opened read-only refuses every change with EBADF.
 */
#include "tags/TaglibStream.h"

#include <algorithm>
#include <cerrno>

#include "platform/DescriptorIo.h"

namespace {

// What one read of the file brings into the window; the chunk a move copies at a time.
constexpr std::size_t kWindow = 16 * 1024;
constexpr std::size_t kMoveChunk = 1024 * 1024;

}  // namespace

TaglibStream::TaglibStream(int fd, std::string name, bool writable)
    : fd_(fd), name_(std::move(name)), writable_(writable)
{
}

// length_ below zero means not yet known; a negative DescriptorLength result is cached as 0.
long TaglibStream::length()
{
    if (length_ < 0)
        length_ = std::max<std::int64_t>(DescriptorLength(fd_), 0);
    return static_cast<long>(length_);
}

TagLib::ByteVector TaglibStream::readBlock(unsigned long wanted)
{
    // A declared size beyond the end of the file is cut to what is there before anything
    // is allocated for it.
    const auto size = static_cast<std::uint64_t>(length());
    if (position_ >= size || wanted == 0)
        return {};
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, size - position_));
    TagLib::ByteVector out;
    // A read served wholly from the window copies out of it without touching the disk.
    const bool inWindow = position_ >= windowStart_ && position_ + count <= windowStart_ + window_.size();
    if (inWindow) {
        out.setData(window_.data() + (position_ - windowStart_), static_cast<unsigned int>(count));
    } else if (count < kWindow) {
        window_.resize(kWindow);
        window_.resize(ReadAtInto(fd_, position_, window_.data(), kWindow));
        windowStart_ = position_;
        out.setData(window_.data(), static_cast<unsigned int>(std::min(count, window_.size())));
    } else {
        out.resize(static_cast<unsigned int>(count));
        out.resize(static_cast<unsigned int>(ReadAtInto(fd_, position_, out.data(), count)));
    }
    // The position advances by the bytes returned, so a short read leaves it at the point reached.
    position_ += out.size();
    return out;
}

void TaglibStream::Fail()
{
    // Only the first error is kept; when errno is 0, EIO stands for the failure.
    if (failure_ == 0)
        failure_ = errno != 0 ? errno : EIO;
}

void TaglibStream::writeBlock(const TagLib::ByteVector& data)
{
    if (!writable_) {
        failure_ = failure_ ? failure_ : EBADF;
        return;
    }
    // The window is dropped before any change, so that later reads never return bytes the change
    // replaced.
    window_.clear();
    if (!WriteAt(fd_, position_, std::string_view(data.data(), data.size()))) {
        Fail();
        return;
    }
    position_ += data.size();
    // An unknown length stays unknown until next asked; a known one grows when a write runs past
    // it.
    if (length_ >= 0)
        length_ = std::max<std::int64_t>(length_, static_cast<std::int64_t>(position_));
}

bool TaglibStream::MoveTail(std::uint64_t from, std::uint64_t to)
{
    const auto size = static_cast<std::uint64_t>(length());
    // Tail from beyond the end has nothing to move: count is 0, and only the cached length is set
    // to `to`.
    if (from == to)
        return true;
    std::string chunk;
    const std::uint64_t count = from < size ? size - from : 0;
    if (to > from) {
        // Growing: the last chunk first, so that nothing is overwritten before it moved.
        for (std::uint64_t done = 0; done < count;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kMoveChunk));
            const std::uint64_t at = from + count - done - n;
            chunk.resize(n);
            if (ReadAtInto(fd_, at, chunk.data(), n) != n || !WriteAt(fd_, at + (to - from), chunk))
                return false;
            done += n;
        }
    } else {
        for (std::uint64_t done = 0; done < count;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kMoveChunk));
            chunk.resize(n);
            if (ReadAtInto(fd_, from + done, chunk.data(), n) != n || !WriteAt(fd_, to + done, chunk))
                return false;
            done += n;
        }
        if (!TruncateDescriptor(fd_, to + count))
            return false;
    }
    length_ = static_cast<std::int64_t>(to + count);
    return true;
}

void TaglibStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    if (!writable_) {
        failure_ = failure_ ? failure_ : EBADF;
        return;
    }
    window_.clear();
    const auto size = static_cast<std::uint64_t>(length());
    // Offsets past the end are clamped to it. Example: with size 100, start 90 and replace 20,
    // begin is 90 and end is 100, so the insert appends from 90.
    const std::uint64_t begin = std::min<std::uint64_t>(start, size);
    const std::uint64_t end = std::min<std::uint64_t>(begin + replace, size);
    // The tail is shifted first so that the new data has its exact room, then the data is written
    // over [begin, begin + data size).
    if (!MoveTail(end, begin + data.size())) {
        Fail();
        return;
    }
    if (!WriteAt(fd_, begin, std::string_view(data.data(), data.size()))) {
        Fail();
        return;
    }
    length_ = std::max<std::int64_t>(length_, static_cast<std::int64_t>(begin + data.size()));
    // The position is left just after the inserted data.
    position_ = begin + data.size();
}

void TaglibStream::removeBlock(unsigned long start, unsigned long count)
{
    // A removal is an insert of nothing over the range, which moves the tail down and truncates.
    insert(TagLib::ByteVector(), start, count);
}

void TaglibStream::seek(long offset, Position p)
{
    std::int64_t base = 0;
    if (p == Current)
        base = static_cast<std::int64_t>(position_);
    else if (p == End)
        base = length();
    // A seek before the start lands at 0; one past the end is allowed, and a read from there
    // returns nothing.
    position_ = static_cast<std::uint64_t>(std::max<std::int64_t>(base + offset, 0));
}

void TaglibStream::truncate(long newLength)
{
    if (!writable_) {
        failure_ = failure_ ? failure_ : EBADF;
        return;
    }
    window_.clear();
    if (!TruncateDescriptor(fd_, static_cast<std::uint64_t>(std::max<long>(newLength, 0))))
        Fail();
    // The length is forgotten whether or not truncation succeeded, so the next length() asks the
    // descriptor again.
    length_ = -1;
}
