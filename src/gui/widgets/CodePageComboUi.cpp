/*
 * Fills a code-page selector with one item per entry of kCodePages, each item carrying its
 * CodePage value as item data. Reading and setting the selection both go through that data rather
 * than through the item texts.
 */
#include "widgets/CodePageComboUi.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>

#include "widgets/TextUi.h"

void FillCodePageCombo(QComboBox* box)
{
    box->clear();
    for (CodePage page : kCodePages)
        box->addItem(Utf8ToQt(CodePageName(page)), static_cast<int>(page));
    box->setCurrentIndex(0);
}

CodePage SelectedCodePage(const QComboBox* box)
{
    const int index = box->currentIndex();
    if (index < 0)
        return CodePage::Auto;
    return static_cast<CodePage>(box->itemData(index).toInt());
}

void SelectCodePageQuietly(QComboBox* box, CodePage page)
{
    const QSignalBlocker blocker(box);
    // findData gives -1 for a page that has no item, which clears the selection; SelectedCodePage
    // then returns Auto.
    box->setCurrentIndex(box->findData(static_cast<int>(page)));
}

void ShowUndecodable(QComboBox* box, std::size_t bytes)
{
    // Starting from the application's palette each time lets a zero count also undo an earlier
    // red.
    QPalette palette = QApplication::palette(box);
    if (bytes == 0) {
        box->setPalette(palette);
        box->setToolTip(QString());
        return;
    }
    const QColor red(0xFF, 0x00, 0x00);
    palette.setColor(QPalette::ButtonText, red);
    palette.setColor(QPalette::Text, red);
    palette.setColor(QPalette::WindowText, red);
    box->setPalette(palette);
    box->setToolTip(QString::fromUtf8("%1 个字节无法用 %2 解码，显示为 \uFFFD")
                        .arg(bytes)
                        .arg(box->currentText()));
}
