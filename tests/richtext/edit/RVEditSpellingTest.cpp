// Live spelling in an editor while the user types, with a checker of the test's own and a clock
// whose 50 ms waits pass at once: a word typed into or out of a checked item is checked again,
// Backspace inside a word keeps the marks of the item's other words, and an edit that changes
// nothing (a refused key, nothing to paste) leaves the worker going.
#include "RVEditSpelling.h"

#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>

TEST(RVEditSpelling, AWordEditedInACheckedItemIsCheckedAgain)
{
    // A letter typed into a marked word: the mark goes and the new word is asked about.
    {
        SpellingEditor f;
        f.Start("one wrld two");
        ASSERT_EQ(f.Marked(), std::vector<std::string>{"wrld"});
        f.SetCaret(0, 6);
        edit_input::Type(f.editor, "o");
        f.CheckAll();
        EXPECT_TRUE(f.Asked("world"));
        EXPECT_TRUE(f.Marked().empty());
    }
    // A letter typed into a word without a mark: the word is asked about once the caret leaves
    // it, and the marks of the item's other words stay.
    {
        SpellingEditor f;
        f.Start("teh one two");
        f.SetCaret(0, 12);
        edit_input::Type(f.editor, "x");
        f.CheckAll();
        EXPECT_FALSE(f.Asked("twox")) << "the word is still being typed";
        edit_input::Key(f.editor, Qt::Key_Left);
        f.CheckAll();
        EXPECT_TRUE(f.Asked("twox"));
        EXPECT_FALSE(f.Asked("teh"));
        EXPECT_EQ(f.Marked(), (std::vector<std::string>{"teh", "twox"}));
    }
}

TEST(RVEditSpelling, BackspaceInsideAWordKeepsTheMarksOfTheOtherWords)
{
    SpellingEditor f;
    f.Start("teh one\ntwo");
    // The change check sees typing where Backspace removes a character inside a word.
    std::vector<bool> typing;
    f.editor.OnChanging = [&](TCustomZozaRizaEdit&, bool&) {
        typing.push_back(f.Data().StateFlags & rvstTyping);
    };
    f.SetCaret(0, 8);
    edit_input::Type(f.editor, "x");
    // Before the worker runs again, the mark of the word before stays on the screen.
    edit_input::Key(f.editor, Qt::Key_Backspace);
    EXPECT_EQ(f.Data().GetItemTextA(0), "teh one");
    EXPECT_EQ(f.Marked(), std::vector<std::string>{"teh"});
    f.CheckAll();
    EXPECT_EQ(f.Marked(), std::vector<std::string>{"teh"});
    // Joining two paragraphs is no typing.
    f.SetCaret(1, 1);
    edit_input::Key(f.editor, Qt::Key_Backspace);
    EXPECT_EQ(f.Data().GetItemTextA(0), "teh onetwo");
    EXPECT_EQ(typing, (std::vector<bool>{true, true, false}));
}

TEST(RVEditSpelling, AnEditThatChangesNothingLetsTheWorkerGoOn)
{
    // The change check stops the worker standing in the item (dropping the item's marks, or
    // keeping them for typing), and the worker must read the item on without the document
    // becoming modified.
    const auto key = [](int code, QString text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](SpellingEditor& f) { edit_input::Key(f.editor, code, modifiers, text); };
    };
    const QString del(QChar(0x7F)), backspace(QChar(0x08));
    struct Case {
        const char* name;
        const char* text;
        // The caret, or the selection from the caret to selectTo (offsets in item 0).
        int caretOffs;
        int selectTo;
        std::function<void(SpellingEditor&)> edit;
    };
    const Case cases[] = {
        {"Delete at the end", "teh one wrold two", 18, 0, key(Qt::Key_Delete, del)},
        {"Backspace at the start", "teh one wrold two", 1, 0, key(Qt::Key_Backspace, backspace)},
        {"Enter where the paragraph takes none", "#5>teh one wrold two", 18, 0, key(Qt::Key_Return, "\r")},
        {"a letter typed into protected text", "4:teh one wrold two", 6, 0, key(Qt::Key_X, "x")},
        {"a letter typed into a read-only paragraph", "#3>teh one wrold two", 6, 0, key(Qt::Key_X, "x")},
        {"a letter typed over a selection in a read-only paragraph", "#3>teh one wrold two", 5, 8,
            key(Qt::Key_X, "x")},
        {"Delete of a selection in a read-only paragraph", "#3>teh one wrold two", 5, 8, key(Qt::Key_Delete, del)},
        {"Backspace of a selection in protected text", "4:teh one wrold two", 5, 8,
            key(Qt::Key_Backspace, backspace)},
        {"Ctrl+X of a selection in a read-only paragraph", "#3>teh one wrold two", 5, 8,
            key(Qt::Key_X, QString(QChar(0x18)), Qt::ControlModifier)},
        {"Ctrl+V with nothing on the clipboard", "teh one wrold two", 5, 0,
            [&](SpellingEditor& f) {
                {
                    qv::ClipboardGuard clipboard;
                    clipboard.Clear();
                }
                key(Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier)(f);
            }},
        {"a text style chosen for the text to type next", "teh one wrold two", 5, 0,
            [](SpellingEditor& f) { f.editor.ApplyTextStyle(tsBold); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpellingEditor f;
        f.Load(c.text);
        f.StartInsideFirstItem();
        if (c.selectTo > 0)
            f.Select(0, c.caretOffs, 0, c.selectTo);
        else
            f.SetCaret(0, c.caretOffs);
        c.edit(f);
        EXPECT_EQ(f.Data().GetItemCount(), 1);
        f.ExpectReadOnUnmodified();
    }
}
