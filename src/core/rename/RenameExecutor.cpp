#include "rename/RenameExecutor.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <unordered_map>

namespace {

class Executor {
public:
    Executor(RenamePlan& plan, const FolderColumn& folders,
             const std::vector<std::string>& names, RenameCalls& calls,
             const BatchProgress& progress, RenameObserver* observer)
        : plan_(plan), folders_(folders), names_(names), renamer_(calls),
          tracker_(static_cast<int>(plan.rows.size()), progress), observer_(observer)
    {
        const auto count = plan.rows.size();
        settleFrom_ = static_cast<int>(count);
        moved_.reserve(plan.moves.size());
        for (const RenameMove& m : plan.moves)
            if (m.fromIsTargetOf >= 0 && m.kind != MoveKind::FromTemporary)
                watched_.emplace(Key(m.folder, m.from), false);
        out_.rows.assign(count, RowOutcome::Untouched);
        out_.issues.assign(count, RowIssue{});
        for (std::size_t r = 0; r < count; ++r) {
            switch (plan.rows[r]) {
            case RowPlan::Unchanged: out_.rows[r] = RowOutcome::Unchanged; break;
            case RowPlan::Refused:
                out_.rows[r] = RowOutcome::Failed;
                out_.issues[r] = plan.refusals[r];
                break;
            default: break;
            }
        }
    }

    BatchOutcome Run()
    {
        if (observer_ && !observer_->BatchPlanned(plan_)) {
            for (std::size_t r = 0; r < plan_.rows.size(); ++r)
                if (plan_.rows[r] == RowPlan::Move)
                    Fail(static_cast<int>(r), {RowProblem::Cancelled});
            SettleAll();
            return Finish();
        }
        if (plan_.ordered)
            SettleAll();  // rows without moves count first: the moves follow no row order
        const std::size_t count = plan_.moves.size();
        for (std::size_t i = 0; i < count;) {
            if (MayStop()) {
                Stop();
                break;
            }
            const std::size_t end = RunEnd(i);
            if (end - i < 2)
                Step(i++);
            else
                i = Run(i, end);
        }
        SettleAll();
        return Finish();
    }

private:
    // Moves [begin, end) are renamed back to back, then accounted for in order, as Step
    // would have done one by one. The loop of system calls stays as small as a bare one,
    // and the bookkeeping then finds its code and data still in the cache instead of
    // fetching them again after every call. Returns the end of the moves made: `end`, or
    // less when the batch is to stop.
    std::size_t Run(std::size_t begin, std::size_t end)
    {
        int errors[kRunLength];
        const std::string& folder = plan_.FolderOf(plan_.moves[begin]);
        const FolderIdentity listed = plan_.IdentityOf(plan_.moves[begin]);
        for (std::size_t i = begin; i < end; ++i) {
            if (i > begin && MayStop()) {
                end = i;  // the caller stops before the next move
                break;
            }
            errors[i - begin] = renamer_.Rename(folder, listed, plan_.moves[i].from, plan_.moves[i].to);
        }
        for (std::size_t i = begin; i < end; ++i) {
            const RenameMove& m = plan_.moves[i];
            if (!plan_.ordered)
                SettleUpTo(m.row);
            Moved(i, m, errors[i - begin]);
            DirectDone(m, errors[i - begin]);
        }
        return end;
    }

    // The end of the run of moves from `begin` that may be renamed back to back: direct
    // moves in one folder that wait on no other row's outcome. Every other kind of move
    // decides something between two calls (a source already taken, a temporary name
    // taken on the disk, a cycle to take back) and goes alone.
    std::size_t RunEnd(std::size_t begin) const
    {
        const auto untilCount = static_cast<std::size_t>(tracker_.RowsUntilCount(done_));
        const std::size_t limit = std::min({plan_.moves.size(), begin + kRunLength, begin + untilCount});
        const std::uint32_t folder = plan_.moves[begin].folder;
        std::size_t i = begin;
        while (i < limit) {
            const RenameMove& m = plan_.moves[i];
            if (m.kind != MoveKind::Direct || m.folder != folder || m.fromIsTargetOf >= 0)
                break;
            ++i;
        }
        return i;
    }

