/*
 * Converts the tags of the chosen rows one file at a time under a wait cursor, counting each
 * outcome as converted, unchanged or failed. It then shows a single message with the three counts
 * and the reasons for the first failures, and returns the converted count.
 */
#include "main/ConvertTagsUi.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "session/AppState.h"
#include "platform/WriteFailure.h"
#include "tags/TagFileRegistry.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/WindowHost.h"

int ConvertTagsToUnicode(WindowHost& host, std::vector<int> rows)
{
    // rows is taken by value, so sorting it does not affect the caller. Sorting makes files be
    // processed, and failures listed, in list order.
    std::sort(rows.begin(), rows.end());

    auto& files = host.state().files;
    const CodePage page = host.state().settings.tagCodePage;
    int converted = 0, unchanged = 0, failed = 0;
    QString reasons;  // a line per failed file: its name and why, the first few only
    constexpr int kReasonsShown = 10;
    {
        const WaitCursor wait;
        for (int row : rows) {
            const auto r = static_cast<std::size_t>(row);
            // Rows past the end of the list, and names no tag format claims, are skipped without
            // being counted.
            if (row >= files.count() || !TagFiles::SupportsName(files.names[r]))
                continue;
            const std::string path = files.folders[r] + files.names[r];
            // The failure text is cleared before each file, so a reason belongs to that file. If
            // Open returns nothing, its errno is noted and the file counts as failed.
            ClearWriteFailure();
            const std::unique_ptr<TagFile> file = TagFiles::Open(path);
            if (!file)
                NoteWriteErrno(errno);
            switch (file ? file->ConvertLegacyText(page) : ConvertOutcome::Failed) {
            case ConvertOutcome::Converted:
                ++converted;
                // After a rewrite, the cached tags for the path are discarded.
                host.ForgetCachedTags(path);
                break;
            case ConvertOutcome::Unchanged:
                ++unchanged;
                break;
            case ConvertOutcome::Failed:
                if (++failed <= kReasonsShown)
                    reasons += QStringLiteral("\n") + Utf8ToQt(files.names[r]) + QStringLiteral("：") +
                               Utf8ToQt(LastWriteFailureText());
                else if (failed == kReasonsShown + 1)
                    reasons += QStringLiteral("\n……");
                break;
            }
        }
    }
    host.prompts().Message(host.hostWidget(),
                             QString::fromUtf8("转换为 Unicode：%1 个文件已转换，%2 个无需转换，%3 个失败。")
                                 .arg(converted)
                                 .arg(unchanged)
                                 .arg(failed) +
                                 reasons,
                             ProgramCaption(), failed > 0 ? MessageFlags::Warning : MessageFlags::Information);
    return converted;
}
