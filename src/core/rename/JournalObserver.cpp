#include "rename/JournalObserver.h"

JournalObserver::JournalObserver(std::string journalFolder, JournalKind kind, std::string undoes)
    : writer_(std::move(journalFolder)), kind_(kind), undoes_(std::move(undoes))
{
}

bool JournalObserver::BatchPlanned(const RenamePlan& plan)
{
    std::vector<JournalMoveView> moves;
    moves.reserve(plan.moves.size());
    plannedTo_.clear();
    plannedTo_.resize(plan.moves.size());
    for (std::size_t i = 0; i < plan.moves.size(); ++i) {
        const RenameMove& m = plan.moves[i];
        moves.push_back({m.row, m.folder, m.from, m.to});
        // Only a temporary name can be changed by the batch, when the disk has it already.
        if (m.temporary())
            plannedTo_[i] = m.to;
    }
    journalled_ = !moves.empty() && writer_.Begin(kind_, moves, undoes_);
    return true;
}

void JournalObserver::MoveDone(std::size_t index, const RenameMove& move, int error)
{
    if (!journalled_)
        return;
    // A temporary name taken on the disk made the batch pick another one.
    if (move.temporary() && index < plannedTo_.size() && move.to != plannedTo_[index]) {
        writer_.Renamed(index, move.to);
        plannedTo_[index] = move.to;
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

void JournalObserver::BatchDone(const BatchOutcome& /*outcome*/)
{
    writer_.Finish();
}
