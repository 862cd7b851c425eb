#include "rename/RenamePlan.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "platform/LargeTables.h"

namespace {

// Rows found by one of their names (current or new) within their folder: open addressing
// over row numbers, the key read back from the rows, so that a table of 100,000 rows is two
// flat arrays and a lookup touches one or two cache lines.
class RowTable {
public:
    RowTable(const std::vector<int>& folderIds, const std::vector<std::string>& names,
             std::size_t expected)
        : fid_(folderIds), names_(names)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity <<= 1;
        mask_ = capacity - 1;
        slots_.assign(capacity, -1);
        hashes_.assign(capacity, 0);
    }

    // The row whose name in this table is `name` in folder `folder`, or -1.
    int Find(int folder, std::string_view name) const
    {
        const std::uint64_t h = Hash(folder, name);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const int r = slots_[i];
            if (r < 0)
                return -1;
            if (hashes_[i] == h && Is(r, folder, name))
                return r;
        }
    }

    // Adds row r under its name unless a row holds that name already: returns that row,
    // or -1 when r was added.
    int Add(int r)
    {
        const auto row = static_cast<std::size_t>(r);
        const int folder = fid_[row];
        const std::string_view name = names_[row];
        const std::uint64_t h = Hash(folder, name);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const int o = slots_[i];
            if (o < 0) {
                slots_[i] = r;
                hashes_[i] = h;
                return -1;
            }
            if (hashes_[i] == h && Is(o, folder, name))
                return o;
        }
    }

private:
    static std::uint64_t Hash(int folder, std::string_view name)
    {
        return std::hash<std::string_view>()(name) ^
               (static_cast<std::uint64_t>(folder) * 0x9e3779b97f4a7c15ULL);
    }
    bool Is(int r, int folder, std::string_view name) const
    {
        const auto row = static_cast<std::size_t>(r);
        return fid_[row] == folder && names_[row] == name;
    }

    const std::vector<int>& fid_;
    const std::vector<std::string>& names_;
    LargeTable<int> slots_;
    LargeTable<std::uint64_t> hashes_;
    std::size_t mask_ = 0;
};

// Numbers the distinct folders of the rows: the column's own folder numbers.
std::vector<int> FolderNumbers(const FolderColumn& folders)
{
    std::vector<int> ids(folders.size());
    for (std::size_t r = 0; r < folders.size(); ++r)
        ids[r] = static_cast<int>(folders.IdOf(r));
    return ids;
}

// The random part of the temporary names of one plan: drawn from the system once per
// process (a random_device is costly to open), then stepped on for every plan.
std::uint64_t TemporarySeed()
{
    static std::atomic<std::uint64_t> next{[] {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    }()};
    return next.fetch_add(0x9e3779b97f4a7c15ULL) | 1;
}

class PlanBuilder {
public:
    PlanBuilder(const FolderColumn& folders, const std::vector<std::string>& names,
                const std::vector<std::string>& targets, RenamePlan& plan)
        : folders_(folders), names_(names), targets_(targets), plan_(plan)
    {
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
    const RowTable* avoid1 = nullptr;
    const RowTable* avoid2 = nullptr;
    const std::vector<int>* folderIds = nullptr;

private:
    void Emit(int r, std::string_view from, std::string_view to, MoveKind kind)
    {
        RenameMove m;
        m.row = r;
        m.folder = folders_.IdOf(static_cast<std::size_t>(r));
        m.from = from;
        m.to = to;
        m.kind = kind;
        plan_.moves.push_back(std::move(m));
    }

    std::string NewTemporary(int r)
    {
        if (seed_ == 0)
            seed_ = TemporarySeed();
        for (;;) {
            std::string temp = TemporaryName(seed_, counter_++);
            if (!folderIds)
                return temp;
            const int folder = (*folderIds)[static_cast<std::size_t>(r)];
            if ((!avoid1 || avoid1->Find(folder, temp) < 0) &&
                (!avoid2 || avoid2->Find(folder, temp) < 0))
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
    RowTable wanted(fid, targets, static_cast<std::size_t>(planned));
    ForEachRow(planned, reverse, [&](int r) {
        const auto i = static_cast<std::size_t>(r);
        if (plan.rows[i] != RowPlan::Move)
            return;
        const int first = wanted.Add(r);
        if (first >= 0) {
            plan.rows[i] = RowPlan::Refused;
            plan.refusals[i] = {RowProblem::SameNewName, first};
        }
    });

    // Which row's file holds each name now: every row counts, moving or not.
    // A row that lists the same file as an earlier row (the same name in the same folder)
    // is not its holder: nothing orders it before a row that takes that name.
    RowTable holder(fid, names, count);
    std::vector<char> notHolder(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        notHolder[i] = holder.Add(static_cast<int>(i)) >= 0 ? 1 : 0;

    // next[r]: the moving row whose current name r wants, which must move first. Each row
    // is wanted by at most one other, so the rows form separate chains and cycles.
    std::vector<int> next(count, -1), prev(count, -1);
    for (int r = 0; r < planned; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (plan.rows[i] != RowPlan::Move)
            continue;
        const int h = holder.Find(fid[i], targets[i]);
        if (h < 0 || h == r)
            continue;
        if (plan.rows[static_cast<std::size_t>(h)] != RowPlan::Move)
            continue;  // the holder stays: this row fails on the disk, as it would anyway
        next[i] = h;
        prev[static_cast<std::size_t>(h)] = r;
    }

    builder.avoid1 = &wanted;
    builder.avoid2 = &holder;
    builder.folderIds = &fid;
    ReserveLarge(plan.moves, static_cast<std::size_t>(planned));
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

    // Such a row may come after the row that takes its name has arrived there: the file
    // under the name is then that row's, and the move is not made (see fromIsTargetOf).
    for (RenameMove& m : plan.moves) {
        const auto i = static_cast<std::size_t>(m.row);
        if (!notHolder[i] || m.kind == MoveKind::FromTemporary)
            continue;
        const int taker = wanted.Find(fid[i], names[i]);
        if (taker != m.row)
            m.fromIsTargetOf = taker;
    }
}

}  // namespace

RowIssue NameIssue(std::string_view name)
{
    if (name.empty())
        return {RowProblem::EmptyName};
    if (name == "." || name == "..")
        return {RowProblem::DotName};
    // One pass for both bytes: this runs for every row of every preview.
    bool slash = false, nul = false;
    for (const char c : name) {
        slash = slash || c == '/';
        nul = nul || c == '\0';
    }
    if (slash)
        return {RowProblem::SlashInName};
    if (nul)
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
    plan.folders = folders.table();
    plan.folderIdentities = folders.identities();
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
    RowTable firstWanting(fid, targets, static_cast<std::size_t>(planned));
    ReserveLarge(plan.moves, static_cast<std::size_t>(planned));
    ForEachRow(planned, options.reverse, [&](int r) {
        const auto i = static_cast<std::size_t>(r);
        if (plan.rows[i] != RowPlan::Move)
            return;
        const std::size_t first = plan.moves.size();
        builder.EmitRow(r);
        plan.moves[first].fromIsTargetOf = firstWanting.Find(fid[i], names[i]);
        firstWanting.Add(r);
    });
    return plan;
}
