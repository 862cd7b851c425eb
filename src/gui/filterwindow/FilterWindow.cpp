/*
 * Collects filter settings in a dialog and applies them to the list. The constructor sets the
 * defaults and lets each of two radio buttons enable only its own input. The OK button runs
 * FilterList, which reads the widgets into a FilterRequest and shows a warning for any problem
 * that CheckFilter reports. Otherwise it changes the rows through host_.EditRows with ApplyFilter
 * and may close the dialog.
 */
#include "filterwindow/FilterWindow.h"


#include "session/AppState.h"
#include "session/ListFilter.h"
#include "widgets/WindowHost.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "ui_FilterWindow.h"

FilterWindow::FilterWindow(WindowHost& host)
    : QDialog(host.hostWidget()), host_(host), ui_(std::make_unique<Ui::FilterWindow>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("FilterWindow"));
    ui_->操作方式组合框->setCurrentIndex(0);
    // No extension is preselected: an index of -1 with empty edit text leaves the box blank.
    ui_->扩展名组合框->setCurrentIndex(-1);
    ui_->扩展名组合框->setEditText(QString());
    ui_->过滤完成后关闭对话框选择框->setChecked(true);

    connect(ui_->扩展名单选框, &QRadioButton::clicked, this, [this] {
        ui_->包含内容编辑框->setEnabled(false);
        ui_->扩展名组合框->setEnabled(true);
    });
    connect(ui_->包含内容单选框, &QRadioButton::clicked, this, [this] {
        ui_->扩展名组合框->setEnabled(false);
        ui_->包含内容编辑框->setEnabled(true);
    });
    connect(ui_->确定按钮, &QPushButton::clicked, this, [this] { FilterList(); });
    connect(ui_->取消按钮, &QPushButton::clicked, this, &QDialog::reject);
}

FilterWindow::~FilterWindow() = default;

void FilterWindow::FilterList()
{
    FilterRequest request;
    // Typing into the operation box instead of choosing an item leaves no valid choice.
    const auto* operation = ui_->操作方式组合框;
    // Text typed into an editable box can differ from the selected item's text. Only a matching
    // pair counts as a choice; otherwise the request carries -1.
    const bool chosen = operation->currentIndex() >= 0 &&
                        operation->currentText() == operation->itemText(operation->currentIndex());
    request.operation = chosen ? operation->currentIndex() : -1;
    // When no radio button is checked, the request falls back to FilterBy::Text.
    request.by = ui_->扩展名单选框->isChecked()   ? FilterBy::Extension
                 : ui_->包含内容单选框->isChecked() ? FilterBy::Text
                 : ui_->非UTF8文件名单选框->isChecked() ? FilterBy::NotUtf8
                                                         : FilterBy::Text;
    request.extension = QtToUtf8(ui_->扩展名组合框->currentText());
    request.text = QtToUtf8(ui_->包含内容编辑框->text());

    const char* message = nullptr;
    switch (CheckFilter(request)) {
    case FilterProblem::NoOperation: message = "请选择操作方式！"; break;
    case FilterProblem::EmptyExtension: message = "扩展名不能空！"; break;
    case FilterProblem::EmptyText: message = "'包含内容'不能空！"; break;
    case FilterProblem::None: break;
    }
    // A warning returns early and leaves the dialog open, so the setting can be corrected.
    if (message) {
        host_.prompts().Message(this, QString::fromUtf8(message), QString::fromUtf8("过滤设置"),
                                  MessageFlags::Warning);
        return;
    }

    {
        // The braces end `wait` right after the edit, before the dialog may close.
        WaitCursor wait;
        host_.EditRows([&](AppState& state) { ApplyFilter(state, request); });
    }
    // This box is checked by default in the constructor. When it is unchecked, the dialog stays
    // open for another filter.
    if (ui_->过滤完成后关闭对话框选择框->isChecked())
        accept();
}

void RunFilterWindow(WindowHost& host)
{
    // The dialog lives on the stack only for the modal run.
    FilterWindow dialog(host);
    host.prompts().RunModal(dialog);
}
