#pragma once
// The journal folder as the history sees it: each batch summed up from its journal's first
// lines and its last line, so that listing twenty batches of a million moves each reads a
// few blocks per journal, never a plan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rename/Journal.h"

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

// Whether a later complete undo batch reverses `id`.
bool IsUndone(const std::vector<JournalSummary>& all, const std::string& id);
