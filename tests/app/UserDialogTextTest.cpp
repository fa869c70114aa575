// Texts the user writes in the publication's dialogs, in Czech, Russian and Chinese: a link's
// text and target, the texts to find and to replace them with, a printed header; each reaches the
// document, the screen's dialogs, the saved files and the printed page with its characters. And
// Replace All leaves the caret behind its last replacement with nothing selected, for the
// clipboard keys and typing that follow.
#include "UserWindow.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FindDialogs.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Search.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

namespace {

// The export dialog's entries: RVF, RTF, text, Unicode text, HTML, simplified HTML.
enum { ExportRtf = 2, ExportUnicodeText = 4, ExportHtml = 5 };

struct UserDialogText : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // What the publication holds, its lines separated by "\r" (UTF-8).
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }
    // The publication exported through the export dialog in the format of that entry.
    QByteArray Exported(const char* name, int entry)
    {
        dialogs.ChooseNextFile(PathOf(name).toStdString(), entry);
        ClickToolButtonOf(window.framePublic->rvActionExport1);
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A UTF-16 text file's text (UTF-8), without its byte order mark and the blanks around it.
    static std::string FromUtf16(const QByteArray& bytes)
    {
        QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        return (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text).trimmed().toStdString();
    }
    // The tag of the item that holds the character at that position of the text.
    std::string TagAt(int position)
    {
        TCustomRVFormattedData& data = Editor().RVData();
        for (int i = 0, start = 0; i < data.GetItemCount(); ++i) {
            const int length = data.GetOffsAfterItem(i) - data.GetOffsBeforeItem(i);
            if (position < start + length)
                return data.GetItemTag(i).Text.value_or("");
            start += length;
        }
        return {};
    }
    // The target that the link's dialog, opened by its tool button, shows for the link at the
    // caret; Esc closes the dialog.
    std::string ShownLinkTarget()
    {
        QString shown;
        WhenModal([&](QWidget& dialog) {
            shown = dialog.findChild<QLineEdit*>("txtTarget")->text();
            Press(Qt::Key_Escape);
        });
        ClickToolButtonOf(window.framePublic->rvActionInsertHyperlink1);
        return shown.toStdString();
    }
};

struct Link {
    const char* Text;
    const char* Target;
};
const Link kLinks[] = {
    {"Řešení úloh", "http://example.cz/Řešení"},
    {"Решение задач", "http://пример.рф/задачи"},
    {"解决问题", "https://example.cn/解决"},
};

TEST_F(UserDialogText, LinksWrittenInTheDialogKeepTheirCharactersInTheDocumentAndInEveryFile)
{
    OpenPublication();
    Type("Odkazy: ");
    for (const Link& link : kLinks) {
        // The text box has the keyboard; Tab goes on to the target, Enter is OK.
        WhenModal([&](QWidget&) {
            Type(QString::fromUtf8(link.Text));
            Press(Qt::Key_Tab);
            Type(QString::fromUtf8(link.Target));
            Press(Qt::Key_Return);
        });
        ClickToolButtonOf(window.framePublic->rvActionInsertHyperlink1);
        Type(" ");
    }
    const std::string expected = "Odkazy: Řešení úloh Решение задач 解决问题 ";
    EXPECT_EQ(Text(), expected);

    // The link's dialog shows its target as it was written.
    const QString text = QString::fromStdString(expected);
    const int russian = int(text.indexOf(QString::fromUtf8("Решение")));
    ASSERT_GE(russian, 0);
    Press(Qt::Key_Home);
    for (int i = 0; i < russian + 2; ++i)
        Press(Qt::Key_Right);
    EXPECT_EQ(ShownLinkTarget(), kLinks[1].Target);

    // The page in the code page it names, Windows-1250: the Russian and Chinese letters as
    // character references.
    const QByteArray page = Exported("links.html", ExportHtml);
    ASSERT_TRUE(page.contains("charset=Windows-1250"));
    const QString html = QString::fromStdU16String(qv::CodePageToUtf16(page.toStdString(), 1250));
    QTextDocument shown;
    shown.setHtml(html);
    EXPECT_EQ(shown.toPlainText().trimmed().toStdString(), "Odkazy: Řešení úloh Решение задач 解决问题");
    EXPECT_TRUE(html.contains(QString::fromUtf8("href=\"http://example.cz/Řešení\""))) << html.toStdString();
    EXPECT_TRUE(html.contains("href=\"http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/"
                              "%D0%B7%D0%B0%D0%B4%D0%B0%D1%87%D0%B8\""))
        << html.toStdString();
    EXPECT_EQ(FromUtf16(Exported("links.txt", ExportUnicodeText)), "Odkazy: Řešení úloh Решение задач 解决问题");
    const QByteArray rtf = Exported("links.rtf", ExportRtf);
    // Letters beyond ASCII go as \u characters, which readers take whatever the font's charset.
    EXPECT_TRUE(rtf.contains("HYPERLINK \"http://example.cz/\\u344 e\\u353 en\\u237 \"")) << rtf.toStdString();

    // The RTF file opened again holds the same text and targets.
    dialogs.ChooseNextFile(PathOf("links.rtf").toStdString(), ExportRtf);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    EXPECT_EQ(QString::fromStdString(Text()).trimmed(), text.trimmed());
    for (const Link& link : kLinks) {
        SCOPED_TRACE(link.Text);
        const int at = int(QString::fromStdString(Text()).indexOf(QString::fromUtf8(link.Text)));
        EXPECT_EQ(qv::Utf16ToUtf8(LinkTargetToText(TagAt(at))), link.Target);
    }
}

