// Cost of writing tags, against the system calls that any safe way of doing the same
// needs: for ID3v2, copying the file beside itself, flushing and renaming it over the old
// one; for ID3v1, one 128-byte write and a flush.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"

namespace {

// Owns a fresh folder under the system temporary directory, made from the XXXXXX pattern by
// mkdtemp and removed with everything in it when the object is destroyed.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A 4 MB song with a v2.3 tag holding a 60 KB cover, like a typical ripped MP3.
std::string SongBytes()
{
    // A fixed seed, so every run builds the same audio bytes.
    std::mt19937 gen(7);
    std::string audio(4 << 20, '\0');
    for (char& c : audio)
        c = static_cast<char>(gen());
    audio[0] = '\xFF';
    audio[1] = '\xFB';
    TagRecord r;
    r.title = "Title";
    r.artist = "Artist";
    // The 14 bytes in front are the frame's text fields ahead of the picture data; 60000 filler
    // bytes take the place of the image.
    Id3v2Frame cover{"APIC", "APIC", 0, 0, std::string("\0image/jpeg\0\x03\0", 14) + std::string(60000, 'x'), false};
    return *BuildId3v2Tag(r, {cover}) + audio;
}

void Save(const std::string& path, const std::string& bytes)
{
    // Truncates and overwrites; no error is checked.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_WriteId3v2Tag(benchmark::State& state)
{
    // Each benchmark gets its own folder, so runs never share a file.
    BenchFolder folder;
    const std::string path = folder.file("song.mp3");
    const std::string song = SongBytes();
    Save(path, song);
    TagRecord r;
    r.title = "中文歌曲";
    r.artist = "Artist";
    // Every iteration writes the same record to the same file, so from the second one on the file
    // already carries the tag written before.
    for (auto _ : state)
        if (!WriteId3v2Tag(path, r))
            state.SkipWithError("write failed");
    // Throughput counts the whole song once per iteration, the same measure the raw copy uses, so
    // the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(song.size()));
}
BENCHMARK(BM_WriteId3v2Tag)->Unit(benchmark::kMillisecond);

// The floor for a durable replacement that cannot leave a half-written file: copy, flush,
// rename, flush the folder.
void BM_RawCopyFlushRename(benchmark::State& state)
{
    BenchFolder folder;
    const std::string path = folder.file("song.mp3");
    const std::string temp = folder.file(".song.tmp");
    const std::string song = SongBytes();
    Save(path, song);
    // The copy moves the file in 1 MiB chunks.
    std::string buffer(1 << 20, '\0');
    for (auto _ : state) {
        const int in = ::open(path.c_str(), O_RDONLY);
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t n;
        while ((n = ::read(in, buffer.data(), buffer.size())) > 0)
            if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n)
                state.SkipWithError("write failed");
        ::fsync(out);
        ::close(out);
        ::close(in);
        ::rename(temp.c_str(), path.c_str());
        // Flushing the folder makes the rename itself durable, not just the new file's contents.
        const int dirFd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(song.size()));
}
BENCHMARK(BM_RawCopyFlushRename)->Unit(benchmark::kMillisecond);

void BM_WriteId3v1Tag(benchmark::State& state)
{
    BenchFolder folder;
    const std::string path = folder.file("song.mp3");
    // A 1 MiB file of plain bytes with no tag in it, written once before timing.
    Save(path, std::string(1 << 20, 'a'));
    TagRecord r;
    r.title = "中文歌曲";
    r.genre = "17";
    for (auto _ : state)
        if (!WriteId3v1Tag(path, r))
            state.SkipWithError("write failed");
}
BENCHMARK(BM_WriteId3v1Tag)->Unit(benchmark::kMicrosecond);

void BM_RawPwriteFlush(benchmark::State& state)
{
    BenchFolder folder;
    const std::string path = folder.file("song.mp3");
    Save(path, std::string(1 << 20, 'a'));
    const std::string block(128, 'T');
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDWR);
        // Overwrites the last 128 bytes in place, the size of an ID3v1 block, so the file keeps
        // its length and nothing is copied.
        if (::pwrite(fd, block.data(), block.size(), (1 << 20) - 128) != 128)
            state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
    }
}
BENCHMARK(BM_RawPwriteFlush)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
