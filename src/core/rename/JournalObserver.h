#pragma once
// The journal as an observer of a rename batch: the plan is written (and flushed) before
// the first move, every move is recorded as it is made, and the journal is closed as
// complete when the batch ends. A batch never moves a file without its journal: when the
// journal cannot be begun (a full disk, a read-only or forbidden folder, a file in its
// place) the batch stops before its first move. Only an observer given no journal folder
// at all (tests that do not look at the journal) lets the batch run without one.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rename/Journal.h"
#include "rename/RenameExecutor.h"

class JournalObserver : public RenameObserver {
public:
    // `undoes`: for an undo, the id of the batch it reverses (may be empty). `ops` as for
    // JournalWriter.
    JournalObserver(std::string journalFolder, JournalKind kind, std::string undoes = {},
                    const FileOps& ops = SystemFileOps());

    // See JournalWriter::ListAhead: called before the batch is planned.
    void ListAhead(std::string folder, FolderIdentity listed, ListingSize expected = {})
    {
        writer_.ListAhead(std::move(folder), listed, expected);
    }

    // The identities of the rows' files (by the plan's row number) when the caller has
    // just looked at them: the plan's lines carry these instead of looking the files up
    // again. A row without one (0/0, or past the end) is looked up as usual.
    void KnowIdentities(std::vector<FileIdentity> byRow) { knownByRow_ = std::move(byRow); }

    // Writes the plan. False when the journal could not be begun (error() says why); true
    // without writing anything for a plan without moves, or without a journal folder.
    // Called by BatchPlanned unless the caller called it before.
    bool Begin(const RenamePlan& plan);

    bool BatchPlanned(const RenamePlan& plan) override;
    void MoveDone(std::size_t index, const RenameMove& move, int error) override;
    void MoveTakenBack(std::size_t index, const RenameMove& back, int error) override;
    void BatchDone(const BatchOutcome& outcome) override;

    // See JournalWriter::TakeRowIdentities; empty when no journal was written.
    std::vector<FileIdentity> TakeRowIdentities()
    {
        return journalled_ ? writer_.TakeRowIdentities() : std::vector<FileIdentity>();
    }
    // The journal's id once the plan was written; empty when there is none.
    const std::string& journalId() const { return writer_.id(); }
    bool journalled() const { return journalled_; }
    // Why Begin failed: an errno value (see JournalWriter::error), else 0.
    int error() const { return begun_ == Outcome::Refused ? writer_.error() : 0; }

private:
    enum class Outcome { NotYet, Begun, Refused };

    JournalWriter writer_;
    bool withJournal_;
    JournalKind kind_;
    std::string undoes_;
    std::vector<FileIdentity> knownByRow_;
    // By move number: the temporary name the plan gave a move's target.
    std::unordered_map<std::size_t, std::string> plannedTemporaries_;
    bool journalled_ = false;
    Outcome begun_ = Outcome::NotYet;
};
