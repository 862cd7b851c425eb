#pragma once
// The tag editor: the two kinds of tag of one file side by side (for an MP3 file its ID3v1
// tag on the left, its ID3v2 tag on the right), as the file's format lists them; a format
// of one tag (FLAC, MP4, ...) shows it alone, in the right side's boxes of the fields it
// holds, under the format's name. The user
// edits either side, copies one into the other, ticks or unticks a tag, and 更新 writes
// each edited tag that is ticked and removes each edited tag that is not. Which sides
// count as edited is kept in a TagEditorState that outlives the window.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "tags/LegacyText.h"
#include "tags/TagFile.h"
#include "tags/TagRecord.h"
#include "tageditor/TagEditorState.h"
#include "text/CodePage.h"

class WindowHost;
class QLineEdit;
class QPlainTextEdit;

class CommentLimit;

namespace Ui {
class TagInfoWindow;
}

class TagInfoWindow : public QDialog {
    Q_OBJECT
public:
    // Works on the file at `path`; Load() reads it. `state` is the editor's memory of
    // earlier openings, updated as the user edits.
    TagInfoWindow(WindowHost& host, std::string path, TagEditorState& state);
    ~TagInfoWindow() override;

    Ui::TagInfoWindow& ui() { return *ui_; }

    // Reads both tags into the controls. When the file cannot be opened it says so and
    // returns false: the window is then not to be shown.
    bool Load();

private:
    void Connect();
    bool ReadStoredTags();
    void DecodeStoredTags();
    void CodePageChosen();
    void FillV1(const TagRecord& tag);
    void FillV2(const TagRecord& tag);
    void ShowGroup(int tag, bool enabled);
    void MarkEdited(int tag);
    void GenreSelected(int tag, int position);
    void CopyV1ToV2();
    void CopyV2ToV1();
    void Update();
    TagRecord V1Record() const;
    TagRecord V2Record() const;
    TagFieldSet V2ChangedFields() const;
    void ShowKindNames();
    // Hides what a format of one tag does not have: the left side, the copy buttons, the
    // fields beyond the seven it holds, the legacy code page.
    void ShowSingleTag();
    // The message of an update of the right side's tag ("ID3v2标签更新成功！").
    QString RightMessage(const char* text) const;
    void Say(const QString& text, int flags);
    void Say(const char* text, int flags) { Say(QString::fromUtf8(text), flags); }
    // An error message with the reason the last write gave for failing.
    void SayFailed(const QString& text);
    void SayFailed(const char* text) { SayFailed(QString::fromUtf8(text)); }

    WindowHost& host_;
    TagEditorState& state_;
    const std::string path_;
    std::unique_ptr<Ui::TagInfoWindow> ui_;
    CommentLimit* comment1Limit_ = nullptr;  // a child of 注释1编辑框
    std::string v1GenreRead_;  // the ID3v1 genre number read from the file, as text

    // The file through its format, and the kinds of tag its two sides show.
    std::unique_ptr<TagFile> file_;
    TagKind left_ = TagKind::Id3v1;
    TagKind right_ = TagKind::Id3v2;
    bool single_ = false;  // the format has one kind, shown on the right
    // The file's tags as stored, read again in the code page of 传统编码组合框; the texts
    // they gave last, and what the readers said of their legacy texts.
    CodePage page_ = CodePage::Auto;
    bool hasLeft_ = false;
    bool hasRight_ = false;
    TagRecord v1Shown_;
    TagRecord v2Shown_;
    LegacyReport v1Legacy_;
    LegacyReport v2Legacy_;
    // What the ID3v2 boxes held after the tag was read or last written, as V2Record gives
    // it: a field whose box still holds this is not written.
    TagRecord v2Filled_;
};
