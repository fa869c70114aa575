// The editor control and its public operations: defaults, forwarding to an open inner editor,
// insertions (laid out as a full format lays them out), refusals, style templates, changing
// pictures and lines in place, picture kinds, searching, misspellings at the caret, cutting and
// the standard actions.
#include "RVEditInput.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "richtext/core/DLines.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/table/RVTable.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

using namespace edit_input;

namespace {

// Only the size is given, because the tests tell one picture from another by its width. The
// unique_ptr hands the graphic over to the call that inserts it.
std::unique_ptr<TRVGraphic> Picture(int width, int height)
{
    return std::make_unique<TRVBitmapGraphic>(qv::Bitmap(width, height));
}

// One Undo takes the edit back byte for byte and leaves nothing more to undo.
template <class Fixture, class Edit>
void ExpectOneAction(Fixture& f, Edit edit)
{
    // Expects an empty undo list on entry: the last check wants nothing left to undo, so an action
    // recorded earlier would fail it even when the edit itself is one action.
    const std::string before = f.RVF();
    edit();
    // An edit that did nothing would pass the comparison after Undo, so a change is demanded
    // first. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(f.RVF(), before);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

} // namespace

// A fresh editor is read before anything is loaded or set, so the values are the constructor's and
// the fixture's. Tab navigation accepts only its "none" value of the two tried: the other throws,
// and setting "none" again is no error.
TEST(RVEditControl, DefaultsAndTabNavigation)
{
    EditorFixture f;
    EXPECT_EQ(f.editor.EditorOptions, rvoCtrlJumps | rvoWantTabs);
    EXPECT_EQ(f.editor.AcceptDragDropFormats, 191);
    EXPECT_EQ(f.editor.GetUndoLimit(), -1);
    EXPECT_EQ(f.editor.Cursor, qv::crIBeam);
    EXPECT_FALSE(f.editor.KeyboardScroll);
    EXPECT_EQ(f.editor.LiveSpellingMode, rvlspOnChange);
    EXPECT_EQ(f.editor.GetTabNavigation(), rvtnNone);
    EXPECT_THROW(f.editor.SetTabNavigation(rvtnTab), EZozaRizaError);
    EXPECT_NO_THROW(f.editor.SetTabNavigation(rvtnNone));
    EXPECT_FALSE(f.editor.HasSmartPopupProperties());
}

// AssignEvents is judged by which handlers are set in the target afterwards; the lambdas need not
// run, they only make the source's events non-empty. Two of the four handlers are carried over,
// and OnChange and OnCaretGetOut stay empty.
TEST(RVEditControl, EditorEventsAreCopiedButNotTheOwnOnes)
{
    EditorFixture source, target;
    int calls = 0;
    source.editor.OnCaretMove = [&](TCustomZozaRizaEdit&) { ++calls; };
    source.editor.OnItemResize = [&](TCustomZozaRizaEdit&, TCustomRVData*, int, int, int) { ++calls; };
    source.editor.OnChange = [&](TCustomZozaRizaEdit&) { ++calls; };
    source.editor.OnCaretGetOut = [&](TCustomZozaRizaEdit&, TRVGetOutDirection) { ++calls; };
    target.editor.AssignEvents(source.editor);
    EXPECT_TRUE(target.editor.OnCaretMove);
    EXPECT_TRUE(target.editor.OnItemResize);
    EXPECT_FALSE(target.editor.OnChange);
    EXPECT_FALSE(target.editor.OnCaretGetOut);
}

// With an empty undo list both messages answer false. The text goes in at the start, where the
// caret stands after loading, so a redo brings back "xab" and not "abx".
TEST(RVEditControl, UndoAndRedoMessagesAnswerWhetherTheyCould)
{
    EditorFixture f;
    f.Load("ab");
    EXPECT_FALSE(f.editor.UndoMessage());
    EXPECT_FALSE(f.editor.RedoMessage());
    f.editor.InsertText("x");
    EXPECT_TRUE(f.editor.UndoMessage());
    EXPECT_EQ(f.Dump(), "ab");
    EXPECT_TRUE(f.editor.RedoMessage());
    EXPECT_EQ(f.Dump(), "xab");
}

TEST(RVEditControl, OperationsGoToTheOpenCellEditor)
{
    // Each row calls the outer editor while a cell editor is open; the loop below then checks that
    // the cell changed and the document around it did not.
    struct Row {
        const char* name;
        std::function<void(EditorWithCellEditor&)> op;
    };
    const Row rows[] = {
        {"InsertText", [](EditorWithCellEditor& n) { n.outer.editor.InsertText("x"); }},
        {"InsertTextW", [](EditorWithCellEditor& n) { n.outer.editor.InsertTextW(u"x"); }},
        {"InsertBreak", [](EditorWithCellEditor& n) { n.outer.editor.InsertBreak(1, rvbrsLine, qv::clBlack); }},
        {"InsertTab", [](EditorWithCellEditor& n) { n.outer.editor.InsertTab(); }},
        {"InsertTextWithTag",
            [](EditorWithCellEditor& n) { n.outer.editor.InsertTextWithTag("x", TRVTag::FromInt(1)); }},
        {"InsertPicture",
            [](EditorWithCellEditor& n) { n.outer.editor.InsertPicture("", Picture(5, 5), rvvaBaseline); }},
        {"ApplyParaStyle", [](EditorWithCellEditor& n) { n.outer.editor.ApplyParaStyle(psOne); }},
        {"ApplyTextStyle", [](EditorWithCellEditor& n) {
             // The selection is made in the cell editor, since the call forwarded from the outer
             // editor works on the inner selection.
             n.Cell()->SelectAll();
             n.outer.editor.ApplyTextStyle(tsBold);
         }},
        {"DeleteSelection", [](EditorWithCellEditor& n) {
             // As with the text style, there must be something selected in the cell, or the
             // operation would leave it as it was and the check for a change would fail.
             n.Cell()->SelectAll();
             n.outer.editor.DeleteSelection();
         }},
        {"SetCurrentTag", [](EditorWithCellEditor& n) { n.outer.editor.SetCurrentTag(TRVTag::FromInt(7)); }},
        {"ApplyListStyle", [](EditorWithCellEditor& n) { n.outer.editor.ApplyListStyle(lsBullet, 0, 1, false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorWithCellEditor n;
        n.Load("outer", "cell");
        // The cell is compared as RVF because tag, paragraph and list changes leave its characters
        // as they are.
        const std::string cell = n.CellRVF(), outer = n.outer.Dump();
        row.op(n);
        // Fatal, because the next check reads the cell editor: an operation that closed it would
        // leave nothing to read.
        ASSERT_TRUE(n.Cell());
        EXPECT_NE(n.CellRVF(), cell);
        EXPECT_EQ(n.outer.Dump(), outer);
        // The cell editor keeps its actions until it closes.
        EXPECT_EQ(n.outer.Data().FUndoList->Count(), 0);
    }
    {
        // Keyboard and input-method text goes to the editor it is typed into: typed into the
        // editor around the table, it goes after the table, whose cell editor closes with the
        // cell's text kept.
        EditorWithCellEditor n;
        // A new pair of editors, so that no action from the rows above counts in the undo list
        // checked at the end of this block.
        n.Load("outer", "cell");
        n.outer.editor.InsertRawUnicodeText(WideStringToRawUnicode(u"x"));
        EditorWithCellEditor::Pump();
        EXPECT_FALSE(n.Cell());
        EXPECT_EQ(n.outer.Dump(), "outer\n{TRVTableItemInfo}\nx");
        EXPECT_EQ(n.CellDump(), "cell");
        // Both the typed text and the closing of the cell editor add up to one action here, as the
        // cell was not edited before.
        EXPECT_EQ(n.outer.Data().FUndoList->Count(), 1);
    }
    // The current styles and the caret's item are the cell editor's.
    EditorWithCellEditor n;
    // The cell's text has style 1 (tsBold) and the outer text the default one, so the style
    // numbers read below show which editor answered.
    n.Load("outer|{pic}", "1:cell");
    n.outer.editor.SetCurParaStyleNo(psTwo);
    // Set through the outer editor and read from the inner one's data: the setter is forwarded as
    // well as the getters.
    EXPECT_EQ(n.Cell()->EditData().FCurParaStyleNo, psTwo);
    EXPECT_EQ(n.outer.editor.GetCurTextStyleNo(), tsBold);
    EXPECT_EQ(n.outer.editor.GetCurItemStyle(), tsBold);
    EXPECT_EQ(n.outer.editor.GetCurrentItem(), n.Cell()->EditData().GetItem(0));
    // Page breaks belong to the document around the table: refused while the cell is edited.
    const std::string outer = n.outer.RVF();
    n.outer.editor.InsertPageBreak();
    n.outer.editor.RemoveCurrentPageBreak();
    EXPECT_EQ(n.outer.RVF(), outer);
}

TEST(RVEditControl, TheDeepestEditorWithAnItemOfTheClassWins)
{
    EditorWithCellEditor n;
    // Both documents hold a picture, so finding one is not enough: the returned editor and item
    // must be those of the cell.
    n.Load("{pic}|outer", "{pic}|cell");
    // Puts the caret at the cell's picture (item 0, offset 1, after it), which makes it the
    // current item there.
    n.Cell()->EditData().SetCaretToItem(0, 1);
    TCustomZozaRizaEdit* editor = nullptr;
    TRVGraphicItemInfo* picture = nullptr;
    ASSERT_TRUE(n.outer.editor.GetCurrentItemOfClass(editor, picture));
    EXPECT_EQ(editor, n.Cell());
    EXPECT_EQ(picture, n.Cell()->EditData().GetItem(0));
    // Without a match inside, the item of the editor around counts: the table, at whose place
    // that editor's caret stands while the cell is edited.
    n.Cell()->EditData().SetCaretToItem(1, 2);
    // The outer document does have a picture, but it is not at that editor's caret, so it does not
    // count: only current items are looked at, not whole documents.
    EXPECT_FALSE(n.outer.editor.GetCurrentItemOfClass(editor, picture));
    TRVTableItemInfo* table = nullptr;
    ASSERT_TRUE(n.outer.editor.GetCurrentItemOfClass(editor, table));
    EXPECT_EQ(editor, &n.outer.editor);
    EXPECT_EQ(table, &n.Table());
    // No line stands at either caret, so the search runs out of editors and answers false.
    TRVBreakItemInfo* line = nullptr;
    EXPECT_FALSE(n.outer.editor.GetCurrentItemOfClass(editor, line));
}

TEST(RVEditOps, InsertionsAreOneActionEach)
{
    // Each insertion is first done and undone, which leaves "ab" for the next one; then the same
    // three are made for good, one after another, and the caret moves on behind each inserted
    // item.
    EditorFixture f;
    f.Load("ab");
    f.style->SpacesInTab = 2;
    // Text offsets count boundaries from 1, so offset 2 of "ab" lies between the letters and the
    // insertions split the text.
    f.SetCaret(0, 2);
    ExpectOneAction(f, [&] { EXPECT_TRUE(f.editor.InsertTab()); });
    ExpectOneAction(f, [&] { EXPECT_TRUE(f.editor.InsertPicture("p", Picture(30, 10), rvvaAbsMiddle)); });
    ExpectOneAction(f, [&] { EXPECT_TRUE(f.editor.InsertBreak(3, rvbrsDotted, qv::clRed)); });
    f.editor.InsertTab();
    EXPECT_EQ(f.Dump(), "a|{tab}|b");
    EXPECT_EQ(static_cast<TRVTabItemInfo*>(f.Data().GetItem(1))->TextStyleNo, tsNormal);
    f.editor.InsertPicture("p", Picture(30, 10), rvvaAbsMiddle);
    // The 0x0 in the dump is not the size of the bitmap, which keeps its own 30 by 10; hence the
    // separate check of Image below.
    EXPECT_EQ(f.Dump(), "a|{tab}|{pic 0x0}|b");
    const auto* picture = static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(2));
    EXPECT_EQ(picture->Image->Width(), 30);
    EXPECT_EQ(picture->VAlign, rvvaAbsMiddle);
    EXPECT_EQ(f.Data().GetItemTextRaw(2), "p");
    f.editor.InsertBreak(3, rvbrsDotted, qv::clRed);
    // A dynamic_cast, as no dump confirms the kind of item 3 beforehand; the ASSERT after it stops
    // the test before a null pointer is read.
    const auto* line = dynamic_cast<TRVBreakItemInfo*>(f.Data().GetItem(3));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->LineWidth, 3);
    EXPECT_EQ(line->Style, rvbrsDotted);
    EXPECT_EQ(line->Color, qv::clRed);

    // Text with a tag: tabs become the style sheet's blanks; a Unicode style stores UTF-16.
    f.Load("");
    // With SpacesInTab at 2, "a\tb" is stored with two blanks in place of the tab instead of a tab
    // item.
    f.editor.SetCurTextStyleNo(tsUnicode);
    ExpectOneAction(f, [&] { EXPECT_TRUE(f.editor.InsertTextWithTag("a\tb", TRVTag::FromInt(5))); });
    // Set again after the undone insertion, so that the next one does not depend on the current
    // style Undo leaves.
    f.editor.SetCurTextStyleNo(tsUnicode);
    // The byte E8 is converted from the Central European code page to "č" on its way to UTF-16.
    // Together with the two blanks this gives "a  č" in style 2.
    f.editor.InsertTextWithTag("a\t\xE8", TRVTag::FromInt(5));
    EXPECT_EQ(f.Dump(), "2:a  č");
    EXPECT_TRUE(f.Data().GetItem(0)->IsUnicode());
    EXPECT_EQ(f.Data().GetItemTag(0), TRVTag::FromInt(5));
}

TEST(RVEditOps, RefusedInsertionsAnswerAsTheySay)
{
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("text.txt").toStdString();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the editor opens it.
    std::ofstream(file, std::ios::binary) << "from a file";
    const std::string wide = QDir(dir.path()).filePath("wide.txt").toStdString();
    // The length 8 is given because the text has zero bytes: without it the string would end after
    // the "w". The bytes are "wide" in little-endian UTF-16.
    std::ofstream(wide, std::ios::binary) << std::string("w\0i\0d\0e\0", 8);
    EditorFixture f;
    f.Load("ab");
    // Vetoes every change through the handler's canEdit argument, so the calls below reach the
    // editor but may not alter the text.
    f.editor.OnChanging = [](TCustomZozaRizaEdit&, bool& canEdit) { canEdit = false; };
    EXPECT_FALSE(f.editor.InsertItem("", std::make_unique<TRVBreakItemInfo>(&f.Data())));
    EXPECT_FALSE(f.editor.InsertTab());
    // The file variants answer true even though the edit is refused: their result tells that the
    // file could be read, not that its text went in. InsertItem and InsertTab answer for the
    // insertion itself.
    EXPECT_TRUE(f.editor.InsertTextFromFile(file));
    EXPECT_TRUE(f.editor.InsertTextFromFileW(wide));
    EXPECT_EQ(f.Dump(), "ab");
    EXPECT_FALSE(f.editor.Modified);
    f.editor.OnChanging = nullptr;
    // A file that cannot be read changes nothing, not even the selection it would replace.
    f.editor.SelectAll();
    EXPECT_FALSE(f.editor.InsertTextFromFile(file + ".missing"));
    // A directory's path stands in for a file that exists but cannot be read as one.
    EXPECT_FALSE(f.editor.InsertTextFromFileW(dir.path().toStdString()));
    EXPECT_EQ(f.Dump(), "ab");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_FALSE(f.editor.Modified);
    // The selection goes first, so that the good file is inserted at the start, before "ab", and
    // does not replace it.
    f.editor.Deselect();
    f.SetCaret(0, 1);
    EXPECT_TRUE(f.editor.InsertTextFromFile(file));
    EXPECT_EQ(f.Dump(), "from a fileab");
}

TEST(RVEditOps, ATextFileThatCannotBeInsertedLeavesTheSelectionAndTheUndoList)
{
    QTemporaryDir dir;
    const std::string odd = QDir(dir.path()).filePath("odd.txt").toStdString();
    // Five bytes are two and a half UTF-16 units, so the file can be read but not taken as text.
    std::ofstream(odd, std::ios::binary) << std::string("a\0b\0c", 5);
    const std::string even = QDir(dir.path()).filePath("even.txt").toStdString();
    // Four bytes, exactly two units: "xy".
    std::ofstream(even, std::ios::binary) << std::string("x\0y\0", 4);
    const std::string missing = even + ".missing";
    EditorFixture f;
    // Through the editor, over a selection: an odd UTF-16 file and an unreadable one change
    // nothing at all.
    for (const std::string& file : {odd, missing}) {
        SCOPED_TRACE(file);
        f.Load("one two");
        // Offsets 2 to 5 select "ne ", which a failed insertion must neither delete nor deselect.
        f.Select(0, 2, 0, 5);
        EXPECT_FALSE(f.editor.InsertTextFromFileW(file));
        EXPECT_EQ(f.Dump(), "one two");
        EXPECT_TRUE(f.Data().SelectionExists(false, false));
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        EXPECT_FALSE(f.editor.Modified);
    }
    // The document's own entry points answer false for both and insert a good file.
    f.Load("one two");
    f.SetCaret(0, 1);
    TRVEditRVData& d = f.Data();
    // These calls go to the document's data and not through the editor's own methods, so the test
    // opens the undo action itself.
    d.BeginUndoAction(rvukInsert, false);
    EXPECT_FALSE(d.InsertTextFromFileW(odd));
    EXPECT_FALSE(d.InsertTextFromFile(missing));
    EXPECT_FALSE(d.InsertTextFromFileW(missing));
    EXPECT_EQ(f.Dump(), "one two");
    EXPECT_TRUE(d.InsertTextFromFileW(even));
    // The text stands at the very start, so the three failed calls did not move the caret either.
    EXPECT_EQ(f.Dump(), "xyone two");
}

TEST(RVEditOps, ConversionsWithoutHandlersAndProtectedStyles)
{
    EditorFixture f;
    f.Load("ab|4:cd");
    f.editor.SelectAll();
    // No handler: nothing at all.
    f.editor.ApplyStyleConversion(1);
    f.editor.ApplyParaStyleConversion(1);
    EXPECT_FALSE(f.editor.Modified);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    // A protected text style keeps its number.
    f.style->TextStyles()[tsModifyProtected].Protection |= rvprStyleProtect;
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(f.Dump(), "1:ab|4:cd");
}

TEST(RVEditOps, InsertTextWWithoutAUnicodeStyleKeepsTheCurrentOne)
{
    EditorFixture f;
    f.Load("");
    // With -1 no style is set aside for Unicode text, so the text is converted and stored in the
    // current style, which stays current.
    f.style->DefUnicodeStyle = -1;
    f.editor.InsertTextW(u"čaj");
    EXPECT_EQ(f.Dump(), "čaj");
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsNormal);
}

TEST(RVEditOps, ParagraphStyleTemplatesMakeOrReuseStyles)
{
    EditorFixture f;
    TRVStyleTemplate& centred = f.style->StyleTemplates().Add();
    // Only alignment is marked valid, so the template settles that property and no other.
    centred.ValidParaProperties = rvpiAlignment;
    centred.ParaStyle.Alignment = rvaCenter;
    f.Load("ab\ncd\n#3>ro");
    // Protects the style of the third paragraph, "ro", for the whole-document application further
    // down.
    f.style->ParaStyles()[psReadOnly].Options |= rvpaoStyleProtect;
    const int count = f.style->ParaStyles().Count();
    f.SetCaret(0, 1);
    // The first application is undone and the next line repeats it. The style count may then have
    // grown by one, not two: repeating a template does not pile up equal styles.
    ExpectOneAction(f, [&] { f.editor.ApplyParaStyleTemplate(0); });
    f.editor.ApplyParaStyleTemplate(0);
    ASSERT_EQ(f.style->ParaStyles().Count(), count + 1);
    const TParaInfo& made = f.style->ParaStyles()[count];
    EXPECT_EQ(made.Alignment, rvaCenter);
    EXPECT_EQ(made.StyleTemplateId(), centred.GetId());
    EXPECT_FALSE(made.Standard());
    // The new style is added at the end, so its number is the count taken before.
    EXPECT_EQ(f.Data().GetItem(0)->ParaNo, count);
    // The same template on another paragraph reuses the style; a protected paragraph keeps its.
    f.editor.SelectAll();
    f.editor.ApplyParaStyleTemplate(0);
    EXPECT_EQ(f.style->ParaStyles().Count(), count + 1);
    EXPECT_EQ(f.Data().GetItem(1)->ParaNo, count);
    EXPECT_EQ(f.Data().GetItem(2)->ParaNo, psReadOnly);
    // A negative index takes the template away: back to the plain style.
    f.editor.ApplyParaStyleTemplate(-1);
    EXPECT_EQ(f.Data().GetItem(0)->ParaNo, psPlain);
}

TEST(RVEditOps, TextStyleTemplatesConvertTheSelectedText)
{
    EditorFixture f;
    TRVStyleTemplate& bold = f.style->StyleTemplates().Add();
    // As only the bold property is valid, the rest of the text's look is not the template's to
    // change.
    bold.ValidTextProperties = rvfiBold;
    bold.TextStyle.Style = qv::fsBold;
    f.Load("abcd");
    const int count = f.style->TextStyles().Count();
    // Selects "bc". The text is split in three, and only the middle piece takes the new style,
    // whose number is the old count.
    f.Select(0, 2, 0, 4);
    ExpectOneAction(f, [&] { f.editor.ApplyTextStyleTemplate(0, false); });
    f.Select(0, 2, 0, 4);
    f.editor.ApplyTextStyleTemplate(0, false);
    EXPECT_EQ(f.editor.CanUndo(), rvukTextStyle);
    ASSERT_EQ(f.style->TextStyles().Count(), count + 1);
    EXPECT_TRUE(f.style->TextStyles()[count].Style & qv::fsBold);
    EXPECT_EQ(f.style->TextStyles()[count].StyleTemplateId(), bold.GetId());
    EXPECT_EQ(f.Dump(), "a|" + std::to_string(count) + ":bc|d");
    // Whole paragraphs take it with the flag.
    f.SetCaret(0, 1);
    f.editor.ApplyTextStyleTemplate(0, true);
    EXPECT_EQ(f.Dump(), std::to_string(count) + ":abcd");
}

TEST(RVEditOps, PicturesChangeInPlaceAndUndoToTheFirstPicture)
{
    EditorFixture f;
    f.Load("a|{pic}|b");
    auto* old = static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(1));
    // The picture is replaced by one of known size, and the zero display sizes let it be shown at
    // its own 20 by 20. As the item is changed behind the editor's back, Format has to follow.
    old->Image = Picture(20, 20);
    old->ImageWidth = old->ImageHeight = 0;
    f.editor.Format();
    const TRVGraphic* first = old->Image.get();
    // Keeping the picture: the new item shows a copy; undo gives back the first object.
    f.editor.SetPictureInfoUndoable(1, "name", nullptr, rvvaAbsMiddle, TRVTag::FromInt(3));
    auto* changed = static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(1));
    ASSERT_NE(changed, old);
    EXPECT_NE(changed->Image.get(), first);
    EXPECT_EQ(changed->Image->Width(), 20);
    EXPECT_EQ(changed->VAlign, rvvaAbsMiddle);
    EXPECT_EQ(f.Data().GetItemTag(1), TRVTag::FromInt(3));
    EXPECT_EQ(f.Data().GetItemTextRaw(1), "name");
    f.editor.Undo();
    // Compares addresses, not contents: an equal copy would not do.
    EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(1))->Image.get(), first);
    // A picture of another size is laid out at once.
    f.editor.SetPictureInfoUndoable(1, "", Picture(40, 10), rvvaBaseline, TRVTag{});
    // The layout is taken before the full format; if the edit had left the old picture's width,
    // formatting would change it.
    const std::string layout = f.Layout();
    f.editor.Format();
    EXPECT_EQ(f.Layout(), layout);
    // The drawn width is the bitmap's 40 pixels plus the item's spacing on both sides.
    EXPECT_EQ(f.Data().DrawItems.GetItem(1)->Width, 40 + 2 * old->Spacing);
    // Item 0 is text, and the call throws for an item that is not a picture.
    EXPECT_THROW(f.editor.SetPictureInfoUndoable(0, "", nullptr, rvvaBaseline, TRVTag{}), EZozaRizaError);
}

