#pragma once
// The rename journal's format: what one journal file says (JournalBatch), the reading of
// its text and the writing of its lines, side by side, so that what is written is what is
// read.
//
// File format (text, one record a line; names and folders are raw bytes with every byte
// up to the space, "%" and DEL written as %XX):
//   tavrel-quillon-journal 1
//   batch rename|undo <seconds since the epoch> [<id of the batch an undo reverses>]
//   m <row> <device> <inode> <folder> <from> <to>      one planned move, in plan order
//   begin                                               the plan is whole and on disk
//   d <move>   the move happened        r <move>   the move was reversed (recovery)
//   f <move>   the move failed
//   t <move> <name>   the move's target became <name> (a temporary name was taken)
//   end [<rows renamed>]                                nothing more will move; the
//                                                       count lets the history list the
//                                                       batch without reading its plan
// A line without its line break (a write cut short) is ignored.
//
// A journal is a file per batch under the state folder that says, before anything moves,
// which moves the batch will make, and then which of them happened (JournalWriter.h); the
// folder of journals is the history and the list of interrupted batches (JournalStore.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

// The first line of every journal, and the ending of a journal's file name ("<id>.journal").
inline constexpr const char* kJournalMagic = "tavrel-quillon-journal 1";
inline constexpr const char* kJournalSuffix = ".journal";

// One move of a batch: the entry `from` of `folder` becomes `to`. The moves of one row
// follow each other in the plan (through a temporary name when the batch breaks a cycle):
// each starts from the name the row's previous move gave.
struct JournalMove {
    int row = 0;
    std::string folder;  // ending in "/"
    std::string from;
    std::string to;

    bool operator==(const JournalMove&) const = default;
};

// A planned move as Begin writes it, seen in the caller's own plan.
struct JournalMoveView {
    int row = 0;
    std::string_view folder;
    std::string_view from;
    std::string_view to;
    // The folder the rows were listed from: identities are read there or not at all.
    FolderIdentity listed;
    // The identity of the row's file when the caller knows it already (it looked at the
    // folder just before): then the writer does not look it up again.
    FileIdentity known;
};

enum class JournalKind { Rename, Undo };

