// undo, history and recover: the commands that work on the journals of earlier batches.
#include <iostream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "rename/RenameBatch.h"
#include "session/Session.h"

namespace {

// Each change prints as the full old path (folder and old name joined) and the new name,
// tab-separated and escaped, followed by each problem on its own line; only recover prints this
// way.
void PrintOutcome(const JournalOutcome& outcome, std::ostream& out)
{
    for (const auto& change : outcome.changes)
        out << TsvField(change.folder + change.from) << '\t' << TsvField(change.to) << '\n';
    for (const auto& problem : outcome.problems)
        out << TsvField(problem) << '\n';
}

}  // namespace

// With a batch id, the batch must be listed and complete, or a UsageError ends the command;
// without one, LastUndoableBatch chooses it, and having none exits 1. Exit 0 only when
// undo.AllDone().
int RunUndoCommand(const std::string& batchId, std::ostream& out, std::ostream& err)
{
    const std::string folder = CliJournalFolder();
    // Batches are chosen from their journals' first and last lines; only the chosen one
    // is read whole.
    const auto all = ListJournals(folder);
    const JournalSummary* chosen = nullptr;
    // An empty id means none was given; if ids repeat, the loop keeps the last matching summary.
    if (!batchId.empty()) {
        for (const auto& batch : all)
            if (batch.id == batchId)
                chosen = &batch;
        if (!chosen)
            throw UsageError{"没有编号为 " + batchId + " 的批次（history 列出已有的批次）"};
        if (!chosen->complete)
            throw UsageError{"批次 " + batchId + " 没有完成，请先用 recover --finish 或 --rollback 处理"};
    } else {
        chosen = LastUndoableBatch(all);
        if (!chosen) {
            err << "tavrel-quillon-cli: 没有可以撤消的批次\n";
            return 1;
        }
    }
    const HistoryUndo undo = UndoHistoryBatch(folder, all, *chosen);
    // An already undone batch is refused before an unreadable journal is reported, so that refusal
    // wins when both hold.
    if (undo.alreadyUndone) {
        err << "tavrel-quillon-cli: " << UndoRefusalText(chosen->id) << '\n';
        return 1;
    }
    if (!undo.read) {
        err << "tavrel-quillon-cli: 无法读取批次 " << chosen->id << " 的更名日志：" << chosen->path << '\n';
        return 1;
    }
    // The history reads a finished journal's first and last lines only: damage in its plan
    // is found by the undo, which undoes the moves that can be read.
    for (const auto& line : undo.damage)
        err << "tavrel-quillon-cli: " << line << '\n';
    const JournalOutcome& outcome = undo.outcome;
    // A nonzero journalError means the undo's own batch did not start, so nothing is printed to
    // out.
    if (outcome.journalError != 0) {
        err << "tavrel-quillon-cli: " << JournalRefusalText(BatchKind::Undo, folder, outcome.journalError) << '\n';
        return 1;
    }
    // As rename prints its rows: old name, new name, status; then the rows that could not
    // be undone with their reasons, the summary and the undo's own batch number.
    RowPrinter printer(out, false, true);
    const std::string noReason;
    for (const auto& change : outcome.changes)
        printer.Row(change.folder, change.from, change.to, TextOf(RenameState::Undone), noReason);
    printer.End();
    for (const auto& problem : outcome.problems)
        out << TsvField(problem) << '\n';
    // Rows already back under their old names count as undone, e.g. 5 rows with 3 moved and 1
    // already give rows=5 and undone=4.
    const int undone = outcome.moved + outcome.already;
    out << PlainSummary(BatchSummaryText(BatchKind::Undo, outcome.rows, undone).text) << '\n';
    // The undo's own journal number, printed only when it got one.
    if (!outcome.journalId.empty())
        out << "批次编号：" << outcome.journalId << '\n';
    return undo.AllDone() ? 0 : 1;
}

