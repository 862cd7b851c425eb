#pragma once
// The rename journal: a file per batch under the state folder that says, before anything
// moves, which moves the batch will make, and then which of them happened. A process that
// dies mid-batch (crash, power cut, kill -9) leaves a journal without its end, from which
// the batch can be finished or rolled back; complete journals are the history of batches
// that can be undone after a restart.
//
// File format (text, one record a line; names and folders are raw bytes with every byte
// up to the space, "%" and DEL written as %XX):
//   tavrel-quillon-journal 1
//   batch rename|undo <seconds since the epoch> [<id of the batch an undo reverses>]
//   m <row> <device> <inode> <folder> <from> <to>      one planned move, in plan order
//   begin                                               the plan is whole and on disk
//   d <move>   the move happened        r <move>   the move was reversed (recovery)
//   f <move>   the move failed
//   t <move> <name>   the move's target became <name> (a temporary name was taken)
//   end [<rows renamed>]                                nothing more will move; the
//                                                       count lets the history list the
//                                                       batch without reading its plan
// A line without its line break (a write cut short) is ignored.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

// The first line of every journal, and the ending of a journal's file name ("<id>.journal").
inline constexpr const char* kJournalMagic = "tavrel-quillon-journal 1";
inline constexpr const char* kJournalSuffix = ".journal";

// One move of a batch: the entry `from` of `folder` becomes `to`. The moves of one row
// follow each other in the plan (through a temporary name when the batch breaks a cycle):
// each starts from the name the row's previous move gave.
struct JournalMove {
    int row = 0;
    std::string folder;  // ending in "/"
    std::string from;
    std::string to;

    bool operator==(const JournalMove&) const = default;
};

// A planned move as Begin writes it, seen in the caller's own plan.
struct JournalMoveView {
    int row = 0;
    std::string_view folder;
    std::string_view from;
    std::string_view to;
    // The folder the rows were listed from: identities are read there or not at all.
    FolderIdentity listed;
};

enum class JournalKind { Rename, Undo };

// Device and inode of a file before the batch moved it: recovery finds a file under any of
// its names by these, so a move whose record was lost is still known exactly. 0/0 when the
// file could not be stat'ed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A line of a journal that could not be read: its number (from 1), what was wrong with
// it, and the move it stood for when it was a plan line (npos otherwise).
struct JournalDamage {
    int line = 0;
    std::string what;
    std::size_t move = static_cast<std::size_t>(-1);
};

// What one journal file says.
struct JournalBatch {
    std::string id;  // decimal, growing from batch to batch
    std::string path;
    JournalKind kind = JournalKind::Rename;
    std::int64_t time = 0;
    std::string undoes;  // for an undo batch: the id of the batch it reverses
    std::vector<JournalMove> moves;
    std::vector<FileIdentity> identities;  // per move
    std::vector<char> done;                // per move: recorded as done (and not reversed)
    std::vector<char> failed;              // per move: recorded as failed
    bool begun = false;     // the plan reached the disk whole; moves may have started
    bool complete = false;  // "end" was written
    // Lines that could not be read, in file order. A plan line that cannot be read keeps
    // its place as a move marked in `unreadable` (so that the records' numbers still
    // point at the right moves); nothing moves a file by such a move, nor by any other
    // move of its row.
    std::vector<JournalDamage> damage;
    std::vector<char> unreadable;  // per move
    // Whether the first two lines were read: without them nothing of the file is trusted
    // (it may not be a journal at all) and nothing is ever appended to it.
    bool headerRead = false;

    bool damaged() const { return !damage.empty(); }
    // Whether a row (indices of its moves) has a move that could not be read.
    bool RowUnreadable(const std::vector<std::size_t>& rowMoves) const;

    // Rows in the order of their first move, each with the indices of its moves.
    std::vector<std::vector<std::size_t>> RowMoves() const;
    // Whether every move of a row is recorded done, so the file carries the row's last
    // name.
    bool RowDone(const std::vector<std::size_t>& rowMoves) const;
    // Rows that the batch renamed (every move done).
    int RenamedCount() const;
    // The folder of the first move; empty without moves.
    std::string FirstFolder() const;
};

// The folder of the journals: $XDG_STATE_HOME/tavrel-quillon/ when XDG_STATE_HOME is an
// absolute path, else $HOME/.local/state/tavrel-quillon/; empty when neither gives one.
std::string DefaultJournalFolder();

// How many complete journals are kept; older ones are removed when a new batch begins.
constexpr std::size_t kJournalsKept = 50;

