#pragma once
// Helpers for the window tests: a scripted Prompts that answers from queues and records
// what was shown, and a main window on a temporary program folder.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTableView>
#include <deque>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "session/AppState.h"
#include "main/FileListModelUi.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "ui_MainWindow.h"

namespace guitest {

struct ShownMessage {
    QString text;
    QString caption;
    int flags = 0;
    QString details;    // MessageWithDetails: the details shown
    QString checkText;  // AskWithCheck: the check box's caption
};

class ScriptedPrompts : public Prompts {
public:
    // Answers, consumed in order; when a queue is empty the default answer is used.
    std::deque<bool> messageAnswers;  // default: true (OK / Yes)
    std::deque<int> choices;          // Choose: the button's index; default: the default button
    // AskWithCheck: the answer and the check box's state; default: Yes, the box as shown
    // (so that the windows' other tests rename without a word about it).
    std::deque<std::pair<bool, bool>> checkedAnswers;
    std::deque<QString> folders;      // default: "" (cancelled)
    std::deque<QStringList> files;    // default: {} (cancelled)
    std::deque<QString> saveFiles;    // PickSaveFile; default: "" (cancelled)
    std::deque<std::optional<QFont>> fonts;     // nullopt: cancelled
    std::deque<std::optional<QColor>> colours;  // nullopt: cancelled
    // Plays the user's part in a modal window; its return value is the dialog's result.
    std::deque<std::function<int(QDialog&)>> modalScripts;

    // What was shown.
    std::vector<ShownMessage> messages;
    std::vector<QStringList> choiceButtons;  // the buttons of each Choose, in order
    std::vector<QString> folderTitles;
    std::vector<QString> folderStarts;  // the folder each folder picker opened in
    struct FilesRequest {
        QString title, startFolder;
        QStringList filters;
    };
    std::vector<FilesRequest> fileRequests;
    std::vector<FilesRequest> saveRequests;
    std::vector<QFont> fontRequests;
    std::vector<QColor> colourRequests;
    std::vector<QString> modalWindows;  // object names of the modal windows run
    std::vector<std::pair<QString, QStringList>> started;
    bool startResult = true;

    bool Message(QWidget*, const QString& text, const QString& caption, int flags) override
    {
        messages.push_back({text, caption, flags});
        return Take(messageAnswers, true);
    }
    bool MessageWithDetails(QWidget*, const QString& text, const QString& caption, int flags,
                            const QString& details) override
    {
        messages.push_back({text, caption, flags, details, {}});
        return Take(messageAnswers, true);
    }
    // Questions with a check box are kept apart from the messages.
    std::vector<ShownMessage> checkedQuestions;
    bool AskWithCheck(QWidget*, const QString& text, const QString& caption, const QString& checkText,
                      bool& checked) override
    {
        checkedQuestions.push_back({text, caption, MessageFlags::YesNo, {}, checkText});
        const auto answer = Take(checkedAnswers, std::pair<bool, bool>(true, checked));
        checked = answer.second;
        return answer.first;
    }
    // A question with buttons is shown among the messages, in order.
    int Choose(QWidget*, const QString& text, const QString& caption, int flags, const QStringList& buttons,
               int defaultButton) override
    {
        messages.push_back({text, caption, flags});
        choiceButtons.push_back(buttons);
        return Take(choices, defaultButton);
    }
    QString PickFolder(QWidget*, const QString& title, const QString& startFolder) override
    {
        folderTitles.push_back(title);
        folderStarts.push_back(startFolder);
        return Take(folders, QString());
    }
    QStringList PickFiles(QWidget*, const QString& title, const QString& startFolder,
                          const QStringList& filters) override
    {
        fileRequests.push_back({title, startFolder, filters});
        return Take(files, QStringList());
    }
    QString PickSaveFile(QWidget*, const QString& title, const QString& suggested,
                         const QStringList& filters) override
    {
        saveRequests.push_back({title, suggested, filters});
        return Take(saveFiles, QString());
    }
    bool PickFont(QWidget*, QFont& font) override
    {
        fontRequests.push_back(font);
        auto answer = Take(fonts, std::optional<QFont>());
        if (!answer)
            return false;
        font = *answer;
        return true;
    }
    bool PickColour(QWidget*, QColor& colour) override
    {
        colourRequests.push_back(colour);
        auto answer = Take(colours, std::optional<QColor>());
        if (!answer)
            return false;
        colour = *answer;
        return true;
    }
    int RunModal(QDialog& dialog) override
    {
        modalWindows.push_back(dialog.objectName());
        if (modalScripts.empty())
            return QDialog::Rejected;
        auto script = std::move(modalScripts.front());
        modalScripts.pop_front();
        return script(dialog);
    }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        started.emplace_back(program, arguments);
        return startResult;
    }

private:
    template <typename T>
    static T Take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};

// The window's controls by their object names: the toolbar's actions (工具条按钮N, 2 and
// 6 are separators), the status bar's panes (状态条面板N), the list view and its model.
QAction* ToolbarButton(MainWindow& window, int index);
QLabel* StatusPane(MainWindow& window, int index);
QTableView* ListView(MainWindow& window);
FileListModel& Model(MainWindow& window);

// A main window over a fresh state whose program folder is a temporary folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    // (Re)creates the window, e.g. after writing a config.ini into the program folder.
    void Open()
    {
        window.reset();
        state = std::make_unique<AppState>();
        state->programFolder = programDir.folder();
        window = std::make_unique<MainWindow>(*state, prompts);
        window->show();
    }

    Ui::MainWindow& ui() { return window->ui(); }
    FileList& files() { return state->files; }
    QString Cell(int row, int column)
    {
        return Model(*window).index(row, column).data().toString();
    }
    QString Pane(int index) { return StatusPane(*window, index)->text(); }
    // Appends rows the way an adder does and shows them.
    void AddRows(const std::vector<std::string>& names, const std::string& folder);

    testutil::TempDir programDir;
    ScriptedPrompts prompts;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindow> window;
};

}  // namespace guitest
