#include "main/ApplySettingsUi.h"

#include <QMenuBar>
#include <QTableView>

#include "list/AppState.h"
#include "main/FileListModelUi.h"
#include "main/ListViewUi.h"
#include "main/MainWindow.h"
#include "widgets/TextUi.h"
#include "main/RulePanelUi.h"
#include "ui_MainWindow.h"

void ApplySettings(MainWindow& window)
{
    const auto& s = window.state().settings;
    auto* view = window.listView();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, ColourFromColorref(s.backColour));
    palette.setColor(QPalette::Window, ColourFromColorref(s.backColour));
    palette.setColor(QPalette::Text, ColourFromColorref(s.textColour));
    view->setPalette(palette);
    window.model().SetMarkColour(MarkColourFor(ColourFromColorref(s.backColour)));
    // Only the face and the size reach the list; bold and italic stay as they are.
    QFont font = view->font();
    font.setFamily(Utf8ToQt(s.fontName));
    if (s.fontSize > 0)
        font.setPointSize(s.fontSize);
    view->setFont(font);

    auto* menu = window.ui().超级菜单;
    QPalette menuPalette = menu->palette();
    menuPalette.setColor(QPalette::Window, ColourFromColorref(s.backColour));
    menuPalette.setColor(QPalette::Button, ColourFromColorref(s.backColour));
    menu->setPalette(menuPalette);
    menu->setAutoFillBackground(true);

    RunPreview(window, false);
    RefreshStatusBar(window);
}
