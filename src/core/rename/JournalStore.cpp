#include "rename/JournalStore.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::function<void(const std::string&)>& LockHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Plans whose process died before linking them under an id: nothing moved for them.
void RemoveStalePlans(const std::string& folder)
{
    const std::string prefix = kJournalPlanPrefix;
    std::vector<std::string> stale;
    for (const auto& name : FolderEntryNames(folder)) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const UniqueFd fd(OpenForReading(folder + name));
        if (fd.get() >= 0 && TryLockFile(fd.get()))
            stale.push_back(folder + name);
    }
    for (const auto& path : stale)
        RemoveFile(path);
}

}  // namespace

std::string DefaultJournalFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return WithSlash(state) + "tavrel-quillon/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return WithSlash(home) + ".local/state/tavrel-quillon/";
    return {};
}

std::vector<std::pair<std::uint64_t, std::string>> JournalFiles(const std::string& folder)
{
    std::vector<std::pair<std::uint64_t, std::string>> files;
    for (auto& name : FolderEntryNames(folder)) {
        std::string idText;
        if (!JournalIdOfFileName(name, idText))
            continue;
        std::uint64_t id = 0;
        const char* end = idText.data() + idText.size();
        const auto [ptr, ec] = std::from_chars(idText.data(), end, id);
        if (ec == std::errc() && ptr == end)
            files.emplace_back(id, std::move(name));
    }
    std::sort(files.begin(), files.end());
    return files;
}

void PruneJournals(const std::string& folder, std::size_t kept)
{
    const auto files = JournalFiles(folder);
    if (files.size() <= kept)
        return;
    std::vector<std::string> complete;
    for (const auto& [id, name] : files)
        if (JournalEndsComplete(folder + name))
            complete.push_back(folder + name);
    for (std::size_t i = 0; i + kept < complete.size(); ++i)
        RemoveFile(complete[i]);
}

bool JournalEndsComplete(const std::string& path)
{
    int renamed = -1;
    return ReadJournalEnd(path, renamed);
}

bool ReadJournalEnd(const std::string& path, int& renamedRows)
{
    renamedRows = -1;
    // The "end" record is short; the last block holds it whole when it is there.
    std::string tail;
    bool fromStart = true;
    if (!ReadFileTail(path, 4096, tail, fromStart))
        return false;
    // Unless the block starts the file, its first line may be cut: a line counts only
    // after a line break seen in the block.
    if (!fromStart) {
        const auto first = tail.find('\n');
        tail.erase(0, first == std::string::npos ? tail.size() : first + 1);
    }
    // A last line without its line break is a write cut short and does not count.
    const auto lastBreak = tail.rfind('\n');
    if (lastBreak == std::string::npos)
        return false;
    tail.resize(lastBreak);
    const auto lineStart = tail.rfind('\n');
    const std::string line = tail.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    return IsJournalEndRecord(line, renamedRows);
}

bool ReadJournal(const std::string& path, JournalBatch& batch)
{
    batch = JournalBatch();
    const auto slash = path.rfind('/');
    std::string id;
    if (!JournalIdOfFileName(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1), id))
        return false;
    const UniqueFd fd(OpenForReading(path));
    if (fd.get() < 0)
        return false;
    // Read twice in pieces of up to 1 MiB: once for the count of lines (room for that many
    // moves is made before the first is read), once to read them. A journal of a large
    // batch is never held whole, only its moves; a small one is read through a buffer of
    // its own size.
    const std::int64_t size = FileSize(fd.get());
    const std::size_t pieceSize = size < 0 ? std::size_t{1} << 20
                                           : std::clamp<std::size_t>(static_cast<std::size_t>(size) + 1,
                                                                     std::size_t{4096}, std::size_t{1} << 20);
    std::vector<char> buffer(pieceSize);
    std::size_t lines = 0;
    bool read = ReadOpenFileInPieces(fd.get(), buffer, [&lines](std::string_view piece) {
        lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    });
    if (read) {
        JournalParser parser(batch, lines);
        read = ReadOpenFileInPieces(fd.get(), buffer, [&parser](std::string_view piece) { parser.Feed(piece); });
        parser.Finish();
    }
    // A file that cannot be read through is read as nothing, not as far as it went: a plan
    // cut off by a read error is not the batch's plan.
    if (!read)
        batch = JournalBatch();
    batch.id = std::move(id);
    batch.path = path;
    return true;
}

std::vector<JournalBatch> ReadAllJournals(const std::string& journalFolder)
{
    const std::string folder = WithSlash(journalFolder);
    std::vector<JournalBatch> all;
    if (folder.empty())
        return all;
    for (const auto& [id, name] : JournalFiles(folder)) {
        JournalBatch batch;
        if (ReadJournal(folder + name, batch))
            all.push_back(std::move(batch));
    }
    return all;
}

void SetJournalLockHookForTests(std::function<void(const std::string& path)> hook)
{
    LockHook() = std::move(hook);
}

void BeforeJournalLock(const std::string& path)
{
    // A copy: the hook may replace itself while it runs.
    if (const auto hook = LockHook())
        hook(path);
}

