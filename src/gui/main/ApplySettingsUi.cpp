#include "main/ApplySettingsUi.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <QTableView>

#include "main/FileListModelUi.h"
#include "widgets/TextUi.h"
#include "settings/SettingsFile.h"
#include "widgets/ColorrefUi.h"
#include "ui_MainWindow.h"

void ApplyListLooks(Ui::MainWindow& ui, FileListModel& model, const Settings& s)
{
    // The colours reach the list's cells only: Base and Text are the roles its viewport
    // paints with, and the header and scroll bars (children that inherit the palette) draw
    // with other roles, so they keep the desktop's look. The menu bar is left alone: a
    // dark desktop theme with light menu text on the list's green was unreadable.
    auto* view = ui.显示超级列表框;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, ColourFromColorref(s.backColour));
    palette.setColor(QPalette::Text, ColourFromColorref(s.textColour));
    view->setPalette(palette);
    model.SetMarkColour(MarkColourFor(ColourFromColorref(s.backColour), ColourFromColorref(s.textColour)));
    // Only the face and the size reach the list; bold and italic stay as they are.
    QFont font = view->font();
    font.setFamily(Utf8ToQt(s.fontName));
    // A size outside 6..72 (a damaged or hand-edited file) shows the default size.
    font.setPointSize(ListFontSize(s));
    view->setFont(font);
    // Rows as high as the font needs: with a fixed height a larger font loses its
    // underscores and descenders, and "AC_DC" would read "AC DC".
    const QFontMetrics metrics(font);
    const int rowHeight = metrics.height() + std::max(4, metrics.height() / 4);
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
}
