#pragma once
// Typing limits of the tag editor's boxes. A limit counts bytes as the ID3v1 tag stores
// them (Latin-1 or GBK: a Chinese character counts 2) or, for the track, digits.
#include <QObject>
#include <QString>
#include <cstddef>
#include <string>

#include "text/CodePage.h"

class QLineEdit;
class QPlainTextEdit;

enum class LimitKind { SlotBytes, Digits };

// The text as an ID3v1 slot can hold it: at most maxBytes bytes once stored in `page`
// (Auto: Latin-1 or GBK), cut before a character that would not fit whole.
QString CutToSlot(const QString& text, std::size_t maxBytes, CodePage page = CodePage::Auto);
// True when `after` is `before` with one run of characters taken out.
bool IsDeletion(const QString& before, const QString& after);

// What the user may type into a limited box. The limit counts bytes as the tag stores
// them (a Chinese character counts 2) or, for the ID3v1 track, decimal digits. A text
// that the window put in itself, from the file or by a copy, is not cut: it may be longer
// than the limit, and then the user can only delete from it until it fits again.
class TypingRule {
public:
    using Kind = LimitKind;

    TypingRule(Kind kind, std::size_t limit) : kind_(kind), limit_(limit) {}

    bool Fits(const QString& text) const
    {
        if (kind_ == Kind::Digits) {
            if (static_cast<std::size_t>(text.size()) > limit_)
                return false;
            for (const QChar c : text) {
                if (c < u'0' || c > u'9')
                    return false;
            }
            return true;
        }
        return CutToSlot(text, limit_) == text;
    }

    // Decides on the box's new text; an accepted text becomes the reference for the next.
    bool Accept(const QString& text)
    {
        if (text == allowed_)
            return true;
        if (!Fits(text) && !IsDeletion(allowed_, text))
            return false;
        allowed_ = text;
        return true;
    }

    // A text the window puts into the box itself.
    void Allow(const QString& text) { allowed_ = text; }
    const QString& allowed() const { return allowed_; }

private:
    Kind kind_;
    std::size_t limit_;
    QString allowed_;
};

// Limits what can be typed into a line box.
void LimitTyping(QLineEdit* box, LimitKind kind, std::size_t limit);
// Sets a limited box's text from the program: such a text is never refused.
void PutText(QLineEdit* box, const QString& text);

// A multi-line box has no validator: its changes are checked after the fact, and a change
// the rule refuses is put back. Owned by the box.
class CommentLimit : public QObject {
public:
    CommentLimit(QPlainTextEdit* box, std::size_t limit);
    // Sets the box's text from the program.
    void Put(const QString& text);
    // Called on each change of the box; false when the change was refused and undone.
    bool Check();

private:
    QPlainTextEdit* box_;
    TypingRule rule_;
    int editPosition_ = 0;
};
