/*
 * Tests the symbol dialog against a fake font list: its grid of characters, the font, set and
 * block boxes, the code label, the magnifier and the action that inserts the result. The grid has
 * 28 columns, and a cell stands for first code + 28 * row + column, where the first code is 32 for
 * a single-byte set and the start of the chosen block for Unicode. Init selects a cell from a
 * code, font and set, and GetResult turns the selected cell back into these three. Tests that need
 * a visible or focused dialog run inside a queued script while ShowModal blocks.
 */
#include "richtext/ui/InsSymbolRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/FontListTestDouble.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVGrids.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Faces of known scripts; the symbol face has the symbol set only.
class InsertSymbol : public MessageLanguagesTest {
protected:
    InsertSymbol()
    {
        // Two single-byte sets let the tests change sets without changing the face. The list is
        // filled before a test body builds its first dialog.
        fonts.AddTrueTypeFace("Arial", {{qv::ANSI_CHARSET, "Western"}, {qv::EASTEUROPE_CHARSET, "Central European"}});
        fonts.AddTrueTypeFace("Symbol", {{qv::SYMBOL_CHARSET, "Symbol"}});
    }
    void SetUp() override { ActivateMessageLanguage("Czech"); }

    // Picks an item of a box as the user does.
    static void Pick(QComboBox* box, int index)
    {
        // Qt emits activated only when the user picks an item, not on setCurrentIndex, so the
        // signal is emitted by hand to reach handlers connected to it.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static void PickBlock(TfrmRVInsertSymbol& dialog, const char* name)
    {
        const int index = dialog.cmbBlock->findText(name);
        // A fatal assertion leaves only this helper: an unknown name is reported and nothing is
        // picked, but the calling test goes on.
        ASSERT_GE(index, 0) << name;
        Pick(dialog.cmbBlock, index);
    }
    static void PickCharset(TfrmRVInsertSymbol& dialog, std::uint8_t charset)
    {
        const int index = dialog.cmbCharset->IndexOfCharset(charset);
        // IndexOfCharset gives a negative index for a set that is not in the box.
        ASSERT_GE(index, 0) << int(charset);
        Pick(dialog.cmbCharset, index);
    }
    static std::uint16_t SelectedCode(const TfrmRVInsertSymbol& dialog)
    {
        std::uint16_t code = 0;
        std::string font;
        std::uint8_t charset = 0;
        // GetResult fills all three arguments, so the font and set are received here and dropped.
        // It works without the dialog having been confirmed.
        dialog.GetResult(code, font, charset);
        return code;
    }
    // The pixels of a cell of the grid's picture that differ from the colour the cell is
    // filled with.
    static int InkInCell(TfrmRVInsertSymbol& dialog, const QImage& picture, int col, int row, qv::TColor fill)
    {
        // Cell rectangles are relative to the grid's client area, while the picture covers the
        // whole widget, so they are moved by the client origin.
        const QRect cell = qv::ToQRect(dialog.Grid().CellRect(col, row)).translated(dialog.dg->ClientOrigin());
        int ink = 0;
        // QRect's bottom and right are the last pixels inside the rectangle, hence the inclusive
        // bounds. A result of 0 means that every pixel of the cell has the fill colour.
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink += PixelAt(picture, x, y) != Rgb(fill);
        }
        return ink;
    }

    qv::FakeFontList fonts;
    // The list is declared before the object that puts it in use, and the answers before their
    // answerer, so each is destroyed after the one that refers to it.
    qv::ScopedFontList useFonts{fonts};
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
};