TEST(RVEditOps, AnItemInsertedBeforeALineBreakLaysOutTheParagraphAsAFullFormat)
{
    // The lines after a Shift+Enter belong to the paragraph: an insertion that splits it or
    // renumbers a note on such a line lays them out as a full format does, and so do its Undo
    // and Redo.
    struct Row {
        const char* name;
        const char* document;
        std::function<void(EditorFixture&)> edit;
    };
    const Row rows[] = {
        {"a line splits a list item: the line after its Shift+Enter loses the list's indent",
            "{list 1}|one |1:two|^three|1:four",
            [](EditorFixture& f) {
                // Item 0 is the list marker and item 1 "one ", so this is "two" after its "t": the
                // line falls inside the word.
                f.SetCaret(2, 2);
                ASSERT_TRUE(f.editor.InsertBreak(1, rvbrsLine, qv::clNone));
            }},
        {"an endnote before another renumbers it on the line after the Shift+Enter", "abc|^def",
            [](EditorFixture& f) {
                f.SetCaret(1, 4);
                ASSERT_TRUE(f.editor.InsertItem("", std::make_unique<TRVEndnoteItemInfo>(&f.Data())));
                // Drops the first note's action, so that the Undo and Redo after the row concern
                // only the second note, the one that renumbers.
                f.editor.ClearUndo();
                // The new note lands after the "a", before the existing one, whose number goes
                // from 1 to 2 although it stands on the other line.
                f.SetCaret(0, 2);
                ASSERT_TRUE(f.editor.InsertItem("", std::make_unique<TRVEndnoteItemInfo>(&f.Data())));
            }},
        {"a line at the start of the line after a Shift+Enter of a centred paragraph", "#1>abc|^def",
            [](EditorFixture& f) {
                f.SetCaret(1, 1);
                ASSERT_TRUE(f.editor.InsertBreak(1, rvbrsLine, qv::clNone));
            }},
        {"a line at the end of a list item's line: the line after its Shift+Enter loses the list's indent",
            "{list 1}|one |1:two|^three|1:four",
            [](EditorFixture& f) {
                // Offset 4 is the end of "two": no text is split, unlike in the first row, yet the
                // paragraph still is.
                f.SetCaret(2, 4);
                ASSERT_TRUE(f.editor.InsertBreak(1, rvbrsLine, qv::clNone));
            }},
        {"a table at the end of a list item's line", "{list 1}|one |1:two|^three|1:four",
            [](EditorFixture& f) {
                f.SetCaret(2, 4);
                ASSERT_TRUE(f.editor.InsertItem("", TRVTableItemInfo::CreateWithSize(1, 1, &f.Data())));
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorFixture f;
        // The indent, like the centring below, makes a line's position depend on its paragraph;
        // without them a line laid out for the wrong paragraph could look right.
        f.style->ListStyles()[lsBullet].Levels[0].LeftIndent = 30;
        f.style->ParaStyles()[psOne].Alignment = rvaCenter;
        f.Load(row.document);
        // Takes the layout as the last step left it, then formats everything and compares. The
        // full format also gives the next step a correct start, so a failure after Undo or Redo
        // belongs to that step.
        auto expectFullLayout = [&f](const char* after) {
            SCOPED_TRACE(after);
            const std::string layout = f.Layout();
            f.Data().Format(true, true, true, 0, f.Data().GetFormatCanvas(), false, false, false);
            EXPECT_EQ(f.Layout(), layout);
        };
        row.edit(f);
        expectFullLayout("the edit");
        f.editor.Undo();
        expectFullLayout("Undo");
        f.editor.Redo();
        expectFullLayout("Redo");
    }
}

TEST(RVEditOps, LinesChangeInPlace)
{
    EditorFixture f;
    f.Load("a\n{hr}\nb");
    // The tag stays empty here and is set in the call below, so the undone edit is about the
    // line's looks alone.
    ExpectOneAction(f, [&] { f.editor.SetBreakInfoUndoable(1, 12, rvbrs3D, qv::clBlue, TRVTag{}); });
    f.editor.SetBreakInfoUndoable(1, 12, rvbrs3D, qv::clBlue, TRVTag::FromInt(1));
    const auto* line = static_cast<TRVBreakItemInfo*>(f.Data().GetItem(1));
    EXPECT_EQ(line->LineWidth, 12);
    EXPECT_EQ(f.Data().GetItemTag(1), TRVTag::FromInt(1));
    // Item 0 is text, not a line, so the call throws as its picture counterpart does.
    EXPECT_THROW(f.editor.SetBreakInfoUndoable(0, 1, rvbrsLine, qv::clBlack, TRVTag{}), EZozaRizaError);
    // The current item's variant.
    f.SetCaret(1, 0);
    f.editor.SetCurrentBreakInfo(2, rvbrsLine, qv::clBlack, TRVTag{});
    EXPECT_EQ(static_cast<TRVBreakItemInfo*>(f.Data().GetItem(1))->LineWidth, 2);
}

TEST(RVEditOps, ExtraPropertiesWithoutReformatTellNoChange)
{
    EditorFixture f;
    f.Load("a|{pic}");
    int changes = 0;
    f.editor.OnChange = [&](TCustomZozaRizaEdit&) { ++changes; };
    // The last argument asks for no reformat. The property is set and can be undone, but OnChange
    // is not called; the same kind of call with true, below, raises it once.
    f.editor.SetItemExtraIntPropertyUndoable(1, rvepSpacing, 4, false);
    int value = 0;
    ASSERT_TRUE(f.Data().GetItemExtraIntProperty(1, rvepSpacing, value));
    EXPECT_EQ(value, 4);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
    // The caret after the picture makes it the current item, which the next call works on.
    f.SetCaret(1, 1);
    f.editor.SetCurrentItemExtraIntProperty(rvepSpacing, 6, true);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(f.Data().GetItemExtraIntProperty(1, rvepSpacing, value));
    EXPECT_EQ(value, 6);
}

TEST(RVEditOps, PicturesBecomeHyperlinksAndBack)
{
    EditorFixture f;
    f.Load("a|{pic}");
    ExpectOneAction(f, [&] { f.editor.ConvertToHotPicture(1); });
    f.SetCaret(1, 1);
    // The index -1 stands for the current item, here the picture before the caret.
    f.editor.ConvertToHotPicture(-1);
    EXPECT_EQ(f.Dump(), "a|{TRVHotGraphicItemInfo}");
    // Item 1 is a hyperlink already and item 0 is text; both calls leave the document as it is and
    // do not throw.
    f.editor.ConvertToHotPicture(1);
    f.editor.ConvertToHotPicture(0);
    EXPECT_EQ(f.Dump(), "a|{TRVHotGraphicItemInfo}") << "only pictures convert";
    f.editor.ConvertToPicture(1);
    EXPECT_EQ(f.Dump(), "a|{pic}");
}

TEST(RVEditOps, SearchOptionsAreBits)
{
    EditorFixture f;
    f.Load("one two One onex");
    f.SetCaret(0, 1);
    // The values are combined with |. Without the first bit the search goes up, as the last check
    // does with 0.
    const unsigned down = 2, matchCase = 1, wholeWord = 4;
    ASSERT_TRUE(f.editor.SearchText("one", down));
    EXPECT_EQ(f.Data().GetSelectionText(false), "one");
    // The search goes on from the match just selected. Matching case skips "One" at offset 9 and
    // stops inside "onex", which starts at 13, so the caret ends after its "one", at 16.
    ASSERT_TRUE(f.editor.SearchText("one", down | matchCase));
    EXPECT_EQ(f.Caret(), "0:16");
    f.SetCaret(0, 1);
    ASSERT_TRUE(f.editor.SearchText("ONE", down | wholeWord));
    // The same call again moves on to the next whole word. After "One" only "onex" is left, which
    // is no whole-word match, so the third call answers false.
    ASSERT_TRUE(f.editor.SearchText("ONE", down | wholeWord));
    EXPECT_EQ(f.Data().GetSelectionText(false), "One");
    EXPECT_FALSE(f.editor.SearchText("ONE", down | wholeWord));
    EXPECT_FALSE(f.editor.SearchText("on", down | wholeWord));
    // From the caret after the last character there is nothing left below, and that is no error.
    f.SetCaret(0, 17);
    EXPECT_FALSE(f.editor.SearchText("one", down));
    EXPECT_TRUE(f.editor.SearchText("one", 0));
}

TEST(RVEditOps, TheMisspeltWordAtTheCaretAndTheMenuBelowIt)
{
    EditorFixture f;
    f.Load("helo world");
    // Marks four characters from offset 1, "helo"; the caret at 3 is then inside the marked word.
    f.Data().GetItem(0)->AddMisspelling(1, 4);
    f.SetCaret(0, 3);
    std::string word;
    int styleNo = -1;
    ASSERT_TRUE(f.editor.GetCurrentMisspelling(false, word, styleNo));
    EXPECT_EQ(word, "helo");
    EXPECT_EQ(styleNo, tsNormal);
    qv::TPoint point{30, 2};
    // Only Y moves, to the bottom edge of the drawn piece, so that a menu opened there does not
    // cover the word. The scroll offset is subtracted to turn a document position into a position
    // in the view.
    f.editor.AdjustPopupMenuPos(point);
    const TRVDrawLineInfo& piece = *f.Data().DrawItems.GetItem(0);
    EXPECT_EQ(point.Y, piece.Top + piece.Height - f.Data().GetVOffs());
    EXPECT_EQ(point.X, 30);
    // With true the word is also selected; with false above it was only reported.
    ASSERT_TRUE(f.editor.GetCurrentMisspelling(true, word, styleNo));
    EXPECT_EQ(f.Data().GetSelectionText(false), "helo");
    f.SetCaret(0, 9);
    EXPECT_FALSE(f.editor.GetCurrentMisspelling(false, word, styleNo));
    // The same point as before, still over "helo", but now the caret is in "world": the caret's
    // word decides whether the point moves, not the word under the point.
    point = {30, 2};
    f.editor.AdjustPopupMenuPos(point);
    EXPECT_EQ(point.Y, 2);
}

TEST(RVEditOps, CuttingNeedsCopyingAndTheActionsFollowTheState)
{
    EditorFixture f;
    f.Load("abcd");
    // With each automatic format off and no OnCopy handler, nothing can be put on the clipboard.
    // CutDefault then keeps the text, which would otherwise be lost.
    f.editor.Options &= ~(rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF);
    f.Select(0, 2, 0, 4);
    f.editor.CutDefault();
    EXPECT_EQ(f.Dump(), "abcd") << "copying is not configured";
    int copies = 0;
    f.editor.OnCopy = [&](TCustomZozaRiza&) { ++copies; };
    f.editor.CutDefault();
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(f.Dump(), "ad");

    // Cut and copy are enabled by a selection while the editor has the focus.
    bool enabled = true;
    f.editor.clearFocus();
    EXPECT_FALSE(f.editor.UpdateAction(TRVEditAction::Cut, enabled));
    Focus(f);
    // The cut above left no selection, so the action is handled but disabled.
    EXPECT_TRUE(f.editor.UpdateAction(TRVEditAction::Cut, enabled));
    EXPECT_FALSE(enabled);
    f.Select(0, 1, 0, 2);
    EXPECT_TRUE(f.editor.UpdateAction(TRVEditAction::Cut, enabled));
    EXPECT_TRUE(enabled);
    // Read-only turns off Cut, which would change the text, while Copy stays enabled for the same
    // selection.
    f.editor.SetReadOnly(true);
    EXPECT_TRUE(f.editor.UpdateAction(TRVEditAction::Cut, enabled));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(f.editor.UpdateAction(TRVEditAction::Copy, enabled));
    EXPECT_TRUE(enabled);
    f.editor.SetReadOnly(false);
    // The OnCopy handler is still set, so the copying succeeds and the selected "a" is removed
    // from "ad".
    EXPECT_TRUE(f.editor.ExecuteAction(TRVEditAction::Cut));
    EXPECT_EQ(f.Dump(), "d");
}
