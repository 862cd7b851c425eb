#include "rename/RenamePlan.h"

#include <cstdio>
#include <random>
#include <unordered_map>

namespace {

// A name within a folder, by the folder's number in the plan; views into the row arrays.
struct FolderName {
    int folder;
    std::string_view name;
    bool operator==(const FolderName&) const = default;
};

struct FolderNameHash {
    std::size_t operator()(const FolderName& k) const
    {
        return std::hash<std::string_view>()(k.name) ^
               (static_cast<std::size_t>(k.folder) * 0x9e3779b97f4a7c15ULL);
    }
};

using NameMap = std::unordered_map<FolderName, int, FolderNameHash>;

// Numbers the distinct folders of the rows: the column's own folder numbers.
std::vector<int> FolderNumbers(const FolderColumn& folders)
{
    std::vector<int> ids(folders.size());
    for (std::size_t r = 0; r < folders.size(); ++r)
        ids[r] = static_cast<int>(folders.IdOf(r));
    return ids;
}

class PlanBuilder {
public:
    PlanBuilder(const FolderColumn& folders, const std::vector<std::string>& names,
                const std::vector<std::string>& targets, RenamePlan& plan)
        : folders_(folders), names_(names), targets_(targets), plan_(plan)
    {
        seed_ = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                std::random_device{}();
    }

    // The row's move straight to its new name, or through a temporary name when only the
    // letter case changes.
    void EmitRow(int r)
    {
        const auto i = static_cast<std::size_t>(r);
        if (IsCaseOnlyChange(names_[i], targets_[i])) {
            const std::string temp = NewTemporary(r);
            Emit(r, names_[i], temp, MoveKind::ToTemporary);
            Emit(r, temp, targets_[i], MoveKind::FromTemporary);
            return;
        }
        Emit(r, names_[i], targets_[i], MoveKind::Direct);
    }

    // The first half of a cycle: the row's file steps aside to a temporary name.
    std::string EmitToTemporary(int r)
    {
        std::string temp = NewTemporary(r);
        Emit(r, names_[static_cast<std::size_t>(r)], temp, MoveKind::ToTemporary);
        return temp;
    }
    void EmitFromTemporary(int r, const std::string& temp)
    {
        Emit(r, temp, targets_[static_cast<std::size_t>(r)], MoveKind::FromTemporary);
    }
    void EmitDirect(int r)
    {
        const auto i = static_cast<std::size_t>(r);
        Emit(r, names_[i], targets_[i], MoveKind::Direct);
    }

    // Names a temporary must avoid besides the disk's own (the executor retries there).
    const NameMap* avoid1 = nullptr;
    const NameMap* avoid2 = nullptr;
    const std::vector<int>* folderIds = nullptr;

private:
    void Emit(int r, std::string_view from, std::string_view to, MoveKind kind)
    {
        RenameMove m;
        m.row = r;
        m.folder = folders_[static_cast<std::size_t>(r)];
        m.from = from;
        m.to = to;
        m.kind = kind;
        plan_.moves.push_back(std::move(m));
    }

    std::string NewTemporary(int r)
    {
        for (;;) {
            std::string temp = TemporaryName(seed_, counter_++);
            if (!folderIds)
                return temp;
            const FolderName key{(*folderIds)[static_cast<std::size_t>(r)], temp};
            if ((!avoid1 || !avoid1->count(key)) && (!avoid2 || !avoid2->count(key)))
                return temp;
        }
    }

