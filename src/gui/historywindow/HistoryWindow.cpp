/*
 * Lists the journal's recent and interrupted batches in a table, and shows the chosen batch's
 * files through BatchFilesModel. The list is read by HistoryWithInterrupted into batches_, whose
 * index always matches the table row, and filesShownFor_ records which row's journal is currently
 * loaded. The undo button rolls an interrupted batch back or undoes a complete one. Either way the
 * main list's rows are renamed to match through FollowChanges, and Reload then rereads everything.
 * OfferRecovery runs the same recovery at start-up for each interrupted batch, outside the window.
 */
#include "historywindow/HistoryWindow.h"

#include "historywindow/BatchFilesModel.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <unordered_map>

#include "session/AppState.h"
#include "rename/RenameBatch.h"
#include "session/Session.h"
#include "text/Numbers.h"
#include "ui_HistoryWindow.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/WindowHost.h"

namespace {

// Converts seconds since the epoch to local time; the 32-byte buffer holds the 19 characters of
// "YYYY-MM-DD HH:MM:SS" and the terminating NUL.
QString TimeText(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return QString::fromUtf8(buffer);
}

// The problems of a recovery or undo, at most ten lines of them, after a blank line.
std::string ProblemLines(const JournalOutcome& outcome)
{
    std::string text;
    const std::size_t shown = std::min<std::size_t>(outcome.problems.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        text += "\r\n" + outcome.problems[i];
    if (outcome.problems.size() > shown)
        text += "\r\n……";
    // The extra leading line break, together with the one before the first problem, leaves a blank
    // line under the message; with no problems the result is empty and the message ends at its
    // sentence.
    return text.empty() ? text : "\r\n" + text;
}

// The damaged lines of a journal, at most ten of them, after a blank line.
std::string DamageText(const JournalBatch& batch)
{
    // Same shape as ProblemLines: ten lines at most, a dots line for the rest, and empty when the
    // journal has no damaged lines.
    const auto lines = DamageLines(batch);
    std::string text;
    const std::size_t shown = std::min<std::size_t>(lines.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        text += "\r\n" + lines[i];
    if (lines.size() > shown)
        text += "\r\n……";
    return text.empty() ? text : "\r\n" + text;
}

// What a recovery moved; files found under the name asked for already are counted apart.
std::string RecoveryResultText(bool finish, const JournalOutcome& outcome)
{
    // Each later clause is added only when its count is nonzero, so a clean run reads as one
    // clause followed by the full stop.
    std::string text = finish ? "已完成中断的更名：" + GroupedDecimalText(outcome.moved) + " 个文件使用新文件名"
                              : "已回滚中断的更名：" + GroupedDecimalText(outcome.moved) + " 个文件恢复原来的文件名";
    if (outcome.already)
        text += "，" + GroupedDecimalText(outcome.already) + (finish ? " 个文件原已使用新文件名" : " 个文件原已使用原来的文件名");
    if (outcome.failed)
        text += "，" + GroupedDecimalText(outcome.failed) + " 个文件未能" + (finish ? "更名" : "恢复");
    if (outcome.missing)
        text += "，" + GroupedDecimalText(outcome.missing) + " 个文件已不存在";
    if (outcome.skipped)
        text += "，" + GroupedDecimalText(outcome.skipped) + " 个文件已跳过";
    if (outcome.damaged)
        text += "，日志中 " + GroupedDecimalText(outcome.damaged) + " 行已损坏";
    return text + "。" + ProblemLines(outcome);
}

// The rows of the list whose files the undo renamed take their new names.
void FollowChanges(WindowHost& host, const JournalOutcome& outcome)
{
    // Nothing was renamed, so the map of the whole list is not built.
    if (outcome.changes.empty())
        return;
    host.EditRows([&outcome](AppState& state) {
        auto& files = state.files;
        // Keys are folder and name joined, giving one lookup per change instead of a scan of the
        // list per change. When two rows share a key, emplace keeps the first. A change whose old
        // name is no longer in the list is ignored.
        std::unordered_map<std::string, std::size_t> rowOf;
        for (std::size_t r = 0; r < files.names.size(); ++r)
            rowOf.emplace(files.folders[r] + files.names[r], r);
        for (const auto& change : outcome.changes) {
            const auto it = rowOf.find(change.folder + change.from);
            if (it != rowOf.end())
                files.names[it->second] = change.to;
        }
    });
}

}  // namespace

HistoryWindow::HistoryWindow(WindowHost& host)
    : QDialog(host.hostWidget()), host_(host), ui_(std::make_unique<Ui::HistoryWindow>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("撤消历史窗口"));
    auto* header = ui_->撤消历史列表框->horizontalHeader();
    // Only the folder column stretches; time, count and label keep their content width.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // Owned by the dialog through its parent, so it is deleted with the window.
    files_ = new BatchFilesModel(this);
    ui_->批次文件列表框->setModel(files_);
    ui_->批次文件列表框->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui_->批次文件列表框->horizontalHeader()->setStretchLastSection(true);
    // currentCellChanged passes the new row first; the lambda keeps only that argument.
    connect(ui_->撤消历史列表框, &QTableWidget::currentCellChanged, this,
            [this](int row) { ShowFilesOf(row); });
    connect(ui_->撤消所选批次按钮, &QPushButton::clicked, this, [this] { UndoChosen(); });
    connect(ui_->关闭按钮, &QPushButton::clicked, this, &QDialog::reject);
    // Filled at construction, so the dialog opens with the current journal.
    Reload();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::Reload()
{
    // At most kHistoryShown batches are read.
    batches_ = HistoryWithInterrupted(host_.state().journalFolder, kHistoryShown);
    auto* table = ui_->撤消历史列表框;
    // The rows are rewritten: the files shown belonged to the old ones.
    const QSignalBlocker quiet(table);
    table->setCurrentCell(-1, -1);
    // Clears the file list and resets filesShownFor_ to -1, so choosing row 0 after a reload reads
    // its journal again even if row 0 was shown before.
    ShowFilesOf(-1);
    table->setRowCount(static_cast<int>(batches_.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto& batch = batches_[static_cast<std::size_t>(r)];
        table->setItem(r, 0, new QTableWidgetItem(TimeText(batch.time)));
        table->setItem(r, 1, new QTableWidgetItem(Utf8ToQt(batch.folder)));
        auto* count = new QTableWidgetItem(QString::number(batch.renamed));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(r, 2, count);
        table->setItem(r, 3, new QTableWidgetItem(Utf8ToQt(BatchLabel(batch))));
    }
    // With no batches there is nothing to undo, so the button is turned off.
    ui_->撤消所选批次按钮->setEnabled(!batches_.empty());
}

void HistoryWindow::ShowFilesOf(int row)
{
    // Clicking the row already shown does not read its journal again.
    if (row == filesShownFor_)
        return;
    filesShownFor_ = row;
    if (row < 0 || row >= static_cast<int>(batches_.size())) {
        files_->SetFiles(JournalKind::Rename, {});
        return;
    }
    // Only the chosen batch's journal is read whole.
    const JournalSummary& chosen = batches_[static_cast<std::size_t>(row)];
    WaitCursor wait;
    JournalBatch batch;
    // An unreadable journal leaves the file list empty but keeps the summary's kind for the status
    // column.
    if (!ReadJournal(chosen.path, batch)) {
        files_->SetFiles(chosen.kind, {});
        return;
    }
    files_->SetFiles(batch.kind, BatchFiles(batch));
    // The name columns are fitted after the rows arrive; the status column stretches as the last
    // section.
    ui_->批次文件列表框->resizeColumnToContents(0);
    ui_->批次文件列表框->resizeColumnToContents(1);
}

void HistoryWindow::UndoChosen()
{
    // currentRow is -1 when nothing is chosen.
    const int row = ui_->撤消历史列表框->currentRow();
    if (row < 0 || row >= static_cast<int>(batches_.size())) {
        host_.prompts().Message(this, QString::fromUtf8("请先选择要撤消的批次。"), ProgramCaption(),
                                MessageFlags::Information);
        return;
    }
    const JournalSummary& chosen = batches_[static_cast<std::size_t>(row)];
    if (!chosen.complete) {
        RollBackInterrupted(chosen);
        return;
    }
    // Undone already, maybe by another window or the command line since the list was
    // read: said at once, without trying a file.
    const std::vector<JournalSummary> all = ListJournals(host_.state().journalFolder);
    if (IsUndone(all, chosen.id)) {
        host_.prompts().Message(this, Utf8ToQt(UndoRefusalText(chosen.id)), ProgramCaption(),
                                MessageFlags::Information);
        Reload();
        return;
    }
    const QString question = QString::fromUtf8("是否真的撤消这一批更名？\r\n\r\n") + TimeText(chosen.time) +
                             QStringLiteral("  ") + Utf8ToQt(chosen.folder) + QStringLiteral("  ") +
                             QString::number(chosen.renamed) + QString::fromUtf8(" 个文件");
    if (!host_.prompts().Message(this, question, QString::fromUtf8("询问："),
                                 MessageFlags::YesNo | MessageFlags::Information))
        return;
    // The history lists batches from their journals' first and last lines; the undo reads
    // the whole plan.
    HistoryUndo undo;
    {
        WaitCursor wait;
        // Called before any file moves, as it is before every batch in this program.
        host_.ReleaseTagWatches();
        undo = UndoHistoryBatch(host_.state().journalFolder, all, chosen);
        // Done inside the wait block, so the main list carries the new names before any message
        // appears.
        FollowChanges(host_, undo.outcome);
    }
    if (!undo.read) {
        host_.prompts().Message(this, QString::fromUtf8("无法读取这一批的更名日志：") + Utf8ToQt(chosen.path),
                                ProgramCaption(), MessageFlags::Warning);
        Reload();
        return;
    }
    const JournalOutcome& outcome = undo.outcome;
    // The undo's own journal could not be begun, so no file was touched and the list is left as it
    // is.
    if (outcome.journalError != 0) {
        host_.prompts().Message(
            this, Utf8ToQt(JournalRefusalText(BatchKind::Undo, host_.state().journalFolder, outcome.journalError)),
            ProgramCaption(), MessageFlags::Error);
        return;
    }
    // Files already back under their old names count as done, together with those moved.
    auto summary = BatchSummaryText(BatchKind::Undo, outcome.rows, outcome.moved + outcome.already);
    // "上一次的操作" is the newest batch only; an older one is named.
    if (row > 0 && undo.AllDone())
        summary.text = BatchLabel(chosen) + " 已经成功撤消！";
    host_.prompts().Message(this, Utf8ToQt(summary.text + ProblemLines(outcome)), Utf8ToQt(summary.title),
                            summary.icon);
    Reload();
}

void HistoryWindow::RollBackInterrupted(const JournalSummary& chosen)
{
    const QString question = QString::fromUtf8("这一批更名没有完成（") + TimeText(chosen.time) +
                             QString::fromUtf8("，") + Utf8ToQt(chosen.folder) +
                             QString::fromUtf8("）。\r\n\r\n是否回滚：每个文件恢复原来的文件名？");
    if (!host_.prompts().Message(this, question, QString::fromUtf8("询问："),
                                 MessageFlags::YesNo | MessageFlags::Information))
        return;
    // Taken again from the folder, so that a batch finished or recovered meanwhile (by
    // another process) is not touched.
    bool ok = false;
    JournalOutcome outcome;
    {
        WaitCursor wait;
        host_.ReleaseTagWatches();
        // The batch is looked up by id in a fresh read; if it is gone, ok stays false, no result
        // is shown and only the list is reloaded.
        for (const JournalBatch& batch : InterruptedBatches(host_.state().journalFolder)) {
            if (batch.id != chosen.id)
                continue;
            // ok is set by RecoverInterruptedBatch and is false when another process took the
            // batch over meanwhile.
            outcome = RecoverInterruptedBatch(batch, RecoveryChoice::Rollback, ok);
            break;
        }
        if (ok)
            FollowChanges(host_, outcome);
    }
    if (ok)
        host_.prompts().Message(this, Utf8ToQt(RecoveryResultText(false, outcome)), ProgramCaption(),
                                outcome.AllDone() ? MessageFlags::Information : MessageFlags::Warning);
    Reload();
}

void RunHistoryWindow(WindowHost& host)
{
    // The dialog lives on the stack for the length of the modal run.
    HistoryWindow window(host);
    host.prompts().RunModal(window);
}

void OfferRecovery(WindowHost& host)
{
    const std::string& folder = host.state().journalFolder;
    // With no journal folder there are no journals to recover.
    if (folder.empty())
        return;
    for (const auto& batch : InterruptedBatches(folder)) {
        const std::string damage = DamageText(batch);
        // The damaged lines are still shown so that the user sees why.
        if (!batch.headerRead) {
            // Nothing of it can be trusted: it is named, and nothing is moved.
            host.prompts().Message(host.hostWidget(),
                                   Utf8ToQt("更名日志无法读取，文件保持原样。" + damage), ProgramCaption(),
                                   MessageFlags::Warning);
            continue;
        }
        // The count shown is the number of moves that could be read from the journal, which can be
        // fewer than the batch held when lines are damaged.
        const auto rows = static_cast<std::int64_t>(batch.RowMoves().size());
        const QString question =
            QString::fromUtf8("上次的更名没有完成（") + TimeText(batch.time) + QString::fromUtf8("，") +
            Utf8ToQt(batch.FirstFolder()) + QString::fromUtf8("，") + Utf8ToQt(GroupedDecimalText(rows)) +
            QString::fromUtf8(" 个文件）。\r\n\r\n“完成更名”：每个文件使用新文件名；\r\n"
                              "“回滚”：每个文件恢复原来的文件名；\r\n"
                              "“以后再说”：文件保持现状，下次启动时再询问。") +
            Utf8ToQt(damage.empty() ? damage : damage + "\r\n\r\n日志中能读出的移动才会进行。");
        // The values follow the order of the three buttons passed to Choose (0, 1, 2), and kLater
        // is the default answer.
        enum { kFinish, kRollback, kLater };
        const int answer = host.prompts().Choose(
            host.hostWidget(), question, QString::fromUtf8("询问："), MessageFlags::Warning,
            {QString::fromUtf8("完成更名"), QString::fromUtf8("回滚"), QString::fromUtf8("以后再说")}, kLater);
        // Any answer other than the first two buttons, including the default, moves nothing.
        if (answer != kFinish && answer != kRollback)
            continue;  // the journal stays as it is, for the next start
        const bool finish = answer == kFinish;
        bool ok = false;
        JournalOutcome outcome;
        {
            WaitCursor wait;
            outcome = RecoverInterruptedBatch(batch, finish ? RecoveryChoice::Finish : RecoveryChoice::Rollback, ok);
        }
        if (!ok)
            continue;  // another running process took it over meanwhile
        const std::string text = RecoveryResultText(finish, outcome);
        host.prompts().Message(host.hostWidget(), Utf8ToQt(text), ProgramCaption(),
                               outcome.AllDone() ? MessageFlags::Information : MessageFlags::Warning);
    }
}