TEST_F(InsertSymbol, OpensOnTheSymbolBulletAndHandsBackTheChosenCell)
{
    TfrmRVInsertSymbol dialog;
    EXPECT_EQ(dialog.windowTitle(), "Vložit symbol");
    EXPECT_EQ(dialog.btnOk->text(), "Vložit");
    EXPECT_EQ(dialog.lblBlock->text(), "&Blok:");
    EXPECT_EQ(dialog.cmbFont->currentText(), "Symbol");
    // One entry for the face's only set and one for Unicode, which is offered although the face
    // was registered without it.
    ASSERT_EQ(dialog.cmbCharset->count(), 2);
    EXPECT_EQ(dialog.cmbCharset->currentText(), "Symbol");
    EXPECT_EQ(dialog.cmbCharset->itemText(1), "Unicode");
    EXPECT_TRUE(dialog.Label1->font().bold());
    const TRVCustomGrid& grid = dialog.Grid();
    // 28 columns by 8 rows are 224 cells, exactly the codes 32 to 255.
    EXPECT_EQ(grid.ColCount(), 28);
    EXPECT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(grid.RowsVisible(), 8);
    EXPECT_EQ(grid.BoundsType(), bbtByGridBounds);
    // Code 183 is 151 places after 32, and 151 = 5 * 28 + 11, which gives row 5 and column 11.
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 11);
    EXPECT_EQ(dialog.Label1->text(), "Kód znaku: 183");

    answers.AnswerNext([&](TfrmRVBase&) {
        PressKey(dialog.dg, Qt::Key_Right);
        EXPECT_EQ(dialog.Label1->text(), "Kód znaku: 184");
        PressKey(dialog.dg, Qt::Key_Return);
        // The script gives no result of its own, so the mrOk checked below can come only from the
        // Enter key sent to the grid.
        return qv::mrNone;
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk) << "Enter on the grid inserts";
    std::uint16_t code = 0;
    std::string font;
    std::uint8_t charset = 0;
    dialog.GetResult(code, font, charset);
    EXPECT_EQ(code, 184);
    EXPECT_EQ(font, "Symbol");
    EXPECT_EQ(charset, qv::SYMBOL_CHARSET);

    // The same dialog is shown a second time and must end with the new result, not keep the mrOk
    // of the first showing.
    answers.AnswerNext([&](TfrmRVBase&) {
        PressKey(dialog.dg, Qt::Key_Escape);
        return qv::mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrCancel) << "Escape on the grid cancels";
}

TEST_F(InsertSymbol, InitSelectsTheCellOfTheCodeInTheFontAndSet)
{
    struct Case {
        std::uint16_t code;
        const char* font;
        std::uint8_t charset;
        const char* shownFont;
        std::uint8_t shownCharset;
        int col;
        int row;
        const char* label;
    };
    // Cells follow from the distance to 32: for 0x263A it is 9786 - 32 = 9754 = 348 * 28 + 10.
    // Code 0 has no cell and falls to the first one. Face names match in any case, an unknown face
    // gives way to Arial, and a set the face lacks is replaced by the one it has, as in the Symbol
    // row.
    const Case cases[] = {
        {0, "arial", qv::EASTEUROPE_CHARSET, "Arial", qv::EASTEUROPE_CHARSET, 0, 0, "Kód znaku: 32"},
        {255, "Arial", qv::ANSI_CHARSET, "Arial", qv::ANSI_CHARSET, 27, 7, "Kód znaku: 255"},
        {0x263A, "Arial", qv::DEFAULT_CHARSET, "Arial", qv::DEFAULT_CHARSET, 10, 348, "Kód znaku: Unicode 9786"},
        {200, "No Such Face", qv::ANSI_CHARSET, "Arial", qv::ANSI_CHARSET, 0, 6, "Kód znaku: 200"},
        {183, "SYMBOL", qv::EASTEUROPE_CHARSET, "Symbol", qv::SYMBOL_CHARSET, 11, 5, "Kód znaku: 183"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TfrmRVInsertSymbol dialog;
        dialog.Init(c.code, c.font, c.charset);
        answers.AnswerNext([&](TfrmRVBase&) {
            const TRVCustomGrid& grid = dialog.Grid();
            EXPECT_EQ(grid.Col(), c.col);
            EXPECT_EQ(grid.Row(), c.row);
            EXPECT_LE(grid.TopRow(), c.row) << "the cell is in view";
            // Together with the check before it this bounds the row from both sides. It matters
            // for row 348, which lies far below the rows seen without scrolling.
            EXPECT_GT(grid.TopRow() + grid.RowsVisible(), c.row);
            EXPECT_EQ(dialog.Label1->text(), QString::fromUtf8(c.label));
            EXPECT_TRUE(dialog.btnOk->isEnabled());
            return PressOK(dialog);
        });
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        std::uint16_t code = 0;
        std::string font;
        std::uint8_t charset = 0;
        dialog.GetResult(code, font, charset);
        // For code 0 the dialog hands back the cell it selected, the blank, and not the 0 it was
        // given.
        EXPECT_EQ(code, c.code ? c.code : 32);
        EXPECT_EQ(font, c.shownFont);
        EXPECT_EQ(charset, c.shownCharset);
    }
}

TEST_F(InsertSymbol, BlocksGiveTheirRangesAndRows)
{
    ASSERT_EQ(UnicodeBlocks.size(), 122u);
    // Starts at 2 because entry 0 is "All", whose range up to 0xFFFF overlaps every other block,
    // so entry 1 cannot be compared with it.
    for (size_t i = 2; i < UnicodeBlocks.size(); ++i) {
        SCOPED_TRACE(UnicodeBlocks[i].Name);
        EXPECT_LE(UnicodeBlocks[i].First, UnicodeBlocks[i].Last);
        EXPECT_GT(UnicodeBlocks[i].First, UnicodeBlocks[i - 1].Last) << "in code order, without overlap";
    }
    struct Case {
        const char* block;
        std::uint16_t first;
        std::uint16_t last;
        int rows;
    };
    // Rows are the number of codes divided by 28, rounded up. Basic Latin starts at the blank and
    // has 96 codes, giving 4 rows, and "All" has 65504, giving 2340.
    const Case cases[] = {
        {"All", 0x0020, 0xFFFF, 2340},
        {"Basic Latin", 0x0020, 0x007F, 4},
        {"Latin-1 Supplement", 0x0080, 0x00FF, 5},
        {"Greek and Coptic", 0x0370, 0x03FF, 6},
        {"CJK Unified Ideographs", 0x4E00, 0x9FFF, 750},
        {"High Private Use Surrogates", 0xDB80, 0xDBFF, 5},
        {"Private Use Area", 0xE000, 0xF8FF, 229},
        {"Specials", 0xFFF0, 0xFFFF, 1},
    };
    TfrmRVInsertSymbol dialog;
    dialog.Init(0, "Arial", qv::DEFAULT_CHARSET);
    EXPECT_EQ(dialog.cmbBlock->count(), 122);
    EXPECT_EQ(dialog.cmbBlock->currentText(), "All");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        PickBlock(dialog, c.block);
        EXPECT_EQ(dialog.FirstCode(), c.first);
        EXPECT_EQ(dialog.LastCode(), c.last);
        EXPECT_EQ(dialog.Grid().RowCount(), c.rows);
        // The blocks are picked in turn on one dialog, so going back to the first cell is checked
        // after growing and after shrinking the grid.
        EXPECT_EQ(dialog.Grid().Row(), 0);
        EXPECT_EQ(dialog.Grid().Col(), 0);
        EXPECT_EQ(SelectedCode(dialog), c.first) << "a new block starts on its first cell";
    }
}

TEST_F(InsertSymbol, CellsPastTheBlockOrOnASurrogateHoldNoCharacter)
{
    TfrmRVInsertSymbol dialog;
    dialog.Init(0, "Arial", qv::DEFAULT_CHARSET);
    answers.AnswerNext([&](TfrmRVBase&) {
        PickBlock(dialog, "Basic Latin");
        TRVCustomGrid& grid = dialog.Grid();
        EXPECT_EQ(grid.RowCount(), 4);
        // Row 3 holds 0x74 to 0x7F in its first 12 cells; its last 16 cells are past the block.
        for (int col = 0; col < 28; ++col) {
            SCOPED_TRACE(col);
            // Selecting an empty cell is allowed. The dialog answers by disabling OK, changing the
            // label and giving the magnifier a zero character.
            grid.SelectCell(col, 3);
            const bool character = col < 12;
            EXPECT_EQ(dialog.btnOk->isEnabled(), character);
            EXPECT_EQ(dialog.Label1->text(),
                character ? QString("Kód znaku: Unicode %1").arg(0x74 + col) : QString("(žádný znak)"));
            EXPECT_EQ(dialog.Zoom->WideChar, character ? char16_t(0x74 + col) : 0);
        }
        // The loop ended on column 27, so the key meets a cell past the block.
        PressKey(dialog.dg, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << "Enter on an empty cell inserts nothing";

        // A lone surrogate would break the document's UTF-16 text: those cells are empty too,
        // in their own blocks and in "All", while their neighbours are characters.
        struct Case {
            const char* block;
            std::uint16_t code;
            bool character;
        };
        // The "All" rows stand just outside and inside the surrogate range: 0xD7FF and 0xE000 are
        // characters, 0xDBFF is not.
        const Case cases[] = {
            {"High Surrogates", 0xD800, false},
            {"Low Surrogates", 0xDFFF, false},
            {"All", 0xDBFF, false},
            {"All", 0xD7FF, true},
            {"All", 0xE000, true},
            {"Specials", 0xFFFD, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            PickBlock(dialog, c.block);
            const int offset = c.code - dialog.FirstCode();
            grid.SelectCell(offset % 28, offset / 28);
            // The code is reported for an empty cell as well, so GetResult does not tell whether
            // there is a character. The OK button is what keeps such a code from being confirmed.
            EXPECT_EQ(SelectedCode(dialog), c.code);
            EXPECT_EQ(dialog.btnOk->isEnabled(), c.character);
            EXPECT_EQ(dialog.Label1->text() == "(žádný znak)", !c.character);
            EXPECT_EQ(dialog.Zoom->WideChar, c.character ? char16_t(c.code) : 0);
        }
        return PressCancel(dialog);
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrCancel);
}

TEST_F(InsertSymbol, GridPaintsCharactersEmptyCellsAndTheSelection)
{
    TfrmRVInsertSymbol dialog;
    dialog.Init(0x74, "Arial", qv::DEFAULT_CHARSET);
    answers.AnswerNext([&](TfrmRVBase&) {
        PickBlock(dialog, "Basic Latin");
        // Moves the selection to '!', one cell after the blank, so that the blank can be examined
        // in the normal window colour.
        dialog.Grid().SelectCell(1, 0);
        QImage picture = Picture(dialog.dg);
        const QPoint selected = dialog.dg->ClientOrigin() + qv::ToQRect(dialog.Grid().CellRect(1, 0)).topLeft();
        EXPECT_EQ(PixelAt(picture, selected.x(), selected.y()), Rgb(qv::clHighlight));
        EXPECT_GT(InkInCell(dialog, picture, 1, 0, qv::clHighlight), 0) << "'!' in the highlight-text colour";
        EXPECT_EQ(InkInCell(dialog, picture, 0, 0, qv::clWindow), 0) << "the blank";
        EXPECT_GT(InkInCell(dialog, picture, 0, 3, qv::clWindow), 0) << "'t'";
        // Row 3 starts at 0x74, so column 10 is 0x7E. It is the last printable character of the
        // block.
        EXPECT_GT(InkInCell(dialog, picture, 10, 3, qv::clWindow), 0) << "'~'";
        for (int col = 12; col < 28; ++col)
            EXPECT_EQ(InkInCell(dialog, picture, col, 3, qv::clWindow), 0) << "past the block, column " << col;

        PickBlock(dialog, "High Surrogates");
        // A picture is a snapshot, so a new one is taken after each change of block or set.
        picture = Picture(dialog.dg);
        // Column 0 is skipped because a newly picked block selects its first cell, which is filled
        // with the highlight colour instead.
        for (int col = 1; col < 28; ++col)
            EXPECT_EQ(InkInCell(dialog, picture, col, 0, qv::clWindow), 0) << "surrogate, column " << col;

        // A single-byte set draws the byte in the font's set: the Symbol face shows alpha for 'a'.
        dialog.Init('a', "Symbol", qv::SYMBOL_CHARSET);
        picture = Picture(dialog.dg);
        // 'a' is 97, so the offset is 65, which is row 2 and column 9. Init selected this cell,
        // hence the highlight as its fill.
        const int offset = 'a' - 32;
        EXPECT_GT(InkInCell(dialog, picture, offset % 28, offset / 28, qv::clHighlight), 0);
        EXPECT_GT(InkInCell(dialog, picture, 0, 7, qv::clWindow), 0) << "code 228 in row 7";
        return PressCancel(dialog);
    });
    dialog.ShowModal();
}

TEST_F(InsertSymbol, SingleByteSetsShowCodes32To255AfterAnyBlock)
{
    TfrmRVInsertSymbol dialog;
    dialog.Init(0x263A, "Arial", qv::DEFAULT_CHARSET);
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_EQ(dialog.Grid().Row(), 348);
        // Unicode row 348 does not exist among the 8 rows of a single-byte set. The row is cut to
        // 7 and the column kept, giving 32 + 7 * 28 + 10 = 238.
        PickCharset(dialog, qv::ANSI_CHARSET);
        EXPECT_EQ(dialog.FirstCode(), 32);
        EXPECT_EQ(dialog.Grid().RowCount(), 8);
        EXPECT_EQ(dialog.Grid().Row(), 7) << "the current row stays inside the grid";
        EXPECT_EQ(dialog.Grid().Col(), 10);
        EXPECT_EQ(dialog.Label1->text(), "Kód znaku: 238");
        EXPECT_FALSE(dialog.cmbBlock->isVisible());

        PickCharset(dialog, qv::DEFAULT_CHARSET);
        PickBlock(dialog, "Arrows");
        EXPECT_TRUE(dialog.cmbBlock->isVisible());
        // The position fits in both grids, so row and column survive the next change of set. Only
        // the first code changes, from 0x2190 to 32, and 32 + 2 * 28 + 3 = 91.
        dialog.Grid().SelectCell(3, 2);
        EXPECT_EQ(SelectedCode(dialog), 0x2190 + 2 * 28 + 3);
        PickCharset(dialog, qv::EASTEUROPE_CHARSET);
        EXPECT_EQ(dialog.Label1->text(), "Kód znaku: 91");
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    EXPECT_EQ(SelectedCode(dialog), 91);
}

TEST_F(InsertSymbol, OptionsHideTheSetOrTheBlocks)
{
    struct Case {
        bool unicode;
        bool singleByte;
        bool blocks;
        bool charsetShown;
        bool blocksShown;
        bool unicodeListed;
        std::uint8_t charset;
    };
    // The set box is shown only when single-byte sets are allowed. The block box needs the blocks
    // option and Unicode as the current set, so the third row hides it although blocks are asked
    // for.
    const Case cases[] = {
        {true, false, true, false, true, true, qv::DEFAULT_CHARSET},
        {true, false, false, false, false, true, qv::DEFAULT_CHARSET},
        {false, true, true, true, false, false, qv::EASTEUROPE_CHARSET},
        {true, true, false, true, false, true, qv::DEFAULT_CHARSET},
        {true, true, true, true, true, true, qv::DEFAULT_CHARSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unicode << c.singleByte << c.blocks);
        TfrmRVInsertSymbol dialog;
        dialog.Init(0, "Arial", qv::EASTEUROPE_CHARSET);
        PickCharset(dialog, qv::DEFAULT_CHARSET);
        // The options are applied while an allowed set is current, so the set expected afterwards
        // is the one picked here. With Unicode ruled out that has to be a single-byte one.
        if (!c.unicode)
            PickCharset(dialog, qv::EASTEUROPE_CHARSET);
        dialog.SetOptions(c.unicode, c.singleByte, c.blocks);
        // This dialog is never shown, so isVisible would be false for every control. isHidden
        // tells which ones were hidden explicitly.
        EXPECT_EQ(!dialog.cmbCharset->isHidden(), c.charsetShown);
        EXPECT_EQ(!dialog.lblCharset->isHidden(), c.charsetShown);
        EXPECT_EQ(!dialog.cmbBlock->isHidden(), c.blocksShown);
        EXPECT_EQ(!dialog.lblBlock->isHidden(), c.blocksShown);
        EXPECT_EQ(dialog.cmbCharset->IndexOfCharset(qv::DEFAULT_CHARSET) >= 0, c.unicodeListed);
        std::uint16_t code = 0;
        std::string font;
        std::uint8_t charset = 0;
        dialog.GetResult(code, font, charset);
        EXPECT_EQ(charset, c.charset);
        // The row count shows that the grid agrees with the set: 2340 rows for the whole Unicode
        // range, 8 for a single-byte set.
        EXPECT_EQ(dialog.Grid().RowCount(), c.charset == qv::DEFAULT_CHARSET ? 2340 : 8);
    }
}

// A Czech, a Russian and a Chinese letter picked in their blocks go into the document as
// themselves, each in a Unicode style of the chosen face.
TEST_F(InsertSymbol, LettersOfEveryScriptReachTheDocument)
{
    EditorFixture f;
    f.Load("x");
    f.SetCaret(0, 2);
    // Declared after the fixture, so it is destroyed before the editor that the action is attached
    // to.
    QObject owner;
    auto* action = new TrvActionInsertSymbol(&owner);
    action->SetControl(&f.editor);
    const struct {
        const char* block;
        char16_t letter;
    } cases[] = {{"Latin Extended-A", u'Ř'}, {"Cyrillic", u'Ж'}, {"CJK Unified Ideographs", u'中'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        // The action builds the dialog inside Execute, so the script gets it as a base reference.
        // Font, set and block are chosen anew in each round, without relying on what the dialog
        // opens with.
        answers.AnswerNext([&](TfrmRVBase& base) {
            auto& dialog = dynamic_cast<TfrmRVInsertSymbol&>(base);
            Pick(dialog.cmbFont, dialog.cmbFont->findText("Arial"));
            PickCharset(dialog, qv::DEFAULT_CHARSET);
            PickBlock(dialog, c.block);
            // For '中', code 0x4E2D in a block that starts at 0x4E00, the offset is 45, which is
            // column 17 of row 1.
            const int offset = c.letter - dialog.FirstCode();
            dialog.Grid().SelectCell(offset % 28, offset / 28);
            return PressOK(dialog);
        });
        action->Execute();
    }
    // The three letters stand in one run behind the x: the second and third insertion reuse style
    // 7 instead of adding a style each.
    EXPECT_EQ(f.Dump(), "x|7:ŘЖ中");
    EXPECT_TRUE(f.style->TextStyles()[7].Unicode);
    EXPECT_EQ(f.style->TextStyles()[7].FontName, "Arial");
}

TEST_F(InsertSymbol, MagnifierFollowsTheCellAndLetsClicksThrough)
{
    TfrmRVInsertSymbol dialog;
    EXPECT_TRUE(dialog.Zoom->isHidden()) << "hidden until the grid has the focus";
    answers.AnswerNext([&](TfrmRVBase&) {
        // Qt gives the keyboard focus only within the active window, and the magnifier appears
        // only once the grid has it.
        QApplication::setActiveWindow(&dialog);
        dialog.dg->setFocus();
        EXPECT_TRUE(dialog.Zoom->isVisible());
        const auto cellInDialog = [&](int col, int row) {
            // Worked out anew on each call from the grid's present layout, and mapped to the
            // dialog, so it can be compared with the magnifier before and after a resize.
            return qv::ToQRect(dialog.Grid().CellRect(col, row))
                .translated(dialog.dg->mapTo(&dialog, dialog.dg->ClientOrigin()));
        };
        // The dialog opened on code 183 in row 5, column 11. The magnifier extends 10 pixels
        // beyond that cell on every side.
        EXPECT_EQ(dialog.Zoom->geometry(), cellInDialog(11, 5).adjusted(-10, -10, 10, 10));
        EXPECT_EQ(dialog.Zoom->MinWidth, dialog.Zoom->width());

        // The magnifier covers part of the next cell; a click there selects that cell.
        const QRect next = cellInDialog(12, 5);
        // Two pixels into the next cell lies within the 10 pixels by which the magnifier overlaps
        // it.
        const QPoint click(next.left() + 2, next.center().y());
        EXPECT_TRUE(dialog.Zoom->geometry().contains(click));
        // childAt finds the widget that a mouse click at this point would reach. It must pass over
        // the magnifier although the point lies within its geometry.
        QWidget* target = dialog.childAt(click);
        // The script has to return a result, so a fatal assertion cannot be used here. Cancelling
        // ends the modal loop and keeps a null target from being used below.
        if (!target || target == dialog.Zoom) {
            ADD_FAILURE() << "the click does not reach the grid";
            return PressCancel(dialog);
        }
        // A mouse event carries its position relative to the widget that receives it, so the point
        // is converted from the dialog's coordinates.
        const QPointF local = target->mapFrom(&dialog, click);
        QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_EQ(dialog.Grid().Col(), 12);
        EXPECT_EQ(dialog.Label1->text(), "Kód znaku: 184");
        EXPECT_EQ(dialog.Zoom->geometry(), cellInDialog(12, 5).adjusted(-10, -10, 10, 10));

        // Highlight inside an active-border frame, the character in the highlight-text colour.
        const QImage zoom = Picture(dialog.Zoom);
        // The corner pixel belongs to the frame, and the pixel at 2, 2 already lies inside it.
        EXPECT_EQ(PixelAt(zoom, 0, 0), Rgb(qv::clActiveBorder));
        EXPECT_EQ(PixelAt(zoom, 2, 2), Rgb(qv::clHighlight));
        int ink = 0;
        // Leaves out the outermost pixel on each side, so the frame is not counted as part of the
        // character.
        for (int y = 1; y < zoom.height() - 1; ++y) {
            for (int x = 1; x < zoom.width() - 1; ++x)
                ink += PixelAt(zoom, x, y) != Rgb(qv::clHighlight);
        }
        EXPECT_GT(ink, 0);

        // The magnifier moves with the grid's size.
        dialog.resize(dialog.width() + 112, dialog.height() + 80);
        EXPECT_EQ(dialog.Zoom->geometry(), cellInDialog(12, 5).adjusted(-10, -10, 10, 10));
        return PressCancel(dialog);
    });
    dialog.ShowModal();
}

}
