// The tag editor on files whose tags have neighbours: a Lyrics3 block before the ID3v1
// block goes with it only when the user agrees, and a container file (WAVE) gets no ID3
// tag and loses none.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <stdexcept>

#include "gui/GuiTestUtil.h"
#include "main/TagEditorUi.h"

using guitest::WindowTest;
using namespace std::string_literals;

namespace {

// Throws rather than returning null, so a renamed or missing control fails the test with its name
// in the message instead of crashing on a null reference.
template <typename T>
T& Find(QDialog& dialog, const char* name)
{
    auto* control = dialog.findChild<T*>(QString::fromUtf8(name));
    if (!control)
        throw std::runtime_error(std::string("no control named ") + name);
    return *control;
}

std::string Audio()
{
    std::string audio;
    // Three frames of 417 bytes each, 1251 bytes in all; each body is filled with its own letter
    // ('k', 'l', 'm'), so a frame that a write moves or drops shows up in the byte comparison.
    for (int i = 0; i < 3; ++i)
        audio += "\xFF\xFB\x90\x64" + std::string(413, static_cast<char>('k' + i));
    return audio;
}

std::string V1Block()
{
    // 128 bytes starting with "TAG" and the title, the fixed size the ID3v1 layout gives the block
    // at the end of a file; the last byte is that layout's genre slot.
    std::string v1(128, '\0');
    v1.replace(0, 8, "TAGTitle");
    v1[127] = '\x11';
    return v1;
}

// In the Lyrics3 v2 layout the six digits before "LYRICS200" give the block's length without them:
// 11 for "LYRICSBEGIN", 3 for the field name, 5 for its size digits and 5 for "Hello", 24 in all.
const std::string kLyrics = "LYRICSBEGINLYR00005Hello000024LYRICS200";
const std::string kApe = "APETAGEX" + std::string(24, '\0');

class TagEditorSurroundingsTest : public WindowTest {
protected:
    // Opens the editor on the file and plays the user's part in it.
    void Edit(const std::string& name, const std::function<void(QDialog&)>& user)
    {
        AddRows({name}, music.folder());
        bool ran = false;
        // The script runs when the editor is shown modally and closes it with Rejected; `ran` is
        // captured by reference, so the script must run inside this call, which the assertion
        // checks.
        prompts.modalScripts.push_back([&](QDialog& dialog) {
            ran = true;
            user(dialog);
            return static_cast<int>(QDialog::Rejected);
        });
        OpenTagEditorForRow(*window, files().count() - 1);
        ASSERT_TRUE(ran) << "the editor did not open";
    }

    testutil::TempDir music;
};

TEST_F(TagEditorSurroundingsTest, RemovingV1AsksBeforeTakingTheLyrics3BlockWithIt)
{
    const std::string stored = Audio() + kApe + kLyrics + V1Block();
    const struct {
        bool yes;
        std::string after;
    } cases[] = {{false, stored}, {true, Audio() + kApe}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes);
        prompts.messages.clear();
        // One answer for the one question asked; clearing the messages first keeps each case's
        // count to its own run.
        prompts.messageAnswers = {c.yes};
        const std::string path = music.file("lyrics.mp3");
        testutil::WriteFile(path, stored);
        Edit("lyrics.mp3", [](QDialog& d) {
            Find<QCheckBox>(d, "ID3v1选择框").click();
            Find<QPushButton>(d, "更新按钮").click();
        });
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_NE(prompts.messages[0].text.indexOf(QStringLiteral("Lyrics3")), -1);
        EXPECT_EQ(prompts.messages[0].flags, 4 | 48);  // Yes/No, warning
        EXPECT_EQ(testutil::ReadFile(path), c.after);
    }
}

TEST_F(TagEditorSurroundingsTest, ContainerFileIsNeitherWrittenNorStripped)
{
    // The `s` literal keeps the embedded NULs, where a plain char array would end the string at
    // the first of them. The name ends in .mp3, so the refusal comes from the content, and the
    // trailing ID3v1 block is not removed either.
    const std::string wave = "RIFF\x24\x08\0\0WAVEfmt "s + std::string(64, '\x01') + V1Block();
    // Three requests: writing ID3v1, removing it by unticking, and adding an ID3v2 tag.
    const std::vector<std::function<void(QDialog&)>> edits = {
        [](QDialog& d) { Find<QLineEdit>(d, "歌曲名1编辑框").setText(QStringLiteral("New")); },
        [](QDialog& d) { Find<QCheckBox>(d, "ID3v1选择框").click(); },
        [](QDialog& d) {
            Find<QCheckBox>(d, "ID3v2选择框").click();
            Find<QLineEdit>(d, "歌曲名2编辑框").setText(QStringLiteral("New"));
        },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        prompts.messages.clear();
        const std::string path = music.file("sound.mp3");
        testutil::WriteFile(path, wave);
        Edit("sound.mp3", [&](QDialog& d) {
            edits[i](d);
            Find<QPushButton>(d, "更新按钮").click();
        });
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
                  QString::fromUtf8("该文件是RIFF/WAVE文件，不是MP3音频流，不能写入或删除ID3标签！"));
        EXPECT_EQ(testutil::ReadFile(path), wave);
    }
}

}  // namespace
