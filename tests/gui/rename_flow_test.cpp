// Adding files, renaming on disk, undo and the filter window, driven like a user would.
#include <QMimeData>
#include <QTest>

#include "main/ListController.h"
#include "filterwindow/FilterWindow.h"
#include "gui/GuiTestUtil.h"
#include "ui_FilterWindow.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Fixture whose temporary folder is data. MakeFiles writes each file with its own name as its
// contents, so reading a renamed file shows which original it was.
class RenameFlowTest : public WindowTest {
protected:
    void MakeFiles(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            WriteFile(data.file(n), n);
    }
    TempDir data;
};

TEST_F(RenameFlowTest, AddFolderTypePrefixRenameAndUndo)
{
    // The files are written out of order and C.txt is capitalised, to check the order of the rows
    // that are added.
    MakeFiles({"b.txt", "a.txt", "C.txt"});
    state->settings.autoPreview = 1;
    // Queues the folder the prompt returns; folderTitles records the title it was asked with.
    prompts.folders.push_back(QString::fromStdString(data.path().string()));
    ui().选择目录动作->trigger();
    ASSERT_EQ(prompts.folderTitles.size(), 1u);
    EXPECT_EQ(prompts.folderTitles[0], QString::fromUtf8("请选择一个目录"));
    ASSERT_EQ(files().count(), 3);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("a.txt"));
    // C.txt comes last even though "C" sorts before "a" in byte order, so the added rows are
    // ordered without regard to case.
    EXPECT_EQ(Cell(2, 0), QStringLiteral("C.txt"));
    EXPECT_EQ(Cell(0, 2), QString::fromStdString(data.folder()));
    EXPECT_EQ(Pane(0), QString::fromUtf8("3个文件"));
    EXPECT_TRUE(guitest::ToolbarButton(*window, 5)->isEnabled());
    // With automatic preview on, adding previews at once. An empty prefix leaves only the number,
    // so row 1 becomes 1.txt.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1.txt"));  // previewed on adding

    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("song"));
    // Renaming with button 5 still uses the "song" prefix: row 0 becomes song0.txt and row 2
    // song2.txt.
    state->settings.autoPreview = 0;  // renaming recomputes the names anyway
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_TRUE(Exists(data.file("song0.txt")));
    EXPECT_TRUE(Exists(data.file("song2.txt")));
    EXPECT_FALSE(Exists(data.file("a.txt")));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("song0.txt"));
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名成功"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QString::fromUtf8("文件更名完毕！"));
    EXPECT_EQ(prompts.messages[0].flags, 64);
    EXPECT_EQ(Pane(1), QString());
    EXPECT_TRUE(guitest::ToolbarButton(*window, 3)->isEnabled());

    // Queues No for the next yes/no question. Both the question and the unchanged files are
    // checked, and button 3 stays on.
    prompts.messageAnswers = {false};  // "No": nothing happens
    guitest::ToolbarButton(*window, 3)->trigger();
    EXPECT_TRUE(Exists(data.file("song0.txt")));
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_TRUE(guitest::ToolbarButton(*window, 3)->isEnabled());

    guitest::ToolbarButton(*window, 3)->trigger();  // "Yes"
    // Messages 2 and 3 are the question and its confirmation. The undo puts a.txt and C.txt back,
    // marks the rows 撤消成功 and turns button 3 off.
    ASSERT_EQ(prompts.messages.size(), 4u);
    EXPECT_EQ(prompts.messages[2].text, QString::fromUtf8("是否真的撤消上一次操作？"));
    EXPECT_EQ(prompts.messages[2].caption, QString::fromUtf8("询问："));
    EXPECT_EQ(prompts.messages[2].flags, 68);
    EXPECT_EQ(prompts.messages[3].text, QString::fromUtf8("上一次的操作已经成功撤消！"));
    EXPECT_TRUE(Exists(data.file("a.txt")));
    EXPECT_TRUE(Exists(data.file("C.txt")));
    EXPECT_EQ(Cell(2, 0), QStringLiteral("C.txt"));
    EXPECT_EQ(Cell(2, 3), QString::fromUtf8("撤消成功"));
    EXPECT_FALSE(guitest::ToolbarButton(*window, 3)->isEnabled());
}

