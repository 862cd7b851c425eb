/*
 * Settings dialog built on the host's Settings record. The constructor fills the controls from the
 * record, and from then on every user change turns the Apply button on; its enabled state is the
 * single signal that something is unsaved. Apply, and Confirm while Apply is on, copy the controls
 * back into the record and call the host's ApplySettings. RestoreDefaults changes only the
 * controls. ColourPicker keeps its colour as a COLORREF integer and draws it as a swatch on a
 * plain button.
 */
#include "settingswindow/SettingsWindow.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>

#include "session/AppState.h"
#include "widgets/WindowHost.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/ColorrefUi.h"
#include "widgets/LineEditUi.h"
#include "settings/SettingsFile.h"
#include "text/Numbers.h"
#include "ui_SettingsWindow.h"

namespace {

// The value countMarker_ takes after the count box's first change notification; CountTextChanged
// compares against it to tell the fill from the user's edits.
constexpr const char* kCountMarker = "标记";

}  // namespace

ColourPicker::ColourPicker(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColourPicker::Choose);
}

void ColourPicker::SetColorref(int colorref)
{
    colorref_ = colorref;
    update();
}

void ColourPicker::Choose()
{
    // Without Prompts no dialog can open. The same holds when the dialog is cancelled or returns
    // the colour already shown: nothing is emitted, so Apply stays as it was.
    if (!prompts_)
        return;
    QColor colour = ColourFromColorref(colorref_);
    if (!prompts_->PickColour(window(), colour))
        return;
    const int chosen = ColorrefFromColour(colour);
    if (chosen == colorref_)
        return;
    SetColorref(chosen);
    Q_EMIT colourChanged(chosen);
}

void ColourPicker::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The swatch sits 2 px inside the button's content rectangle, so the button's own frame drawn
    // just above stays visible around it.
    const QRect swatch =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
    QPainter painter(this);
    QColor colour = ColourFromColorref(colorref_);
    // A disabled picker shows its colour at alpha 96, so it looks faded like the other disabled
    // controls.
    if (!isEnabled())
        colour.setAlpha(96);
    painter.fillRect(swatch, colour);
    painter.setPen(palette().color(QPalette::WindowText));
    // The rectangle is shrunk by one pixel on the right and bottom because a 1-px outline is drawn
    // one pixel past those edges.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

SettingsWindow::SettingsWindow(WindowHost& host)
    : QDialog(host.hostWidget()), host_(host), ui_(std::make_unique<Ui::SettingsWindow>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("SettingsWindow"));

    // Digits only, at most three of them; the spin buttons keep within 1..200 (.ui).
    auto* count = ui_->预览数量编辑框;
    // The form's own validator is deleted only after the box holds the new one, so the box never
    // refers to a freed validator. If the form set none, this is null and the delete does nothing.
    const QValidator* signedDigits = count->validator();
    count->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), count));
    delete signedDigits;

    ui_->超级列表框背景颜色选择器->SetPrompts(&host_.prompts());
    ui_->超级列表框字体颜色选择器->SetPrompts(&host_.prompts());

    // Connected before the fill: the fill's change of the count box must reach
    // CountTextChanged, which takes it as the first notification and only sets the marker.
    auto enableApply = [this] { ui_->应用按钮->setEnabled(true); };
    connect(ui_->自动预览选择框, &QCheckBox::clicked, this, [this, enableApply] {
        SetEnabledStates();
        enableApply();
    });
    connect(ui_->顺序更名选择框, &QCheckBox::clicked, this, enableApply);
    connect(ui_->预览全部单选框, &QRadioButton::clicked, this, [this, enableApply] {
        enableApply();
        ui_->预览数量编辑框->setEnabled(false);
    });
    connect(ui_->预览指定数量单选框, &QRadioButton::clicked, this, [this, enableApply] {
        enableApply();
        ui_->预览数量编辑框->setEnabled(true);
    });
    connect(count, &QLineEdit::textChanged, this, &SettingsWindow::CountTextChanged);
    connect(ui_->超级列表框背景颜色选择器, &ColourPicker::colourChanged, this, enableApply);
    connect(ui_->超级列表框字体颜色选择器, &ColourPicker::colourChanged, this, enableApply);
    connect(ui_->字体按钮, &QPushButton::clicked, this, &SettingsWindow::ChooseFont);
    connect(ui_->应用按钮, &QPushButton::clicked, this, &SettingsWindow::Apply);
    connect(ui_->确定按钮, &QPushButton::clicked, this, &SettingsWindow::Confirm);
    connect(ui_->取消按钮, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->默认按钮, &QPushButton::clicked, this, &SettingsWindow::RestoreDefaults);

    // Apply is switched off last, after the fill and SetEnabledStates, so the window opens with
    // nothing to apply whatever the fill announced.
    FillFromRecord();
    SetEnabledStates();
    ui_->应用按钮->setEnabled(false);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::FillFromRecord()
{
    const Settings& s = host_.state().settings;
    ui_->自动预览选择框->setChecked(s.autoPreview == 1);
    // Only 0 selects the specific count; any other stored value ticks "all".
    if (s.previewAll == 0)
        ui_->预览指定数量单选框->setChecked(true);
    else
        ui_->预览全部单选框->setChecked(true);
    // Even an unchanged text must announce itself, or the marker would stay empty and
    // the user's first edit of the box would go unnoticed.
    SetTextRaisingChange(ui_->预览数量编辑框, QString::number(s.previewCount));
    ui_->超级列表框背景颜色选择器->SetColorref(s.backColour);
    ui_->超级列表框字体颜色选择器->SetColorref(s.textColour);
    ui_->顺序更名选择框->setChecked(s.orderedRename == 1);
    font_.name = Utf8ToQt(s.fontName);
    font_.size = s.fontSize;
    if (s.bold == 1 || s.italic == 1) {
        font_.bold = s.bold == 1;
        font_.italic = s.italic == 1;
    }
}