    void Step(std::size_t i)
    {
        RenameMove& m = plan_.moves[i];
        if (!plan_.ordered)
            SettleUpTo(m.row);
        switch (m.kind) {
        case MoveKind::Direct:
            DirectDone(m, Move(i, m));
            return;
        case MoveKind::ToTemporary: {
            ++underTemporary_;
            groupStart_ = i;
            groupFailedRow_ = -1;
            const int err = MoveToTemporary(i);
            if (err) {
                Fail(m.row, Classify(err, m));
                groupFailedRow_ = m.row;
            }
            break;
        }
        case MoveKind::FromTemporary: {
            --underTemporary_;
            if (out_.rows[static_cast<std::size_t>(m.row)] == RowOutcome::Failed)
                break;  // its step aside failed: the file never left its name
            const int err = Move(i, m);
            if (err == 0) {
                Arrive(m.row);
                Occupied(m, m.to, true);
                break;
            }
            Fail(m.row, Classify(err, m));
            TakeBackGroup(i);
            break;
        }
        }
        if (m.kind != MoveKind::ToTemporary)
            RowFinished(m.row);
    }

    // Whether the user asked the batch to stop and it can stop here: no row is between its
    // step aside to a temporary name and its arrival.
    bool MayStop() const { return underTemporary_ == 0 && tracker_.CancelRequested(); }

    // The rows whose moves were not tried keep their files and names.
    void Stop()
    {
        out_.cancelled = true;
        for (std::size_t r = 0; r < plan_.rows.size(); ++r)
            if (plan_.rows[r] == RowPlan::Move && out_.rows[r] == RowOutcome::Untouched)
                out_.rows[r] = RowOutcome::NotReached;
    }

    void DirectDone(const RenameMove& m, int err)
    {
        if (err) {
            Fail(m.row, Classify(err, m));
        } else {
            Arrive(m.row);
            Occupied(m, m.to, true);
        }
        RowFinished(m.row);
    }

    // Whether the row's file has gone and another row of the batch has taken its name
    // (the row the plan names, or another that wanted the same name and got it first).
    bool SourceTaken(const RenameMove& m) const
    {
        if (m.fromIsTargetOf < 0)
            return false;
        const auto it = watched_.find(Key(m.folder, m.from));
        return it != watched_.end() && it->second;
    }

    static std::string Key(std::uint32_t folder, const std::string& name)
    {
        std::string key = std::to_string(folder);
        key += '/';
        key += name;
        return key;
    }

    // A row's file has arrived under the name of move `m`'s target, or left it again.
    void Occupied(const RenameMove& m, const std::string& name, bool now)
    {
        if (watched_.empty())
            return;
        const auto it = watched_.find(Key(m.folder, name));
        if (it != watched_.end())
            it->second = now;
    }

    int Move(std::size_t i, const RenameMove& m)
    {
        if (m.kind != MoveKind::FromTemporary && SourceTaken(m))
            return ENOENT;
        const int err = renamer_.Rename(plan_.FolderOf(m), plan_.IdentityOf(m), m.from, m.to);
        Moved(i, m, err);
        return err;
    }

    // What follows a move made: where the file went, and the observer told.
    void Moved(std::size_t i, const RenameMove& m, int err)
    {
        if (err == 0)
            Track(i, false);
        if (observer_)
            observer_->MoveDone(i, m, err);
    }

    // A temporary name that exists on the disk already (a file outside the plan) is
    // replaced by the next one, here and in the row's FromTemporary move.
    int MoveToTemporary(std::size_t i)
    {
        RenameMove& m = plan_.moves[i];
        int err = ENOENT;
        for (int attempt = 0; !SourceTaken(m); ++attempt) {
            err = renamer_.Rename(plan_.FolderOf(m), plan_.IdentityOf(m), m.from, m.to);
            if (err != EEXIST || attempt == 15 ||
                renamer_.KindOfEntry(plan_.FolderOf(m), plan_.IdentityOf(m), m.from) != PathKind::File)
                break;
            std::string fresh = TemporaryName(std::random_device{}(), i);
            for (std::size_t j = i + 1; j < plan_.moves.size(); ++j)
                if (plan_.moves[j].row == m.row && plan_.moves[j].kind == MoveKind::FromTemporary) {
                    plan_.moves[j].from = fresh;
                    break;
                }
            m.to = std::move(fresh);
        }
        Moved(i, m, err);
        return err;
    }