// The moves of a batch grouped by row: rows in the order of their first move, each the
// indices of its moves in order. One flat table, so that a batch of a million rows costs
// two allocations rather than one per row.
class JournalRows {
public:
    std::size_t size() const { return starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::span<const std::size_t> operator[](std::size_t row) const
    {
        return {moves_.data() + starts_[row], starts_[row + 1] - starts_[row]};
    }

    class Iterator {
    public:
        Iterator(const JournalRows* rows, std::size_t row) : rows_(rows), row_(row) {}
        std::span<const std::size_t> operator*() const { return (*rows_)[row_]; }
        Iterator& operator++()
        {
            ++row_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return row_ == other.row_; }

    private:
        const JournalRows* rows_;
        std::size_t row_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    friend struct JournalBatch;
    std::vector<std::size_t> moves_;
    std::vector<std::size_t> starts_{0};
};


// A line of a journal that could not be read: its number (from 1), what was wrong with
// it, and the move it stood for when it was a plan line (npos otherwise).
struct JournalDamage {
    int line = 0;
    std::string what;
    std::size_t move = static_cast<std::size_t>(-1);
};

// What one journal file says.
struct JournalBatch {
    std::string id;  // decimal, growing from batch to batch
    std::string path;
    JournalKind kind = JournalKind::Rename;
    std::int64_t time = 0;
    std::string undoes;  // for an undo batch: the id of the batch it reverses
    std::vector<JournalMove> moves;
    // Per move: its file's identity before the batch moved it (0/0 when it could not be
    // looked up). Recovery finds a file under any of its names by it, so a move whose
    // record was lost is still known exactly.
    std::vector<FileIdentity> identities;
    std::vector<char> done;                // per move: recorded as done (and not reversed)
    std::vector<char> failed;              // per move: recorded as failed
    bool begun = false;     // the plan reached the disk whole; moves may have started
    bool complete = false;  // "end" was written
    // Lines that could not be read, in file order. A plan line that cannot be read keeps
    // its place as a move marked in `unreadable` (so that the records' numbers still
    // point at the right moves); nothing moves a file by such a move, nor by any other
    // move of its row.
    std::vector<JournalDamage> damage;
    std::vector<char> unreadable;  // per move
    // Whether the first two lines were read: without them nothing of the file is trusted
    // (it may not be a journal at all) and nothing is ever appended to it.
    bool headerRead = false;

    bool damaged() const { return !damage.empty(); }
    // Whether a row (indices of its moves) has a move that could not be read.
    bool RowUnreadable(std::span<const std::size_t> rowMoves) const;

    // Rows in the order of their first move, each with the indices of its moves.
    JournalRows RowMoves() const;
    // Whether every move of a row is recorded done, so the file carries the row's last
    // name.
    bool RowDone(std::span<const std::size_t> rowMoves) const;
    // Rows that the batch renamed (every move done).
    int RenamedCount() const;
    // The folder of the first move; empty without moves.
    std::string FirstFolder() const;
};

// Reads the text of a journal file into `batch`, piece by piece as it is read from the
// file (a journal of a large batch is megabytes, and need not be held whole): Feed the
// pieces in order, cut anywhere, then Finish. Each line that cannot be read is listed in
// batch.damage and the rest is kept. Beside the form of each line, the plan is checked for
// what the program never writes: a row's moves in two folders or not one after the other,
// a folder that is not absolute, a name that would leave its folder. A last line without
// its line break (a write cut short) is ignored.
class JournalParser {
public:
    // `lines`: how many lines the text has, or about (room is made for that many moves).
    JournalParser(JournalBatch& batch, std::size_t lines);
    void Feed(std::string_view piece);
    void Finish();

private:
    void Line(std::string_view line);
    void Damaged(int line, std::string what, std::size_t move = static_cast<std::size_t>(-1));
    void UnreadableMove(int line, std::string what);

    JournalBatch& batch_;
    std::size_t lines_;
    int lineNo_ = 0;
    bool stopped_ = false;  // the first lines are not a journal's: nothing more is read
    std::string partial_;   // the start of a line cut by the end of a piece
    std::vector<std::string_view> fields_;  // of the line being read
    std::vector<int> moveLine_;             // the line of each move
    // The folder field of the last plan line read whole, and its move: the plan lines of a
    // folder follow one another, and a field the same as the last one is the same folder,
    // read and checked once.
    std::string lastFolderField_;
    bool hasFolderField_ = false;
    std::size_t lastFolderMove_ = 0;
    // Whether some row has more than one move, which only then need to be checked for
    // leading one into the next.
    std::vector<char> rowSeen_;
    bool rowMovesMore_ = false;
};

// The whole text of a journal at once (JournalParser).
void ParseJournal(std::string_view text, JournalBatch& batch);

// One line per damaged line of a journal: "日志已损坏：<file>，第 N 行：<what>".
std::vector<std::string> DamageLines(const JournalBatch& batch);

// The %XX form of a name in the journal, and back (false for a malformed field).
std::string EscapeJournalField(const std::string& bytes);
bool UnescapeJournalField(const std::string& field, std::string& bytes);
// EscapeJournalField appended to `out`.
void AppendJournalField(std::string& out, std::string_view bytes);

// The id of a journal's file name "<id>.journal"; false for any other name.
bool JournalIdOfFileName(std::string_view file, std::string& id);

// The lines as the writer writes them, each with its line break.
// The first two: the magic line and the batch line.
std::string JournalHeaderText(JournalKind kind, std::int64_t time, const std::string& undoes);
// One plan line, its folder escaped already (the moves of a folder share it).
void AppendMoveLine(std::string& out, int row, FileIdentity identity, std::string_view escapedFolder,
                    std::string_view from, std::string_view to);
inline constexpr const char* kBeginLine = "begin\n";
// A record of a move: 'd' done, 'f' failed, 'r' reversed.
void AppendRecordLine(std::string& out, char kind, std::size_t move);
// The move's target became `name`.
void AppendRenamedLine(std::string& out, std::size_t move, std::string_view name);
// "end", with the rows renamed when the count is known (not negative).
void AppendEndLine(std::string& out, int renamedRows);
// Whether `line` (without its break) is the end record; `renamedRows` is its count, or -1.
bool IsJournalEndRecord(std::string_view line, int& renamedRows);
