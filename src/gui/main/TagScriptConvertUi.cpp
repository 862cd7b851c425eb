/*
 * Converts the chosen rows' tag texts between simplified and traditional script after a preview.
 * ConvertTagScript opens each claimed file into a FilePlan. TagScriptDialog works on that same
 * vector by reference: each Plan() fills every plan's changes for the chosen conversion and lists
 * them one field a line. Once the dialog is accepted, those stored changes are what gets written,
 * file by file. The user then gets a count of written and failed files, with one reason line for
 * each failure.
 */
#include "main/TagScriptConvertUi.h"

#include <algorithm>
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/WriteFailure.h"
#include "session/AppState.h"
#include "tags/TagFileRegistry.h"
#include "tags/TagScriptConvert.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/WindowHost.h"

namespace {

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Captions are indexed by the field's enum value, so entry i of kNames is the caption for the
// field whose value is i.
const char* FieldName(TagField field)
{
    static constexpr const char* kNames[] = {"标题", "艺术家", "专辑", "音轨", "年代", "流派",
                                             "注释", "作曲家", "原创者", "版权", "URL", "编码者"};
    return kNames[static_cast<std::size_t>(field)];
}

// One chosen file and what the conversion would change in it.
struct FilePlan {
    // The full path, used to open the file and to drop its cached tags after a write.
    std::string path;
    // The bare name, shown in the table and in failure reasons.
    std::string name;
    // May be null; Plan() then gives this file no changes, so it is never written.
    std::unique_ptr<TagFile> file;
    // Filled by the dialog for the current conversion and written as is once the dialog is
    // accepted.
    std::vector<TagTextChange> changes;
};

// Holds plans_ by reference, so the vector must outlive the dialog, and its edits to changes are
// seen by the caller.
class TagScriptDialog : public QDialog {
public:
    TagScriptDialog(std::vector<FilePlan>& plans, QWidget* parent) : QDialog(parent), plans_(plans)
    {
        setObjectName(Text("标签简繁转换窗口"));
        setWindowTitle(Text("标签简繁转换"));
        conversion_ = new QComboBox(this);
        conversion_->setObjectName(Text("标签简繁转换组合框"));
        for (ChineseConversion c : kChineseConversions)
            conversion_->addItem(Utf8ToQt(ChineseConversionCaption(c)));
        // Items were added in kChineseConversions order, so this index selects T2S.
        conversion_->setCurrentIndex(static_cast<int>(ChineseConversion::T2S));
        table_ = new QTableWidget(0, 4, this);
        table_->setObjectName(Text("标签变化表格"));
        table_->setHorizontalHeaderLabels({Text("文件"), Text("字段"), Text("原内容"), Text("新内容")});
        table_->horizontalHeader()->setStretchLastSection(true);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->verticalHeader()->hide();
        summary_ = new QLabel(this);
        summary_->setObjectName(Text("标签变化标签"));
        summary_->setWordWrap(true);
        write_ = new QPushButton(Text("写入"), this);
        write_->setObjectName(Text("写入按钮"));
        auto* cancel = new QPushButton(Text("取消"), this);
        cancel->setObjectName(Text("取消按钮"));

        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(Text("转换："), this));
        top->addWidget(conversion_, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(summary_, 1);
        buttons->addWidget(write_);
        buttons->addWidget(cancel);
        auto* column = new QVBoxLayout(this);
        column->addLayout(top);
        column->addWidget(table_, 1);
        column->addLayout(buttons);
        resize(640, 360);

        // Every change of conversion replans all files, replacing the changes the write will use.
        connect(conversion_, &QComboBox::currentIndexChanged, this, [this] { Plan(); });
        connect(write_, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Plans once for the default conversion so the table is filled before the dialog is shown.
        Plan();
    }

private:
    // Every file's changes under the chosen conversion, shown one field a line.
    void Plan()
    {
        // currentIndex() is -1 for an empty selection; the clamp falls back to the first
        // conversion.
        const auto conversion = kChineseConversions[std::max(0, conversion_->currentIndex())];
        int lines = 0, files = 0;
        {
            const WaitCursor wait;
            for (FilePlan& plan : plans_) {
                // A file that failed to open gets an empty list.
                plan.changes = plan.file ? PlanTagScriptConversion(*plan.file, conversion) : std::vector<TagTextChange>{};
                lines += static_cast<int>(plan.changes.size());
                files += plan.changes.empty() ? 0 : 1;
            }
        }
        table_->setRowCount(lines);
        int line = 0;
        for (const FilePlan& plan : plans_) {
            for (const TagTextChange& change : plan.changes) {
                const QString field = Utf8ToQt(TagKindName(change.kind)) + QStringLiteral(" ") + Text(FieldName(change.field));
                const QString cells[] = {Utf8ToQt(plan.name), field, Utf8ToQt(change.before), Utf8ToQt(change.after)};
                for (int column = 0; column < 4; ++column)
                    table_->setItem(line, column, new QTableWidgetItem(cells[column]));
                ++line;
            }
        }
        table_->resizeColumnsToContents();
        // A problem text for this conversion replaces the count summary.
        const std::optional<std::string> problem = ChineseConversionProblem(conversion);
        summary_->setText(problem ? Utf8ToQt(*problem)
                                  : Text("%1 个文件的 %2 个字段将被转换；其余字段不变。").arg(files).arg(lines));
        // With nothing to convert, the write button stays off.
        write_->setEnabled(lines > 0);
    }

    std::vector<FilePlan>& plans_;
    QComboBox* conversion_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* write_ = nullptr;
};

}  // namespace

int ConvertTagScript(WindowHost& host, std::vector<int> rows)
{
    // Sorting then removing adjacent duplicates makes each row give one plan, e.g. {5, 2, 5}
    // becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const FileList& files = host.state().files;
    std::vector<FilePlan> plans;
    for (int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        // Rows past the list's end and names no tag format claims are skipped without being
        // opened.
        if (row >= files.count() || !TagFiles::SupportsName(files.names[r]))
            continue;
        FilePlan plan;
        plan.path = files.folders[r] + files.names[r];
        plan.name = files.names[r];
        plan.file = TagFiles::Open(plan.path);
        plans.push_back(std::move(plan));
    }
    TagScriptDialog dialog(plans, host.hostWidget());
    // Cancel writes nothing and reports nothing.
    if (host.prompts().RunModal(dialog) != QDialog::Accepted)
        return 0;

    int written = 0, failed = 0;
    QString reasons;
    {
        const WaitCursor wait;
        for (FilePlan& plan : plans) {
            // Plans without changes, unopened files among them, count neither as written nor as
            // failed.
            if (plan.changes.empty())
                continue;
            // Cleared first, so the failure text read below belongs to this file alone.
            ClearWriteFailure();
            if (WriteTagTextChanges(*plan.file, plan.changes)) {
                ++written;
                // The cache still holds the old tags; dropping them lets the next preview read the
                // converted text.
                host.ForgetCachedTags(plan.path);
            } else {
                ++failed;
                // Each failure adds a line of the form name：reason under the summary.
                reasons += QStringLiteral("\n") + Utf8ToQt(plan.name) + QStringLiteral("：") +
                           Utf8ToQt(LastWriteFailureText());
            }
        }
    }
    host.prompts().Message(host.hostWidget(),
                           Text("标签简繁转换：%1 个文件已写入，%2 个失败。").arg(written).arg(failed) + reasons,
                           ProgramCaption(), failed > 0 ? MessageFlags::Warning : MessageFlags::Information);
    // Only successful writes are counted; failures were already reported.
    return written;
}