    // The FromTemporary move `last` failed: every completed move since the row stepped
    // aside is taken back, newest first, then the row's file gets its old name again.
    void TakeBackGroup(std::size_t last)
    {
        const RenameMove& finish = plan_.moves[last];
        const int cause = groupFailedRow_ >= 0 ? groupFailedRow_ : finish.row;
        for (std::size_t j = last; j-- > groupStart_ + 1;) {
            const RenameMove& m = plan_.moves[j];
            if (out_.rows[static_cast<std::size_t>(m.row)] != RowOutcome::Renamed)
                continue;
            if (TakeBack(j) == 0)
                Fail(m.row, {RowProblem::CycleUndone, cause});
        }
        // The row's file is under the temporary name its step aside gave it (the move that
        // failed starts from that name too).
        if (TakeBack(groupStart_) != 0) {
            out_.rows[static_cast<std::size_t>(finish.row)] = RowOutcome::LeftUnderTemporary;
            out_.issues[static_cast<std::size_t>(finish.row)] = {RowProblem::LeftUnderTemporary};
            out_.stranded.emplace_back(finish.row, finish.from);
        }
    }

    // Moves the file of move `index` from its new name back to its old one.
    int TakeBack(std::size_t index)
    {
        const RenameMove& m = plan_.moves[index];
        RenameMove back = m;
        std::swap(back.from, back.to);
        const int err = renamer_.Rename(plan_.FolderOf(m), plan_.IdentityOf(m), back.from, back.to);
        if (err == 0) {
            Track(index, true);
            Occupied(m, m.to, false);
        }
        if (observer_)
            observer_->MoveTakenBack(index, back, err);
        return err;
    }

    void Arrive(int row) { out_.rows[static_cast<std::size_t>(row)] = RowOutcome::Renamed; }

    void Fail(int row, RowIssue issue)
    {
        out_.rows[static_cast<std::size_t>(row)] = RowOutcome::Failed;
        out_.issues[static_cast<std::size_t>(row)] = issue;
        if (groupFailedRow_ < 0 && issue.problem != RowProblem::CycleUndone)
            groupFailedRow_ = row;
    }

    // Why a move failed. An existing target is told apart the same way the preview does:
    // a folder, a name another row of the batch has just taken, a row's file that stays,
    // or a file outside the list. The map of where the rows' files are is made only when
    // the first such failure needs it, so a batch without one pays nothing for it.
    RowIssue Classify(int err, const RenameMove& m)
    {
        if (err != EEXIST)
            return IssueOfError(err);
        if (renamer_.KindOfEntry(plan_.FolderOf(m), plan_.IdentityOf(m), m.to) == PathKind::Folder)
            return {RowProblem::TargetIsFolder};
        if (!locationsBuilt_)
            BuildLocations();
        const auto it = where_.find(plan_.FolderOf(m) + m.to);
        if (it == where_.end() || it->second == m.row)
            return {RowProblem::TargetExists};
        const int other = it->second;
        if (out_.rows[static_cast<std::size_t>(other)] == RowOutcome::Renamed)
            return {RowProblem::SameNewName, other};
        return {RowProblem::TargetHeld, other};
    }

    void BuildLocations()
    {
        locationsBuilt_ = true;
        where_.reserve(names_.size() + moved_.size());
        for (std::size_t r = 0; r < names_.size(); ++r)
            where_.emplace(folders_[r] + names_[r], static_cast<int>(r));
        for (const std::uint32_t entry : moved_)
            Replay(entry & ~kTakenBack, (entry & kTakenBack) != 0);
        moved_.clear();
        moved_.shrink_to_fit();
    }

