#pragma once
// The writer of one batch's journal: the plan written and flushed before anything moves,
// then a record per move, written in blocks and flushed on a thread of its own, and the
// end. The format is in JournalFormat.h.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "rename/FolderIdentities.h"
#include "rename/JournalFormat.h"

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
    // Names are looked up only when the folder is still the one `listed` identifies;
    // `expected`, when known, sizes the listing's memory.
    void ListAhead(std::string folder, FolderIdentity listed = {}, ListingSize expected = {});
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
    // flushes and releases the journal; then the oldest finished journals of the folder
    // beyond the number kept are removed (PruneJournals). Most of that removal is done
    // already: a Begin that succeeds starts it on a thread of its own while the batch runs.
    void Finish(int renamedRows = -1);

    bool active() const { return fd_ >= 0; }
    // Why the last Begin failed: an errno value (ENOTDIR when a file stands where the
    // journal's folder or one above it should be; ENOENT when there is no journal folder
    // at all), 0 after a Begin that succeeded.
    int error() const { return error_; }
    const std::string& id() const { return id_; }
    // After a Begin that succeeded: the identity each row's file had as the plan recorded
    // it, by row number (0/0 for a row without a move or whose file was not found).
    std::vector<FileIdentity> TakeRowIdentities() { return std::move(rowIdentities_); }
    const std::string& path() const { return path_; }

private:
    class Syncer;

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
    std::unique_ptr<IdentityListingAhead> ahead_;
    std::vector<FileIdentity> rowIdentities_;
    // Removes the oldest finished journals while the batch runs (started by Begin).
    std::thread pruner_;
};
