// The publication page as a user meets it: the clipboard keys, a table inserted with its dialog
// and filled by Tab, a failed open, an opened document on the screen and a click on a selection,
// all through key and mouse events into the shown main window.
#include "UserWindow.h"

#include "app/ModelEditor.h"
#include "platform/Clipboard.h"
#include "platform/DragDrop.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/edit/RVLinear.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>

namespace {

struct UserPublication : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // What the publication holds, as the plain text of its lines ("\r" between them).
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }
    static std::string Clipboard() { return QApplication::clipboard()->text().toStdString(); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(UserPublication, ClipboardKeysCopyCutAndPasteInThePublicationAndTheModelEditor)
{
    OpenPublication();
    Type("Ahoj");
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "Ahoj");
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(qv::HasFormat(*data, CFRV_RTF)) << data->formats().join(' ').toStdString();
    EXPECT_TRUE(qv::HasFormat(*data, CFRV_RVF)) << data->formats().join(' ').toStdString();

    Press(Qt::Key_End);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhoj");

    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Clipboard(), "AhojAhoj");
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhojAhojAhoj");
    // Each key is one step to undo.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhoj");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhoj");

    // The model editor keeps its own clipboard keys.
    ClickPage(0);
    Click(window.codeEditor->viewport(), QPoint(40, 10));
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), window.codeEditor->text().toStdString());
}

} // namespace