TEST_F(RenameFlowTest, FailedRowsAreMarkedAndCounted)
{
    MakeFiles({"a.txt", "b.txt"});
    AddRows({"a.txt", "b.txt"}, data.folder());
    ui().选择夹->setCurrentIndex(1);  // replace a by b, b by c: row 0 collides with b.txt
    ui().查找内容编辑框->setText(QStringLiteral("a"));
    ui().替换为编辑框->setText(QStringLiteral("b"));
    // Clicking the two radio buttons in turn leaves 仅文件名单选框 checked, and its click comes after the
    // choice has changed.
    ui().仅扩展名单选框->click();
    ui().仅文件名单选框->click();
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名失败"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("b.txt"));
    // b.txt still holds its own contents, so the failed rename of row 0 left the existing file
    // alone.
    EXPECT_EQ(testutil::ReadFile(data.file("b.txt")), "b.txt");  // never overwritten
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].flags, 48);
    EXPECT_EQ(prompts.messages[0].text,
              QString::fromUtf8("文件总数：2 个文件\r\n\r\n1 个文件更名成功！\r\n1 个文件更名失败！"));
}

TEST_F(RenameFlowTest, OpenDialogRemembersItsFolder)
{
    MakeFiles({"x.mp3", "y.mp3"});
    // Queues one selection of two paths for the file prompt; fileRequests records each request.
    prompts.files.push_back({QString::fromStdString(data.file("x.mp3")),
                             QString::fromStdString(data.file("y.mp3"))});
    ui().添加文件动作->trigger();
    ASSERT_EQ(files().count(), 2);
    EXPECT_EQ(files().folders[1], data.folder());
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].title, QString::fromUtf8("请选择文件(可多选)："));
    EXPECT_EQ(prompts.fileRequests[0].filters.size(), 4);
    // The first request has no start folder.
    EXPECT_TRUE(prompts.fileRequests[0].startFolder.isEmpty());

    // The queue is empty now, so this request is cancelled. It is still recorded, and it starts at
    // the folder the last files came from.
    guitest::ToolbarButton(*window, 1)->trigger();  // cancelled: nothing added, folder offered
    EXPECT_EQ(files().count(), 2);
    ASSERT_EQ(prompts.fileRequests.size(), 2u);
    EXPECT_EQ(prompts.fileRequests[1].startFolder.toStdString(), data.folder());
}

TEST_F(RenameFlowTest, DropAddsFilesFirstThenFolders)
{
    TempDir sub;
    WriteFile(sub.file("in1.txt"), "1");
    WriteFile(sub.file("in2.txt"), "2");
    MakeFiles({"f1.txt", "f2.txt"});
    QMimeData mime;
    // The list gives a folder first, then three files. The middle file's name carries a
    // percent-encoded byte that is not valid UTF-8.
    const QByteArray list = "file://" + QByteArray::fromStdString(sub.path().string()) + "\r\n" +
                            "file://" + QByteArray::fromStdString(data.file("f1.txt")) + "\r\n" +
                            "file://" + QByteArray::fromStdString(data.path().string()) +
                            "/f%FF2.txt\r\n" +  // a name that is not valid UTF-8
                            "file://" + QByteArray::fromStdString(data.file("f2.txt")) + "\r\n";
    mime.setData(QStringLiteral("text/uri-list"), list);
    WriteFile(data.file("f\xff" "2.txt"), "raw");
    // Files are added in list order before the folder's contents. names keeps the raw byte as it
    // is.
    ASSERT_TRUE(window->list().DropMimeData(mime));
    ASSERT_EQ(files().count(), 5);
    EXPECT_EQ(files().names[0], "f1.txt");
    EXPECT_EQ(files().names[1], "f\xff" "2.txt");
    EXPECT_EQ(files().names[2], "f2.txt");
    EXPECT_EQ(files().names[3], "in1.txt");
    EXPECT_EQ(files().folders[4], sub.folder());
    EXPECT_EQ(Pane(0), QString::fromUtf8("5个文件"));
}