    // Where the row's file went. Until the map exists the moves are only listed by number
    // (a move's names no longer change once it is made), to be replayed.
    void Track(std::size_t index, bool takenBack)
    {
        if (!locationsBuilt_) {
            moved_.push_back(static_cast<std::uint32_t>(index) | (takenBack ? kTakenBack : 0));
            return;
        }
        Replay(index, takenBack);
    }

    void Replay(std::size_t index, bool takenBack)
    {
        const RenameMove& m = plan_.moves[index];
        const std::string& folder = plan_.FolderOf(m);
        if (takenBack)
            Relocate(m.row, folder + m.to, folder + m.from);
        else
            Relocate(m.row, folder + m.from, folder + m.to);
    }

    void Relocate(int row, const std::string& from, const std::string& to)
    {
        const auto it = where_.find(from);
        if (it != where_.end() && it->second == row)
            where_.erase(it);
        where_[to] = row;
    }

    // Progress counts rows done. In row order a row without moves is done when the batch
    // passes its place; in an ordered plan they all count at the start.
    void SettleUpTo(int row)
    {
        if (plan_.reverse) {
            while (settleFrom_ - 1 > row) {
                --settleFrom_;
                SettleRow(settleFrom_);
            }
            return;
        }
        while (settleNext_ < row)
            SettleRow(settleNext_++);
    }

    void SettleAll()
    {
        const int count = static_cast<int>(plan_.rows.size());
        if (plan_.reverse) {
            SettleUpTo(-1);
            return;
        }
        SettleUpTo(count);
    }

    void SettleRow(int row)
    {
        if (settled_.empty())
            settled_.assign(plan_.rows.size(), 0);
        auto& s = settled_[static_cast<std::size_t>(row)];
        if (s || plan_.rows[static_cast<std::size_t>(row)] == RowPlan::Move)
            return;
        s = 1;
        tracker_.RowDone(done_++);
    }

    void RowFinished(int row)
    {
        (void)row;
        tracker_.RowDone(done_++);
        if (!plan_.ordered) {
            // Rows before it (after it, in reverse) are passed.
            if (plan_.reverse)
                settleFrom_ = std::min(settleFrom_, row);
            else
                settleNext_ = std::max(settleNext_, row + 1);
        }
    }

    BatchOutcome Finish()
    {
        for (const RowOutcome o : out_.rows)
            out_.succeeded += o == RowOutcome::Renamed || o == RowOutcome::Unchanged;
        // The new names reach the disk before the observer hears that the batch is over:
        // a journal writes its end then, and an end that a power cut could make untrue
        // (renames lost with the folder's unflushed blocks) would tell recovery that there
        // is nothing to mend.
        renamer_.SyncRenamedFolders();
        if (observer_)
            observer_->BatchDone(out_);
        return std::move(out_);
    }

    static constexpr std::uint32_t kTakenBack = 0x8000'0000u;
    static constexpr std::size_t kRunLength = 64;

    RenamePlan& plan_;
    const FolderColumn& folders_;
    const std::vector<std::string>& names_;
    FolderRenamer renamer_;
    ProgressTracker tracker_;
    RenameObserver* observer_;
    BatchOutcome out_;

    std::size_t groupStart_ = 0;
    int groupFailedRow_ = -1;
    // Rows that stepped aside to a temporary name and have not yet moved on from it.
    int underTemporary_ = 0;

    // The names some move starts from after an earlier row may have taken them (moves with
    // fromIsTargetOf), by folder number and name, with whether a row's file is there now.
    std::unordered_map<std::string, bool> watched_;

    bool locationsBuilt_ = false;
    std::unordered_map<std::string, int> where_;
    std::vector<std::uint32_t> moved_;  // move numbers, kTakenBack set for a move taken back

    int done_ = 0;
    int settleNext_ = 0;
    int settleFrom_ = 0;
    std::vector<char> settled_;
};

}  // namespace

BatchOutcome ExecutePlan(RenamePlan& plan, const FolderColumn& folders,
                         const std::vector<std::string>& names, RenameCalls& calls,
                         const BatchProgress& progress, RenameObserver* observer)
{
    return Executor(plan, folders, names, calls, progress, observer).Run();
}
