#include "main/TagEditorUi.h"

#include "session/AppState.h"
#include "widgets/WindowHost.h"
#include "widgets/Prompts.h"
#include "tags/TagFileRegistry.h"
#include "tageditor/TagInfoWindow.h"

namespace {

// The editor's memory, kept by the main window it opens over. Found by its name: without
// a meta-object of its own, a lookup by type alone would match any child.
class TagEditorMemory : public QObject {
public:
    explicit TagEditorMemory(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("标签编辑器状态"));
    }
    TagEditorState state;
};

}  // namespace

TagEditorState& TagEditorStateOf(WindowHost& host)
{
    auto* memory = host.hostWidget()->findChild<TagEditorMemory*>(QStringLiteral("标签编辑器状态"), Qt::FindDirectChildrenOnly);
    if (!memory)
        memory = new TagEditorMemory(host.hostWidget());
    return memory->state;
}

void OpenTagEditorForRow(WindowHost& host, int row)
{
    AppState& state = host.state();
    if (row < 0 || row >= state.files.count())
        return;
    const auto r = static_cast<std::size_t>(row);
    if (!TagFiles::SupportsName(state.files.names[r])) {
        host.prompts().Message(host.hostWidget(), QString::fromUtf8("抱歉，该文件不是MP3文件！"),
                                 ProgramCaption(), MessageFlags::Warning);
        return;
    }
    TagInfoWindow editor(host, state.files.folders[r] + state.files.names[r], TagEditorStateOf(host));
    if (editor.Load())
        host.prompts().RunModal(editor);
}
