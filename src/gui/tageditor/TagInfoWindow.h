#pragma once
// The tag editor: the ID3v1 tag of one MP3 file on the left, its ID3v2 tag on the right.
// The user edits either side, copies one into the other, ticks or unticks a tag, and
// 更新 writes each edited tag that is ticked and removes each edited tag that is not.
// Which tags count as edited is program-wide (AppState::id3v1Changed/id3v2Changed) and
// outlives the window.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "tags/LegacyText.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

class WindowHost;
struct AppState;
class QLineEdit;
class QPlainTextEdit;

class CommentLimit;

namespace Ui {
class TagInfoWindow;
}

class TagInfoWindow : public QDialog {
    Q_OBJECT
public:
    // Works on the file named by state().tagFilePath; Load() reads it.
    explicit TagInfoWindow(WindowHost& host);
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
    void ShowV2Version();
    void Say(const char* text, int flags);
    // An error message with the reason the last write gave for failing.
    void SayFailed(const char* text);

    WindowHost& host_;
    AppState& state_;
    std::unique_ptr<Ui::TagInfoWindow> ui_;
    CommentLimit* comment1Limit_ = nullptr;  // a child of 注释1编辑框
    std::string v1GenreRead_;  // the ID3v1 genre number read from the file, as text

    // The file's tags as stored, read again in the code page of 传统编码组合框; the texts
    // they gave last, and what the readers said of their legacy texts.
    CodePage page_ = CodePage::Auto;
    std::optional<std::string> v1Block_;
    std::optional<std::string> v2Tag_;
    TagRecord v1Shown_;
    TagRecord v2Shown_;
    LegacyReport v1Legacy_;
    LegacyReport v2Legacy_;
    // What the ID3v2 boxes held after the tag was read or last written, as V2Record gives
    // it: a field whose box still holds this is not written.
    TagRecord v2Filled_;
};