std::vector<JournalBatch> FindInterruptedBatches(const std::string& journalFolder)
{
    const std::string folder = WithSlash(journalFolder);
    std::vector<JournalBatch> interrupted;
    if (folder.empty())
        return interrupted;
    RemoveStalePlans(folder);
    for (const auto& [id, name] : JournalFiles(folder)) {
        const std::string path = folder + name;
        // A finished batch is told by its last line: its plan is never read here.
        if (JournalEndsComplete(path))
            continue;
        BeforeJournalLock(path);
        const UniqueFd fd(OpenForReading(path));
        if (fd.get() < 0 || !TryLockFile(fd.get()))
            continue;  // gone, or its batch is running
        // Read under the lock: the batch may have finished since the look above.
        JournalBatch batch;
        if (ReadJournal(path, batch) && !batch.complete && (batch.begun || batch.damaged()))
            interrupted.push_back(std::move(batch));
    }
    return interrupted;
}

namespace {

// The header and the first move fit in the first block: a move line holds one folder and
// two names, each at most three times its bytes once escaped.
constexpr std::size_t kHead = 64 * 1024;

// The first block of the file; nullopt when it cannot be opened.
std::optional<std::string> ReadHead(const std::string& path)
{
    std::string head;
    if (!ReadFileHead(path, kHead, head))
        return std::nullopt;
    return head;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto space = line.find(' ', start);
        const auto end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

}  // namespace

bool ReadJournalSummary(const std::string& path, JournalSummary& summary)
{
    summary = JournalSummary();
    const auto slash = path.rfind('/');
    if (!JournalIdOfFileName(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1), summary.id))
        return false;
    summary.path = path;

    const std::optional<std::string> head = ReadHead(path);
    if (!head)
        return false;
    std::string_view rest = *head;
    std::vector<std::string_view> lines;
    // Whole lines only: a line without its break was cut short (or runs past the block).
    while (lines.size() < 3) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos)
            break;
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    // The first two lines as the journal's reader takes them, with its words for what is
    // wrong with them.
    JournalBatch header;
    std::string headText;
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i)
        headText.append(lines[i]).push_back('\n');
    ParseJournal(headText, header);
    if (!header.headerRead) {
        summary.damage = header.damage;
        if (summary.damage.empty())
            summary.damage.push_back({static_cast<int>(lines.size()) + 1, "日志的开头不完整"});
    }
    summary.kind = header.kind;
    summary.time = header.time;
    summary.undoes = header.undoes;
    if (lines.size() > 2) {
        const auto move = Fields(lines[2]);
        if (move.size() == 7 && move[0] == "m")
            UnescapeJournalField(std::string(move[4]), summary.folder);
    }

    int renamed = -1;
    summary.complete = ReadJournalEnd(path, renamed);
    if (!summary.complete || renamed < 0) {
        JournalBatch whole;
        if (ReadJournal(path, whole)) {
            renamed = whole.RenamedCount();
            summary.damage = whole.damage;
        }
    }
    summary.renamed = std::max(renamed, 0);
    return true;
}

std::vector<std::string> DamageLines(const JournalSummary& summary)
{
    JournalBatch batch;
    batch.path = summary.path;
    batch.damage = summary.damage;
    return DamageLines(batch);
}

std::vector<JournalSummary> ListJournals(const std::string& journalFolder)
{
    const std::string folder = WithSlash(journalFolder);
    std::vector<JournalSummary> all;
    if (folder.empty())
        return all;
    for (const auto& [id, name] : JournalFiles(folder)) {
        JournalSummary summary;
        if (ReadJournalSummary(folder + name, summary))
            all.push_back(std::move(summary));
    }
    return all;
}

std::vector<JournalSummary> BatchHistory(const std::vector<JournalSummary>& all, std::size_t limit)
{
    std::vector<JournalSummary> history;
    for (auto it = all.rbegin(); it != all.rend() && history.size() < limit; ++it)
        if (it->complete && it->renamed > 0)
            history.push_back(*it);
    return history;
}

std::vector<JournalSummary> BatchHistory(const std::string& journalFolder, std::size_t limit)
{
    return BatchHistory(ListJournals(journalFolder), limit);
}

std::vector<char> UndoneFlags(const std::vector<JournalSummary>& all)
{
    std::vector<char> undone(all.size(), 0);
    // Newest first: whatever could undo a batch is newer than it, so a batch's own flag is
    // settled before it is looked at. An undo that was itself undone gives its batch's
    // names back again and no longer counts.
    for (std::size_t i = all.size(); i-- > 0;) {
        const JournalSummary& b = all[i];
        if (undone[i] || !b.complete || b.kind != JournalKind::Undo || b.renamed <= 0)
            continue;
        for (std::size_t j = 0; j < i; ++j)
            if (all[j].id == b.undoes)
                undone[j] = 1;
    }
    return undone;
}

bool IsUndone(const std::vector<JournalSummary>& all, const std::string& id)
{
    const std::vector<char> undone = UndoneFlags(all);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].id == id && undone[i])
            return true;
    return false;
}