// BatchHistory keeps at most kJournalsKept batches for the listing. Exit 1 whenever any damage
// line was printed, even though the listing itself is complete.
int RunHistoryCommand(bool json, std::ostream& out, std::ostream& err)
{
    const auto all = ListJournals(CliJournalFolder());
    const auto history = BatchHistory(all, kJournalsKept);
    // Damaged journals are named, whether or not what can be read of them is listed.
    bool damaged = false;
    // Damage is checked across every journal found, not only those in the listed history.
    for (const auto& batch : all)
        for (const auto& line : DamageLines(batch)) {
            err << "tavrel-quillon-cli: " << line << '\n';
            damaged = true;
        }
    // A comma goes before every object but the first, so two batches give "[\n {..},\n {..}\n]"
    // and none give "[]\n".
    if (json) {
        out << "[";
        for (std::size_t i = 0; i < history.size(); ++i) {
            const auto& b = history[i];
            out << (i ? ",\n " : "\n ") << "{\"id\":" << JsonString(b.id)
                << ",\"time\":" << JsonString(LocalTimeText(b.time)) << "," << JsonNameField("folder", b.folder)
                << ",\"count\":" << b.renamed
                << ",\"kind\":" << JsonString(b.kind == JournalKind::Rename ? "rename" : "undo")
                << ",\"undone\":" << (IsUndone(all, b.id) ? "true" : "false")
                << ",\"damaged\":" << (b.damaged() ? "true" : "false") << "}";
        }
        out << (history.empty() ? "]\n" : "\n]\n");
        return damaged ? 1 : 0;
    }
    // The text form shows id, local time, folder and count; kind, undone and damaged appear only
    // in JSON.
    for (const auto& b : history)
        out << b.id << '\t' << LocalTimeText(b.time) << '\t' << TsvField(b.folder) << '\t' << b.renamed << '\n';
    return damaged ? 1 : 0;
}

// Each interrupted batch is finished or rolled back in turn, and one that fails does not stop the
// rest. Exit 0 when none is interrupted or all end done.
int RunRecoverCommand(bool finish, std::ostream& out, std::ostream& err)
{
    const auto interrupted = InterruptedBatches(CliJournalFolder());
    if (interrupted.empty()) {
        out << "没有中断的批次\n";
        return 0;
    }
    bool allDone = true;
    for (const auto& batch : interrupted) {
        bool ok = false;
        const auto outcome =
            RecoverInterruptedBatch(batch, finish ? RecoveryChoice::Finish : RecoveryChoice::Rollback, ok);
        // A batch another process already completed is reported on out and does not spoil the exit
        // status; one still held elsewhere does.
        if (!ok && outcome.completeBefore) {
            out << "批次 " << batch.id << " 已由另一个进程完成\n";
            continue;
        }
        if (!ok) {
            err << "tavrel-quillon-cli: 批次 " << batch.id << " 正由另一个进程处理\n";
            allDone = false;
            continue;
        }
        // The outcome is printed before the header check, so moves made even without a readable
        // header are still shown.
        PrintOutcome(outcome, out);
        if (!batch.headerRead) {
            out << "批次 " << batch.id << " 的日志无法读取，文件保持原样\n";
            allDone = false;
            continue;
        }
        // For example, finish with moved 3, already 1 and failed 2 prints "已完成：4 个文件使用新文件名，2
        // 个文件未能更名".
        out << "批次 " << batch.id << (finish ? " 已完成：" : " 已回滚：") << outcome.moved + outcome.already << " 个文件"
            << (finish ? "使用新文件名" : "恢复原文件名");
        if (outcome.failed)
            out << "，" << outcome.failed << " 个文件未能" << (finish ? "更名" : "恢复");
        if (outcome.missing)
            out << "，" << outcome.missing << " 个文件已不存在";
        if (outcome.skipped)
            out << "，" << outcome.skipped << " 个文件已跳过";
        if (outcome.damaged)
            out << "，日志中 " << outcome.damaged << " 行已损坏";
        out << '\n';
        // One batch that is not AllDone is enough to make the exit status 1.
        allDone = allDone && outcome.AllDone();
    }
    return allDone ? 0 : 1;
}
