#pragma once
// A TagLib stream over an open descriptor, read and written by position: TagLib reads the
// tags of a file the program already holds open (no second open by name), and its savers
// edit the temporary copy of an atomic replacement rather than the file itself. Reads go
// through a small window of the file, as TagLib asks for many short pieces.
#include <cstdint>
#include <string>

#include <taglib/tiostream.h>

class TaglibStream final : public TagLib::IOStream {
public:
    // `fd` stays the caller's; `name` is only what name() reports.
    TaglibStream(int fd, std::string name, bool writable);

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return !writable_; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return static_cast<long>(position_); }
    long length() override;
    void truncate(long length) override;

    // The errno of the first write that failed, 0 when none did: TagLib's savers do not
    // look at what a write gave, so the caller asks afterwards.
    int failure() const { return failure_; }

private:
    // Moves the bytes from `from` to the end of the file so that they start at `to`.
    bool MoveTail(std::uint64_t from, std::uint64_t to);
    void Fail();

    int fd_;
    std::string name_;
    bool writable_;
    std::uint64_t position_ = 0;
    std::int64_t length_ = -1;  // known length, -1 until asked
    // The window of the file last read.
    std::string window_;
    std::uint64_t windowStart_ = 0;
    int failure_ = 0;
};
