#include "rename/JournalStore.h"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The header and the first move fit in the first block: a move line holds one folder and
// two names, each at most three times its bytes once escaped.
constexpr std::size_t kHead = 64 * 1024;

// The first block of the file; nullopt when it cannot be opened.
std::optional<std::string> ReadHead(const std::string& path)
{
    std::string head(kHead, '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const ssize_t n = pread(fd, head.data(), head.size(), 0);
    close(fd);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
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
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string suffix = kJournalSuffix;
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    summary.id = file.substr(0, file.size() - suffix.size());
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
    ParseJournal(headText, path, header);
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
    std::string folder = journalFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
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

bool IsUndone(const std::vector<JournalSummary>& all, const std::string& id)
{
    return std::any_of(all.begin(), all.end(), [&id](const JournalSummary& b) {
        return b.complete && b.kind == JournalKind::Undo && b.undoes == id && b.renamed > 0;
    });
}
