#include "gui/GuiTestUtil.h"

#include "main/ListViewUi.h"

namespace guitest {

void WindowTest::AddRows(const std::vector<std::string>& names, const std::string& folder)
{
    const int before = files().count();
    for (const auto& name : names)
        AppendRow(*state, name, folder);
    RefreshRows(*window, RefreshFlags::AppendRows | RefreshFlags::Folders, before,
                files().count() - 1);
    window->SetToolbarEnabled(4, true);
    window->SetToolbarEnabled(5, true);
    RefreshStatusBar(*window);
}

}  // namespace guitest