TEST_F(UserDialogText, TheLinksOfAnOpenedRtfFileShowTheirTargetsAsWritten)
{
    // LibreOffice and pandoc write the letters of a link's target that their code page lacks as
    // \u in the field; the link's dialog shows the target with them, and the link keeps them in
    // the RTF written of it.
    OpenPublication();
    dialogs.ChooseNextFile(std::string(QV_TEST_DATA) + "/richtext/rtf/link-targets-beyond-code-page.rtf", ExportRtf);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    const Link links[] = {
        {"Řešení", "http://example.cz/Řešení"},
        {"解决", "https://example.cn/解决"},
        {"Решение", "http://пример.рф/задачи"},
    };
    const QString text = QString::fromStdString(Text());
    EXPECT_EQ(text.toStdString(), "Odkazy: Řešení a 解决\rРешение");
    for (const Link& link : links) {
        SCOPED_TRACE(link.Text);
        const qsizetype at = text.indexOf(QString::fromUtf8(link.Text));
        ASSERT_GE(at, 0);
        Press(Qt::Key_Home, Qt::ControlModifier);
        for (qsizetype i = 0; i < at + 1; ++i)
            Press(Qt::Key_Right);
        EXPECT_EQ(ShownLinkTarget(), link.Target);
    }
    Exported("links.rtf", ExportRtf);
    dialogs.ChooseNextFile(PathOf("links.rtf").toStdString(), ExportRtf);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    EXPECT_EQ(QString::fromStdString(Text()), text);
    for (const Link& link : links) {
        SCOPED_TRACE(link.Text);
        EXPECT_EQ(qv::Utf16ToUtf8(LinkTargetToText(TagAt(int(text.indexOf(QString::fromUtf8(link.Text)))))),
            link.Target);
    }
}

TEST_F(UserDialogText, ReplaceAllLeavesTheCaretAfterTheLastReplacementWithNothingSelected)
{
    OpenPublication();
    Type(QString::fromUtf8("Položka jedna"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Položka dva"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Položka tře"));
    Press(Qt::Key_Home, Qt::ControlModifier);
    QApplication::clipboard()->setText("schránka");

    qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
    Type(QString::fromUtf8("Položka"));
    Press(Qt::Key_Tab);
    Type("Bod");
    // Three replaced; not going on from the start.
    dialogs.AnswerNext(qv::mrNo);
    Click(dialog.ReplaceAllButton());
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_TRUE(dialogs.Boxes().back().text.rfind("3 ", 0) == 0) << dialogs.Boxes().back().text;
    CloseWithEscape(dialog);
    EXPECT_EQ(Text(), "Bod jedna\rBod dva\rBod tře");
    EXPECT_FALSE(Editor().SelectionExists());

    // Nothing to copy; typing goes in after the last replacement.
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "schránka");
    Type("X");
    EXPECT_EQ(Text(), "Bod jedna\rBod dva\rBodX tře");
}