// Writes the journal of one batch. The file is locked (flock) while the writer is open,
// so another process can tell a running batch from an interrupted one.
class JournalWriter {
public:
    // The plan's writes and its flush go through `ops` (tests make them fail).
    explicit JournalWriter(std::string journalFolder, const FileOps& ops = SystemFileOps());
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates the journal with the planned moves (stat'ing each move's source for its
    // identity) and flushes it to the disk. False when it could not be written (error()
    // then says why); the writer then stays inactive and its other calls do nothing.
    // The same for `count` moves, move k given by `moveAt(k)`: a caller hands over its own
    // plan without a copy of it.
    bool Begin(JournalKind kind, std::size_t count,
               const std::function<JournalMoveView(std::size_t)>& moveAt,
               const std::string& undoes = {});
    bool Begin(JournalKind kind, const std::vector<JournalMove>& moves,
               const std::string& undoes = {});
    // Starts listing `folder` for its files' identities on another thread, while the
    // caller still plans the batch: Begin uses the listing when its first folder of many
    // rows is this one, and lists as usual otherwise.
    // Names are looked up only when the folder is still the one `listed` identifies.
    void ListAhead(std::string folder, FolderIdentity listed = {});
    // Takes over an interrupted batch's journal for its recovery: locks it and appends.
    bool Resume(const JournalBatch& batch);
    // The same, reading the journal again into `now` once the lock is held. False when
    // the journal is locked by a running process or cannot be opened. When `now` is
    // complete, or its first two lines could not be read (it may not be a journal), the
    // lock is let go again and the writer stays inactive: nothing is appended.
    bool Resume(const JournalBatch& found, JournalBatch& now);

    // Records one move. Records are written in blocks and the disk is flushed every so
    // many records (on a thread of its own, so that no move waits for it) and at the end;
    // a killed process may lose the last block, which recovery makes up for by looking at
    // the files.
    void Done(std::size_t move);
    void Failed(std::size_t move);
    void Reversed(std::size_t move);
    // The move's target is `name` instead of the planned one; so is the source of the
    // row's next move that started from the planned name.
    void Renamed(std::size_t move, const std::string& name);
    // Writes "begin" after the plan of a resumed journal that lost its own (damaged), so
    // that the records that follow read as records.
    void BeginRecords();
    // Writes "end" (with the number of rows the batch renamed, when the caller knows it),
    // flushes and releases the journal.
    void Finish(int renamedRows = -1);

    bool active() const { return fd_ >= 0; }
    // Why the last Begin failed: an errno value (ENOTDIR when a file stands where the
    // journal's folder or one above it should be; ENOENT when there is no journal folder
    // at all), 0 after a Begin that succeeded.
    int error() const { return error_; }
    const std::string& id() const { return id_; }
    const std::string& path() const { return path_; }

private:
    class Syncer;
    class Ahead;

    void Record(char kind, std::size_t move);
    void Flush(bool sync);
    void Close();

    std::string folder_;
    const FileOps& ops_;
    std::string id_;
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    std::size_t unsynced_ = 0;
    std::string pending_;
    // The flushes during the batch run beside it on a thread of their own, started at the
    // first one, so that no move waits for the disk.
    std::unique_ptr<Syncer> syncer_;
    std::unique_ptr<Ahead> ahead_;
};

// The journal files of a folder (ending in "/") with their ids, oldest first.
std::vector<std::pair<std::uint64_t, std::string>> JournalFiles(const std::string& folder);

// Whether the journal's last whole line is its "end" record; only its last block is read.
// ReadJournalEnd also gives the number of rows renamed that the record carries, or -1.
bool JournalEndsComplete(const std::string& path);
bool ReadJournalEnd(const std::string& path, int& renamedRows);

// Reads one journal file; false when it cannot be opened or its name is not a journal's.
// A file that can be opened is read as far as it can be: each line that cannot be read is
// listed in batch.damage and the rest is kept. Beside the form of each line, the plan is
// checked for what the program never writes: a row's moves in two folders or not one
// after the other, a folder that is not absolute, a name that would leave its folder.
bool ReadJournal(const std::string& path, JournalBatch& batch);
// The same for the text of a journal file at `path` (read already).
void ParseJournal(const std::string& text, const std::string& path, JournalBatch& batch);

// One line per damaged line of a journal: "日志已损坏：<file>，第 N 行：<what>".
std::vector<std::string> DamageLines(const JournalBatch& batch);

// Every journal of the folder, oldest first (by id).
std::vector<JournalBatch> ReadAllJournals(const std::string& journalFolder);

// Batches whose process is gone and whose journal has no end (or whose end or plan cannot
// be read: damaged journals are listed too, never left out), oldest first. A batch is
// interrupted only if its lock can be taken and its journal, read while the lock is held,
// has no end: a batch that finished between a first look and the lock is not one. A
// journal whose last line is its end is passed over without reading its plan.
std::vector<JournalBatch> FindInterruptedBatches(const std::string& journalFolder);

// For tests: called with a journal's path just before recovery tries to take its lock
// (while looking for interrupted batches and when a recovery takes one over), so that a
// test can let another process finish or recover the batch exactly there. Empty: none.
void SetJournalLockHookForTests(std::function<void(const std::string& path)> hook);

// The %XX form of a name in the journal, and back (false for a malformed field).
std::string EscapeJournalField(const std::string& bytes);
bool UnescapeJournalField(const std::string& field, std::string& bytes);
