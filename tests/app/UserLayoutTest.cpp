// The publication's layout after an edit, as a user gives the commands in the shown main window:
// the lines an edit leaves are those a full format of the document lays out, also where the edit
// renumbers the notes after it.
#include "UserWindow.h"

#include <QFile>

#include <sstream>

namespace {

struct UserLayout : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The publication's pieces ("item offs+length left,top widthxheight", a "|" before those that
    // start a line) and its document width.
    std::string Layout()
    {
        TRVEditRVData& data = Editor().EditData();
        std::ostringstream out;
        out << "width " << data.DocumentWidth << '\n';
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& p = *data.DrawItems.GetItem(i);
            out << (p.StartsLine() ? "|" : "") << p.ItemNo << ' ' << p.Offs << '+' << p.Length << ' ' << p.Left << ','
                << p.Top << ' ' << p.Width << 'x' << p.Height << '\n';
        }
        return out.str();
    }
    // The publication is laid out as a full format lays it out.
    void ExpectTheLayoutOfAFullFormat(const char* step)
    {
        SCOPED_TRACE(step);
        const std::string edited = Layout();
        Editor().Format();
        EXPECT_EQ(edited, Layout());
    }
    void OpenRtf(const char* name, const QByteArray& rtf)
    {
        const QString path = PathOf(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        file.close();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
    }
};

}

// A numbered item that holds only an endnote, "middle", then "b", a second endnote and " c":
// Backspace right after the first endnote takes it away, and the second one, "ii" before, becomes
// "i" with the width of "i", as a full format lays it out; after Undo and Redo too.
TEST_F(UserLayout, AnEndnoteRenumberedByBackspaceTakesItsNewWidth)
{
    OpenPublication();
    OpenRtf("notes.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
        "\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n"
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 {\\chftn{\\footnote\\ftnalt\\pard{\\chftn} first endnote}}\\par\n"
        "\\pard middle\\par\n"
        "\\pard b{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} second endnote}} c\\par}");
    ExpectTheLayoutOfAFullFormat("opened");
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Right);
    Press(Qt::Key_Backspace);
    ExpectTheLayoutOfAFullFormat("deleted");
    Press(Qt::Key_Z, Qt::ControlModifier);
    ExpectTheLayoutOfAFullFormat("undone");
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectTheLayoutOfAFullFormat("redone");
}
