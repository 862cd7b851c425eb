#include "tageditor/TagInfoWindow.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>

#include "session/AppState.h"
#include "widgets/CodePageComboUi.h"
#include "widgets/WindowHost.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "platform/WriteFailure.h"
#include "tags/GenreTable.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagFileRegistry.h"
#include "tageditor/TagTextLimitsUi.h"
#include "text/Numbers.h"
#include "ui_TagInfoWindow.h"

namespace {

constexpr std::size_t kSlotBytes = 30;
constexpr std::size_t kYearBytes = 4;
constexpr std::size_t kTrackChars = 2;

const QColor kEnabledBack(0xFF, 0xFF, 0xFF);
const QColor kDisabledBack(0xC0, 0xC0, 0xC0);

void SetBackground(QWidget* box, const QColor& colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

// The item of a genre selector whose name is exactly `text`, or -1.
int GenreItemNamed(const QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return -1;
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace

TagInfoWindow::TagInfoWindow(WindowHost& host, std::string path, TagEditorState& state)
    : QDialog(host.hostWidget()), host_(host), state_(state), path_(std::move(path)),
      ui_(std::make_unique<Ui::TagInfoWindow>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("TagInfoWindow"));

    for (QComboBox* box : {ui_->流派1组合框, ui_->流派2组合框}) {
        for (int position = 0; position < kGenreCount; ++position) {
            const int number = GenreAtDisplayIndex(position);
            box->addItem(QString::fromUtf8(GenreName(number)), number);
        }
        box->setCurrentIndex(-1);
    }
    // Without completion a typed genre stays as typed: inline completion would turn "Rock"
    // into "Rock & Roll", which the list holds first.
    ui_->流派2组合框->setCompleter(nullptr);
    ui_->流派2组合框->setEditText(QString());

    using Kind = LimitKind;
    for (QLineEdit* box : {ui_->歌曲名1编辑框, ui_->艺术家1编辑框, ui_->专辑1编辑框})
        LimitTyping(box, Kind::SlotBytes, kSlotBytes);
    LimitTyping(ui_->年代1编辑框, Kind::SlotBytes, kYearBytes);
    LimitTyping(ui_->音轨1编辑框, Kind::Digits, kTrackChars);
    LimitTyping(ui_->音轨2编辑框, Kind::SlotBytes, kTrackChars);
    comment1Limit_ = new CommentLimit(ui_->注释1编辑框, kSlotBytes);
    FillCodePageCombo(ui_->传统编码组合框);

    ShowGroup(1, true);
    ShowGroup(2, true);
    Connect();
}

TagInfoWindow::~TagInfoWindow() = default;

void TagInfoWindow::Connect()
{
    auto& ui = *ui_;
    const auto edited = [this](int tag) { return [this, tag] { MarkEdited(tag); }; };
    for (QLineEdit* box : {ui.歌曲名1编辑框, ui.艺术家1编辑框, ui.专辑1编辑框, ui.年代1编辑框,
                           ui.音轨1编辑框})
        connect(box, &QLineEdit::textChanged, this, edited(1));
    connect(ui.注释1编辑框, &QPlainTextEdit::textChanged, this, [this] {
        if (comment1Limit_->Check())
            MarkEdited(1);
    });
    for (QLineEdit* box : {ui.歌曲名2编辑框, ui.艺术家2编辑框, ui.专辑2编辑框, ui.年代2编辑框,
                           ui.音轨2编辑框, ui.版权编辑框, ui.作曲家编辑框, ui.原创者编辑框,
                           ui.URL编辑框, ui.编码者编辑框})
        connect(box, &QLineEdit::textChanged, this, edited(2));
    connect(ui.注释2编辑框, &QPlainTextEdit::textChanged, this, edited(2));
    connect(ui.流派2组合框, &QComboBox::editTextChanged, this, edited(2));

    connect(ui.流派1组合框, &QComboBox::currentIndexChanged, this,
            [this](int position) { GenreSelected(1, position); });
    connect(ui.流派2组合框, &QComboBox::currentIndexChanged, this,
            [this](int position) { GenreSelected(2, position); });

    connect(ui.ID3v1选择框, &QCheckBox::clicked, this, [this](bool ticked) {
        ShowGroup(1, ticked);
        ui_->更新按钮->setEnabled(true);
    });
    connect(ui.ID3v2选择框, &QCheckBox::clicked, this, [this](bool ticked) {
        ShowGroup(2, ticked);
        ui_->更新按钮->setEnabled(true);
    });
    connect(ui.v1复制到v2按钮, &QPushButton::clicked, this, [this] { CopyV1ToV2(); });
    connect(ui.v2复制到v1按钮, &QPushButton::clicked, this, [this] { CopyV2ToV1(); });
    connect(ui.更新按钮, &QPushButton::clicked, this, [this] { Update(); });
    connect(ui.传统编码组合框, &QComboBox::currentIndexChanged, this, [this] { CodePageChosen(); });
    connect(ui.关闭按钮, &QPushButton::clicked, this, &QDialog::reject);
}

bool TagInfoWindow::Load()
{
    const std::string& path = path_;
    ui_->MP3文件名编辑框->setText(Utf8ToQt(path));

    if (!ReadStoredTags()) {
        host_.prompts().Message(this, QString::fromUtf8("打开文件：") + Utf8ToQt(path) +
                                            QString::fromUtf8("失败！"),
                                  QString::fromUtf8("错误"), MessageFlags::Error);
        return false;
    }
    if (hasLeft_) {
        FillV1(v1Shown_);
    } else {
        ui_->ID3v1选择框->setChecked(false);
        ShowGroup(1, false);
    }
    if (hasRight_) {
        FillV2(v2Shown_);
        v2Filled_ = V2Record();
    } else {
        ui_->ID3v2选择框->setChecked(false);
        ShowGroup(2, false);
    }

    state_.genreSelection[0] = ui_->流派1组合框->currentIndex();
    state_.genreSelection[1] = ui_->流派2组合框->currentIndex();
    ui_->更新按钮->setEnabled(false);
    return true;
}

bool TagInfoWindow::ReadStoredTags()
{
    file_ = TagFiles::Open(path_);
    if (!file_ || file_->Kinds().empty())
        return false;
    // A format of one kind shows it on the right, and the left side stays empty.
    single_ = file_->Kinds().size() == 1;
    left_ = file_->Kinds().front();
    right_ = file_->Kinds().back();
    hasLeft_ = !single_ && file_->Has(left_);
    hasRight_ = file_->Has(right_);
    if (single_)
        ShowSingleTag();
    DecodeStoredTags();
    ShowKindNames();
    return true;
}

void TagInfoWindow::ShowSingleTag()
{
    auto& ui = *ui_;
    for (QWidget* part : std::initializer_list<QWidget*>{
             ui.分组框1, ui.v1复制到v2按钮, ui.v2复制到v1按钮, ui.传统编码标签, ui.传统编码组合框,
             ui.版权标签, ui.版权编辑框, ui.作曲家标签, ui.作曲家编辑框, ui.原创者标签, ui.原创者编辑框,
             ui.URL标签, ui.URL编辑框, ui.编码者标签, ui.编码者编辑框})
        part->hide();
    ui.ID3v2选择框->setText(Utf8ToQt(std::string(file_->FormatName())));
    // The window takes the size of what is left.
    adjustSize();
}

QString TagInfoWindow::RightMessage(const char* text) const
{
    const std::string kind = single_ && file_ ? std::string(file_->FormatName()) : std::string("ID3v2");
    return Utf8ToQt(kind) + QString::fromUtf8(text);
}

void TagInfoWindow::ShowKindNames()
{
    // The groups name the kinds as the file holds them ("ID3v2.4"), which a write keeps.
    if (!single_)
        ui_->分组框1->setTitle(Utf8ToQt(file_->DisplayName(left_)));
    ui_->分组框2->setTitle(Utf8ToQt(file_->DisplayName(right_)));
}

void TagInfoWindow::DecodeStoredTags()
{
    v1Legacy_ = {};
    v2Legacy_ = {};
    if (!file_)
        return;
    if (std::optional<TagRead> read = file_->Read(left_, page_)) {
        v1Shown_ = std::move(read->record);
        v1Legacy_ = std::move(read->legacy);
    }
    if (std::optional<TagRead> read = file_->Read(right_, page_)) {
        v2Shown_ = std::move(read->record);
        v2Legacy_ = std::move(read->legacy);
    }
    ShowUndecodable(ui_->传统编码组合框, v1Legacy_.undecodable + v2Legacy_.undecodable);
}

void TagInfoWindow::CodePageChosen()
{
    const TagRecord v1Before = v1Shown_;
    const TagRecord v2Before = v2Shown_;
    page_ = SelectedCodePage(ui_->传统编码组合框);
    DecodeStoredTags();

    // A box that still shows what the previous code page gave takes the new reading; a
    // box the user has typed into since keeps what was typed. Unicode texts read the same
    // in every code page and stay as they are.
    auto renew = [](const std::string& before, const std::string& after, const QString& shown,
                    auto put) {
        if (before != after && QtToUtf8(shown) == before)
            put(Utf8ToQt(after));
    };
    auto& ui = *ui_;
    auto putLine = [](QLineEdit* box) { return [box](const QString& t) { PutText(box, t); }; };
    if (hasLeft_) {
        renew(v1Before.title, v1Shown_.title, ui.歌曲名1编辑框->text(), putLine(ui.歌曲名1编辑框));
        renew(v1Before.artist, v1Shown_.artist, ui.艺术家1编辑框->text(), putLine(ui.艺术家1编辑框));
        renew(v1Before.album, v1Shown_.album, ui.专辑1编辑框->text(), putLine(ui.专辑1编辑框));
        renew(v1Before.year, v1Shown_.year, ui.年代1编辑框->text(), putLine(ui.年代1编辑框));
        renew(v1Before.comment, v1Shown_.comment, ui.注释1编辑框->toPlainText(),
              [this](const QString& t) { comment1Limit_->Put(t); });
        // The choice is an edit of the group, whether or not a text changed.
        MarkEdited(1);
    }
    if (hasRight_) {
        const std::pair<QLineEdit*, std::string TagRecord::*> lines[] = {
            {ui.歌曲名2编辑框, &TagRecord::title},        {ui.艺术家2编辑框, &TagRecord::artist},
            {ui.专辑2编辑框, &TagRecord::album},          {ui.年代2编辑框, &TagRecord::year},
            {ui.音轨2编辑框, &TagRecord::track},          {ui.版权编辑框, &TagRecord::copyright},
            {ui.作曲家编辑框, &TagRecord::composer},      {ui.原创者编辑框, &TagRecord::originalArtist},
            {ui.编码者编辑框, &TagRecord::encodedBy}};
        for (const auto& [box, field] : lines)
            renew(v2Before.*field, v2Shown_.*field, box->text(), putLine(box));
        renew(v2Before.comment, v2Shown_.comment, ui.注释2编辑框->toPlainText(),
              [&ui](const QString& t) { ui.注释2编辑框->setPlainText(t); });
        renew(v2Before.genre, v2Shown_.genre, ui.流派2组合框->currentText(), [&ui](const QString& t) {
            ui.流派2组合框->setCurrentIndex(GenreItemNamed(ui.流派2组合框, t));
            ui.流派2组合框->setEditText(t);
        });
        MarkEdited(2);
    }
}

void TagInfoWindow::FillV1(const TagRecord& tag)
{
    auto& ui = *ui_;
    ui.ID3v1选择框->setChecked(true);
    PutText(ui.歌曲名1编辑框, Utf8ToQt(tag.title));
    PutText(ui.艺术家1编辑框, Utf8ToQt(tag.artist));
    PutText(ui.专辑1编辑框, Utf8ToQt(tag.album));
    PutText(ui.年代1编辑框, Utf8ToQt(tag.year));
    PutText(ui.音轨1编辑框, Utf8ToQt(tag.track));
    comment1Limit_->Put(Utf8ToQt(tag.comment));
    v1GenreRead_ = tag.genre;
    // 255 is the usual "no genre" and shows no selection; a number the table lacks is
    // shown as the number, an item of its own after the table's, so that it can be kept.
    QComboBox* genres = ui.流派1组合框;
    while (genres->count() > kGenreCount)
        genres->removeItem(kGenreCount);
    const int number = tag.genre.empty() ? 255 : ParseDecimal(tag.genre);
    int position = GenreDisplayIndex(number);
    if (position < 0 && number >= 0 && number < 255) {
        genres->addItem(Utf8ToQt(tag.genre), number);
        position = kGenreCount;
    }
    genres->setCurrentIndex(position);
    // Filling a found tag counts as editing it, even when every text stayed as it was.
    MarkEdited(1);
}

void TagInfoWindow::FillV2(const TagRecord& tag)
{
    auto& ui = *ui_;
    ui.ID3v2选择框->setChecked(true);
    ui.歌曲名2编辑框->setText(Utf8ToQt(tag.title));
    ui.艺术家2编辑框->setText(Utf8ToQt(tag.artist));
    ui.专辑2编辑框->setText(Utf8ToQt(tag.album));
    ui.年代2编辑框->setText(Utf8ToQt(tag.year));
    PutText(ui.音轨2编辑框, Utf8ToQt(tag.track));
    ui.注释2编辑框->setPlainText(Utf8ToQt(tag.comment));
    // A genre the list holds is shown selected, so that writing it back keeps its number;
    // any other text stays in the field as it is.
    const QString genre = Utf8ToQt(tag.genre);
    ui.流派2组合框->setCurrentIndex(GenreItemNamed(ui.流派2组合框, genre));
    ui.流派2组合框->setEditText(genre);
    ui.版权编辑框->setText(Utf8ToQt(tag.copyright));
    ui.作曲家编辑框->setText(Utf8ToQt(tag.composer));
    ui.原创者编辑框->setText(Utf8ToQt(tag.originalArtist));
    ui.URL编辑框->setText(Utf8ToQt(tag.url));
    ui.编码者编辑框->setText(Utf8ToQt(tag.encodedBy));
    MarkEdited(2);
}

void TagInfoWindow::ShowGroup(int tag, bool enabled)
{
    auto& ui = *ui_;
    std::vector<QWidget*> boxes;
    if (tag == 1) {
        boxes = {ui.歌曲名1编辑框, ui.艺术家1编辑框, ui.专辑1编辑框, ui.年代1编辑框,
                 ui.注释1编辑框, ui.音轨1编辑框};
        ui.流派1组合框->setEnabled(enabled);
        ui.v1复制到v2按钮->setEnabled(enabled);
    } else {
        boxes = {ui.歌曲名2编辑框, ui.艺术家2编辑框, ui.专辑2编辑框, ui.年代2编辑框,
                 ui.注释2编辑框, ui.音轨2编辑框, ui.版权编辑框, ui.作曲家编辑框,
                 ui.原创者编辑框, ui.URL编辑框, ui.编码者编辑框};
        ui.流派2组合框->setEnabled(enabled);
        ui.v2复制到v1按钮->setEnabled(enabled);
    }
    for (QWidget* box : boxes) {
        box->setEnabled(enabled);
        SetBackground(box, enabled ? kEnabledBack : kDisabledBack);
    }
}

void TagInfoWindow::MarkEdited(int tag)
{
    state_.changed[tag - 1] = 1;
    ui_->更新按钮->setEnabled(true);
}

void TagInfoWindow::GenreSelected(int tag, int position)
{
    // The selection is remembered program-wide, so a notification that repeats the
    // remembered position is not an edit.
    int& remembered = state_.genreSelection[tag - 1];
    if (position == remembered)
        return;
    remembered = position;
    MarkEdited(tag);
}

void TagInfoWindow::CopyV2ToV1()
{
    auto& ui = *ui_;
    ui.ID3v1选择框->setChecked(true);
    ShowGroup(1, true);
    ui.更新按钮->setEnabled(true);
    // Title, artist, album and comment arrive as much as their ID3v1 slots hold, so that
    // what the boxes show is what gets written. Track and year arrive whole; the writer
    // fits them into their bytes.
    PutText(ui.音轨1编辑框, ui.音轨2编辑框->text());
    PutText(ui.歌曲名1编辑框, CutToSlot(ui.歌曲名2编辑框->text(), kSlotBytes, page_));
    PutText(ui.艺术家1编辑框, CutToSlot(ui.艺术家2编辑框->text(), kSlotBytes, page_));
    PutText(ui.专辑1编辑框, CutToSlot(ui.专辑2编辑框->text(), kSlotBytes, page_));
    PutText(ui.年代1编辑框, ui.年代2编辑框->text());
    ui.流派1组合框->setCurrentIndex(GenreItemNamed(ui.流派2组合框, ui.流派2组合框->currentText()));
    comment1Limit_->Put(CutToSlot(ui.注释2编辑框->toPlainText(), kSlotBytes, page_));
    MarkEdited(1);
}

void TagInfoWindow::CopyV1ToV2()
{
    auto& ui = *ui_;
    ui.ID3v2选择框->setChecked(true);
    ShowGroup(2, true);
    ui.更新按钮->setEnabled(true);
    PutText(ui.音轨2编辑框, ui.音轨1编辑框->text());
    ui.歌曲名2编辑框->setText(ui.歌曲名1编辑框->text());
    ui.艺术家2编辑框->setText(ui.艺术家1编辑框->text());
    ui.专辑2编辑框->setText(ui.专辑1编辑框->text());
    ui.年代2编辑框->setText(ui.年代1编辑框->text());
    const int position = ui.流派1组合框->currentIndex();
    ui.流派2组合框->setCurrentIndex(position);
    // Setting the same index again leaves a typed text in the field: put the item's name
    // (or the number of a genre the table lacks, which only the ID3v1 list holds).
    ui.流派2组合框->setEditText(position >= 0 ? ui.流派1组合框->itemText(position) : QString());
    ui.注释2编辑框->setPlainText(ui.注释1编辑框->toPlainText());
    MarkEdited(2);
}

TagRecord TagInfoWindow::V1Record() const
{
    const auto& ui = *ui_;
    TagRecord tag;
    tag.title = QtToUtf8(ui.歌曲名1编辑框->text());
    tag.artist = QtToUtf8(ui.艺术家1编辑框->text());
    tag.album = QtToUtf8(ui.专辑1编辑框->text());
    tag.year = QtToUtf8(ui.年代1编辑框->text());
    tag.comment = QtToUtf8(ui.注释1编辑框->toPlainText());
    tag.track = QtToUtf8(ui.音轨1编辑框->text());
    // No selection (a drop-down list cannot be set back to none) keeps the genre byte
    // the file had; without one the writer stores 255 ("no genre").
    const int position = ui.流派1组合框->currentIndex();
    if (position >= 0)
        tag.genre = DecimalText(ui.流派1组合框->itemData(position).toInt());
    else
        tag.genre = v1GenreRead_;
    return tag;
}

TagRecord TagInfoWindow::V2Record() const
{
    const auto& ui = *ui_;
    TagRecord tag;
    tag.title = QtToUtf8(ui.歌曲名2编辑框->text());
    tag.artist = QtToUtf8(ui.艺术家2编辑框->text());
    tag.album = QtToUtf8(ui.专辑2编辑框->text());
    tag.year = QtToUtf8(ui.年代2编辑框->text());
    tag.track = QtToUtf8(ui.音轨2编辑框->text());
    tag.comment = QtToUtf8(ui.注释2编辑框->toPlainText());
    tag.copyright = QtToUtf8(ui.版权编辑框->text());
    tag.composer = QtToUtf8(ui.作曲家编辑框->text());
    tag.originalArtist = QtToUtf8(ui.原创者编辑框->text());
    tag.url = QtToUtf8(ui.URL编辑框->text());
    tag.encodedBy = QtToUtf8(ui.编码者编辑框->text());

    // A genre of the list is stored in ID3v2 as its number and name, "(17)Rock"; any other
    // text with its "(" doubled, or readers take what follows for a genre number. Other
    // formats store the name as it reads.
    const std::string genre = QtToUtf8(ui.流派2组合框->currentText());
    tag.genre = single_ ? genre : Id3v2GenreText(genre);
    return tag;
}

TagFieldSet TagInfoWindow::V2ChangedFields() const
{
    TagFieldSet changed = ChangedFields(v2Filled_, V2Record());
    // With a chosen code page, the texts read from legacy bytes are written as Unicode
    // too, which is what repairs them for other players; under 自动 they stay as stored.
    if (page_ != CodePage::Auto)
        for (const LegacyField& legacy : v2Legacy_.fields)
            for (std::size_t i = 0; i < kTagFieldCount; ++i)
                if (kTagFieldMembers[i] == legacy.field)
                    changed.set(i);
    return changed;
}

void TagInfoWindow::Say(const QString& text, int flags)
{
    host_.prompts().Message(this, text, ProgramCaption(), flags);
}

void TagInfoWindow::SayFailed(const QString& text)
{
    // The writer noted why it failed: the user can act on "磁盘已满", not on "失败" alone.
    host_.prompts().Message(this, text + QStringLiteral("\n原因：") +
                                      Utf8ToQt(LastWriteFailureText()),
                            ProgramCaption(), MessageFlags::Error);
}

void TagInfoWindow::Update()
{
    // The writers open the file for reading and writing themselves, and a failure (a
    // vanished or read-only file, a failed write) leaves the file as it was.
    const std::string& path = path_;
    // The MP3 tab's cache must not keep the old tags of a file rewritten within the file
    // system's timestamp resolution.
    host_.ForgetCachedTags(path);
    const auto waiting = [](auto&& fileOperation) {
        const WaitCursor wait;
        ClearWriteFailure();
        return fileOperation();
    };
    const bool leftEdited = !single_ && state_.changed[0] == 1;
    const bool rightEdited = state_.changed[1] == 1;
    // The file could not be read again after the last update: each edited tag fails as
    // its writer would on a file that is not there.
    if (!file_ && !ReadStoredTags()) {
        ClearWriteFailure();
        NoteWriteFailure(WriteFailure::Missing);
        if (leftEdited)
            SayFailed(ui_->ID3v1选择框->isChecked() ? "ID3v1标签更新失败！" : "删除ID3v1标签失败！");
        if (rightEdited)
            SayFailed(ui_->ID3v2选择框->isChecked() ? RightMessage("标签更新失败！")
                                                      : QString::fromUtf8("删除") + RightMessage("标签失败！"));
        return;
    }
    // A container file (WAVE, FLAC, MP4, ...) is no MP3 stream: an ID3 tag in front of it
    // hides it from its own readers. Nothing is written or removed.
    if (leftEdited || rightEdited) {
        if (const std::optional<std::string> format = file_->ForeignContainer()) {
            host_.prompts().Message(this,
                                    QString::fromUtf8("该文件是") + Utf8ToQt(*format) +
                                        QString::fromUtf8("文件，不是MP3音频流，不能写入或删除ID3标签！"),
                                    ProgramCaption(), MessageFlags::Warning);
            return;
        }
    }
    if (leftEdited) {
        if (!ui_->ID3v1选择框->isChecked()) {
            // A Lyrics3 block is found through the ID3v1 block behind it: it goes with it
            // when the user agrees, else the ID3v1 block stays.
            bool withAttached = false;
            bool remove = true;
            if (file_->HasAttachedBlock(left_)) {
                remove = host_.prompts().Message(
                    this,
                    QString::fromUtf8("ID3v1标签之前有Lyrics3歌词块，它只能随ID3v1标签被读到。\n"
                                      "要把歌词块与ID3v1标签一起删除吗？"),
                    ProgramCaption(), MessageFlags::YesNo | MessageFlags::Warning);
                withAttached = true;
            }
            if (remove && !waiting([&] { return file_->Remove(left_, withAttached); }))
                SayFailed("删除ID3v1标签失败！");
        } else if (waiting([&] {
                       // ID3v1 is written in the chosen code page; a slot the user did
                       // not change keeps its stored bytes.
                       const TagRecord record = V1Record();
                       return file_->Write(left_, record, TagWrite{ChangedFields(v1Shown_, record), page_});
                   })) {
            Say("ID3v1标签更新成功！", MessageFlags::None);
        } else {
            SayFailed("ID3v1标签更新失败！");
        }
    }
    if (rightEdited) {
        if (!ui_->ID3v2选择框->isChecked()) {
            if (!waiting([&] { return file_->Remove(right_); }))
                SayFailed(QString::fromUtf8("删除") + RightMessage("标签失败！"));
        } else if (waiting([&] {
                       // Only the frames of the fields the user changed are written; every
                       // other frame of the tag stays as it was.
                       return file_->Write(right_, V2Record(), TagWrite{V2ChangedFields(), page_});
                   })) {
            v2Filled_ = V2Record();
            Say(RightMessage("标签更新成功！"), MessageFlags::None);
        } else {
            SayFailed(RightMessage("标签更新失败！"));
        }
    }
    // What the file holds now is what the code page selector reads from here on.
    ReadStoredTags();
}