void SettingsWindow::CopyIntoRecord()
{
    Settings& s = host_.state().settings;
    s.autoPreview = ui_->自动预览选择框->isChecked() ? 1 : 0;
    s.previewAll = ui_->预览全部单选框->isChecked() ? 1 : 0;
    // The validator admits at most three digits, so a box showing "150" stores 150.
    s.previewCount = ParseDecimal(QtToUtf8(ui_->预览数量编辑框->text()));
    s.backColour = ui_->超级列表框背景颜色选择器->colorref();
    s.textColour = ui_->超级列表框字体颜色选择器->colorref();
    s.fontName = QtToUtf8(font_.name);
    s.fontSize = font_.size;
    s.orderedRename = ui_->顺序更名选择框->isChecked() ? 1 : 0;
    // bold and italic belong to the record alone: this window never changes them.
}

void SettingsWindow::SetEnabledStates()
{
    const bool on = ui_->自动预览选择框->isChecked();
    ui_->预览指定数量单选框->setEnabled(on);
    ui_->预览全部单选框->setEnabled(on);
    // Deliberately the stored previewAll, not the radio button ticked right now.
    ui_->预览数量编辑框->setEnabled(on && host_.state().settings.previewAll != 1);
}

// Example: the fill puts "50" into the box, which only sets the marker and leaves Apply off. The
// user then types "5", and that notification finds the marker set and turns Apply on.
void SettingsWindow::CountTextChanged()
{
    if (countMarker_ == QString::fromUtf8(kCountMarker))
        ui_->应用按钮->setEnabled(true);
    countMarker_ = QString::fromUtf8(kCountMarker);
}

void SettingsWindow::ChooseFont()
{
    QFont font;
    font.setFamily(font_.name);
    // A size of 0 or less leaves the QFont's default point size in the dialog.
    if (font_.size > 0)
        font.setPointSize(font_.size);
    font.setBold(font_.bold);
    font.setItalic(font_.italic);
    if (!host_.prompts().PickFont(this, font))
        return;
    font_.name = font.family();
    // A font given in pixels has no point size; the last one stays.
    if (font.pointSize() > 0)
        font_.size = font.pointSize();
    font_.bold = font.bold();
    font_.italic = font.italic();
    ui_->应用按钮->setEnabled(true);
    // Cancelling the window after this still leaves the new name in the record, though
    // ApplySettings runs only through Apply or Confirm.
    host_.state().settings.fontName = QtToUtf8(font_.name);
}

void SettingsWindow::Apply()
{
    // Apply is switched off before the work, so a Confirm right after it does not apply the same
    // values a second time. The wait cursor lasts until this method returns.
    ui_->应用按钮->setEnabled(false);
    WaitCursor wait;
    CopyIntoRecord();
    host_.ApplySettings();
}

void SettingsWindow::Confirm()
{
    // While Apply is off, nothing has changed since the fill or the last apply, and the record is
    // left untouched.
    if (ui_->应用按钮->isEnabled()) {
        CopyIntoRecord();
        host_.ApplySettings();
    }
    accept();
}

void SettingsWindow::RestoreDefaults()
{
    ui_->应用按钮->setEnabled(true);
    // The defaults come from a fresh record passed through ResetSettings. Only the controls show
    // them; the host's record changes only when the user applies.
    Settings defaults;
    ResetSettings(defaults);
    ui_->自动预览选择框->setChecked(defaults.autoPreview == 1);
    if (defaults.previewAll == 1)
        ui_->预览全部单选框->setChecked(true);
    else
        ui_->预览指定数量单选框->setChecked(true);
    ui_->预览数量编辑框->setText(QString::number(defaults.previewCount));
    ui_->超级列表框背景颜色选择器->SetColorref(defaults.backColour);
    ui_->超级列表框字体颜色选择器->SetColorref(defaults.textColour);
    font_ = {Utf8ToQt(defaults.fontName), defaults.fontSize, false, false};
    ui_->顺序更名选择框->setChecked(defaults.orderedRename == 1);
    SetEnabledStates();
}

void RunSettingsWindow(WindowHost& host)
{
    // The dialog lives on the stack and is destroyed as soon as RunModal returns.
    SettingsWindow dialog(host);
    host.prompts().RunModal(dialog);
}
