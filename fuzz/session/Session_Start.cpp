// The starting document of an editing session, made as a user makes it.
#include "fuzz/session/Session.h"

#include "platform/Bitmap.h"
#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "tests/support/TypedKeys.h"

#include <QPushButton>

#include <string>
#include <utility>

namespace session {

// Builds the document a session starts from by sending keys to the editor that Inner() returns and
// by triggering tool bar actions. Build goes through the bits of its argument, adds the name of
// each part it makes to m_built and leaves most of the input to TypeText, Paragraph, LineBreak and
// Trigger. TypeText asks for Inner() again at each key, so a key goes to whichever editor is
// current by then. Where an action opens a dialog, the answer is queued with m_user before the
// trigger. At the end the undo history and the modified mark are cleared.
void Session::TypeText(const char* utf8)
{
    ForEachTypedKey(utf8, [this](int key, const QString& text) {
        session::KeyClick(&Inner(), key, Qt::NoModifier, text);
        Pump();
    });
}

void Session::Paragraph() { session::KeyClick(&Inner(), Qt::Key_Return, Qt::NoModifier, QString("\r")); }
// The key and its text are the same as in Paragraph; only the Shift modifier makes this a new line
// inside the paragraph.
void Session::LineBreak() { session::KeyClick(&Inner(), Qt::Key_Return, Qt::ShiftModifier, QString("\r")); }

void Session::Trigger(TrvAction& action)
{
    action.trigger();
    Pump();
}

// The bits of parts are independent and are handled from the lowest up, so the order of the
// contents is fixed. With parts = 5 the text and the bullets are made and m_built ends as "start:
// text bullets".
void Session::Build(int parts)
{
    TZozaRizaEdit& editor = Root();
    editor.Clear();
    editor.Format();
    m_built = "start:";
    if (parts & 1) {
        m_built += " text";
        TypeText("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 \xC3\xBAp\xC4\x9Bl ");
        // Bold is triggered on either side of one word, to switch it on for that word and off
        // again after it.
        Trigger(*m_bars->rvActionFontBold1);
        // The literal is split because a hex escape takes in all hex digits that follow: without
        // the break the "b" would become part of \xA1.
        TypeText("d\xC3\xA1" "belsk\xC3\xA9");
        Trigger(*m_bars->rvActionFontBold1);
        TypeText(" \xC3\xB3" "dy.");
        Paragraph();
    }
    if (parts & 2) {
        m_built += " scripts";
        TypeText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1, "
                 "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
        Paragraph();
        TypeText("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xB8\xA0\xE0\xB8\xB2"
                 "\xE0\xB8\xA9\xE0\xB8\xB2 \xE6\xBC\xA2\xE5\xAD\x97 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
                 "\xF0\x9F\x98\x80 e\xCC\x81");
        Paragraph();
    }
    // Three items, the first with a line after Shift+Enter, the second a level down.
    auto list = [&](TrvAction& button, const char* first, const char* second, const char* third) {
        Trigger(button);
        TypeText(first);
        LineBreak();
        TypeText("continued");
        Paragraph();
        TypeText(second);
        // The level is raised once the text stands in the paragraph. The paragraph begun next
        // carries on at that level, so it is lowered again before the third item is typed.
        Trigger(*m_bars->rvActionIndentInc1);
        Paragraph();
        Trigger(*m_bars->rvActionIndentDec1);
        TypeText(third);
        Paragraph();
        // The last Return began one more item; the same button again ends the list there, so that
        // the next part starts outside it.
        Trigger(button);
    };
    if (parts & 4) {
        m_built += " bullets";
        list(*m_bars->rvActionParaBullets1, "bullet one", "bullet two", "bullet three");
    }
    if (parts & 8) {
        m_built += " numbering";
        list(*m_bars->rvActionParaNumbering1, "first", "second", "third");
    }
    if (parts & 0x10) {
        m_built += " pictures";
        TypeText("picture ");
        // The picture is handed to the editor directly, so there is no file dialog to answer.
        editor.InsertPicture("", Picture(24, 16), rvvaBaseline);
        TypeText(" between ");
        editor.InsertPicture("", Picture(40, 30), rvvaAbsMiddle);
        Paragraph();
    }
    if (parts & 0x20) {
        m_built += " line";
        TypeText("above the line");
        Paragraph();
        Trigger(*m_bars->rvActionInsertHLine1);
        TypeText("below the line");
        Paragraph();
    }
    if (parts & 0x40) {
        m_built += " page-break";
        Trigger(*m_bars->rvActionInsertPageBreak1);
        TypeText("on a new page");
        Paragraph();
    }
    if (parts & 0x80) {
        m_built += " notes";
        TypeText("noted");
        InsertNote(false);
        TypeText(" text and an endnote");
        InsertNote(true);
        TypeText(".");
        Paragraph();
    }
    if (parts & 0x100) {
        m_built += " table";
        // Insert Table 3 x 3: "a0".."c2" typed cell by cell with Tab, the first row's first
        // two cells merged, and the last column's last two rows.
        m_user.AnswerNext([](TfrmRVBase& dialog) {
            // The cast to a reference throws std::bad_cast if the next dialog is not the Insert
            // Table one.
            auto& size = dynamic_cast<TfrmInsTable&>(dialog);
            size.SetRows(3);
            size.SetColumns(3);
            size.btnOk->click();
            return qv::mrNone;
        });
        Trigger(*m_bars->rvActionInsertTable1);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                TypeText((std::string(1, char('a' + r)) + std::to_string(c)).c_str());
                if (r < 2 || c < 2)
                    session::KeyClick(&Inner(), Qt::Key_Tab, Qt::NoModifier, QString("\t"));
                Pump();
            }
        // The cells merged are selected by a drag across them.
        for (const auto& [from, to] : {std::pair {QPoint(0, 0), QPoint(1, 0)}, std::pair {QPoint(2, 1), QPoint(2, 2)}}) {
            // The tables are looked up again for each merge, since the merge before has changed
            // the table.
            const std::vector<TablePlace> tables = m_pointer->Tables();
            if (tables.empty())
                break;
            // The points hold the column in x and the row in y, while GetCell takes the row first.
            // So (2, 1) to (2, 2) means the cells "b2" and "c2".
            TRVTableCellData* first = tables.front().Table->GetCell(from.y(), from.x());
            TRVTableCellData* last = tables.front().Table->GetCell(to.y(), to.x());
            if (!first || !last)
                break;
            m_pointer->Drag(m_pointer->CellPoint(tables.front(), *first, 0), m_pointer->CellPoint(tables.front(), *last, 0));
            Pump();
            Trigger(*m_bars->rvActionTableMergeCells1);
        }
        CloseCellEditors();
        TRVEditRVData& data = Data();
        const int last = data.GetItemCount() - 1;
        // The caret goes behind the last item of the document, so the text typed next lands
        // outside the table.
        data.SetCaretToItem(last, data.GetOffsAfterItem(last));
        TypeText("after the table");
    }
    if (parts & 0x200) {
        m_built += " right-aligned";
        // The table part ends without a Return, so a new paragraph is begun here to keep the
        // alignment off "after the table".
        Paragraph();
        TypeText("right");
        Trigger(*m_bars->rvActionAlignRight1);
    }
    CloseCellEditors();
    editor.Format();
    // Without this the session's first undo steps would take the starting document apart.
    editor.ClearUndo();
    editor.Deselect();
    Data().SetCaretToItem(0, Data().GetOffsBeforeItem(0));
    editor.Modified = false;
    Pump();
    CheckNothingCaught();
}

std::unique_ptr<TRVGraphic> Session::Picture(int width, int height)
{
    qv::Bitmap bitmap(width, height);
    // Gives a gradient with x in the low byte and y in the next: pixel (23, 15) gets 184 | 120 <<
    // 8 = 0x78B8. From x = 32 on, x * 8 reaches into the second byte, but only into bits that y *
    // 8 leaves clear.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, static_cast<qv::TColor>((x * 8) | ((y * 8) << 8)));
    return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
}

// A footnote takes Notes[0] and an endnote Notes[1], so both entries must exist. The file is
// queued before the trigger because the Open dialog asks for it while the action runs.
void Session::InsertNote(bool endnote)
{
    // Insert File of an RTF document that is one note.
    m_user.ChooseNext(m_files.Notes[endnote ? 1 : 0], 2);
    m_bars->rvActionInsertFile1->trigger();
    Pump();
}

} // namespace session
