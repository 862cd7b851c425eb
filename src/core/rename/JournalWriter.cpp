#include "rename/JournalWriter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/FileCalls.h"
#include "platform/LargeTables.h"
#include "rename/FolderIdentities.h"
#include "rename/JournalStore.h"

namespace {

// Records are written in blocks and the disk is flushed every so many records: a kill or a
// power cut may take the last ones, and recovery finds those moves by the files'
// identities, so the cost stays far below one system call per move.
constexpr std::size_t kRecordsPerWrite = 256;
constexpr std::size_t kRecordsPerSync = 4096;

}  // namespace

// Flushes the journal to the disk whenever asked, on its own thread. Requests made while a
// flush runs are served by one more flush after it.
class JournalWriter::Syncer {
public:
    explicit Syncer(int fd) : fd_(fd), thread_([this] { Loop(); }) {}
    ~Syncer()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Syncer(const Syncer&) = delete;
    Syncer& operator=(const Syncer&) = delete;

    void Ask()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            asked_ = true;
        }
        wake_.notify_one();
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return asked_ || stop_; });
            if (!asked_)
                return;
            asked_ = false;
            lock.unlock();
            SyncFileData(fd_);
            lock.lock();
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once the rest is ready
};

void JournalWriter::ListAhead(std::string folder, FolderIdentity listed, ListingSize expected)
{
    if (fd_ >= 0 || folder.empty())
        return;
    ahead_.reset();
    ahead_ = IdentityListingAhead::Start(std::move(folder), listed, expected);  // else Begin lists it
}

JournalWriter::JournalWriter(std::string journalFolder, const FileOps& ops)
    : folder_(std::move(journalFolder)), ops_(ops)
{
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
}

JournalWriter::~JournalWriter()
{
    if (pruner_.joinable())
        pruner_.join();
    // A writer dropped without Finish leaves the journal open-ended on purpose: that is
    // what an interrupted batch looks like. The records it holds are written, as they
    // would be by a process that stops between two moves.
    if (fd_ >= 0) {
        Flush(false);
        Close();
    }
}

void JournalWriter::Close()
{
    syncer_.reset();  // any flush under way ends first
    CloseFile(fd_);
    fd_ = -1;
}

namespace {

// Text on its way into a file, written whenever a piece of it has gathered: the buffer
// stays small and warm in the cache, where the whole plan of a large batch would be fresh
// memory to fault in and then a cold copy into the file.
class ChunkedText {
public:
    ChunkedText(const FileOps& ops, int fd) : ops_(ops), fd_(fd) { text.reserve(kChunk + kChunk / 4); }

    std::string text;

