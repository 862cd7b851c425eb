#include "rename/Journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "rename/ConflictCheck.h"

namespace {

constexpr const char* kMagic = kJournalMagic;
constexpr const char* kSuffix = kJournalSuffix;
constexpr const char* kTempPrefix = "plan-";
// Records are written in blocks and the disk is flushed every so many records: a kill or a
// power cut may take the last ones, and recovery finds those moves by the files'
// identities, so the cost stays far below one system call per move.
constexpr std::size_t kRecordsPerWrite = 256;
constexpr std::size_t kRecordsPerSync = 4096;

bool NeedsEscape(unsigned char c)
{
    return c <= 0x20 || c == '%' || c == 0x7f;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

template <typename T>
bool ParseNumber(const std::string& text, T& value)
{
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto space = line.find(' ', start);
        if (space == std::string::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return fields;
}

// The end record: "end", or "end <rows renamed>" as journals carry it since the count was
// added (-1 in `renamedRows` without it).
bool IsEndRecord(const std::string& line, int& renamedRows)
{
    renamedRows = -1;
    if (line == "end")
        return true;
    int count = 0;
    if (line.compare(0, 4, "end ") != 0 || !ParseNumber(line.substr(4), count) || count < 0)
        return false;
    renamedRows = count;
    return true;
}

bool MakeFolders(const std::string& folder)
{
    // Creates each missing level; the journal folder is private to the user.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Journal file names of a folder with their numeric ids, in id order.
}  // namespace

std::vector<std::pair<std::uint64_t, std::string>> JournalFiles(const std::string& folder)
{
    std::vector<std::pair<std::uint64_t, std::string>> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return files;
    const std::string suffix = kSuffix;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::uint64_t id = 0;
        if (ParseNumber(name.substr(0, name.size() - suffix.size()), id))
            files.emplace_back(id, name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

FileIdentity IdentityOf(int dirFd, const std::string& name)
{
    struct stat st;
    if (dirFd < 0 || fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}


// The identities of the files of a batch, folder by folder. A folder with many rows is
// read once (readdir's inode numbers) instead of one stat per row; where readdir's number
// does not match stat's (some stacked file systems), every name is stat'ed.
class IdentityLookup {
public:
    ~IdentityLookup() { Close(); }

    // Lists `folder` before the batch's plan is known (on another thread while the plan is
    // made); the first Use of the same folder takes the listing over.
    void ListAhead(const std::string& folder, FolderIdentity listed)
    {
        Open(folder, listed);
        read_ = fd_ >= 0 && ReadEntries();
        ahead_ = true;
    }

    // Makes `folder` the one names are looked up in, unless it is already, listing it
    // when `rows` of the batch are in it.
    void Use(std::string_view folder, FolderIdentity listed, std::size_t rows, std::string_view probe)
    {
        if (fd_ >= 0 && folder == folder_ && listed == expected_) {
            if (std::exchange(ahead_, false))
                listed_ = read_ && rows >= kListAtRows && ProbeMatches(probe);
            return;
        }
        Open(folder, listed);
        if (fd_ >= 0 && rows >= kListAtRows && ReadEntries())
            listed_ = ProbeMatches(probe);
    }

    // The identity of `name` in the folder in use.
    FileIdentity Get(std::string_view name) const
    {
        if (listed_) {
            const int e = names_.IndexOf(name, EntryTable::HashOf(name));
            return e < 0 ? FileIdentity{} : FileIdentity{device_, inodes_[static_cast<std::size_t>(e)]};
        }
        return IdentityOf(fd_, std::string(name));
    }

private:
    static constexpr std::size_t kListAtRows = 64;

    // One pass over the folder gives every entry's inode (the folder's device is the
    // entries' device but for a mount point, which the probe catches). False when the
    // folder could not be read whole.
    bool ReadEntries()
    {
        struct stat st;
        if (fstat(fd_, &st) != 0)
            return false;
        device_ = static_cast<std::uint64_t>(st.st_dev);
        const int copy = dup(fd_);
        DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!dir) {
            if (copy >= 0)
                close(copy);
            return false;
        }
        bool whole = true;
        while (const dirent* entry = readdir(dir)) {
            if (!names_.Add(entry->d_name, false)) {
                whole = false;
                break;
            }
            inodes_.push_back(static_cast<std::uint64_t>(entry->d_ino));
        }
        closedir(dir);
        if (whole)
            names_.Build();
        return whole;
    }

    // Whether the listing's number for `probe` is the one stat gives.
    bool ProbeMatches(std::string_view probe) const
    {
        const int e = names_.IndexOf(probe, EntryTable::HashOf(probe));
        return e >= 0 && IdentityOf(fd_, std::string(probe)) ==
                             FileIdentity{device_, inodes_[static_cast<std::size_t>(e)]};
    }

    // Makes `folder` the one in use, nothing known of it yet. A folder that is not the one
    // its rows were listed from gives no identities: the batch renames nothing there.
    void Open(std::string_view folder, FolderIdentity listed)
    {
        Close();
        folder_ = folder;
        expected_ = listed;
        fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd_ >= 0 && listed.known() &&
            (fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != listed.device ||
             static_cast<std::uint64_t>(st.st_ino) != listed.inode)) {
            close(fd_);
            fd_ = -1;
        }
    }

    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        listed_ = false;
        read_ = false;
        ahead_ = false;
        names_ = EntryTable();
        inodes_.clear();
    }

    std::string folder_;
    FolderIdentity expected_;
    int fd_ = -1;
    bool listed_ = false;  // names are looked up in the listing
    bool read_ = false;    // the listing is whole
    bool ahead_ = false;   // listed ahead, not yet checked against a probe
    std::uint64_t device_ = 0;
    EntryTable names_;
    std::vector<std::uint64_t> inodes_;  // by entry number in names_
};

template <typename Number>
void AppendNumber(std::string& out, Number n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void AppendEscaped(std::string& out, std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    // Most fields need no escape at all: one copy.
    if (std::none_of(bytes.begin(), bytes.end(),
                     [](char ch) { return NeedsEscape(static_cast<unsigned char>(ch)); })) {
        out.append(bytes);
        return;
    }
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
}

std::function<void(const std::string&)>& LockHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

void BeforeLock(const std::string& path)
{
    // A copy: the hook may replace itself while it runs.
    if (const auto hook = LockHook())
        hook(path);
}

// Removes the oldest complete journals beyond the number kept.
void PruneJournals(const std::string& folder)
{
    const auto files = JournalFiles(folder);
    if (files.size() < kJournalsKept)
        return;
    std::vector<std::string> complete;
    for (const auto& [id, name] : files)
        if (JournalEndsComplete(folder + name))
            complete.push_back(folder + name);
    const std::size_t keep = kJournalsKept - 1;  // room for the batch about to begin
    for (std::size_t i = 0; i + keep < complete.size(); ++i)
        unlink(complete[i].c_str());
}

// Plans whose process died before linking them under an id: nothing moved for them.
void RemoveStalePlans(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = kTempPrefix;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = open((folder + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.push_back(folder + name);
        close(fd);
    }
    closedir(dir);
    for (const auto& path : stale)
        unlink(path.c_str());
}

}  // namespace

std::string EscapeJournalField(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    AppendEscaped(out, bytes);
    return out;
}

bool UnescapeJournalField(const std::string& field, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            return false;
        const int hi = HexValue(field[i + 1]);
        const int lo = HexValue(field[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::vector<std::vector<std::size_t>> JournalBatch::RowMoves() const
{
    std::vector<std::vector<std::size_t>> rows;
    std::unordered_map<int, std::size_t> slot;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto [it, inserted] = slot.try_emplace(moves[i].row, rows.size());
        if (inserted)
            rows.emplace_back();
        rows[it->second].push_back(i);
    }
    return rows;
}

bool JournalBatch::RowDone(const std::vector<std::size_t>& rowMoves) const
{
    return !rowMoves.empty() &&
           std::all_of(rowMoves.begin(), rowMoves.end(), [this](std::size_t m) { return done[m] != 0; });
}

int JournalBatch::RenamedCount() const
{
    int count = 0;
    for (const auto& row : RowMoves())
        if (RowDone(row) && !RowUnreadable(row) && moves[row.front()].from != moves[row.back()].to)
            ++count;
    return count;
}

std::string JournalBatch::FirstFolder() const
{
    return moves.empty() ? std::string() : moves.front().folder;
}

std::string DefaultJournalFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        std::string folder = state;
        if (folder.back() != '/')
            folder += '/';
        return folder + "tavrel-quillon/";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        std::string folder = home;
        if (folder.back() != '/')
            folder += '/';
        return folder + ".local/state/tavrel-quillon/";
    }
    return {};
}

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
            fdatasync(fd_);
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

// A listing of one folder taken on a thread of its own.
class JournalWriter::Ahead {
public:
    Ahead(std::string folder, FolderIdentity listed)
        : thread_([this, folder = std::move(folder), listed] { lookup_.ListAhead(folder, listed); })
    {
    }
    ~Ahead()
    {
        if (thread_.joinable())
            thread_.join();
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // The listing, once it is done.
    IdentityLookup& Take()
    {
        thread_.join();
        return lookup_;
    }

private:
    IdentityLookup lookup_;
    std::thread thread_;  // last: started once the lookup exists
};

void JournalWriter::ListAhead(std::string folder, FolderIdentity listed)
{
    if (fd_ >= 0 || folder.empty())
        return;
    ahead_.reset();
    try {
        ahead_ = std::make_unique<Ahead>(std::move(folder), listed);
    } catch (const std::system_error&) {
        // No thread to be had: Begin lists the folder itself.
    }
}

JournalWriter::JournalWriter(std::string journalFolder, const FileOps& ops)
    : folder_(std::move(journalFolder)), ops_(ops)
{
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
}

JournalWriter::~JournalWriter()
{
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
    close(fd_);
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
            sync_file_range(fd_, static_cast<off64_t>(written_), static_cast<off64_t>(text.size()),
                            SYNC_FILE_RANGE_WRITE);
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
                     IdentityLookup& lookup)
{
    // One pass for the rows met and each folder's count of rows.
    std::vector<char> seen;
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
            if (std::exchange(seen[r], 1))
                continue;
            if (!rows || !SameFolder(move.folder, folder)) {
                folder = move.folder;
                rows = &rowsInFolder[folder];
            }
            ++*rows;
        }
    }
    std::vector<FileIdentity> rowIdentity(seen.size());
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
            AppendEscaped(escapedFolder, folder);
            lookupToCheck = true;
        }
        FileIdentity identity;
        const auto r = static_cast<std::size_t>(move.row);
        if (move.row < 0 || !std::exchange(seen[r], 1)) {
            if (lookupToCheck) {
                lookup.Use(folder, move.listed, rows, move.from);
                lookupToCheck = false;
            }
            identity = lookup.Get(move.from);
            if (move.row >= 0)
                rowIdentity[r] = identity;
        } else {
            identity = rowIdentity[r];
        }
        text += "m ";
        AppendNumber(text, move.row);
        text += ' ';
        AppendNumber(text, identity.device);
        text += ' ';
        AppendNumber(text, identity.inode);
        text += ' ';
        text += escapedFolder;
        text += ' ';
        AppendEscaped(text, move.from);
        text += ' ';
        AppendEscaped(text, move.to);
        text += '\n';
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
    if (!MakeFolders(folder_)) {
        error_ = errno;
        return false;
    }
    error_ = 0;
    PruneJournals(folder_);

    // The plan is written to a private file first and linked under its id only once it
    // is whole on the disk, so a journal is never seen half-written.
    // An unnamed file (O_TMPFILE) is invisible to every other process until then; where
    // the file system lacks it, a named one whose name no journal reader looks at.
    std::string temp;
    int fd = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        temp = "/proc/self/fd/" + std::to_string(fd);
    } else {
        temp = folder_ + kTempPrefix + std::to_string(getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this));
        unlink(temp.c_str());
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = errno;
            return false;
        }
    }
    const bool unnamed = temp.compare(0, 6, "/proc/") == 0;
    flock(fd, LOCK_EX);

    ChunkedText out(ops_, fd);
    std::string& text = out.text;
    text = kMagic;
    text += "\nbatch ";
    text += kind == JournalKind::Rename ? "rename" : "undo";
    text += ' ' + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (!undoes.empty())
        text += ' ' + undoes;
    text += '\n';
    {
        std::unique_ptr<Ahead> ahead = std::move(ahead_);
        IdentityLookup fresh;
        AppendMoveLines(out, count, moveAt, ahead ? ahead->Take() : fresh);
    }
    text += "begin\n";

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
            path_ = folder_ + id_ + kSuffix;
            linked = linkat(AT_FDCWD, temp.c_str(), AT_FDCWD, path_.c_str(),
                            unnamed ? AT_SYMLINK_FOLLOW : 0) == 0;
            if (!linked && errno != EEXIST) {
                error_ = errno;
                break;
            }
        }
        if (!linked && error_ == 0)
            error_ = EEXIST;  // a thousand ids taken by others meanwhile
    }
    if (!unnamed)
        unlink(temp.c_str());
    if (!linked) {
        close(fd);
        id_.clear();
        path_.clear();
        return false;
    }
    SyncFolder(folder_);
    fd_ = fd;
    unsynced_ = 0;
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
    BeforeLock(found.path);
    const int fd = open(found.path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // Read again under the lock: what the journal says now is what recovery acts on.
    if (!ReadJournal(found.path, now)) {
        close(fd);
        return false;
    }
    if (now.complete || !now.headerRead) {
        close(fd);
        return true;
    }
    // A torn last line is cut off, so that it cannot join the first record appended now
    // (a cut "d 1" of "d 12" would read as another move).
    std::string text;
    {
        char buffer[65536];
        ssize_t n = 0;
        off_t at = 0;
        while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }
    const auto lastBreak = text.rfind('\n');
    const auto whole = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    if (whole != text.size() && ftruncate(fd, static_cast<off_t>(whole)) != 0) {
        close(fd);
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
    pending_ += kind;
    pending_ += ' ';
    AppendNumber(pending_, move);
    pending_ += '\n';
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
            fdatasync(fd_);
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
        pending_ += "begin\n";
}

void JournalWriter::Renamed(std::size_t move, const std::string& name)
{
    if (fd_ < 0)
        return;
    pending_ += "t " + std::to_string(move) + ' ' + EscapeJournalField(name) + '\n';
}

void JournalWriter::Finish(int renamedRows)
{
    if (fd_ < 0)
        return;
    pending_ += "end";
    if (renamedRows >= 0)
        pending_ += ' ' + std::to_string(renamedRows);
    pending_ += '\n';
    Flush(false);
    syncer_.reset();
    fdatasync(fd_);
    Close();
}

bool JournalEndsComplete(const std::string& path)
{
    int renamed = -1;
    return ReadJournalEnd(path, renamed);
}

bool ReadJournalEnd(const std::string& path, int& renamedRows)
{
    renamedRows = -1;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The "end" record is short; the last block holds it whole when it is there.
    constexpr std::int64_t kTail = 4096;
    struct stat st;
    std::string tail;
    if (fstat(fd, &st) == 0) {
        const std::int64_t start = st.st_size > kTail ? st.st_size - kTail : 0;
        tail.resize(static_cast<std::size_t>(st.st_size - start));
        const ssize_t n = pread(fd, tail.data(), tail.size(), start);
        tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        // Unless the block starts the file, its first line may be cut: a line counts only
        // after a line break seen in the block.
        if (start > 0) {
            const auto first = tail.find('\n');
            tail.erase(0, first == std::string::npos ? tail.size() : first + 1);
        }
    }
    close(fd);
    // A last line without its line break is a write cut short and does not count.
    const auto lastBreak = tail.rfind('\n');
    if (lastBreak == std::string::npos)
        return false;
    tail.resize(lastBreak);
    const auto lineStart = tail.rfind('\n');
    const std::string line = tail.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    return IsEndRecord(line, renamedRows);
}

namespace {

// Whether a plan line's folder is one the program writes: absolute, ending in "/", with
// no "." or ".." step, so that a move can only be made in the folder the line names.
bool IsPlainFolder(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/' || folder.back() != '/' ||
        folder.find('\0') != std::string::npos)
        return false;
    for (std::size_t start = 1; start < folder.size();) {
        const auto slash = folder.find('/', start);
        const std::string_view step(folder.data() + start, slash - start);
        if (step == "." || step == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

// Reads a record's move number: false when it names no move of the plan.
bool ParseMoveNumber(const std::string& field, std::size_t moves, std::size_t& move)
{
    return ParseNumber(field, move) && move < moves;
}

}  // namespace

bool JournalBatch::RowUnreadable(const std::vector<std::size_t>& rowMoves) const
{
    return std::any_of(rowMoves.begin(), rowMoves.end(),
                       [this](std::size_t m) { return m < unreadable.size() && unreadable[m] != 0; });
}

void ParseJournal(const std::string& text, const std::string& path, JournalBatch& batch)
{
    (void)path;
    std::vector<int> moveLine;  // the line of each move
    const auto damaged = [&batch](int line, std::string what, std::size_t move = static_cast<std::size_t>(-1)) {
        batch.damage.push_back({line, std::move(what), move});
    };
    // A plan line that cannot be read keeps its place; its row is the one it names when
    // that much can be read, else a row of its own (negative: no written row is).
    const auto unreadableMove = [&](int line, const std::vector<std::string>& f, std::string what) {
        int row = -1 - static_cast<int>(batch.moves.size());
        int named = 0;
        if (f.size() > 1 && ParseNumber(f[1], named) && named >= 0)
            row = named;
        damaged(line, std::move(what), batch.moves.size());
        batch.moves.push_back({row, {}, {}, {}});
        batch.identities.push_back({});
        batch.unreadable.push_back(1);
        moveLine.push_back(line);
    };

    std::size_t start = 0;
    int lineNo = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos)
            break;  // no line break: a write cut short, ignored
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (lineNo == 1) {
            if (line != kMagic) {
                damaged(1, std::string("不是更名日志（第一行应为“") + kMagic + "”）");
                return;
            }
            continue;
        }
        const auto f = SplitFields(line);
        if (lineNo == 2) {
            std::uint64_t undoes = 0;
            if (f.size() < 3 || f.size() > 4 || f[0] != "batch" || (f[1] != "rename" && f[1] != "undo") ||
                !ParseNumber(f[2], batch.time) || (f.size() == 4 && !ParseNumber(f[3], undoes))) {
                damaged(2, "批次行无法读取");
                return;
            }
            batch.kind = f[1] == "rename" ? JournalKind::Rename : JournalKind::Undo;
            if (f.size() == 4)
                batch.undoes = f[3];
            batch.headerRead = true;
            continue;
        }
        if (f[0] == "m") {
            if (batch.begun) {
                damaged(lineNo, "计划行在 begin 行之后");
                continue;
            }
            if (f.size() != 7) {
                unreadableMove(lineNo, f, "计划行的字段数不对");
                continue;
            }
            JournalMove move;
            FileIdentity identity;
            if (!ParseNumber(f[1], move.row) || move.row < 0 || !ParseNumber(f[2], identity.device) ||
                !ParseNumber(f[3], identity.inode)) {
                unreadableMove(lineNo, f, "计划行的数字无法读取");
                continue;
            }
            if (!UnescapeJournalField(f[4], move.folder) || !UnescapeJournalField(f[5], move.from) ||
                !UnescapeJournalField(f[6], move.to)) {
                unreadableMove(lineNo, f, "计划行的转义无法读取");
                continue;
            }
            if (!IsPlainFolder(move.folder)) {
                unreadableMove(lineNo, f, "计划行的文件夹不是绝对路径");
                continue;
            }
            if (!IsValidFileName(move.from) || !IsValidFileName(move.to)) {
                unreadableMove(lineNo, f, "计划行的文件名无效");
                continue;
            }
            batch.moves.push_back(std::move(move));
            batch.identities.push_back(identity);
            batch.unreadable.push_back(0);
            moveLine.push_back(lineNo);
        } else if (line == "begin") {
            if (batch.begun) {
                damaged(lineNo, "重复的 begin 行");
                continue;
            }
            batch.begun = true;
            batch.done.assign(batch.moves.size(), 0);
            batch.failed.assign(batch.moves.size(), 0);
        } else if (int renamed = 0; IsEndRecord(line, renamed)) {
            if (!batch.begun)
                damaged(lineNo, "end 行在 begin 行之前");
            else
                batch.complete = true;
        } else if (f[0] == "t" || f[0] == "d" || f[0] == "f" || f[0] == "r") {
            std::size_t move = 0;
            std::string name;
            if (!batch.begun) {
                damaged(lineNo, "记录在 begin 行之前");
            } else if (f.size() != (f[0] == "t" ? 3u : 2u)) {
                damaged(lineNo, "记录的字段数不对");
            } else if (!ParseMoveNumber(f[1], batch.moves.size(), move)) {
                damaged(lineNo, "记录指向不存在的移动");
            } else if (f[0] != "t") {
                batch.done[move] = f[0] == "d";
                batch.failed[move] = f[0] == "f";
            } else if (!UnescapeJournalField(f[2], name) || !IsValidFileName(name)) {
                damaged(lineNo, "记录的文件名无效");
            } else if (!batch.unreadable[move]) {
                const std::string planned = batch.moves[move].to;
                batch.moves[move].to = name;
                for (std::size_t j = move + 1; j < batch.moves.size(); ++j)
                    if (batch.moves[j].row == batch.moves[move].row && batch.moves[j].from == planned) {
                        batch.moves[j].from = name;
                        break;
                    }
            }
        } else if (!batch.begun) {
            // Only plan lines come before "begin": this one keeps its place as a move.
            unreadableMove(lineNo, f, "无法识别的行");
        } else {
            damaged(lineNo, "无法识别的行");
        }
    }
    if (!batch.headerRead)
        return;
    if (!batch.begun) {
        // A journal gets its name only once its plan is whole: without "begin" it was cut.
        damaged(lineNo, "此行之后缺少 begin 行");
        batch.done.assign(batch.moves.size(), 0);
        batch.failed.assign(batch.moves.size(), 0);
    }
    // Each row's moves lead one into the next in one folder, as the program plans them.
    for (const auto& row : batch.RowMoves()) {
        if (batch.RowUnreadable(row))
            continue;
        bool joined = true;
        for (std::size_t k = 1; k < row.size() && joined; ++k) {
            const auto& prev = batch.moves[row[k - 1]];
            const auto& move = batch.moves[row[k]];
            joined = move.folder == prev.folder && move.from == prev.to;
        }
        if (joined)
            continue;
        for (std::size_t m : row)
            batch.unreadable[m] = 1;
        damaged(moveLine[row.front()], "同一文件的几次移动对不上（文件夹或文件名不连贯）", row.front());
    }
    std::stable_sort(batch.damage.begin(), batch.damage.end(),
                     [](const JournalDamage& a, const JournalDamage& b) { return a.line < b.line; });
}

bool ReadJournal(const std::string& path, JournalBatch& batch)
{
    batch = JournalBatch();
    const auto slash = path.rfind('/');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string suffix = kSuffix;
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    batch.id = file.substr(0, file.size() - suffix.size());
    batch.path = path;
    ParseJournal(text, path, batch);
    return true;
}

std::vector<std::string> DamageLines(const JournalBatch& batch)
{
    std::vector<std::string> lines;
    for (const auto& d : batch.damage)
        lines.push_back("日志已损坏：" + batch.path + "，第 " + std::to_string(d.line) + " 行：" + d.what);
    return lines;
}

std::vector<JournalBatch> ReadAllJournals(const std::string& journalFolder)
{
    std::string folder = journalFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::vector<JournalBatch> all;
    if (folder.empty())
        return all;
    for (const auto& [id, name] : JournalFiles(folder)) {
        JournalBatch batch;
        if (ReadJournal(folder + name, batch))
            all.push_back(std::move(batch));
    }
    return all;
}

void SetJournalLockHookForTests(std::function<void(const std::string& path)> hook)
{
    LockHook() = std::move(hook);
}

std::vector<JournalBatch> FindInterruptedBatches(const std::string& journalFolder)
{
    std::string folder = journalFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::vector<JournalBatch> interrupted;
    if (folder.empty())
        return interrupted;
    RemoveStalePlans(folder);
    for (const auto& [id, name] : JournalFiles(folder)) {
        const std::string path = folder + name;
        // A finished batch is told by its last line: its plan is never read here.
        if (JournalEndsComplete(path))
            continue;
        BeforeLock(path);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);  // its batch is running
            continue;
        }
        // Read under the lock: the batch may have finished since the look above.
        JournalBatch batch;
        const bool read = ReadJournal(path, batch);
        close(fd);
        if (read && !batch.complete && (batch.begun || batch.damaged()))
            interrupted.push_back(std::move(batch));
    }
    return interrupted;
}
