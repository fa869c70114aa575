// Text in the world's scripts written into the publication of the shown main window as a user
// writes it: typed key by key, committed by an input method and pasted with Ctrl+V, then saved
// and opened again. The publication's one text style is 8-bit (code page 1250), so every letter
// it lacks must find its way into a Unicode style, with the look of the style it was typed in.
// The test runs a second time on a system with a single face (tests/CMakeLists.txt).
#include "UserWindow.h"

#include "richtext/layout/RVLinear.h"
#include "richtext/ui/RVFontCombos.h"
#include "support/WorldScripts.h"

#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>

namespace {

struct UserWorldScripts : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // The publication's text, paragraphs separated by "\r", in UTF-8.
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }

    // Each character by a key of its own, carrying it as a keyboard layout or an input method's
    // direct keys deliver it (a letter with its marks is several keys).
    static void TypeKeys(const QString& text)
    {
        for (char32_t ch : text.toUcs4()) {
            QWidget* target = Focus();
            ASSERT_NE(target, nullptr);
            if (ch >= 0x20 && ch < 0x7F)
                QTest::keyClick(target, static_cast<char>(ch));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString::fromUcs4(&ch, 1), Qt::NoModifier);
            Settle();
        }
    }
    // The input method commits one letter after another.
    static void Compose(const QStringList& letters)
    {
        for (const QString& letter : letters) {
            QInputMethodEvent commit;
            commit.setCommitString(letter);
            QApplication::sendEvent(Focus(), &commit);
            Settle();
        }
    }
};

} // namespace

TEST_F(UserWorldScripts, TextInEveryScriptIsTypedComposedPastedAndSavedWhole)
{
    OpenPublication();
    const QString font = window.framePublic->cmbFont->currentText();
    const auto& samples = WorldScriptSamples();
    QString all;
    for (const WorldScriptSample& sample : samples)
        all += (all.isEmpty() ? "" : "\r") + sample.Text();

    for (const WorldScriptSample& sample : samples) {
        TypeKeys(sample.Text());
        Press(Qt::Key_Return);
    }
    for (const WorldScriptSample& sample : samples) {
        Compose(sample.LetterList());
        Press(Qt::Key_Return);
    }
    QString pasted = all;
    QApplication::clipboard()->setText(pasted.replace(QChar('\r'), QChar('\n')));
    Press(Qt::Key_V, Qt::ControlModifier);
    const std::string expected = (all + "\r" + all + "\r" + all).toStdString();
    EXPECT_EQ(Text(), expected);
    // Letters of the publication's code page stay in its 8-bit style; the others went into one
    // Unicode style of the same look.
    EXPECT_FALSE(Editor().GetItem(0)->IsUnicode());
    EXPECT_EQ(Editor().RVData().GetItemTextRaw(0), "Pr");
    TRVStyle& style = *window.framePublic->RVStyle1;
    ASSERT_EQ(style.TextStyles().Count(), 2);
    EXPECT_TRUE(style.TextStyles()[1].Unicode);
    EXPECT_EQ(style.TextStyles()[1].FontName, style.TextStyles()[0].FontName);
    EXPECT_EQ(window.framePublic->cmbFont->currentText(), font);

    // Backspace takes each of the last two letters whole, with its variation selector.
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    const QStringList last = samples.back().LetterList();
    ASSERT_GE(last.size(), 2);
    const std::string removed = (last[last.size() - 2] + last.back()).toStdString();
    const std::string shortened = expected.substr(0, expected.size() - removed.size());
    EXPECT_EQ(Text(), shortened);

    const QString path = PathOf("world.rvf");
    dialogs.ChooseNextFile(path.toStdString(), 1);
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    EXPECT_EQ(Text(), "");
    dialogs.ChooseNextFile(path.toStdString(), 1);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    EXPECT_EQ(Text(), shortened);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserWorldScripts, ATextFileOpensWithEveryCharacterUnderEachTextFilter)
{
    // Text in every script saved as Unicode text: opened again with the Unicode filter and with
    // automatic detection it comes back letter for letter, though the publication's one text
    // style is 8-bit, and saved again it writes the same file. Czech saved as 8-bit text opens
    // whole under the two other filters.
    OpenPublication();
    QString all;
    for (const WorldScriptSample& sample : WorldScriptSamples())
        all += (all.isEmpty() ? "" : "\n") + sample.Text();
    QApplication::clipboard()->setText(all);
    Press(Qt::Key_V, Qt::ControlModifier);
    const std::string expected = QString(all).replace(QChar('\n'), QChar('\r')).toStdString();
    ASSERT_EQ(Text(), expected);

    TframePublic& frame = *window.framePublic;
    // New, then Open of the file under the filter; the text it shows.
    const auto NewThenOpen = [&](const QString& file, TrvFileImportFilter filter) {
        ClickToolButtonOf(frame.rvActionNew1);
        EXPECT_EQ(Text(), "");
        dialogs.ChooseNextFile(file.toStdString(), OpenEntryOf(filter));
        ClickToolButtonOf(frame.rvActionOpen1);
        return Text();
    };
    const QString path = PathOf("svet.txt");
    dialogs.ChooseNextFile(path.toStdString(), EntryOf(frame.rvActionSaveAs1->Filter, ffeTextUnicode));
    dialogs.AnswerNext(qv::mrYes);
    ClickToolButtonOf(frame.rvActionSaveAs1);
    const std::string saved = FileText(path);
    ASSERT_EQ(saved.substr(0, 2), "\xFF\xFE");

    for (const TrvFileImportFilter filter : {ffiTextUnicode, ffiTextAuto}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(NewThenOpen(path, filter), expected);
        dialogs.AnswerNext(qv::mrYes);
        ClickToolButtonOf(frame.rvActionSave1);
        EXPECT_EQ(FileText(path), saved);
    }

    // Text of the code page saved as 8-bit text opens alike under the 8-bit filter and automatic
    // detection.
    ClickToolButtonOf(frame.rvActionNew1);
    OpenPublication();
    const QString czech = QString::fromUtf8("Příliš žluťoučký kůň");
    Type(czech);
    const QString ansi = PathOf("cesky.txt");
    dialogs.ChooseNextFile(ansi.toStdString(), EntryOf(frame.rvActionSaveAs1->Filter, ffeTextANSI));
    dialogs.AnswerNext(qv::mrYes);
    ClickToolButtonOf(frame.rvActionSaveAs1);
    for (const TrvFileImportFilter filter : {ffiTextANSI, ffiTextAuto}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(NewThenOpen(ansi, filter), czech.toStdString());
    }
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}