    // Writes what has gathered once it reaches a piece's size.
    void Spill()
    {
        if (text.size() >= kChunk)
            Drain();
    }
    // Writes everything gathered and starts its way to the disk, so that the flush at the
    // end waits for the last piece only; false once any write has failed.
    bool Drain()
    {
        errno = 0;
        if (ok_ && !WriteAll(ops_, fd_, text)) {
            ok_ = false;
            error_ = errno != 0 ? errno : ENOSPC;  // a write of no bytes: the disk is full
        }
        if (ok_ && !text.empty()) {
            StartWriteBack(fd_, written_, text.size());
            written_ += text.size();
        }
        text.clear();
        return ok_;
    }
    // The errno value of the write that failed.
    int error() const { return error_; }

private:
    static constexpr std::size_t kChunk = 256 * 1024;
    const FileOps& ops_;
    int fd_;
    std::size_t written_ = 0;
    bool ok_ = true;
    int error_ = 0;
};

// Whether two views of folder texts name the same folder; the moves of one folder share
// one text, so the bytes are compared only when the views differ.
bool SameFolder(std::string_view a, std::string_view b)
{
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

// The plan's "m" lines: each move with its row's identity, the identities looked up in each
// folder as it comes (the later moves of a row start from a name that does not exist yet).
// Rows are small numbers: tables by row number, not maps.
void AppendMoveLines(ChunkedText& out, std::size_t count,
                     const std::function<JournalMoveView(std::size_t)>& moveAt,
                     IdentityLookup& lookup, std::vector<FileIdentity>& rowIdentity)
{
    // One pass for the rows met and each folder's count of rows whose identity is to be
    // looked up.
    std::vector<char> seen;
    seen.reserve(count);
    std::unordered_map<std::string_view, std::size_t> rowsInFolder;
    {
        std::size_t* rows = nullptr;
        std::string_view folder;
        for (std::size_t k = 0; k < count; ++k) {
            const JournalMoveView move = moveAt(k);
            if (move.row < 0)
                continue;
            const auto r = static_cast<std::size_t>(move.row);
            if (r >= seen.size())
                seen.resize(r + 1, 0);
            if (std::exchange(seen[r], 1) || move.known.known())
                continue;
            if (!rows || !SameFolder(move.folder, folder)) {
                folder = move.folder;
                rows = &rowsInFolder[folder];
            }
            ++*rows;
        }
    }
    // 16 bytes a row, written at random: offered for huge pages.
    rowIdentity.clear();
    ReserveLarge(rowIdentity, seen.size());
    rowIdentity.resize(seen.size());
    std::fill(seen.begin(), seen.end(), 0);
    // The folder of the moves met last, compared once per move: its row count, its escaped
    // form, and whether the lookup may still be in another folder.
    std::size_t rows = 0;
    std::string_view folder;
    std::string escapedFolder;
    bool lookupToCheck = true;
    std::string& text = out.text;
    for (std::size_t k = 0; k < count; ++k) {
        const JournalMoveView move = moveAt(k);
        if (k == 0 || !SameFolder(move.folder, folder)) {
            folder = move.folder;
            const auto it = rowsInFolder.find(folder);
            rows = it == rowsInFolder.end() ? 1 : it->second;
            escapedFolder.clear();
            AppendJournalField(escapedFolder, folder);
            lookupToCheck = true;
        }
        FileIdentity identity;
        const auto r = static_cast<std::size_t>(move.row);
        if (move.row >= 0 && std::exchange(seen[r], 1)) {
            identity = rowIdentity[r];  // a later move of the row: the same file
        } else {
            if (move.known.known()) {
                identity = move.known;
            } else {
                if (lookupToCheck) {
                    lookup.Use(folder, move.listed, rows, move.from);
                    lookupToCheck = false;
                }
                identity = lookup.Get(move.from);
            }
            if (move.row >= 0)
                rowIdentity[r] = identity;
        }
        AppendMoveLine(text, move.row, identity, escapedFolder, move.from, move.to);
        out.Spill();
    }
}

}  // namespace

bool JournalWriter::Begin(JournalKind kind, const std::vector<JournalMove>& moves,
                          const std::string& undoes)
{
    return Begin(
        kind, moves.size(),
        [&](std::size_t k) {
            const JournalMove& m = moves[k];
            return JournalMoveView{m.row, m.folder, m.from, m.to};
        },
        undoes);
}

bool JournalWriter::Begin(JournalKind kind, std::size_t count,
                          const std::function<JournalMoveView(std::size_t)>& moveAt,
                          const std::string& undoes)
{
    if (fd_ >= 0) {
        error_ = EBUSY;
        return false;
    }
    if (folder_.empty()) {
        error_ = ENOENT;
        return false;
    }
    // The journal folder is private to the user.
    if (!MakeFolderPath(folder_, 0700)) {
        error_ = errno;
        return false;
    }
    error_ = 0;

    // The plan is written to a private file first and linked under its id only once it
    // is whole on the disk, so a journal is never seen half-written.
    // An unnamed file (O_TMPFILE) is invisible to every other process until then; where
    // the file system lacks it, a named one whose name no journal reader looks at.
    std::string temp;
    int fd = CreateUnnamedFile(folder_, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        temp = folder_ + kJournalPlanPrefix + std::to_string(ProcessId()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this));
        RemoveFile(temp);
        fd = CreateForAppending(temp, 0600);
        if (fd < 0) {
            error_ = errno;
            return false;
        }
    }
    LockFile(fd);

    ChunkedText out(ops_, fd);
    std::string& text = out.text;
    text = JournalHeaderText(kind, std::time(nullptr), undoes);
    {
        std::unique_ptr<IdentityListingAhead> ahead = std::move(ahead_);
        IdentityLookup fresh;
        AppendMoveLines(out, count, moveAt, ahead ? ahead->Take() : fresh, rowIdentities_);
    }
    text += kBeginLine;

