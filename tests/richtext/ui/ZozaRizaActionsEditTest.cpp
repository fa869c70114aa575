// The clipboard, undo and character-case actions, in the editor and in edit boxes, and the
// case conversion they use.
#include "richtext/ui/ZozaRizaActions_Edit.h"

#include "RVALTestSupport.h"
#include "platform/Clipboard.h"
#include "platform/Actions.h"
#include "richtext/edit/RVEditSpelling.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/RVCharCase.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

std::u16string U(const char* utf8) { return QString::fromUtf8(utf8).toStdU16String(); }

TEST(RVCharCase, ConvertsCharacterByCharacterKeepingTheLength)
{
    struct Case {
        const char* preceding;
        const char* text;
        TRVCharCase mode;
        const char* expected;
    };
    const Case cases[] = {
        {"", "Hello World", rvccLowerCase, "hello world"},
        {"", "hello world", rvccUpperCase, "HELLO WORLD"},
        {"", "hELLO wORLD 2nd", rvccTitleCase, "Hello World 2nd"},
        {"wor", "ld and more", rvccTitleCase, "ld And More"}, // inside a word
        {"end. ", "next", rvccTitleCase, "Next"},
        {"", "straße", rvccUpperCase, "STRAßE"}, // sharp s has no one-character capital
        {"", "žluťoučký kůň", rvccTitleCase, "Žluťoučký Kůň"},
        {"", "12 + 3", rvccUpperCase, "12 + 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertTextCase(U(c.preceding), U(c.text), c.mode), U(c.expected));
    }
}

TEST(RVCharCase, EightBitTextUsesItsOwnCodePageAndKeepsWhatThePageCannotHold)
{
    // "šťáva" in Windows-1250 and in Windows-1251 bytes that mean something else there.
    const std::string czech = qv::Utf8ToCodePage("šťáva", 1250);
    EXPECT_EQ(ConvertTextCaseA(u"", czech, 1250, rvccUpperCase), qv::Utf8ToCodePage("ŠŤÁVA", 1250));
    const std::string russian = qv::Utf8ToCodePage("мир", 1251);
    EXPECT_EQ(ConvertTextCaseA(u"", russian, 1251, rvccUpperCase), qv::Utf8ToCodePage("МИР", 1251));
    // The micro sign's capital (Greek Mu) is not in Windows-1252: the sign stays.
    const std::string micro = "\xB5m";
    EXPECT_EQ(ConvertTextCaseA(u"", micro, 1252, rvccUpperCase), "\xB5M");
}

TEST(RVCharCase, CheckTextCaseStopsAtBothKinds)
{
    bool noLower = true, noUpper = true;
    EXPECT_TRUE(CheckTextCase(u"123 ,.", noLower, noUpper));
    EXPECT_TRUE(noLower && noUpper);
    EXPECT_TRUE(CheckTextCase(u"abc", noLower, noUpper));
    EXPECT_FALSE(noLower);
    EXPECT_TRUE(noUpper);
    EXPECT_FALSE(CheckTextCase(u"D", noLower, noUpper));
}

class EditActionsTest : public MessageLanguagesTest {
protected:
    void TearDown() override
    {
        RVA_ActionsEnabled = true;
        MessageLanguagesTest::TearDown();
    }
    template <class Action>
    Action& Make()
    {
        auto* action = new Action(&owner);
        action->SetControl(&f.editor);
        return *action;
    }
    std::string Texts()
    {
        std::string out;
        for (int i = 0; i < f.Data().GetItemCount(); ++i)
            out += (i ? "|" : "") + f.Data().GetItemTextA(i);
        return out;
    }

    EditorFixture f;
    QObject owner;
};

TEST_F(EditActionsTest, CharacterCaseCyclesAndUndoesInOneStep)
{
    f.Load("one two |three\nfour");
    f.Select(0, 1, 2, 5);
    auto& charCase = Make<TrvActionCharCase>();
    charCase.Update();
    ASSERT_TRUE(charCase.Enabled());
    const char* expected[] = {"ONE TWO |THREE|FOUR", "One Two |Three|Four", "one two |three|four", "ONE TWO |THREE|FOUR"};
    for (const char* step : expected) {
        charCase.Execute();
        EXPECT_EQ(Texts(), step);
    }
    // The selection is kept.
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    f.Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    EXPECT_EQ(std::vector<int>({startNo, startOffs, endNo, endOffs}), std::vector<int>({0, 1, 2, 5}));
    f.editor.Undo();
    EXPECT_EQ(Texts(), "one two |three|four");
}

TEST(CharCaseSpelling, TextAlreadyInTheCaseLetsLiveSpellingGoOn)
{
    // Lower case of text in lower case, and title case of a part of a word ("eh" of "teh"),
    // change nothing: the live spelling the change check stopped reads the item on, and there
    // is nothing to undo.
    for (const TRVCharCase mode : {rvccLowerCase, rvccTitleCase}) {
        SCOPED_TRACE(mode);
        SpellingEditor f;
        f.Load("teh one wrold two");
        f.StartInsideFirstItem();
        f.Select(0, 2, 0, 4);
        ChangeSelectionCase(f.editor, mode);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        f.ExpectReadOnUnmodified();
    }
}

TEST_F(EditActionsTest, TitleCaseGoesOnAcrossItemsOfAParagraph)
{
    // "wor|ld": the second item continues the word of the first.
    f.Load("hello wor|1:ld");
    f.Select(0, 1, 1, 3);
    ChangeSelectionCase(f.editor, rvccTitleCase);
    EXPECT_EQ(Texts(), "Hello Wor|ld");
    // A selection starting inside a word leaves its first letter small.
    f.Load("hello");
    f.Select(0, 3, 0, 6);
    ChangeSelectionCase(f.editor, rvccTitleCase);
    EXPECT_EQ(Texts(), "hello");
}

TEST_F(EditActionsTest, CharacterCaseLeavesSelectionsWithoutLettersAndPicturesAlone)
{
    f.Load("12, 34|{pic}");
    const std::string start = f.RVF();
    f.Select(0, 1, 1, 1);
    auto& charCase = Make<TrvActionCharCase>();
    charCase.Execute();
    EXPECT_EQ(f.RVF(), start);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST_F(EditActionsTest, UndoRedoAndCopyFollowTheEditor)
{
    f.Load("abc");
    auto& undo = Make<TrvActionUndo>();
    auto& redo = Make<TrvActionRedo>();
    auto& copy = Make<TrvActionCopy>();
    undo.Update();
    redo.Update();
    copy.Update();
    EXPECT_FALSE(undo.Enabled());
    EXPECT_FALSE(redo.Enabled());
    EXPECT_FALSE(copy.Enabled());
    f.SetCaret(0, 4);
    f.editor.InsertText("d");
    f.Select(0, 1, 0, 3);
    undo.Update();
    copy.Update();
    EXPECT_TRUE(undo.Enabled());
    EXPECT_TRUE(copy.Enabled());
    undo.Execute();
    EXPECT_EQ(Texts(), "abc");
    redo.Update();
    ASSERT_TRUE(redo.Enabled());
    redo.Execute();
    EXPECT_EQ(Texts(), "abcd");
}

TEST_F(EditActionsTest, PasteFollowsTheClipboardAndReadOnlyAndInsertsInOneUndoStep)
{
    f.Load("abc");
    f.SetCaret(0, 4);
    const std::string start = f.RVF();
    auto& paste = Make<TrvActionPaste>();
    QApplication::clipboard()->clear();
    paste.Update();
    EXPECT_FALSE(paste.Enabled());
    QApplication::clipboard()->setText("xy z");
    paste.Update();
    EXPECT_TRUE(paste.Enabled());
    f.editor.SetReadOnly(true);
    paste.Update();
    EXPECT_FALSE(paste.Enabled());
    f.editor.SetReadOnly(false);
    paste.Disabled = true;
    paste.Update();
    EXPECT_FALSE(paste.Enabled());
    paste.Disabled = false;
    paste.Update();
    ASSERT_TRUE(paste.Enabled());
    paste.Execute();
    EXPECT_EQ(Texts(), "abcxy z");
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

// Pasted RTF that links a picture by its file name gets the picture through the picture loader,
// which is installed for the paste only.
TEST_F(EditActionsTest, PastedRtfLoadsTheLinkedPicture)
{
    QTemporaryDir dir;
    QImage dot(4, 3, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(dir.path() + "/dot.bmp"));
    // Written with backslashes, as a document from another system would name it: only the
    // loader reads them as slashes.
    std::string escaped;
    for (char c : (dir.path() + "/dot.bmp").toStdString())
        escaped += c == '/' ? std::string("\\\\") : std::string(1, c);
    auto* data = new QMimeData;
    qv::PutFormat(*data, qv::RegisterClipboardFormat("Rich Text Format"),
        "{\\rtf1\\ansi {\\field{\\*\\fldinst INCLUDEPICTURE \"" + escaped + "\"}{\\fldrslt }}\\par}");
    QApplication::clipboard()->setMimeData(data);
    f.Load("abc");
    f.SetCaret(0, 4);
    auto& paste = Make<TrvActionPaste>();
    paste.Execute();
    int width = 0;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(f.Data().GetItem(i)))
            width = picture->Image->Width();
    EXPECT_EQ(width, 4);
    EXPECT_FALSE(f.editor.OnImportPicture);
    QApplication::clipboard()->clear();
}

// The codes the Paste Special list offered and the one picked.
class PasteSpecialTest : public EditActionsTest {
protected:
    // Answers the list by picking the entry of the code (none: Cancel), recording all codes.
    void PickNext(int code)
    {
        answers.AnswerNext([this, code](TfrmRVBase& dialog) {
            auto& list = dynamic_cast<TfrmRVList&>(dialog);
            offered.clear();
            int pick = -1;
            for (int row = 0; row < list.lst->count(); ++row) {
                list.lst->setCurrentRow(row);
                offered.push_back(list.SelectedCode());
                if (offered.back() == code)
                    pick = row;
            }
            if (pick < 0)
                return PressCancel(dialog);
            list.lst->setCurrentRow(pick);
            return PressOK(dialog);
        });
    }
    std::vector<int> offered;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
};

TEST_F(PasteSpecialTest, OffersTheClipboardsFormatsAndPastesTheChosenOne)
{
    f.Load("abc");
    f.SetCaret(0, 4);
    const std::string start = f.RVF();
    auto& special = Make<TrvActionPasteSpecial>();
    special.Update();
    EXPECT_TRUE(special.Enabled());

    // An empty clipboard shows no list (an unexpected dialog would throw).
    QApplication::clipboard()->clear();
    special.Execute();
    EXPECT_EQ(f.RVF(), start);

    QApplication::clipboard()->setText("wide words");
    PickNext(rvpfUnicodeText);
    special.Execute();
    ASSERT_TRUE(answers.AllAnswersUsed());
    EXPECT_EQ(offered, std::vector<int>({rvpfText, rvpfUnicodeText}));
    EXPECT_EQ(Texts(), "abcwide words");
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);

    // Cancel pastes nothing.
    PickNext(0);
    special.Execute();
    EXPECT_EQ(f.RVF(), start);

    // A format the application adds reaches OnCustomPaste with its clipboard number.
    special.OnShowing = [](TrvActionPasteSpecial& sender) {
        ASSERT_NE(sender.Form, nullptr);
        sender.Form->AddListItem(sender.Form->lst, "Own", reinterpret_cast<void*>(intptr_t(-700)));
    };
    int customFormat = 0;
    special.OnCustomPaste = [&customFormat](TrvActionPasteSpecial&, TCustomZozaRizaEdit&, std::uint16_t format) {
        customFormat = format;
    };
    PickNext(-700);
    special.Execute();
    EXPECT_EQ(offered, std::vector<int>({rvpfText, rvpfUnicodeText, -700}));
    EXPECT_EQ(customFormat, 700);
    EXPECT_EQ(special.Form, nullptr);
    EXPECT_EQ(f.RVF(), start);
}

// A window with an editable combo box and a line edit: what the focused edit box does.
TEST_F(EditActionsTest, ClipboardActionsServeTheFocusedEditBoxBeforeTheEditor)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText("12");
    auto* line = new QLineEdit(&window);
    line->setText("plain");
    layout->addWidget(combo);
    layout->addWidget(line);
    window.show();
    QApplication::setActiveWindow(&window);
    f.Load("document text");
    f.Select(0, 1, 0, 9);
    RVA_DefaultControl = &f.editor;
    struct Reset {
        ~Reset() { RVA_DefaultControl = nullptr; }
    } reset;

    TrvActionCopy copy(&owner);
    QWidget* target = qv::ActionTargetControl(combo->lineEdit());
    ASSERT_EQ(target, combo);
    // Nothing selected in the box: Copy is off, although the editor has a selection.
    combo->lineEdit()->deselect();
    EXPECT_TRUE(copy.HandlesTarget(target));
    copy.UpdateTarget(target);
    EXPECT_FALSE(copy.Enabled());
    combo->lineEdit()->selectAll();
    copy.UpdateTarget(target);
    EXPECT_TRUE(copy.Enabled());
    QApplication::clipboard()->clear();
    copy.ExecuteTarget(target);
    EXPECT_EQ(QApplication::clipboard()->text(), "12");

    // Undo and Paste of the line edit.
    TrvActionUndo undo(&owner);
    line->selectAll();
    line->insert("typed");
    undo.UpdateTarget(line);
    EXPECT_TRUE(undo.Enabled());
    undo.ExecuteTarget(line);
    EXPECT_EQ(line->text(), "plain");

    // Disabled everywhere while actions are off.
    RVA_ActionsEnabled = false;
    copy.UpdateTarget(target);
    EXPECT_FALSE(copy.Enabled());
}

}