TEST_F(RenameFlowTest, FilterWindowRemovesOrKeepsRows)
{
    AddRows({"a.MP3", "b.mp3", "c.txt", "d"}, "/x/");
    // Queues a script that plays the filter dialog once it opens modally and returns its result,
    // then triggers the filter action.
    auto run = [this](std::function<void(Ui::FilterWindow&)> play) {
        prompts.modalScripts.push_back([play](QDialog& dialog) {
            play(static_cast<FilterWindow&>(dialog).ui());
            return dialog.result();
        });
        ui().过滤动作->trigger();
    };
    run([](Ui::FilterWindow& f) {
        // OK with no extension gives a warning and removes nothing.
        f.确定按钮->click();  // no extension chosen
    });
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QString::fromUtf8("扩展名不能空！"));
    EXPECT_EQ(prompts.messages[0].caption, QString::fromUtf8("过滤设置"));
    EXPECT_EQ(files().count(), 4);

    // Operation 1 with "mp3" keeps a.MP3 and b.mp3, matching the extension without regard to case.
    run([](Ui::FilterWindow& f) {
        f.操作方式组合框->setCurrentIndex(1);
        f.扩展名组合框->setEditText(QStringLiteral("mp3"));
        f.确定按钮->click();
    });
    ASSERT_EQ(files().count(), 2);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("a.MP3"));

    run([](Ui::FilterWindow& f) {
        // With close-after-filtering unchecked, the dialog stays open, so two filters run in one
        // visit. The contents mode also turns the extension box off.
        f.过滤完成后关闭对话框选择框->setChecked(false);
        f.包含内容单选框->click();
        EXPECT_FALSE(f.扩展名组合框->isEnabled());
        f.包含内容编辑框->setText(QStringLiteral("A."));
        f.确定按钮->click();
        f.包含内容编辑框->setText(QStringLiteral("b"));
        f.确定按钮->click();
    });
    // Both rows are gone after the two filters, and an empty list turns buttons 4 and 5 off.
    EXPECT_EQ(files().count(), 0);
    EXPECT_EQ(Pane(0), QString::fromUtf8("0个文件"));
    EXPECT_FALSE(guitest::ToolbarButton(*window, 5)->isEnabled());
    EXPECT_FALSE(guitest::ToolbarButton(*window, 4)->isEnabled());
}

TEST_F(RenameFlowTest, FilterWindowWarnsWithoutAnOperation)
{
    AddRows({"a.txt"}, "/x/");
    prompts.modalScripts.push_back([](QDialog& dialog) {
        auto& f = static_cast<FilterWindow&>(dialog).ui();
        // Typed text does not choose an operation, so the first OK warns. Operation 0 with empty
        // contents then gives the second warning.
        f.操作方式组合框->setEditText(QStringLiteral("typed"));
        f.扩展名组合框->setEditText(QStringLiteral("txt"));
        f.确定按钮->click();
        f.操作方式组合框->setCurrentIndex(0);
        f.包含内容单选框->click();
        f.确定按钮->click();
        // The script returns 0 whatever happened, and the single row remains.
        return 0;
    });
    ui().过滤动作->trigger();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, QString::fromUtf8("请选择操作方式！"));
    EXPECT_EQ(prompts.messages[1].text, QString::fromUtf8("'包含内容'不能空！"));
    EXPECT_EQ(files().count(), 1);
}

}  // namespace
