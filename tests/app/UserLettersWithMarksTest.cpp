// Letters written with combining marks (pointed Hebrew, vowelled Arabic, a Latin letter with its
// accent as a character of its own) are whole letters wherever a user meets them: the caret never
// stands between a letter and its marks, the find and replace dialogs find and replace whole
// letters, and a click, a drag and a double-click on such letters go where Qt's layout of the
// line puts the cursor.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/FindDialogs.h"
#include "platform/Graphics.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "support/ShapedText.h"

#include <QClipboard>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>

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
    // The colour of the text typed next, from the palette of the font colour's tool button.
    void Colour(qv::TColor color)
    {
        ClickToolButtonOf(window.framePublic->rvActionFontColor1);
        TfrmColor* palette = window.framePublic->rvActionFontColor1->Palette();
        ASSERT_NE(palette, nullptr);
        for (TRVPaletteButton* button : palette->Buttons())
            if (button->Color == color) {
                Click(button);
                // The palette closes and the window is active again.
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                return;
            }
        FAIL() << "no button of the colour in the palette";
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

// A Shift+click or a drag that ends right after "cafe" of "café x" (the accent a text of its
// own) ends after the accent: the selection holds the whole letter.
TEST_F(UserLettersWithMarks, ASelectionEndingBesideAnAccentOfItsOwnTakesTheAccent)
{
    OpenPublication();
    Type(Accented + " x");
    TRVEditRVData& data = Editor().EditData();
    ASSERT_GE(data.GetItemCount(), 2);
    ASSERT_EQ(data.GetItemLength(0), 4);
    const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(0);
    const int y = piece.Top + piece.Height / 2 - Editor().VPos();
    const QPoint start(piece.Left + 1 - Editor().HPos(), y);
    // Right of the middle of the "e", and right of the letter's end.
    for (const int x : {piece.Left + piece.Width - 2, piece.Left + piece.Width}) {
        SCOPED_TRACE(x);
        const QPoint end(x - Editor().HPos(), y);
        Press(Qt::Key_Home, Qt::ControlModifier);
        Click(PublicationViewport(), end, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(Copied().toStdString(), Accented.toStdString()) << "Shift+click";
        Press(Qt::Key_End, Qt::ControlModifier);
        Drag(PublicationViewport(), start, end);
        EXPECT_EQ(Copied().toStdString(), Accented.toStdString()) << "a drag";
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A double-click on "café" of "café x" (the accent a text of its own) selects the whole word with
// its accent, so that typing over it leaves no accent behind.
TEST_F(UserLettersWithMarks, AWordSelectedWholeTakesTheAccentOfItsOwn)
{
    OpenPublication();
    Type(Accented + " x");
    TRVEditRVData& data = Editor().EditData();
    ASSERT_GE(data.GetItemCount(), 2);
    ASSERT_EQ(data.GetItemLength(0), 4);
    const TRVDrawLineInfo* const piece = data.DrawItems.GetItem(0);
    const QPoint middle(
        piece->Left + piece->Width / 2 - Editor().HPos(), piece->Top + piece->Height / 2 - Editor().VPos());
    QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, middle);
    Settle();
    EXPECT_EQ(Copied().toStdString(), Accented.toStdString());
    Type("tea");
    EXPECT_EQ(Text().toStdString(), "tea x");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A drag in word mode that starts in "café" of "xy café" and goes back to the word before it
// anchors after the accent: Delete leaves no accent alone.
TEST_F(UserLettersWithMarks, AWordModeDragAnchorsAfterTheAccentOfItsOwn)
{
    OpenPublication();
    Type("xy " + Accented);
    TRVEditRVData& data = Editor().EditData();
    ASSERT_GE(data.GetItemCount(), 2);
    const TRVDrawLineInfo* piece = data.DrawItems.GetItem(0);
    ASSERT_EQ(piece->Length, 7);
    const int y = piece->Top + piece->Height / 2 - Editor().VPos();
    // Where the caret stands after that many characters.
    auto edgeOf = [&](int characters) {
        Press(Qt::Key_Home);
        for (int k = 0; k < characters; ++k)
            Press(Qt::Key_Right);
        return qv::Caret::Current().Rect.Left;
    };
    const QPoint onA((edgeOf(4) + edgeOf(5)) / 2, y);
    const QPoint onX((edgeOf(0) + edgeOf(1)) / 2, y);
    Press(Qt::Key_End, Qt::ControlModifier);
    Drag(PublicationViewport(), onA, onX);
    EXPECT_EQ(Copied().toStdString(), ("xy " + Accented).toStdString());
    Press(Qt::Key_Delete);
    EXPECT_EQ(Text().toStdString(), "");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

namespace {

// Lines of letters with marks: pointed Hebrew, vowelled Arabic, and pointed Hebrew between Latin
// words. Each has two words at least, for the double-click.
const QString MarkedLines[] = {
    QString::fromUtf8("שָׁלוֹם עוֹלָם"),
    QString::fromUtf8("مَرْحَبًا بِالْعَالَمِ"),
    QString::fromUtf8("abc שָׁלוֹם def"),
};

// The letters of a text (its grapheme clusters) as ranges of units.
std::vector<std::pair<int, int>> Letters(const QString& text)
{
    std::vector<std::pair<int, int>> letters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0, next = finder.toNextBoundary(); next > at; at = next, next = finder.toNextBoundary())
        letters.emplace_back(int(at), int(next));
    return letters;
}

// The publication with one line in a large size, and Qt's layout of the same line to click it
// by.
struct ClickedLine {
    UserLettersWithMarks& Test;
    QString Text;
    std::unique_ptr<ShapedLine> Reference;
    QRect Screen; // where the line's pieces stand, in the viewport's coordinates

    ClickedLine(UserLettersWithMarks& test, const QString& text)
        : Test(test)
        , Text(text)
    {
    }

    // Writes the line and sets it in 28 points through the size box, as the user does.
    void Write()
    {
        Test.Write(Text);
        UserWindow::Press(Qt::Key_Home, Qt::ControlModifier);
        UserWindow::Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        UserWindow::Click(Test.window.framePublic->cmbFontSize);
        UserWindow::Press(Qt::Key_A, Qt::ControlModifier);
        UserWindow::Type("28");
        UserWindow::Press(Qt::Key_Return);
        UserWindow::Click(Test.PublicationViewport(), QPoint(2, 2));
        TZozaRizaEdit& editor = Test.Editor();
        const TFontInfo& font = editor.GetStyle()->TextStyles()[editor.EditData().GetItem(0)->StyleNo];
        ASSERT_EQ(font.Size, 28);
        const QString family = QString::fromStdString(qv::MapFaceName(font.FontName));
        Reference = std::make_unique<ShapedLine>(Text, LayoutFont(family, int(std::lround(font.Size * 96.0 / 72))));
        TRVEditRVData& data = editor.EditData();
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            Screen |= QRect(piece.Left - editor.HPos(), piece.Top - editor.VPos(), std::max(piece.Width, 1),
                piece.Height);
        }
        ASSERT_NEAR(Screen.width(), Reference->Width(), 4) << "the line is not measured as Qt's layout measures it";
    }
    // The point of the viewport over x of the reference, halfway down the line (the line's
    // width scaled to the reference's, which each letter's advance, rounded to pixels, may
    // change by a little).
    QPoint At(double x) const
    {
        return QPoint(Screen.left() + int(std::lround(x * Screen.width() / Reference->Width())), Screen.center().y());
    }
    // The x of the reference of the letter's leading (reading order's first) and trailing
    // edges. The letter's cell is that of its glyphs that advance (its marks' glyphs advance by
    // nothing and may stand out of it); Qt's cursorToX is no help here, as for a position inside
    // a letter it gives the next letter's place.
    std::pair<double, double> Edges(std::pair<int, int> letter) const
    {
        double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
        bool rightToLeft = false;
        for (const QGlyphRun& run : Reference->layout.glyphRuns(letter.first, letter.second - letter.first)) {
            const QList<QPointF> at = run.positions();
            const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
            rightToLeft = run.isRightToLeft();
            for (qsizetype g = 0; g < at.size() && g < advances.size(); ++g)
                if (advances[g].x() > 0) {
                    left = std::min(left, at[g].x());
                    right = std::max(right, at[g].x() + advances[g].x());
                }
        }
        return rightToLeft ? std::pair(right, left) : std::pair(left, right);
    }
    // The x of the reference a quarter of the letter's advance inside its leading or trailing
    // edge.
    double Inside(std::pair<int, int> letter, bool nearLeading) const
    {
        const auto [leading, trailing] = Edges(letter);
        return nearLeading ? leading + (trailing - leading) / 4 : trailing - (trailing - leading) / 4;
    }
    // The caret as a position in the line.
    int Caret() const { return GetLinearCaretPos(Test.Editor()); }
};

} // namespace

// A click on a letter with marks puts the caret beside it, on the side clicked, where Qt's layout
// puts the cursor, and Shift+Right then selects the letter with its marks; a drag selects the
// letters under it, a double-click the word.
TEST_F(UserLettersWithMarks, ClicksDragsAndDoubleClicksFollowTheDrawnLetters)
{
    OpenPublication();
    for (const QString& text : MarkedLines) {
        SCOPED_TRACE(text.toStdString());
        ClickedLine line(*this, text);
        line.Write();
        if (HasFatalFailure())
            return;
        const std::vector<std::pair<int, int>> letters = Letters(text);
        for (size_t n = 0; n < letters.size(); ++n) {
            const auto& letter = letters[n];
            const std::string letterText = text.mid(letter.first, letter.second - letter.first).toStdString();
            SCOPED_TRACE(letterText);
            for (const bool nearLeading : {true, false}) {
                SCOPED_TRACE(nearLeading ? "near its leading edge" : "near its trailing edge");
                const double x = line.Inside(letter, nearLeading);
                const int expected = nearLeading ? letter.first : letter.second;
                ASSERT_EQ(line.Reference->line.xToCursor(x), expected) << "Qt's layout puts the cursor elsewhere";
                Click(PublicationViewport(), line.At(x));
                EXPECT_EQ(line.Caret(), expected);
                // The caret stands on the edge clicked, or where runs of both directions meet,
                // on the edge of the letter on the other side of the place, as that is the same
                // place in the text.
                const int caretX = qv::Caret::Current().Rect.Left;
                const int edge = line.At(nearLeading ? line.Edges(letter).first : line.Edges(letter).second).x();
                int otherEdge = edge;
                if (nearLeading && n > 0)
                    otherEdge = line.At(line.Edges(letters[n - 1]).second).x();
                else if (!nearLeading && n + 1 < letters.size())
                    otherEdge = line.At(line.Edges(letters[n + 1]).first).x();
                EXPECT_LE(std::min(std::abs(caretX - edge), std::abs(caretX - otherEdge)), 3)
                    << "the caret at " << caretX << ", the letter's edge at " << edge << " or " << otherEdge;
                if (nearLeading) {
                    Press(Qt::Key_Right, Qt::ShiftModifier);
                    EXPECT_EQ(Copied().toStdString(), letterText);
                }
            }
        }
        // A drag inside the line's longest word, from inside its second letter to inside its
        // second to last, selects the letters from the one to the other (a drag across words
        // selects whole words).
        std::vector<std::pair<int, int>> inWord, longest;
        for (const auto& letter : letters) {
            if (text[letter.first] == QChar(' '))
                inWord.clear();
            else
                inWord.push_back(letter);
            if (inWord.size() > longest.size())
                longest = inWord;
        }
        inWord = longest;
        ASSERT_GE(inWord.size(), 4u);
        const auto from = inWord[1], to = inWord[inWord.size() - 2];
        Drag(PublicationViewport(), line.At(line.Inside(from, true)), line.At(line.Inside(to, false)));
        EXPECT_EQ(Copied().toStdString(), text.mid(from.first, to.second - from.first).toStdString());
        // A double-click on the middle of the last word's second letter selects the word.
        const int lastWord = int(text.lastIndexOf(QChar(' '))) + 1;
        const auto clicked = *std::find_if(letters.begin(), letters.end(), [&](auto l) { return l.first > lastWord; });
        const double middle = (line.Inside(clicked, true) + line.Inside(clicked, false)) / 2;
        QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, line.At(middle));
        Settle();
        EXPECT_EQ(Copied().trimmed().toStdString(), text.mid(lastWord).toStdString());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

namespace {

// The bands of rows of an image that hold ink, each with the columns its ink spans, from the top.
std::vector<QRect> InkLines(const QImage& image)
{
    std::vector<QRect> lines;
    QRect line;
    for (int y = 0; y < image.height(); ++y) {
        const QRect row = InkBounds(image, QRect(0, y, image.width(), 1));
        if (!row.isEmpty()) {
            line |= row;
        } else if (!line.isEmpty()) {
            lines.push_back(line);
            line = QRect();
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

// The line of a letter with its accent as a character of its own, and the same line with the
// accented letter of one character: they must look the same.
const QString Decomposed = QString::fromUtf8("Le cafe\u0301 noir");
const QString Precomposed = QString::fromUtf8("Le caf\u00E9 noir");

} // namespace

// An accent that is a character of its own sits on its letter as the accented letter of one
// character shows, on the screen and in print, however the two came into the text: read from RTF,
// typed one after the other (the letter then stays 8-bit text, the accent a text of the Unicode
// style after it), typed in bold after a regular letter (a text of another style), or pasted.
// In a fixed-pitch face, whose accent's glyph advances as a letter: none of its ink stands in the
// blank after the word.
TEST_F(UserLettersWithMarks, AnAccentOfItsOwnSitsOnItsLetter)
{
    const QString face = "Courier New";
    const std::vector<std::pair<const char*, std::function<void()>>> sources = {
        {"read from RTF", [this] {
             QFile file(PathOf("accent.rtf"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs72 "
                        "Le cafe\\u769?\\~noir\\par Le caf\\'e9\\~noir\\par}");
             file.close();
             dialogs.ChooseNextFile(PathOf("accent.rtf").toStdString(), OpenEntryOf(ffiRTF));
             ClickToolButtonOf(window.framePublic->rvActionOpen1);
         }},
        {"typed", [] {
             Type("Le caf");
             Type("e");
             Type(QString::fromUtf8("\u0301"));
             Type(" noir");
             Press(Qt::Key_Return);
             Type(Precomposed);
         }},
        {"typed in bold", [this] {
             Type("Le caf");
             Type("e");
             ClickToolButtonOf(window.framePublic->rvActionFontBold1);
             Type(QString::fromUtf8("\u0301"));
             ClickToolButtonOf(window.framePublic->rvActionFontBold1);
             Type(" noir");
             Press(Qt::Key_Return);
             Type(Precomposed);
         }},
        {"pasted", [] {
             QApplication::clipboard()->setText(Decomposed + "\n" + Precomposed);
             Press(Qt::Key_V, Qt::ControlModifier);
         }},
    };
    OpenPublication();
    for (const auto& [name, enter] : sources) {
        SCOPED_TRACE(name);
        if (name != sources.front().first) {
            // A new document in the face at 36 points, as the file's.
            Write("");
            Click(window.framePublic->cmbFont);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(face);
            Press(Qt::Key_Return);
            Click(window.framePublic->cmbFontSize);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("36");
            Press(Qt::Key_Return);
        }
        enter();
        ASSERT_EQ(QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).replace(QChar(0xA0), ' ').toStdString(),
            QString(Decomposed + "\r" + Precomposed).toStdString());
        const TFontInfo& font = Editor().GetStyle()->TextStyles()[Editor().EditData().GetItem(0)->StyleNo];
        ASSERT_EQ(font.FontName, face.toStdString());
        ASSERT_EQ(font.Size, 36);
        // The caret away from the lines.
        Press(Qt::Key_End, Qt::ControlModifier);
        Press(Qt::Key_Return);
        Press(Qt::Key_Return);
        auto compare = [](const QImage& image, const char* where) {
            std::vector<QRect> lines = InkLines(image);
            // The two lines of text are the widest (a printed page has its number besides).
            std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.width() > b.width(); });
            ASSERT_GE(lines.size(), 2u) << where;
            EXPECT_LE(std::abs(lines[0].width() - lines[1].width()), 1) << where;
            EXPECT_LT(InkMismatch(image, lines[0].adjusted(-2, -2, 2, 2), image, lines[1].adjusted(-2, -2, 2, 2)),
                0.02) << where << ": the accent stands elsewhere than on its letter";
            // The columns of the blanks of the precomposed line (those with no ink, and none
            // beside them) hold no ink in the other either: the letters of the face have cells of
            // one width.
            const QRect& decomposed = lines[0].top() < lines[1].top() ? lines[0] : lines[1];
            const QRect& precomposed = lines[0].top() < lines[1].top() ? lines[1] : lines[0];
            int inked = 0;
            for (int x = std::max(decomposed.left(), precomposed.left());
                 x <= std::min(decomposed.right(), precomposed.right()); ++x)
                if (InkBounds(image, QRect(x - 1, precomposed.top() - 2, 3, precomposed.height() + 4)).isEmpty()
                    && !InkBounds(image, QRect(x, decomposed.top() - 2, 1, decomposed.height() + 4)).isEmpty())
                    ++inked;
            EXPECT_EQ(inked, 0) << where << ": the accent stands in the blank after its word";
        };
        compare(PublicationOnScreen(), "on the screen");
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        compare(PrintedPage(), "on paper");
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

namespace {

// The pixels of the two areas of the image (of one size) whose ink differs: one is ink and the
// other is not.
int InkDifference(const QImage& image, const QRect& a, const QRect& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (qGray(image.pixel(a.left() + x, a.top() + y)) < 128)
                != (qGray(image.pixel(b.left() + x, b.top() + y)) < 128);
    return differing;
}

} // namespace

// "Le caf", a letter, then U+0301 as a key of its own and " noir" typed in the document's face
// and size: "Le caf" and the letter stay 8-bit text and the accent starts a text of the Unicode
// style, yet the accent is shaped with its letter as in one text: the line shows and prints as the
// same line pasted whole below it, held in one text. So also for an accent pasted on its own after
// its letter, and for one typed in another colour (a text of another style in the same font),
// which is drawn with its letter, in the letter's colour. Capitals too, whose accent stands higher.
TEST_F(UserLettersWithMarks, AnAccentTypedOnItsOwnIsShapedWithItsLetter)
{
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> sources = {
        {"typed", [](const QString& letter) {
             Type(letter);
             Type(QString::fromUtf8("\u0301"));
         }},
        {"pasted", [](const QString& letter) {
             Type(letter);
             QApplication::clipboard()->setText(QString::fromUtf8("\u0301"));
             Press(Qt::Key_V, Qt::ControlModifier);
         }},
        {"typed in another colour", [this](const QString& letter) {
             Type(letter);
             // Navy, which is as dark as black where the edges of its ink are told apart.
             Colour(qv::clNavy);
             Type(QString::fromUtf8("\u0301"));
             Colour(qv::clBlack);
         }},
    };
    OpenPublication();
    for (const QString letter : {"e", "E", "A"})
        for (const auto& [name, enter] : sources) {
            SCOPED_TRACE(letter.toStdString() + ", " + name);
            const QString line = "Le caf" + letter + QString::fromUtf8("\u0301 noir");
            // A new document, whose text is 8-bit text of its first style.
            if (Editor().Modified)
                dialogs.AnswerNext(qv::mrNo);
            ClickToolButtonOf(window.framePublic->rvActionNew1);
            OpenPublication();
            // At 36 points, where a pixel or two tells where the accent stands.
            Click(window.framePublic->cmbFontSize);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("36");
            Press(Qt::Key_Return);
            Type("Le caf");
            enter(letter);
            Type(" noir");
            Press(Qt::Key_Return);
            Colour(qv::clBlack);
            // The same line in one text.
            QApplication::clipboard()->setText(line);
            Press(Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(Text().toStdString(), (line + "\r" + line).toStdString());
            TRVEditRVData& data = Editor().EditData();
            ASSERT_GE(data.GetItemCount(), 3);
            ASSERT_EQ(data.GetItemTextA(0), ("Le caf" + letter).toStdString()) << "the letter is not text of its own";
            ASSERT_NE(data.GetItemStyle(0), data.GetItemStyle(1));
            // Unicode text is held as UTF-16 little-endian.
            std::string raw;
            for (QChar c : line) {
                raw += static_cast<char>(c.unicode() & 0xFF);
                raw += static_cast<char>(c.unicode() >> 8);
            }
            int whole = 0;
            for (int i = 0; i < data.GetItemCount(); ++i)
                whole += data.GetItemTextRaw(i) == raw;
            ASSERT_EQ(whole, 1) << "the pasted line is not one text";
            // The caret away from the lines.
            Press(Qt::Key_End, Qt::ControlModifier);
            Press(Qt::Key_Return);
            Press(Qt::Key_Return);
            auto compare = [](const QImage& image, const char* where) {
                // The two lines of text are the widest bands of ink (a printed page has its number
                // besides).
                std::vector<QRect> lines = InkLines(image);
                std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.width() > b.width(); });
                ASSERT_GE(lines.size(), 2u) << where;
                if (lines[0].top() > lines[1].top())
                    std::swap(lines[0], lines[1]);
                const QRect split = InkBounds(image, QRect(0, lines[0].top(), image.width(), lines[0].height()));
                const QRect one = InkBounds(image, QRect(0, lines[1].top(), image.width(), lines[1].height()));
                EXPECT_EQ(split.width(), one.width()) << where;
                EXPECT_EQ(split.left(), one.left()) << where;
                // The same pixels, from the line's top (the accent's) down to its base.
                const int height = std::max(split.height(), one.height());
                const QRect a(split.left() - 2, split.bottom() + 1 - height, split.width() + 4, height);
                const QRect b(a.left(), one.bottom() + 1 - height, a.width(), height);
                EXPECT_EQ(InkDifference(image, a, b), 0) << where << ": the accent is not drawn as in one text";
            };
            compare(PublicationOnScreen(), "on the screen");
            ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
            // At 300 dots an inch.
            compare(PrintedPage(QSize(2480, 3508)), "on paper");
            // Both lines read as typed on the printed page.
            int read = 0;
            for (const PdfLine& printed : PrintedLines())
                read += QString::fromStdString(printed.Text).normalized(QString::NormalizationForm_C)
                    == line.normalized(QString::NormalizationForm_C);
            EXPECT_EQ(read, 2) << "the printed page does not read the line twice";
        }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

namespace {

// The ink (pixels darker than mid grey) of an image as a grid, read once row by row, without the
// rules of tables drawn on it: every run of ink across or down at least `longest` pixels long
// (longer than any stroke of a letter) is taken out.
struct InkWithoutRules {
    int Width, Height;
    std::vector<char> Ink;

    InkWithoutRules(const QImage& drawn, int longest)
        : Width(drawn.width())
        , Height(drawn.height())
        , Ink(size_t(Width) * size_t(Height))
    {
        const QImage image = drawn.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < Height; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < Width; ++x)
                Ink[At(x, y)] = qGray(row[x]) < 128;
        }
        // Runs are found on the ink as drawn, across and down alike, before any is cleared.
        std::vector<char> rule(Ink.size());
        auto mark = [&](int count, int length, auto at) {
            for (int i = 0; i < count; ++i)
                for (int k = 0, from = 0; k <= length; ++k)
                    if (k == length || !Ink[at(i, k)]) {
                        if (k - from >= longest)
                            for (int j = from; j < k; ++j)
                                rule[at(i, j)] = 1;
                        from = k + 1;
                    }
        };
        mark(Height, Width, [&](int y, int x) { return At(x, y); });
        mark(Width, Height, [&](int x, int y) { return At(x, y); });
        for (size_t i = 0; i < Ink.size(); ++i)
            Ink[i] = Ink[i] && !rule[i];
    }
    size_t At(int x, int y) const { return size_t(y) * size_t(Width) + size_t(x); }
    bool InkAt(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height && Ink[At(x, y)]; }
    // The bounding box of the ink within the rows.
    QRect Bounds(int top, int bottom) const
    {
        QRect bounds;
        for (int y = top; y <= bottom; ++y) {
            int left = Width, right = -1;
            for (int x = 0; x < Width; ++x)
                if (Ink[At(x, y)]) {
                    left = std::min(left, x);
                    right = x;
                }
            if (right >= 0)
                bounds |= QRect(left, y, right - left + 1, 1);
        }
        return bounds;
    }
    // The bands of rows that hold ink, each with the columns its ink spans, from the top.
    std::vector<QRect> Lines() const
    {
        std::vector<QRect> lines;
        for (int y = 0, from = -1; y <= Height; ++y) {
            const bool inked = y < Height && std::any_of(Ink.begin() + At(0, y), Ink.begin() + At(0, y) + Width, [](char c) { return c; });
            if (inked && from < 0)
                from = y;
            else if (!inked && from >= 0) {
                lines.push_back(Bounds(from, y - 1));
                from = -1;
            }
        }
        return lines;
    }
    // The pixels of the two areas (of one size) whose ink differs.
    int Difference(const QRect& a, const QRect& b) const
    {
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += InkAt(a.left() + x, a.top() + y) != InkAt(b.left() + x, b.top() + y);
        return differing;
    }
};

} // namespace

// A combining mark typed as a key of its own after its letter (a Hebrew point, an Arabic vowel
// sign, a Devanagari nukta or virama, a Thai tone mark, a Latin accent) sits on its letter as in
// the same line pasted whole below it, held in one text: on the screen and on the printed page,
// in every script and either reading order, at the root of the document, in a cell and in a cell
// of a table in a cell. So also for marks typed in another colour, a text of another style in the
// same font, in the regular face, in bold and in italic. Where the letter ends a text and the mark
// starts the next, the letter's text draws the mark on it; a right-to-left line shows the
// letter's text right of the mark's.
TEST_F(UserLettersWithMarks, AMarkTypedOnItsOwnSitsOnItsLetterInEveryScript)
{
    struct Word {
        const char* Script;
        bool RightToLeft; // typed into a right-to-left paragraph
        QString Before, Letter, Mark, After;
        // Whether the face has a bold of its own (not one made by emboldening).
        bool Bold = true;
    };
    const Word words[] = {
        {"Latin", false, "Le caf", "e", QString::fromUtf8("\u0301"), " noir"},
        {"Latin read right to left", true, "Le caf", "e", QString::fromUtf8("\u0301"), " noir"},
        {"Hebrew qamats", true, QString::fromUtf8("שלו"), QString::fromUtf8("ם"), QString::fromUtf8("\u05B8"),
            QString::fromUtf8(" עולם")},
        {"Hebrew dagesh", true, QString::fromUtf8("ש"), QString::fromUtf8("ב"), QString::fromUtf8("\u05BC"),
            QString::fromUtf8("ת שלום")},
        {"Arabic fatha", true, QString::fromUtf8("كت"), QString::fromUtf8("ب"), QString::fromUtf8("\u064E"),
            QString::fromUtf8(" جميل")},
        {"Arabic shadda and kasra", true, QString::fromUtf8("م"), QString::fromUtf8("د"),
            QString::fromUtf8("\u0651\u0650"), QString::fromUtf8(" الكتاب")},
        {"Devanagari virama", false, QString::fromUtf8("वा"), QString::fromUtf8("क"), QString::fromUtf8("\u094D"),
            QString::fromUtf8(" नम"), false},
        {"Thai tone mark", false, QString::fromUtf8("ไป "), QString::fromUtf8("ก"), QString::fromUtf8("\u0E49"),
            QString::fromUtf8("าว")},
    };
    enum class Place { Root, Cell, NestedCell };
    const std::pair<Place, const char*> places[] = {
        {Place::Root, "at the root"}, {Place::Cell, "in a cell"}, {Place::NestedCell, "in a nested cell"}};
    TframePublic& f = *window.framePublic;
    const std::pair<QAction*, const char*> faces[] = {
        {nullptr, "regular"}, {f.rvActionFontBold1, "bold"}, {f.rvActionFontItalic1, "italic"}};
    struct Case {
        const Word& Typed;
        std::pair<Place, const char*> Where;
        std::pair<QAction*, const char*> Face;
        bool InColour; // the marks typed in navy
    };
    // As typed at the root; in another colour in every face at the root and in a cell, and in the
    // regular face in a nested cell.
    std::vector<Case> cases;
    for (const Word& word : words) {
        cases.push_back({word, places[0], faces[0], false});
        for (const auto& place : {places[0], places[1]})
            for (const auto& face : faces)
                if (word.Bold || face.first != f.rvActionFontBold1)
                    cases.push_back({word, place, face, true});
        cases.push_back({word, places[2], faces[0], true});
    }
    OpenPublication();
    for (const Case& c : cases) {
        const Word& word = c.Typed;
        SCOPED_TRACE(std::string(word.Script) + ", " + c.Where.second + ", " + c.Face.second
            + (c.InColour ? ", the marks in another colour" : ""));
        const QString line = word.Before + word.Letter + word.Mark + word.After;
        if (Editor().Modified)
            dialogs.AnswerNext(qv::mrNo);
        ClickToolButtonOf(f.rvActionNew1);
        OpenPublication();
        if (c.Where.first != Place::Root) {
            InsertTable(1, 1);
            Click(PublicationViewport(), CellCentre(0, 0, 0));
            ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
        }
        if (c.Where.first == Place::NestedCell) {
            InsertTable(1, 1);
            ASSERT_NE(Editor().InplaceEditEditor()->InplaceEditEditor(), nullptr);
        }
        // At 36 points, where a pixel or two tells where the mark stands.
        Click(f.cmbFontSize);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("36");
        Press(Qt::Key_Return);
        if (c.Face.first)
            ClickToolButtonOf(c.Face.first);
        if (word.RightToLeft) {
            // Paragraph, Right to Left in the menu.
            f.rvActionParaRTL1->trigger();
            Settle();
        }
        Type(word.Before);
        Type(word.Letter);
        if (c.InColour)
            Colour(qv::clNavy);
        for (const QChar mark : word.Mark)
            Type(QString(mark));
        if (c.InColour)
            Colour(qv::clBlack);
        Type(word.After);
        Press(Qt::Key_Return);
        // The same line in one text.
        QApplication::clipboard()->setText(line);
        Press(Qt::Key_V, Qt::ControlModifier);
        // The text of the place typed in: the editor of the innermost cell.
        TCustomZozaRizaEdit* typedIn = &Editor();
        while (typedIn->InplaceEditEditor())
            typedIn = typedIn->InplaceEditEditor();
        ASSERT_EQ(QString::fromStdU16String(GetLinearTextW(*typedIn, 0, -1)).toStdString(),
            (line + "\r" + line).toStdString());
        // The caret away from the lines.
        Press(Qt::Key_Return);
        Press(Qt::Key_Return);
        auto compare = [](const QImage& drawn, int em, const char* output) {
            const InkWithoutRules image(drawn, em * 5 / 2);
            // The two lines of text are the widest bands of ink (a printed page has its number
            // besides).
            std::vector<QRect> lines = image.Lines();
            std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.width() > b.width(); });
            ASSERT_GE(lines.size(), 2u) << output;
            if (lines[0].top() > lines[1].top())
                std::swap(lines[0], lines[1]);
            const QRect split = lines[0], one = lines[1];
            EXPECT_EQ(split.width(), one.width()) << output;
            EXPECT_EQ(split.left(), one.left()) << output;
            // The same pixels, from the line's top down to its base.
            const int height = std::max(split.height(), one.height());
            const QRect a(split.left() - 2, split.bottom() + 1 - height, split.width() + 4, height);
            const QRect b(a.left(), one.bottom() + 1 - height, a.width(), height);
            EXPECT_EQ(image.Difference(a, b), 0) << output << ": the mark is not drawn as in one text";
        };
        // 36 points are 48 pixels on the screen, 150 dots on the page at 300 dots an inch.
        compare(PublicationOnScreen(), 48, "on the screen");
        ClickToolButtonOf(f.rvActionQuickPrint1);
        // Only the top of the page, where both lines stand, at 300 dots an inch.
        const QString rendered = folder.filePath("top-of-page");
        Run("pdftoppm", {"-png", "-singlefile", "-scale-to-x", "2480", "-scale-to-y", "3508", "-W", "2480", "-H", "1200",
                            QString::fromStdString(printer.PdfPath), rendered});
        compare(QImage(rendered + ".png"), 150, "on paper");
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
