/*
 * Forwards a rename batch's events to a JournalWriter. Begin writes the plan once and keeps
 * whether it was begun or refused. Moves are recorded only when that plan was actually written. A
 * temporary name the batch had to replace is recorded before the move's result.
 */
#include "rename/JournalObserver.h"

#include <algorithm>

JournalObserver::JournalObserver(std::string journalFolder, JournalKind kind, std::string undoes,
                                 const FileOps& ops)
    : writer_(journalFolder, ops), withJournal_(!journalFolder.empty()), kind_(kind),
      undoes_(std::move(undoes))
{
}

bool JournalObserver::Begin(const RenamePlan& plan)
{
    // Begin acts once: a later call, such as BatchPlanned after the caller's own Begin, returns
    // the first answer without writing again.
    if (begun_ != Outcome::NotYet)
        return begun_ == Outcome::Begun;
    // Only a temporary name can be changed by the batch, when the disk has it already.
    plannedTemporaries_.clear();
    for (std::size_t i = 0; i < plan.moves.size(); ++i)
        if (plan.moves[i].temporary())
            plannedTemporaries_.emplace(i, plan.moves[i].to);
    journalled_ = withJournal_ && !plan.moves.empty() &&
                  writer_.Begin(
                      kind_, plan.moves.size(),
                      [&](std::size_t k) {
                          const RenameMove& m = plan.moves[k];
                          // A negative row, or one past knownByRow_, gets an empty FileIdentity,
                          // so the writer looks that file up itself.
                          const auto r = static_cast<std::size_t>(m.row);
                          return JournalMoveView{m.row, plan.FolderOf(m), m.from, m.to, plan.IdentityOf(m),
                                                 m.row >= 0 && r < knownByRow_.size() ? knownByRow_[r]
                                                                                      : FileIdentity{}};
                      },
                      undoes_);
    // Refused only when a journal was wanted for a plan with moves; no folder or no moves counts
    // as begun without writing.
    const bool refused = withJournal_ && !plan.moves.empty() && !journalled_;
    begun_ = refused ? Outcome::Refused : Outcome::Begun;
    return !refused;
}

bool JournalObserver::BatchPlanned(const RenamePlan& plan)
{
    return Begin(plan);
}

void JournalObserver::MoveDone(std::size_t index, const RenameMove& move, int error)
{
    if (!journalled_)
        return;
    // A temporary name taken on the disk made the batch pick another one.
    if (move.temporary()) {
        const auto planned = plannedTemporaries_.find(index);
        if (planned != plannedTemporaries_.end() && move.to != planned->second) {
            writer_.Renamed(index, move.to);
            // Storing the replacement means a later report of the same name writes nothing more.
            planned->second = move.to;
        }
    }
    if (error == 0)
        writer_.Done(index);
    else
        writer_.Failed(index);
}

void JournalObserver::MoveTakenBack(std::size_t index, const RenameMove& /*back*/, int error)
{
    if (journalled_ && error == 0)
        writer_.Reversed(index);
}

void JournalObserver::BatchDone(const BatchOutcome& outcome)
{
    // The end record carries how many rows ended Renamed.
    const auto renamed = std::count(outcome.rows.begin(), outcome.rows.end(), RowOutcome::Renamed);
    writer_.Finish(static_cast<int>(renamed));
}
