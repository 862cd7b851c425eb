#pragma once
// The undo history: the last 20 complete rename batches from the journal (time, folder,
// number of files); the chosen one is undone after a question, skipping the files that no
// longer carry the names the batch gave them.
#include <QDialog>
#include <memory>
#include <vector>

#include "rename/JournalStore.h"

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

    WindowHost& host_;
    std::unique_ptr<Ui::HistoryWindow> ui_;
    std::vector<JournalSummary> batches_;
};

// Opens the history window modally over the main window.
void RunHistoryWindow(WindowHost& host);

// At start-up: for every batch that an earlier run left unfinished, asks whether to
// finish it (Yes) or roll it back (No), does so and reports what it did.
void OfferRecovery(WindowHost& host);