// An error raised while a command of the replace dialog runs (here by the replacement events
// that an application may handle, before a replacement or after one was made) is shown in the
// error box; the program and the dialog go on, and the document is as it was before the command.
TEST_F(UserDialogText, AnErrorInAReplacementIsShownAndLeavesTheDocumentAsItWas)
{
    OpenPublication();
    Type("alfa beta alfa");
    Press(Qt::Key_Home, Qt::ControlModifier);
    const TRVUndoKind undoBefore = Editor().CanUndo();
    TrvActionReplace& replace = *window.framePublic->rvActionReplace1;
    qv::TReplaceDialog& dialog = OpenSearchDialog(&replace);
    Type("alfa");
    Press(Qt::Key_Tab);
    Type("gama");
    const auto failed = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(dialogs.Boxes().empty());
        EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
        EXPECT_EQ(dialogs.Boxes().back().text, "Nahrazení selhalo");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Text(), "alfa beta alfa");
        EXPECT_EQ(Editor().CanUndo(), undoBefore);
        EXPECT_EQ(Editor().CanRedo(), rvukNone);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    };

    // Replace All fails once it has replaced every match of its pass.
    replace.OnReplaceAllEnd = [](TrvAction*, TCustomZozaRizaEdit*) { throw qv::Exception("Nahrazení selhalo"); };
    Click(dialog.ReplaceAllButton());
    failed("Replace All");
    replace.OnReplaceAllEnd = nullptr;

    // Replace fails at its replacement (the first click finds the match, the second replaces it).
    replace.OnReplacing = [](TrvActionReplace&, TCustomZozaRizaEdit&, const std::string&) {
        throw qv::Exception("Nahrazení selhalo");
    };
    Click(dialog.ReplaceButton());
    Click(dialog.ReplaceButton());
    failed("Replace");
    replace.OnReplacing = nullptr;

    // The caret to the start of the publication, the dialog staying open.
    const auto caretToStart = [&] {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        Click(PublicationViewport(), QPoint(20, 10));
        Press(Qt::Key_Home, Qt::ControlModifier);
    };

    // Replace All fails at its second match, after it replaced the first.
    int replacing = 0;
    replace.OnReplacing = [&](TrvActionReplace&, TCustomZozaRizaEdit&, const std::string&) {
        if (++replacing == 2)
            throw qv::Exception("Nahrazení selhalo");
    };
    caretToStart();
    Click(dialog.ReplaceAllButton());
    failed("Replace All after a replacement");
    replace.OnReplacing = nullptr;

    // Replace fails after it replaced (the editor's change handler, told of the replacement).
    Editor().OnChange = [](TCustomZozaRizaEdit&) { throw qv::Exception("Nahrazení selhalo"); };
    caretToStart();
    Click(dialog.ReplaceButton());
    Click(dialog.ReplaceButton());
    failed("Replace after the replacement");
    Editor().OnChange = nullptr;
    caretToStart();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);

    // Without the failing events the same commands replace.
    dialogs.AnswerNext(qv::mrNo);
    Click(dialog.ReplaceAllButton());
    CloseWithEscape(dialog);
    EXPECT_EQ(Text(), "gama beta gama");
}

TEST_F(UserDialogText, TextsToFindAndToReplaceKeepTheirCharacters)
{
    OpenPublication();
    Type(QString::fromUtf8("Řešení a řešení"));
    Press(Qt::Key_Home);

    qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
    Type(QString::fromUtf8("řešení"));
    Press(Qt::Key_Tab);
    Type(QString::fromUtf8("Решение 解决"));
    dialogs.AnswerNext(qv::mrNo);
    Click(dialog.ReplaceAllButton());
    CloseWithEscape(dialog);
    EXPECT_EQ(Text(), "Решение 解决 a Решение 解决");
    EXPECT_EQ(FromUtf16(Exported("replaced.txt", ExportUnicodeText)), "Решение 解决 a Решение 解决");

    // The Russian word found by its lower case, selected and copied.
    Press(Qt::Key_Home);
    qv::TFindDialog& find = OpenSearchDialog(window.framePublic->rvActionFind1);
    Type(QString::fromUtf8("решение"));
    Click(find.FindNextButton());
    CloseWithEscape(find);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Решение");
}

TEST_F(UserDialogText, APrintedHeaderKeepsItsCharacters)
{
    OpenPublication();
    Type("Text.");
    WhenModal([&](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        SetHeaderFromPreview(preview, QString::fromUtf8("Řešení Решение 解决"));
        Click(preview.Button1);
    });
    ClickToolButtonOf(window.framePublic->rvActionPrintPreview1);
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    const std::vector<PdfLine> lines = PrintedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Text, "Řešení Решение 解决");
}

}
