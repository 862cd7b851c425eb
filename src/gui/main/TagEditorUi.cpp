#include "main/TagEditorUi.h"

#include "session/AppState.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "tags/GenreTable.h"
#include "tageditor/TagInfoWindow.h"

void OpenTagEditorForRow(MainWindow& window, int row)
{
    AppState& state = window.state();
    if (row < 0 || row >= state.files.count())
        return;
    const auto r = static_cast<std::size_t>(row);
    if (!HasExtension(state.files.names[r], "MP3")) {
        window.prompts().Message(&window, QString::fromUtf8("抱歉，该文件不是MP3文件！"),
                                 ProgramCaption(), MessageFlags::Warning);
        return;
    }
    state.tagFilePath = state.files.folders[r] + state.files.names[r];
    TagInfoWindow editor(window);
    if (editor.Load())
        window.prompts().RunModal(editor);
}
