#pragma once
// What the windows opened over the main window (filter, settings, tag editor, About,
// history) may ask of it. The main window implements this; the windows include only this
// header, never MainWindow.h, so no include path leads from a window back to the frame.
#include <QString>
#include <functional>
#include <string>

class Prompts;
class QWidget;
struct AppState;

inline constexpr const char* kProgramCaption = "Tavrel-Quillon V2.0";

// The message-box caption used by most of the program's messages.
inline QString ProgramCaption()
{
    return QString::fromUtf8(kProgramCaption);
}

class WindowHost {
public:
    virtual ~WindowHost() = default;

    virtual AppState& state() = 0;
    virtual Prompts& prompts() = 0;
    // The main window as a parent for dialogs and message boxes.
    virtual QWidget* hostWidget() = 0;

    // Runs `edit`, which may remove or reorder rows of state().files, with the list view
    // told that its rows are being rewritten; then brings the view, the status bar and
    // the toolbar up to date with the rows that remain (an empty list disables
    // "开始命名" and "预览").
    virtual void EditRows(const std::function<void(AppState&)>& edit) = 0;
    // Applies state().settings to the main window (colours, font, a preview, status bar).
    virtual void ApplySettings() = 0;
    // Drops what the MP3 tab remembers of a file's tags, after the file was rewritten.
    virtual void ForgetCachedTags(const std::string& path) = 0;
    // Ends the MP3 tab's folder watches before a batch renames many files.
    virtual void ReleaseTagWatches() = 0;
};
