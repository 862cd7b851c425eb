#pragma once
// Helpers shared by the fuzz targets: a scratch folder for the file-based targets and a
// check that stops the run with a message when an invariant fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fuzz {

// A folder of this process for scratch files, on tmpfs when there is one; removed with
// what it holds when the process ends normally.
inline const std::string& ScratchFolder()
{
    struct Scratch {
        std::string folder;
        ~Scratch()
        {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    };
    static const Scratch scratch{[] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tq-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }()};
    return scratch.folder;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stops the run: libFuzzer then keeps the input as a crash artifact.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "invariant failed: %s\n", what);
    std::abort();
}

inline void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

}  // namespace fuzz