    bool linked = false;
    if (!out.Drain())
        error_ = out.error();
    else if (errno = 0; !ops_.Sync(fd))
        error_ = errno != 0 ? errno : EIO;
    else {
        // Ids grow: one more than the largest present; link() fails on a taken name, which
        // settles a race with another process that picked the same id.
        const auto files = JournalFiles(folder_);
        std::uint64_t next = files.empty() ? 1 : files.back().first + 1;
        for (int attempt = 0; attempt < 1000 && !linked; ++attempt, ++next) {
            id_ = std::to_string(next);
            path_ = folder_ + id_ + kJournalSuffix;
            linked = unnamed ? NameUnnamedFile(fd, path_) : LinkFile(temp, path_);
            if (!linked && errno != EEXIST) {
                error_ = errno;
                break;
            }
        }
        if (!linked && error_ == 0)
            error_ = EEXIST;  // a thousand ids taken by others meanwhile
    }
    if (!unnamed)
        RemoveFile(temp);
    if (!linked) {
        CloseFile(fd);
        id_.clear();
        path_.clear();
        return false;
    }
    SyncFolderPath(folder_);
    fd_ = fd;
    unsynced_ = 0;
    // The new journal is not finished, so pruning now keeps as many finished ones as
    // Finish will, less at most one: removing large journals (their pages freed, their
    // blocks released) costs the batch nothing while it runs beside it.
    if (!pruner_.joinable())
        pruner_ = std::thread([folder = folder_] { PruneJournals(folder); });
    return true;
}

bool JournalWriter::Resume(const JournalBatch& batch)
{
    JournalBatch now;
    return Resume(batch, now) && fd_ >= 0;
}

bool JournalWriter::Resume(const JournalBatch& found, JournalBatch& now)
{
    now = JournalBatch();
    if (fd_ >= 0)
        return false;
    BeforeJournalLock(found.path);
    const int fd = OpenForAppending(found.path);
    if (fd < 0)
        return false;
    if (!TryLockFile(fd)) {
        CloseFile(fd);
        return false;
    }
    // Read again under the lock: what the journal says now is what recovery acts on.
    if (!ReadJournal(found.path, now)) {
        CloseFile(fd);
        return false;
    }
    if (now.complete || !now.headerRead) {
        CloseFile(fd);
        return true;
    }
    // A torn last line is cut off, so that it cannot join the first record appended now
    // (a cut "d 1" of "d 12" would read as another move).
    std::string text;
    ReadWholeOpenFile(fd, text);
    const auto lastBreak = text.rfind('\n');
    const auto whole = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    if (whole != text.size() && !SystemFileOps().Truncate(fd, whole)) {
        CloseFile(fd);
        return false;
    }
    id_ = now.id;
    path_ = now.path;
    fd_ = fd;
    unsynced_ = 0;
    return true;
}

void JournalWriter::Record(char kind, std::size_t move)
{
    if (fd_ < 0)
        return;
    AppendRecordLine(pending_, kind, move);
    if (++unsynced_ % kRecordsPerWrite == 0)
        Flush(unsynced_ >= kRecordsPerSync);
}

void JournalWriter::Flush(bool sync)
{
    if (!pending_.empty())
        WriteAll(SystemFileOps(), fd_, pending_);
    pending_.clear();
    if (sync) {
        if (!syncer_) {
            try {
                syncer_ = std::make_unique<Syncer>(fd_);
            } catch (const std::system_error&) {
                // No thread to be had: the batch waits for the flush itself.
            }
        }
        if (syncer_)
            syncer_->Ask();
        else
            SyncFileData(fd_);
        unsynced_ = 0;
    }
}

void JournalWriter::Done(std::size_t move)
{
    Record('d', move);
}

void JournalWriter::Failed(std::size_t move)
{
    Record('f', move);
}

void JournalWriter::Reversed(std::size_t move)
{
    Record('r', move);
}

void JournalWriter::BeginRecords()
{
    if (fd_ >= 0)
        pending_ += kBeginLine;
}

void JournalWriter::Renamed(std::size_t move, const std::string& name)
{
    if (fd_ < 0)
        return;
    AppendRenamedLine(pending_, move, name);
}

void JournalWriter::Finish(int renamedRows)
{
    if (fd_ < 0)
        return;
    AppendEndLine(pending_, renamedRows);
    Flush(false);
    syncer_.reset();
    SyncFileData(fd_);
    Close();
    if (pruner_.joinable())
        pruner_.join();
    // The batch is history now: the oldest finished batches beyond the number kept go.
    PruneJournals(folder_);
}
