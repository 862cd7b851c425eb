#include "rename/JournalFormat.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/LargeTables.h"

namespace {

bool NeedsEscape(unsigned char c)
{
    return c <= 0x20 || c == '%' || c == 0x7f;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value)
{
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The fields of a line, split at each space, into `fields` (whose room is kept from line
// to line: a journal of a million lines allocates nothing per line here).
void SplitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    // One pass over the bytes: a journal's lines are short, and a search call per field
    // cost more than the scan.
    fields.clear();
    const char* const data = line.data();
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (data[i] == ' ') {
            fields.emplace_back(data + start, i - start);
            start = i + 1;
        }
    fields.emplace_back(data + start, line.size() - start);
}

// UnescapeJournalField of a view; most fields hold no escape and are copied once.
bool Unescape(std::string_view field, std::string& bytes)
{
    if (field.find('%') == std::string_view::npos) {
        bytes.assign(field);
        return true;
    }
    bytes.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            return false;
        const int hi = HexValue(field[i + 1]);
        const int lo = HexValue(field[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

template <typename Number>
void AppendNumber(std::string& out, Number n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void AppendEscaped(std::string& out, std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    // Most fields need no escape at all: one copy.
    if (std::none_of(bytes.begin(), bytes.end(),
                     [](char ch) { return NeedsEscape(static_cast<unsigned char>(ch)); })) {
        out.append(bytes);
        return;
    }
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
}

// Whether a plan line's folder is one the program writes: absolute, ending in "/", with
// no "." or ".." step, so that a move can only be made in the folder the line names.
bool IsPlainFolder(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/' || folder.back() != '/' ||
        folder.find('\0') != std::string::npos)
        return false;
    for (std::size_t start = 1; start < folder.size();) {
        const auto slash = folder.find('/', start);
        const std::string_view step(folder.data() + start, slash - start);
        if (step == "." || step == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

// Reads a record's move number: false when it names no move of the plan.
bool ParseMoveNumber(std::string_view field, std::size_t moves, std::size_t& move)
{
    return ParseNumber(field, move) && move < moves;
}

}  // namespace

std::string EscapeJournalField(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    AppendEscaped(out, bytes);
    return out;
}

bool UnescapeJournalField(const std::string& field, std::string& bytes)
{
    return Unescape(field, bytes);
}

void AppendJournalField(std::string& out, std::string_view bytes)
{
    AppendEscaped(out, bytes);
}

bool JournalIdOfFileName(std::string_view file, std::string& id)
{
    const std::string_view suffix = kJournalSuffix;
    if (file.size() <= suffix.size() || file.substr(file.size() - suffix.size()) != suffix)
        return false;
    id.assign(file.substr(0, file.size() - suffix.size()));
    return true;
}

std::string JournalHeaderText(JournalKind kind, std::int64_t time, const std::string& undoes)
{
    std::string text = kJournalMagic;
    text += "\nbatch ";
    text += kind == JournalKind::Rename ? "rename" : "undo";
    text += ' ' + std::to_string(static_cast<long long>(time));
    if (!undoes.empty())
        text += ' ' + undoes;
    text += '\n';
    return text;
}

void AppendMoveLine(std::string& text, int row, FileIdentity identity, std::string_view escapedFolder,
                    std::string_view from, std::string_view to)
{
    text += "m ";
    AppendNumber(text, row);
    text += ' ';
    AppendNumber(text, identity.device);
    text += ' ';
    AppendNumber(text, identity.inode);
    text += ' ';
    text += escapedFolder;
    text += ' ';
    AppendEscaped(text, from);
    text += ' ';
    AppendEscaped(text, to);
    text += '\n';
}

void AppendRecordLine(std::string& out, char kind, std::size_t move)
{
    out += kind;
    out += ' ';
    AppendNumber(out, move);
    out += '\n';
}

void AppendRenamedLine(std::string& out, std::size_t move, std::string_view name)
{
    out += "t ";
    AppendNumber(out, move);
    out += ' ';
    AppendEscaped(out, name);
    out += '\n';
}

void AppendEndLine(std::string& out, int renamedRows)
{
    out += "end";
    if (renamedRows >= 0) {
        out += ' ';
        AppendNumber(out, renamedRows);
    }
    out += '\n';
}

// The end record: "end", or "end <rows renamed>" as journals carry it since the count was
// added (-1 in `renamedRows` without it).
bool IsJournalEndRecord(std::string_view line, int& renamedRows)
{
    renamedRows = -1;
    if (line == "end")
        return true;
    int count = 0;
    if (line.compare(0, 4, "end ") != 0 || !ParseNumber(line.substr(4), count) || count < 0)
        return false;
    renamedRows = count;
    return true;
}

JournalRows JournalBatch::RowMoves() const
{
    // The slot (row in order of first move) of every move. Rows are the list's row numbers,
    // so a table indexed by them serves; a journal with numbers far beyond its size (written
    // by hand, or damaged) falls back to a map.
    std::vector<std::size_t> slotOfMove(moves.size());
    std::size_t rowCount = 0;
    const std::size_t denseLimit = 4 * moves.size() + 16;
    const bool dense = std::all_of(moves.begin(), moves.end(), [&](const JournalMove& m) {
        return m.row >= 0 && static_cast<std::size_t>(m.row) < denseLimit;
    });
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    if (dense) {
        std::size_t top = 0;
        for (const JournalMove& m : moves)
            top = std::max(top, static_cast<std::size_t>(m.row) + 1);
        std::vector<std::size_t> slot(top, kNone);
        for (std::size_t i = 0; i < moves.size(); ++i) {
            std::size_t& s = slot[static_cast<std::size_t>(moves[i].row)];
            if (s == kNone)
                s = rowCount++;
            slotOfMove[i] = s;
        }
    } else {
        std::unordered_map<int, std::size_t> slot;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const auto [it, inserted] = slot.try_emplace(moves[i].row, rowCount);
            if (inserted)
                ++rowCount;
            slotOfMove[i] = it->second;
        }
    }
    JournalRows rows;
    rows.starts_.assign(rowCount + 1, 0);
    for (const std::size_t s : slotOfMove)
        ++rows.starts_[s + 1];
    for (std::size_t r = 0; r < rowCount; ++r)
        rows.starts_[r + 1] += rows.starts_[r];
    rows.moves_.resize(moves.size());
    std::vector<std::size_t> next(rows.starts_.begin(), rows.starts_.end() - 1);
    for (std::size_t i = 0; i < moves.size(); ++i)
        rows.moves_[next[slotOfMove[i]]++] = i;
    return rows;
}

bool JournalBatch::RowDone(std::span<const std::size_t> rowMoves) const
{
    return !rowMoves.empty() &&
           std::all_of(rowMoves.begin(), rowMoves.end(), [this](std::size_t m) { return done[m] != 0; });
}

int JournalBatch::RenamedCount() const
{
    int count = 0;
    for (const auto& row : RowMoves())
        if (RowDone(row) && !RowUnreadable(row) && moves[row.front()].from != moves[row.back()].to)
            ++count;
    return count;
}

std::string JournalBatch::FirstFolder() const
{
    return moves.empty() ? std::string() : moves.front().folder;
}

bool JournalBatch::RowUnreadable(std::span<const std::size_t> rowMoves) const
{
    return std::any_of(rowMoves.begin(), rowMoves.end(),
                       [this](std::size_t m) { return m < unreadable.size() && unreadable[m] != 0; });
}

JournalParser::JournalParser(JournalBatch& batch, std::size_t lines) : batch_(batch), lines_(lines)
{
    // Room for every line as a move: the vectors of a large plan are then filled in place,
    // never copied as they grow.
    ReserveLarge(batch_.moves, lines);
    ReserveLarge(batch_.identities, lines);
    batch_.unreadable.reserve(lines);
    moveLine_.reserve(lines);
}

void JournalParser::Feed(std::string_view piece)
{
    if (!partial_.empty()) {
        // The line cut by the end of the last piece.
        const auto end = piece.find('\n');
        if (end == std::string_view::npos) {
            partial_.append(piece);
            return;
        }
        partial_.append(piece.substr(0, end));
        Line(partial_);
        partial_.clear();
        piece.remove_prefix(end + 1);
    }
    for (;;) {
        const auto end = piece.find('\n');
        if (end == std::string_view::npos)
            break;
        Line(piece.substr(0, end));
        piece.remove_prefix(end + 1);
    }
    // A rest without its line break waits for the next piece; at the end it is a write
    // cut short, and ignored.
    partial_.assign(piece);
}

void JournalParser::Damaged(int line, std::string what, std::size_t move)
{
    batch_.damage.push_back({line, std::move(what), move});
}

// A plan line that cannot be read keeps its place; its row is the one it names when that
// much can be read, else a row of its own (negative: no written row is).
void JournalParser::UnreadableMove(int line, std::string what)
{
    int row = -1 - static_cast<int>(batch_.moves.size());
    int named = 0;
    if (fields_.size() > 1 && ParseNumber(fields_[1], named) && named >= 0)
        row = named;
    Damaged(line, std::move(what), batch_.moves.size());
    batch_.moves.push_back({row, {}, {}, {}});
    batch_.identities.push_back({});
    batch_.unreadable.push_back(1);
    moveLine_.push_back(line);
}

void JournalParser::Line(std::string_view line)
{
    JournalBatch& batch = batch_;
    if (stopped_)
        return;
    const int lineNo = ++lineNo_;
    if (lineNo == 1) {
        if (line != kJournalMagic) {
            Damaged(1, std::string("不是更名日志（第一行应为“") + kJournalMagic + "”）");
            stopped_ = true;
        }
        return;
    }
    std::vector<std::string_view>& f = fields_;
    SplitFields(line, f);
    if (lineNo == 2) {
        std::uint64_t undoes = 0;
        if (f.size() < 3 || f.size() > 4 || f[0] != "batch" || (f[1] != "rename" && f[1] != "undo") ||
            !ParseNumber(f[2], batch.time) || (f.size() == 4 && !ParseNumber(f[3], undoes))) {
            Damaged(2, "批次行无法读取");
            stopped_ = true;
            return;
        }
        batch.kind = f[1] == "rename" ? JournalKind::Rename : JournalKind::Undo;
        if (f.size() == 4)
            batch.undoes = std::string(f[3]);
        batch.headerRead = true;
        return;
    }
    if (f[0] == "m") {
        if (batch.begun) {
            Damaged(lineNo, "计划行在 begin 行之后");
            return;
        }
        if (f.size() != 7) {
            UnreadableMove(lineNo, "计划行的字段数不对");
            return;
        }
        JournalMove move;
        FileIdentity identity;
        if (!ParseNumber(f[1], move.row) || move.row < 0 || !ParseNumber(f[2], identity.device) ||
            !ParseNumber(f[3], identity.inode)) {
            UnreadableMove(lineNo, "计划行的数字无法读取");
            return;
        }
        const bool sameFolder = hasFolderField_ && f[4] == lastFolderField_;
        if (sameFolder)
            move.folder = batch.moves[lastFolderMove_].folder;
        if ((!sameFolder && !Unescape(f[4], move.folder)) || !Unescape(f[5], move.from) ||
            !Unescape(f[6], move.to)) {
            UnreadableMove(lineNo, "计划行的转义无法读取");
            return;
        }
        if (!sameFolder && !IsPlainFolder(move.folder)) {
            UnreadableMove(lineNo, "计划行的文件夹不是绝对路径");
            return;
        }
        if (!IsValidFileName(move.from) || !IsValidFileName(move.to)) {
            UnreadableMove(lineNo, "计划行的文件名无效");
            return;
        }
        const auto row = static_cast<std::size_t>(move.row);
        if (row < 4 * lines_ + 16) {
            if (row >= rowSeen_.size())
                rowSeen_.resize(std::max(row + 1, rowSeen_.size() * 2), 0);
            rowMovesMore_ = rowMovesMore_ || std::exchange(rowSeen_[row], 1) != 0;
        } else {
            rowMovesMore_ = true;  // numbered far past the plan: left to the full check
        }
        if (!sameFolder) {
            lastFolderField_.assign(f[4]);
            hasFolderField_ = true;
        }
        lastFolderMove_ = batch.moves.size();
        batch.moves.push_back(std::move(move));
        batch.identities.push_back(identity);
        batch.unreadable.push_back(0);
        moveLine_.push_back(lineNo);
    } else if (line == "begin") {
        if (batch.begun) {
            Damaged(lineNo, "重复的 begin 行");
            return;
        }
        batch.begun = true;
        batch.done.assign(batch.moves.size(), 0);
        batch.failed.assign(batch.moves.size(), 0);
    } else if (int renamed = 0; IsJournalEndRecord(line, renamed)) {
        if (!batch.begun)
            Damaged(lineNo, "end 行在 begin 行之前");
        else
            batch.complete = true;
    } else if (f[0] == "t" || f[0] == "d" || f[0] == "f" || f[0] == "r") {
        std::size_t move = 0;
        std::string name;
        if (!batch.begun) {
            Damaged(lineNo, "记录在 begin 行之前");
        } else if (f.size() != (f[0] == "t" ? 3u : 2u)) {
            Damaged(lineNo, "记录的字段数不对");
        } else if (!ParseMoveNumber(f[1], batch.moves.size(), move)) {
            Damaged(lineNo, "记录指向不存在的移动");
        } else if (f[0] != "t") {
            batch.done[move] = f[0] == "d";
            batch.failed[move] = f[0] == "f";
        } else if (!Unescape(f[2], name) || !IsValidFileName(name)) {
            Damaged(lineNo, "记录的文件名无效");
        } else if (!batch.unreadable[move]) {
            const std::string planned = batch.moves[move].to;
            batch.moves[move].to = name;
            for (std::size_t j = move + 1; j < batch.moves.size(); ++j)
                if (batch.moves[j].row == batch.moves[move].row && batch.moves[j].from == planned) {
                    batch.moves[j].from = name;
                    break;
                }
        }
    } else if (!batch.begun) {
        // Only plan lines come before "begin": this one keeps its place as a move.
        UnreadableMove(lineNo, "无法识别的行");
    } else {
        Damaged(lineNo, "无法识别的行");
    }
}

void JournalParser::Finish()
{
    JournalBatch& batch = batch_;
    partial_.clear();
    if (!batch.headerRead)
        return;
    if (!batch.begun) {
        // A journal gets its name only once its plan is whole: without "begin" it was cut.
        Damaged(lineNo_, "此行之后缺少 begin 行");
        batch.done.assign(batch.moves.size(), 0);
        batch.failed.assign(batch.moves.size(), 0);
    }
    // Each row's moves lead one into the next in one folder, as the program plans them.
    // (A row with an unreadable plan line is named as damaged by that line alone.)
    for (const auto& row : rowMovesMore_ ? batch.RowMoves() : JournalRows()) {
        if (batch.RowUnreadable(row))
            continue;
        bool joined = true;
        for (std::size_t k = 1; k < row.size() && joined; ++k) {
            const auto& prev = batch.moves[row[k - 1]];
            const auto& move = batch.moves[row[k]];
            joined = move.folder == prev.folder && move.from == prev.to;
        }
        if (joined)
            continue;
        for (std::size_t m : row)
            batch.unreadable[m] = 1;
        Damaged(moveLine_[row.front()], "同一文件的几次移动对不上（文件夹或文件名不连贯）", row.front());
    }
    std::stable_sort(batch.damage.begin(), batch.damage.end(),
                     [](const JournalDamage& a, const JournalDamage& b) { return a.line < b.line; });
}

void ParseJournal(std::string_view text, JournalBatch& batch)
{
    JournalParser parser(batch, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    parser.Feed(text);
    parser.Finish();
}

std::vector<std::string> DamageLines(const JournalBatch& batch)
{
    std::vector<std::string> lines;
    for (const auto& d : batch.damage)
        lines.push_back("日志已损坏：" + batch.path + "，第 " + std::to_string(d.line) + " 行：" + d.what);
    return lines;
}
