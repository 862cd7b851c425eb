#pragma once
// The journal as an observer of a rename batch: the plan is written (and flushed) before
// the first move, every move is recorded as it is made, and the journal is closed as
// complete when the batch ends. A journal that cannot be written (no state folder, a
// full disk) does not stop the batch: it then runs as it would without one.
#include <string>
#include <unordered_map>
#include <utility>

#include "rename/Journal.h"
#include "rename/RenameExecutor.h"

class JournalObserver : public RenameObserver {
public:
    // `undoes`: for an undo, the id of the batch it reverses (may be empty).
    JournalObserver(std::string journalFolder, JournalKind kind, std::string undoes = {});

    // See JournalWriter::ListAhead: called before the batch is planned.
    void ListAhead(std::string folder) { writer_.ListAhead(std::move(folder)); }

    bool BatchPlanned(const RenamePlan& plan) override;
    void MoveDone(std::size_t index, const RenameMove& move, int error) override;
    void MoveTakenBack(std::size_t index, const RenameMove& back, int error) override;
    void BatchDone(const BatchOutcome& outcome) override;

    // The journal's id once the plan was written; empty when there is none.
    const std::string& journalId() const { return writer_.id(); }
    bool journalled() const { return journalled_; }

private:
    JournalWriter writer_;
    JournalKind kind_;
    std::string undoes_;
    // By move number: the temporary name the plan gave a move's target.
    std::unordered_map<std::size_t, std::string> plannedTemporaries_;
    bool journalled_ = false;
};
