// The journal reader and recovery on arbitrary bytes. The bytes become a journal in a
// private state folder, with a few tokens replaced so that a mutation can name the real
// files of a private work folder: "@D/" its folder, "@O/" a second folder, "#a" "#b" "#c"
// "#x" the device and inode of its files a, b, c (h is a second link of c) and of the
// second folder's x. Then the interrupted batches are found and recovered (finished or
// rolled back, by the first byte), and what reads as complete is undone. Whatever the
// bytes: nothing crashes or hangs, every rename, link and unlink is made in a folder that
// a readable plan line of the journal names, and no file is lost or changed: every file
// the folders held keeps at least one name there, with its contents.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "rename/Journal.h"
#include "rename/JournalRecovery.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The private folders, made once per process and removed at its end.
struct Sandbox {
    fs::path root, state, work, other;

    Sandbox()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/tq-journal-fuzz-XXXXXX";
        Check(mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        state = root / "state";
        work = root / "work";
        other = root / "other";
    }
    ~Sandbox()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Sandbox& Box()
{
    static Sandbox box;
    return box;
}

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string IdentityText(const fs::path& path)
{
    struct stat st;
    Check(lstat(path.c_str(), &st) == 0);
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

void Replace(std::string& text, const std::string& token, const std::string& with)
{
    for (std::size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += with.size())
        text.replace(at, token.size(), with);
}

// Contents of every file of the two folders by inode.
std::map<ino_t, std::string> Files()
{
    std::map<ino_t, std::string> files;
    for (const auto& folder : {Box().work, Box().other})
        for (const auto& entry : fs::directory_iterator(folder)) {
            struct stat st;
            if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
                files[st.st_ino] = Read(entry.path());
        }
    return files;
}

// The real calls, each checked to be made in one of the allowed folders.
class CheckedCalls : public RenameCalls {
public:
    explicit CheckedCalls(std::set<std::string> folders) : folders_(std::move(folders)) {}

    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        Allowed(fd);
        return SystemRenameCalls().RenameNoReplace(fd, from, to);
    }
    int Rename(int fd, const char* from, const char* to) override
    {
        Allowed(fd);
        return SystemRenameCalls().Rename(fd, from, to);
    }
    int Link(int fd, const char* from, const char* to) override
    {
        Allowed(fd);
        return SystemRenameCalls().Link(fd, from, to);
    }
    int Unlink(int fd, const char* name) override
    {
        Allowed(fd);
        return SystemRenameCalls().Unlink(fd, name);
    }

private:
    void Allowed(int fd) const
    {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        Check(n > 0);
        Check(folders_.count(std::string(target, static_cast<std::size_t>(n)) + "/") == 1);
    }

    std::set<std::string> folders_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sandbox& box = Box();
    std::error_code ec;
    for (const auto& folder : {box.state, box.work, box.other}) {
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
    }
    Write(box.work / "a", "A");
    Write(box.work / "b", "B");
    Write(box.work / "c", "C");
    Check(link((box.work / "c").c_str(), (box.work / "h").c_str()) == 0);
    Write(box.other / "x", "X");
    const auto before = Files();

    const std::string raw(reinterpret_cast<const char*>(data), size);
    // The reader alone, on the bytes as they are; and the same bytes fed in pieces, cut at
    // places taken from the bytes themselves, read as the whole.
    {
        JournalBatch batch;
        ParseJournal(raw, batch);
        Check(batch.identities.size() == batch.moves.size() && batch.unreadable.size() == batch.moves.size());
        Check(batch.done.size() == batch.moves.size() || !batch.headerRead);
        JournalBatch pieces;
        JournalParser parser(pieces, 4);
        const std::size_t step = size == 0 ? 1 : 1 + data[0] % 17;
        for (std::size_t at = 0; at < raw.size(); at += step)
            parser.Feed(std::string_view(raw).substr(at, step));
        parser.Finish();
        Check(pieces.moves == batch.moves && pieces.identities == batch.identities && pieces.done == batch.done &&
              pieces.failed == batch.failed && pieces.unreadable == batch.unreadable &&
              DamageLines(pieces) == DamageLines(batch) && pieces.complete == batch.complete);
    }

    std::string text = raw;
    Replace(text, "@D/", box.work.string() + "/");
    Replace(text, "@O/", box.other.string() + "/");
    Replace(text, "#a", IdentityText(box.work / "a"));
    Replace(text, "#b", IdentityText(box.work / "b"));
    Replace(text, "#c", IdentityText(box.work / "c"));
    Replace(text, "#x", IdentityText(box.other / "x"));
    const std::string journal = (box.state / "1.journal").string();
    Write(journal, text);

    JournalBatch batch;
    Check(ReadJournal(journal, batch));
    std::set<std::string> folders;
    for (std::size_t m = 0; m < batch.moves.size(); ++m)
        if (!batch.unreadable[m])
            folders.insert(fs::weakly_canonical(batch.moves[m].folder, ec).string() + "/");
    CheckedCalls calls(folders);

    const auto choice = size > 0 && data[0] % 2 ? RecoveryChoice::Rollback : RecoveryChoice::Finish;
    for (const auto& found : FindInterruptedBatches(box.state.string())) {
        bool ok = false;
        const auto out = RecoverBatch(found, choice, ok, calls);
        Check(ok || out.completeBefore);
    }
    JournalBatch now;
    Check(ReadJournal(journal, now));
    if (now.complete)
        UndoJournalledBatch(box.state.string(), now, calls);

    Check(Files() == before);
    return 0;
}
