#pragma once
#include <QLineEdit>
#include <QString>

// Sets a box's text so that its content-changed handling runs even when the text is
// unchanged (Qt only signals a real change).
inline void SetTextRaisingChange(QLineEdit* box, const QString& text)
{
    if (box->text() == text)
        Q_EMIT box->textChanged(text);
    else
        box->setText(text);
}
