#pragma once
// The undo history: the last 20 complete batches from the journal (time, folder, number of
// files, "批次 N" or "撤消批次 N"), listed from their journals' first and last lines, and
// the batches an earlier run left unfinished ("批次 N（已中断）"), which are rolled back
// when chosen; the
// files of the chosen one (old name, new name, status) read from its journal when it is
// chosen. The chosen batch is undone after a question, skipping the files that no longer
// carry the names the batch gave them; a batch undone already is refused before anything.
#include <QDialog>
#include <memory>
#include <vector>

#include "rename/JournalStore.h"

class BatchFilesModel;
class WindowHost;

namespace Ui {
class HistoryWindow;
}

constexpr std::size_t kHistoryShown = 20;

class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(WindowHost& host);
    ~HistoryWindow() override;

    Ui::HistoryWindow& ui() { return *ui_; }
    // The batches listed, row by row.
    const std::vector<JournalSummary>& batches() const { return batches_; }

private:
    void Reload();
    void UndoChosen();
    // A batch an earlier run left unfinished is taken back by its rollback.
    void RollBackInterrupted(const JournalSummary& chosen);
    // Shows the files of the batch of `row` of the list (none for -1).
    void ShowFilesOf(int row);

    WindowHost& host_;
    std::unique_ptr<Ui::HistoryWindow> ui_;
    std::vector<JournalSummary> batches_;
    BatchFilesModel* files_ = nullptr;
    int filesShownFor_ = -1;
};

// Opens the history window modally over the main window.
void RunHistoryWindow(WindowHost& host);

// At start-up: for every batch that an earlier run left unfinished, asks whether to
// finish it ("完成更名"), roll it back ("回滚") or leave it for the next start ("以后再说"),
// does so and reports what it moved.
void OfferRecovery(WindowHost& host);
