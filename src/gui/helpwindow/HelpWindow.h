#pragma once
// The program's own help viewer: the shipped HTML help in a window of its own, with a table
// of contents made from the page's headings, back and forward through the links followed,
// and a find bar (Ctrl+F). It opens inside the program, so it works on any desktop,
// whatever the desktop's opener does with an .html file.
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page at `path` (a local HTML file) and raises the window.
    void ShowPage(const QString& path);

    QTextBrowser& browser() { return *browser_; }
    QTreeWidget& contents() { return *contents_; }

    // Finds the find bar's text after (or, backwards, before) the cursor, wrapping around
    // the page; false when the page does not hold it.
    bool FindNext(bool backwards = false);

private:
    void BuildContents();
    void ShowFindBar();
    void GoToHeading(QTreeWidgetItem* item);

    QTextBrowser* browser_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findResult_ = nullptr;
};

// The help window of `owner` (made on first use, kept while the owner lives), showing
// `path`.
HelpWindow& ShowHelpWindow(QWidget& owner, const QString& path);
