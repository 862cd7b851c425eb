#include "tageditor/TagTextLimitsUi.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>

#include "widgets/TextUi.h"
#include "tags/Id3v1Writer.h"

QString CutToSlot(const QString& text, std::size_t maxBytes, CodePage page)
{
    return Utf8ToQt(CutLegacy(QtToUtf8(text), maxBytes, page));
}

bool IsDeletion(const QString& before, const QString& after)
{
    if (after.size() >= before.size())
        return false;
    qsizetype head = 0;
    while (head < after.size() && after[head] == before[head])
        ++head;
    const qsizetype tail = after.size() - head;
    return QStringView(before).right(tail) == QStringView(after).right(tail);
}

namespace {

// QLineEdit runs its validator on every change and undoes a typed change that comes out
// Invalid. It validates the texts set by the program as well, which Allow() announces
// beforehand, so that those are never refused.
class LineLimit : public QValidator {
public:
    LineLimit(QObject* parent, LimitKind kind, std::size_t limit)
        : QValidator(parent), rule_(kind, limit)
    {
    }
    State validate(QString& input, int&) const override
    {
        return rule_.Accept(input) ? Acceptable : Invalid;
    }
    void Allow(const QString& text) const { rule_.Allow(text); }

private:
    mutable TypingRule rule_;  // validate() is const, but each accepted text moves the reference
};

}  // namespace

void PutText(QLineEdit* box, const QString& text)
{
    if (const auto* limit = dynamic_cast<const LineLimit*>(box->validator()))
        limit->Allow(text);
    box->setText(text);
}

void LimitTyping(QLineEdit* box, LimitKind kind, std::size_t limit)
{
    box->setValidator(new LineLimit(box, kind, limit));
}

CommentLimit::CommentLimit(QPlainTextEdit* box, std::size_t limit)
    : QObject(box), box_(box), rule_(LimitKind::SlotBytes, limit)
{
    connect(box_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { editPosition_ = position; });
}

void CommentLimit::Put(const QString& text)
{
    rule_.Allow(text);
    box_->setPlainText(text);
}

bool CommentLimit::Check()
{
    if (rule_.Accept(box_->toPlainText()))
        return true;
    // Putting the text back reports a change at 0: take the refused edit's place first.
    const int at = editPosition_;
    const QSignalBlocker quiet(box_);
    const QString& kept = rule_.allowed();
    box_->setPlainText(kept);
    QTextCursor cursor = box_->textCursor();
    cursor.setPosition(static_cast<int>(std::min<qsizetype>(at, kept.size())));
    box_->setTextCursor(cursor);
    return false;
}