    const FolderColumn& folders_;
    const std::vector<std::string>& names_;
    const std::vector<std::string>& targets_;
    RenamePlan& plan_;
    std::uint64_t seed_ = 0;
    std::uint64_t counter_ = 0;
};

// Rows [0, planned) in the order the plan takes them.
template <typename F>
void ForEachRow(int planned, bool reverse, F&& f)
{
    if (reverse) {
        for (int r = planned - 1; r >= 0; --r)
            f(r);
    } else {
        for (int r = 0; r < planned; ++r)
            f(r);
    }
}

void PlanOrdered(const FolderColumn& folders, const std::vector<std::string>& names,
                 const std::vector<std::string>& targets, int planned, bool reverse,
                 RenamePlan& plan, PlanBuilder& builder)
{
    const std::vector<int> fid = FolderNumbers(folders);
    const auto count = names.size();

    // The first row (in the plan's order) that wants each name; later ones are refused.
    NameMap wanted;
    wanted.reserve(static_cast<std::size_t>(planned));
    ForEachRow(planned, reverse, [&](int r) {
        const auto i = static_cast<std::size_t>(r);
        if (plan.rows[i] != RowPlan::Move)
            return;
        const auto [it, inserted] = wanted.emplace(FolderName{fid[i], targets[i]}, r);
        if (!inserted) {
            plan.rows[i] = RowPlan::Refused;
            plan.refusals[i] = {RowProblem::SameNewName, it->second};
        }
    });

    // Which row's file holds each name now: every row counts, moving or not.
    NameMap holder;
    holder.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        holder.emplace(FolderName{fid[i], names[i]}, static_cast<int>(i));

    // next[r]: the moving row whose current name r wants, which must move first. Each row
    // is wanted by at most one other, so the rows form separate chains and cycles.
    std::vector<int> next(count, -1), prev(count, -1);
    for (int r = 0; r < planned; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (plan.rows[i] != RowPlan::Move)
            continue;
        const auto it = holder.find(FolderName{fid[i], targets[i]});
        if (it == holder.end() || it->second == r)
            continue;
        const auto h = static_cast<std::size_t>(it->second);
        if (plan.rows[h] != RowPlan::Move)
            continue;  // the holder stays: this row fails on the disk, as it would anyway
        next[i] = it->second;
        prev[h] = r;
    }

    builder.avoid1 = &wanted;
    builder.avoid2 = &holder;
    builder.folderIds = &fid;
    plan.moves.reserve(static_cast<std::size_t>(planned));
    std::vector<char> done(count, 0);
    ForEachRow(planned, reverse, [&](int start) {
        if (plan.rows[static_cast<std::size_t>(start)] != RowPlan::Move ||
            done[static_cast<std::size_t>(start)])
            return;
        // Walk to the end of the chain: the row whose new name nobody in the batch holds.
        int end = start;
        bool cycle = false;
        for (;;) {
            const int n = next[static_cast<std::size_t>(end)];
            if (n < 0)
                break;
            if (n == start) {
                cycle = true;
                break;
            }
            end = n;
        }
        if (!cycle) {
            // From the end back up the chain: each move frees the name the next one wants.
            for (int r = end; r >= 0; r = prev[static_cast<std::size_t>(r)]) {
                done[static_cast<std::size_t>(r)] = 1;
                if (r == end)
                    builder.EmitRow(r);
                else
                    builder.EmitDirect(r);
            }
            return;
        }
        // A cycle: `start` steps aside, the others follow each other round, and `start`
        // takes the name the last of them left.
        done[static_cast<std::size_t>(start)] = 1;
        const std::string temp = builder.EmitToTemporary(start);
        for (int r = prev[static_cast<std::size_t>(start)]; r != start;
             r = prev[static_cast<std::size_t>(r)]) {
            done[static_cast<std::size_t>(r)] = 1;
            builder.EmitDirect(r);
        }
        builder.EmitFromTemporary(start, temp);
    });
}

}  // namespace

RowIssue NameIssue(std::string_view name)
{
    if (name.empty())
        return {RowProblem::EmptyName};
    if (name == "." || name == "..")
        return {RowProblem::DotName};
    if (name.find('/') != std::string_view::npos)
        return {RowProblem::SlashInName};
    if (name.find('\0') != std::string_view::npos)
        return {RowProblem::NulInName};
    return {};
}

bool IsCaseOnlyChange(std::string_view a, std::string_view b)
{
    if (a.size() != b.size() || a == b)
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

std::string TemporaryName(std::uint64_t seed, std::uint64_t counter)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, ".tq-move-%012llx-%llu",
                  static_cast<unsigned long long>(seed & 0xffffffffffffULL),
                  static_cast<unsigned long long>(counter));
    return buffer;
}

RenamePlan PlanRename(const FolderColumn& folders,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& targets, int planned,
                      const PlanOptions& options)
{
    RenamePlan plan;
    plan.ordered = options.ordered;
    plan.reverse = options.reverse;
    const auto count = names.size();
    if (planned < 0)
        planned = 0;
    if (static_cast<std::size_t>(planned) > count)
        planned = static_cast<int>(count);
    plan.rows.assign(count, RowPlan::Held);
    plan.refusals.assign(count, RowIssue{});
    for (int r = 0; r < planned; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const std::string& to = i < targets.size() ? targets[i] : std::string();
        if (RowIssue issue = NameIssue(to)) {
            plan.rows[i] = RowPlan::Refused;
            plan.refusals[i] = issue;
        } else {
            plan.rows[i] = to == names[i] ? RowPlan::Unchanged : RowPlan::Move;
        }
    }

    PlanBuilder builder(folders, names, targets, plan);
    if (options.ordered) {
        PlanOrdered(folders, names, targets, planned, options.reverse, plan, builder);
        return plan;
    }
    // Which row, in the plan's order, first wants each name: a later row whose current
    // name it is must not rename what that row has put there.
    const std::vector<int> fid = FolderNumbers(folders);
    NameMap firstWanting;
    firstWanting.reserve(static_cast<std::size_t>(planned));
    plan.moves.reserve(static_cast<std::size_t>(planned));
    ForEachRow(planned, options.reverse, [&](int r) {
        const auto i = static_cast<std::size_t>(r);
        if (plan.rows[i] != RowPlan::Move)
            return;
        const std::size_t first = plan.moves.size();
        builder.EmitRow(r);
        const auto it = firstWanting.find(FolderName{fid[i], names[i]});
        if (it != firstWanting.end())
            plan.moves[first].fromIsTargetOf = it->second;
        firstWanting.emplace(FolderName{fid[i], targets[i]}, r);
    });
    return plan;
}
