// Letters written with combining marks (pointed Hebrew, vowelled Arabic, a Latin letter with its
// accent as a character of its own) are whole letters wherever a user meets them: the caret never
// stands between a letter and its marks, the find and replace dialogs find and replace whole
// letters, and a click, a drag and a double-click on such letters go where Qt's layout of the
// line puts the cursor.
#include "UserWindow.h"

#include "platform/FindDialogs.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/ui/ZozaRizaActions_Search.h"

#include <QClipboard>

namespace {

const QString Pointed = QString::fromUtf8("שָׁלוֹם");
// U+0301 after the e.
const QString Accented = QString::fromUtf8("cafe\u0301");
const QString Hebrew = QString::fromUtf8("שלום ");

struct UserLettersWithMarks : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    QString Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)); }
    // The selection as Ctrl+C copies it.
    static QString Copied()
    {
        QApplication::clipboard()->clear();
        Press(Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }
    // The messages shown since the test began that are errors.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& box : dialogs.Boxes())
            if (box.type == qv::MsgDlgType::Error)
                errors.push_back(box.text);
        return errors;
    }
    // Clears the publication and writes the text into it.
    void Write(const QString& text)
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        Press(Qt::Key_Delete);
        ASSERT_TRUE(Text().isEmpty()) << Text().toStdString();
        Type(text);
    }
};

// A Replace All that never ends would hang the test: each replacement goes through the action's
// hook, which throws after far more replacements than the texts hold, so that such a fault fails
// the test instead.
struct ReplacementsBounded {
    explicit ReplacementsBounded(TrvActionReplace& action)
        : Action(action)
    {
        Action.OnReplacing = [this](TrvActionReplace&, TCustomZozaRizaEdit&, const std::string&) {
            if (++Count > 1000)
                throw std::runtime_error("Replace All does not end");
        };
    }
    ~ReplacementsBounded() { Action.OnReplacing = nullptr; }
    TrvActionReplace& Action;
    int Count = 0;
};

} // namespace

// A match must be whole letters. A text shows the same whether its accented letters are stored
// precomposed or as a letter and its marks, and the find dialog finds the same in both: in
// "café" precomposed, "e" finds nothing, so in "cafe" + U+0301 it finds nothing either (rather
// than half a letter, or the letter with an accent the user did not ask for), and so for a
// Hebrew letter without its points. A match that starts or ends inside a letter is skipped and
// the search goes on.
TEST_F(UserLettersWithMarks, FindSelectsWholeLettersOnly)
{
    struct Case {
        QString Document, Find;
        // The document after Find Next from its start and "#" typed: the match replaced by it, or
        // (nothing found) "#" at the start.
        QString Typed;
    };
    const Case cases[] = {
        {"abc " + Pointed, QString::fromUtf8("ש"), "#abc " + Pointed},
        {"abc " + Pointed, QString::fromUtf8("שָׁ"), QString::fromUtf8("abc #לוֹם")},
        // "לו" ends between the vav and its holam.
        {"abc " + Pointed, QString::fromUtf8("לו"), "#abc " + Pointed},
        {"abc " + Pointed, QString::fromUtf8("לוֹ"), QString::fromUtf8("abc שָׁ#ם")},
        // The first "e" carries the accent; the second stands alone. Typed after Hebrew, the
        // letters and the accent are one text of the Unicode style; typed alone, "cafe" is
        // 8-bit text and the accent, which its code page lacks, a text of its own.
        {Hebrew + Accented + " e", "e", Hebrew + Accented + " #"},
        {Hebrew + Accented + " e", QString::fromUtf8("e\u0301"), Hebrew + "caf# e"},
        {Accented + " e", "e", Accented + " #"},
        // The accent alone starts inside the letter.
        {Hebrew + Accented + " e", QString::fromUtf8("\u0301"), "#" + Hebrew + Accented + " e"},
        {Accented + " e", QString::fromUtf8("\u0301"), "#" + Accented + " e"},
    };
    OpenPublication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Find.toStdString() + " in " + c.Document.toStdString());
        Write(c.Document);
        Press(Qt::Key_Home, Qt::ControlModifier);
        const size_t boxes = dialogs.Boxes().size();
        qv::TFindDialog& find = OpenSearchDialog(window.framePublic->rvActionFind1);
        Type(c.Find);
        Click(find.FindNextButton());
        CloseWithEscape(find);
        const bool found = c.Typed != "#" + c.Document;
        // Nothing found says so, and nothing else is said.
        ASSERT_EQ(dialogs.Boxes().size(), boxes + (found ? 0 : 1)) << dialogs.Boxes().back().text;
        if (!found) {
            EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Information) << dialogs.Boxes().back().text;
        }
        Type("#");
        EXPECT_EQ(Text().toStdString(), c.Typed.toStdString());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Replace All replaces whole letters, never a letter without its marks, and returns.
TEST_F(UserLettersWithMarks, ReplaceAllReplacesWholeLettersAndEnds)
{
    struct Case {
        QString Document, Find, Replacement, Replaced;
        int Count;
    };
    const Case cases[] = {
        {Pointed, QString::fromUtf8("ש"), QString::fromUtf8("א"), Pointed, 0},
        {Pointed + " " + Pointed, QString::fromUtf8("שָׁ"), QString::fromUtf8("א"),
            QString::fromUtf8("אלוֹם אלוֹם"), 2},
        {Accented + " e", "e", "x", Accented + " x", 1},
    };
    OpenPublication();
    ReplacementsBounded bounded(*window.framePublic->rvActionReplace1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Find.toStdString() + " in " + c.Document.toStdString());
        Write(c.Document);
        Press(Qt::Key_Home, Qt::ControlModifier);
        bounded.Count = 0;
        qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
        Type(c.Find);
        Press(Qt::Key_Tab);
        Type(c.Replacement);
        // After a replacement the dialog offers to go on from the start: not taken.
        if (c.Count > 0)
            dialogs.AnswerNext(qv::mrNo);
        Click(dialog.ReplaceAllButton());
        CloseWithEscape(dialog);
        EXPECT_EQ(bounded.Count, c.Count);
        EXPECT_EQ(Text().toStdString(), c.Replaced.toStdString());
        EXPECT_TRUE(dialogs.AllAnswersUsed());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A click right after "cafe" of "café" (its accent a character of its own) puts the caret after
// the accent: the Hebrew word typed there follows the whole letter, and every letter of it lands
// in its place.
TEST_F(UserLettersWithMarks, TextTypedAfterAClickBesideAnAccentFollowsTheLetter)
{
    OpenPublication();
    Type(Accented);
    TRVEditRVData& data = Editor().EditData();
    // "cafe" is 8-bit text of the default style; the accent, which its code page lacks, a text
    // of the Unicode style after it.
    ASSERT_EQ(data.GetItemCount(), 2);
    const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(0);
    Click(PublicationViewport(),
        QPoint(piece.Left + piece.Width - 1 - Editor().HPos(), piece.Top + piece.Height / 2 - Editor().VPos()));
    Type(QString::fromUtf8("שלום"));
    EXPECT_EQ(Text().toStdString(), (Accented + QString::fromUtf8("שלום")).toStdString());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
