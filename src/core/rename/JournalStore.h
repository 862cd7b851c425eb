#pragma once
// The folder of the journals: where it is, which journals it holds, reading one whole, the
// batches that were interrupted, and pruning. The history sees it through summaries: each
// batch summed up from its journal's first lines and its last line, so that listing twenty
// batches of a million moves each reads a few blocks per journal, never a plan.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rename/JournalFormat.h"

// The folder of the journals: $XDG_STATE_HOME/tavrel-quillon/ when XDG_STATE_HOME is an
// absolute path, else $HOME/.local/state/tavrel-quillon/; empty when neither gives one.
std::string DefaultJournalFolder();

// How many complete journals are kept; older ones are removed when a batch finishes.
// Journals without their end (interrupted batches) are never removed.
constexpr std::size_t kJournalsKept = 20;

// Removes the oldest complete journals of `folder` (ending in "/") so that `kept` remain.
// Journals without their end stay.
void PruneJournals(const std::string& folder, std::size_t kept = kJournalsKept);

// The journal files of a folder (ending in "/") with their ids, oldest first.
std::vector<std::pair<std::uint64_t, std::string>> JournalFiles(const std::string& folder);

// Whether the journal's last whole line is its "end" record; only its last block is read.
// ReadJournalEnd also gives the number of rows renamed that the record carries, or -1.
bool JournalEndsComplete(const std::string& path);
bool ReadJournalEnd(const std::string& path, int& renamedRows);

// Reads one journal file; false when it cannot be opened or its name is not a journal's.
// A file that can be opened is read as far as it can be (ParseJournal).
bool ReadJournal(const std::string& path, JournalBatch& batch);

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
// Calls that hook; the writer calls it before it takes over a journal.
void BeforeJournalLock(const std::string& path);

// The name prefix of a plan not yet linked under its id (where unnamed files are not to
// be had); such a file left by a dead process is removed.
inline constexpr const char* kJournalPlanPrefix = "plan-";

struct JournalSummary {
    std::string id;
    std::string path;
    JournalKind kind = JournalKind::Rename;
    std::int64_t time = 0;
    std::string undoes;     // for an undo batch: the id of the batch it reverses
    std::string folder;     // the folder of the first move; empty without moves
    bool complete = false;  // "end" was written
    int renamed = 0;        // rows whose every move was made (complete batches only)
    // What could not be read of the journal's first lines, or for a journal without its
    // end, of the whole journal (such a journal is read whole, as a recovery reads it).
    std::vector<JournalDamage> damage;

    bool damaged() const { return !damage.empty(); }
};

// Reads the summary of one journal: its magic, batch line and first move from the start,
// its "end" record from the last block. A complete journal whose end does not carry the
// number of rows renamed (written before it did, or closed by a recovery) is read whole
// for it, and so is a journal without its end, so that its damage is known. False when
// the file cannot be opened or its name is not a journal's.
bool ReadJournalSummary(const std::string& path, JournalSummary& summary);

// The summaries of every journal in the folder, oldest first (by id).
std::vector<JournalSummary> ListJournals(const std::string& journalFolder);

// Complete batches that renamed at least one file, newest first, at most `limit`.
std::vector<JournalSummary> BatchHistory(const std::vector<JournalSummary>& all, std::size_t limit);
std::vector<JournalSummary> BatchHistory(const std::string& journalFolder, std::size_t limit);

// One line per damaged line: "日志已损坏：<file>，第 N 行：<what>".
std::vector<std::string> DamageLines(const JournalSummary& summary);

// Whether a later complete undo batch that gave at least one name back reverses `id`,
// and was not itself undone since (which renames the files again).
bool IsUndone(const std::vector<JournalSummary>& all, const std::string& id);
// IsUndone for every batch of `all` (oldest first), in one pass.
std::vector<char> UndoneFlags(const std::vector<JournalSummary>& all);
