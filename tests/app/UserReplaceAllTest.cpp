// Replace All in the publication's Replace dialog replaces every match that Find Next and Replace
// find one by one, with the same result for each: a match whose letters lie in runs of different
// styles ("a" regular and "b" bold) among them, and a match that starts its run, which keeps the
// run's style searched up as down. The whole of it is one undo step.
#include "UserWindow.h"

#include "platform/CodePage.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVUni.h"

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

struct UserReplaceAll : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The publication as the user sees it: its paragraphs one a line, each run of text with its
    // weight and slant ("B" bold, "I" italic) before it, e.g. "xa|B:by".
    std::string Runs()
    {
        TCustomRVFormattedData& data = Editor().RVData();
        std::string result;
        for (int i = 0; i < data.GetItemCount(); ++i) {
            if (i > 0)
                result += data.IsParaStart(i) ? "\n" : "|";
            TCustomRVItemInfo& item = *data.GetItem(i);
            const TFontInfo& font = Editor().GetStyle()->TextStyles()[data.GetActualStyle(item)];
            if (font.Style & qv::fsBold)
                result += "B";
            if (font.Style & qv::fsItalic)
                result += "I";
            if (font.Style & (qv::fsBold | qv::fsItalic))
                result += ":";
            const std::string& raw = data.GetItemTextRaw(i);
            result += item.IsUnicode()
                ? qv::Utf16ToUtf8(RawUnicodeToWideString(raw))
                : qv::Utf16ToUtf8(RawUnicodeToWideString(AnsiToRawUnicode(data.GetStyleCodePage(data.GetItemStyle(i)), raw)));
        }
        return result;
    }

    // Types the text into a new publication: "*" turns bold on or off with its tool button, "/"
    // italic, "\n" is Enter.
    void Write(const std::string& text)
    {
        OpenPublication();
        if (Editor().Modified) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
            OpenPublication();
        }
        for (const char c : text) {
            if (c == '*')
                ClickToolButtonOf(window.framePublic->rvActionFontBold1);
            else if (c == '/')
                ClickToolButtonOf(window.framePublic->rvActionFontItalic1);
            else if (c == '\n')
                Press(Qt::Key_Return);
            else
                Type(QString(QChar(c)));
        }
    }

    // Opens the Replace dialog from the start of the publication (searching down) or its end
    // (up) with the texts typed in.
    qv::TReplaceDialog& ReplaceDialog(const char* find, const char* replacement, bool down)
    {
        Press(down ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
        Type(QString::fromUtf8(find));
        Press(Qt::Key_Tab);
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Delete);
        Type(QString::fromUtf8(replacement));
        for (QRadioButton* direction : dialog.findChildren<QRadioButton*>())
            if (direction->text() == (down ? QStringLiteral("&Dolů") : QStringLiteral("N&ahoru")))
                Click(direction);
        EXPECT_EQ(dialog.Down(), down);
        return dialog;
    }
};

TEST_F(UserReplaceAll, ReplacesEveryMatchThatReplaceFindsAsReplaceDoes)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* replaced; // the text of the publication after it
    };
    const Case cases[] = {
        // Runs emptied by a replacement by nothing go, and the runs around them join (or the
        // paragraph keeps its empty run); a run keeps what other matches leave of it.
        {"x*ab*y", "ab", "", "xy"},
        {"xab*ab*y", "ab", "", "xy"},
        {"x*abab*y\n*ab*z", "ab", "", "xy\nz"},
        {"x\n*ab*\ny", "ab", "", "x\n\ny"},
        {"xab*ab*y/ab/ab*xab*z", "ab", "", "xyxz"},
        // A replacement that keeps the run, and one its code page lacks, in a Unicode copy.
        {"xab* ab *yabz", "ab", "QR", "xQR QR yQRz"},
        {"x*ab*yab z", "ab", "\xCE\xB1", "x\xCE\xB1y\xCE\xB1 z"},
        // A match that starts its run (or is the whole run) keeps the run's style, searched down
        // or up.
        {"x*ab*y", "ab", "QR", "xQRy"},
        {"x*abc*y", "ab", "QR", "xQRcy"},
        // Letters of two runs are no match for either: the search finds matches inside a run.
        {"xa*by*z", "ab", "Q", "xabyz"},
    };
    for (const Case& c : cases) {
        for (const bool down : {true, false}) {
            SCOPED_TRACE(std::string(c.text) + (down ? " down" : " up"));
            const bool found = std::string(c.replaced) != QString(c.text).remove('*').remove('/').toStdString();
            // Replace, clicked until there is nothing more to find (and not going on from the
            // other end).
            Write(c.text);
            const std::string written = Runs();
            {
                qv::TReplaceDialog& dialog = ReplaceDialog(c.find, c.replacement, down);
                const size_t boxes = dialogs.Boxes().size();
                if (found)
                    dialogs.AnswerNext(qv::mrNo);
                for (int click = 0; click < 20 && dialogs.Boxes().size() == boxes; ++click)
                    Click(dialog.ReplaceButton());
                EXPECT_TRUE(dialogs.AllAnswersUsed());
                CloseWithEscape(dialog);
            }
            const std::string byReplace = Runs();
            EXPECT_EQ(QString::fromStdString(byReplace).remove(QRegularExpression("[BI]+:")).remove('|').toStdString(),
                c.replaced);

            // Replace All on the same text.
            Write(c.text);
            ASSERT_EQ(Runs(), written);
            {
                qv::TReplaceDialog& dialog = ReplaceDialog(c.find, c.replacement, down);
                if (found)
                    dialogs.AnswerNext(qv::mrNo);
                Click(dialog.ReplaceAllButton());
                EXPECT_TRUE(dialogs.AllAnswersUsed());
                CloseWithEscape(dialog);
            }
            EXPECT_EQ(Runs(), byReplace);
            if (!found)
                continue;
            // One undo step takes it all back, and one redo makes it again.
            Press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Runs(), written);
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(Runs(), byReplace);
        }
    }
}

}
