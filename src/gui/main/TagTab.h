#pragma once
// The MP3 tab: the pattern box with its echo and limit, the field buttons, the schemes,
// the tag priority and the code page of legacy tag text. It keeps the cache of the tags
// the naming rule has read, so that a keystroke on the tab does not read unchanged files
// again.
#include <QObject>
#include <cstddef>
#include <string>

#include "tags/TagCache.h"

struct AppState;
namespace Ui {
class MainWindow;
}

class TagTab : public QObject {
    Q_OBJECT
public:
    TagTab(Ui::MainWindow& ui, AppState& state, QObject* parent);

    TagCache& cache() { return cache_; }
    // Drops what the tab remembers of a file's tags, after the file was rewritten.
    void ForgetCachedTags(const std::string& path) { cache_.Forget(path); }
    // Ends the watches on folders before a batch renames many of their files.
    void ReleaseTagWatches() { cache_.ReleaseWatches(); }
    // Shows on the code page selector how much legacy tag text could not be decoded.
    void ShowUndecodable(std::size_t bytes);
    // Shows the code page of the settings (after the settings changed).
    void ShowCodePage();

Q_SIGNALS:
    // The pattern, a scheme or the tag priority changed.
    void ruleChanged();
    // The code page changed: the tags are read anew in it.
    void codePageChanged();

private:
    void PatternChanged(const QString& text);

    Ui::MainWindow& ui_;
    AppState& state_;
    TagCache cache_;
};
