// The controls of the reading direction (embeddings, overrides and isolates) typed into the
// publication in a face that maps them to a visible glyph, as some installed faces do: they take
// no room and draw nothing, so each line looks as the same letters without them.
#include "UserWindow.h"

#include "richtext/core/RVUni.h"
#include "support/ShapedText.h"

#include <QFontDatabase>

namespace {

struct UserDirectionControls : UserWindow {
    // Latin letters and a black square for U+202A-202E and U+2066-2069 (tests/data/fonts),
    // installed before the window lists the faces.
    static void SetUpTestSuite()
    {
        face = QFontDatabase::addApplicationFont(QString(QV_TEST_DATA) + "/fonts/visible-controls.ttf");
    }
    static void TearDownTestSuite() { QFontDatabase::removeApplicationFont(face); }
    static inline int face = -1;

    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // Chooses a face for what is typed next in the font box, as a user does.
    void ChooseFont(const QString& face)
    {
        Click(window.framePublic->cmbFont);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(face);
        Press(Qt::Key_Return);
    }

    // Sets the size of what is typed next in the size box, as a user does.
    void ChooseSize(int points)
    {
        Click(window.framePublic->cmbFontSize);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(QString::number(points));
        Press(Qt::Key_Return);
    }

    // The text of a piece.
    std::u16string PieceText(const TRVDrawLineInfo& piece)
    {
        TRVEditRVData& data = Editor().EditData();
        const std::string& raw = data.GetItemTextRaw(piece.ItemNo);
        const std::u16string text = data.GetItem(piece.ItemNo)->IsUnicode()
            ? RawUnicodeToWideString(raw)
            : RawUnicodeToWideString(AnsiToRawUnicode(data.GetStyleCodePage(data.GetItemStyle(piece.ItemNo)), raw));
        return text.substr(static_cast<size_t>(piece.Offs - 1), static_cast<size_t>(piece.Length));
    }

    // The ink of a screen area cropped to its bounds, and how much of it differs from another's.
    static double Mismatch(const QImage& screen, const QRect& area, const QRect& other)
    {
        const QRect ink = InkBounds(screen, area), otherInk = InkBounds(screen, other);
        if (ink.isEmpty() || otherInk.isEmpty() || std::abs(ink.width() - otherInk.width()) > 2)
            return 1;
        return InkMismatch(screen, ink.adjusted(-2, -2, 2, 2), screen, otherInk.adjusted(-2, -2, 2, 2));
    }

    // The band of the screen that paragraph p's pieces cover, from the editor's left edge.
    QRect ParagraphOnScreen(int p)
    {
        TRVEditRVData& data = Editor().EditData();
        int paragraph = -1;
        QRect area;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            if (data.IsParaStart(piece.ItemNo) && piece.StartsLine() && piece.Offs <= 1)
                ++paragraph;
            if (paragraph == p)
                area |= QRect(piece.Left - Editor().HPos(), piece.Top - Editor().VPos(), piece.Width, piece.Height);
        }
        return area.isEmpty() ? area : QRect(0, area.top(), PublicationViewport()->width(), area.height());
    }
};

} // namespace

TEST_F(UserDirectionControls, DrawNothingInAFaceThatMapsThemToAGlyph)
{
    ASSERT_GE(face, 0);
    const struct Case {
        const char* Name;
        const char* Typed;
        const char* Shown; // the same letters as they stand on the line
    } cases[] = {
        {"left-to-right embedding", "abc \u202Adef\u202C ghi", "abc def ghi"},
        {"right-to-left embedding", "abc \u202B\u05E9\u05DC\u05D5\u05DD\u202C ghi", "abc \u05E9\u05DC\u05D5\u05DD ghi"},
        {"left-to-right override", "abc \u202Ddef\u202C ghi", "abc def ghi"},
        {"right-to-left override", "abc \u202Ed\u202C ghi", "abc d ghi"},
        {"left-to-right isolate", "abc \u2066def\u2069 ghi", "abc def ghi"},
        {"right-to-left isolate", "abc \u2067\u05E9\u05DC\u05D5\u05DD\u2069 ghi", "abc \u05E9\u05DC\u05D5\u05DD ghi"},
        {"first-strong isolate", "abc \u2068def\u2069 ghi", "abc def ghi"},
        {"isolate around an Arabic word", "x \u2067\u0645\u0631\u062D\u0628\u0627\u2069 y",
            "x \u0645\u0631\u062D\u0628\u0627 y"},
    };
    OpenPublication();
    ChooseFont("Visible Controls");
    ASSERT_EQ(Editor().GetStyle()->TextStyles()[Editor().GetCurTextStyleNo()].FontName, "Visible Controls");
    for (const Case& c : cases) {
        Type(QString::fromUtf8(c.Typed));
        Press(Qt::Key_Return);
        Type(QString::fromUtf8(c.Shown));
        Press(Qt::Key_Return);
    }
    // The caret away from the lines compared.
    Press(Qt::Key_Return);
    const QImage screen = PublicationOnScreen();
    for (int k = 0; k < int(std::size(cases)); ++k) {
        SCOPED_TRACE(cases[k].Name);
        const QRect typed = ParagraphOnScreen(2 * k);
        const QRect shown = ParagraphOnScreen(2 * k + 1);
        ASSERT_FALSE(typed.isEmpty());
        ASSERT_EQ(typed.size(), shown.size());
        ASSERT_FALSE(InkBounds(screen, shown).isEmpty());
        // The same glyphs in the same places (a shaped word may land a fraction of a pixel
        // apart, which changes the shades of its edges only).
        EXPECT_LT(InkMismatch(screen, typed, screen, shown, 0), 0.02);
    }
}

// An override reads its text in its direction however the text is cut into pieces: where a
// style changes inside it, and on every line it wraps to.
TEST_F(UserDirectionControls, AnOverrideReadsAsOneRunHoweverItIsCut)
{
    OpenPublication();
    ChooseSize(36);
    // "x", then "abcd" read right to left with "cd" bold: "x", "dc" bold, "ba" from the left.
    Type(QString::fromUtf8("x\u202Eab"));
    ClickToolButtonOf(window.framePublic->rvActionFontBold1);
    Type("cd");
    ClickToolButtonOf(window.framePublic->rvActionFontBold1);
    Type(QString::fromUtf8("\u202C"));
    Press(Qt::Key_Return);
    Type("x");
    ClickToolButtonOf(window.framePublic->rvActionFontBold1);
    Type("dc");
    ClickToolButtonOf(window.framePublic->rvActionFontBold1);
    Type("ba");
    Press(Qt::Key_Return);
    // Words read right to left that wrap to a second line.
    const QString words = "abc defg hijkl mnopq rstu vwxyz abcde fghij klmno pqrst uvwxy zabc defgh ijklm";
    Type(QString::fromUtf8("\u202E") + words + QString::fromUtf8("\u202C"));
    Press(Qt::Key_Return);
    // Each of its lines as the letters stand on it, typed as a paragraph of its own.
    TRVEditRVData& data = Editor().EditData();
    std::vector<std::u16string> lines;
    std::vector<QRect> bands;
    int paragraph = -1;
    for (int i = 0; i < data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
        if (data.IsParaStart(piece.ItemNo) && piece.StartsLine() && piece.Offs <= 1)
            ++paragraph;
        if (paragraph != 2)
            continue;
        if (piece.StartsLine()) {
            lines.emplace_back();
            bands.emplace_back();
        }
        lines.back() += PieceText(piece);
        bands.back() |= QRect(0, piece.Top - Editor().VPos(), PublicationViewport()->width(), piece.Height);
    }
    ASSERT_GE(lines.size(), 2u) << "the override does not wrap";
    for (std::u16string& line : lines) {
        std::erase_if(line, [](char16_t c) { return c == 0x202E || c == 0x202C; });
        std::reverse(line.begin(), line.end());
        Type(QString::fromStdU16String(line).trimmed());
        Press(Qt::Key_Return);
    }
    // The caret away from the lines compared.
    Press(Qt::Key_Return);
    const QImage screen = PublicationOnScreen();
    EXPECT_LT(Mismatch(screen, ParagraphOnScreen(0), ParagraphOnScreen(1)), 0.02) << "a style changed inside it";
    for (size_t k = 0; k < bands.size(); ++k)
        EXPECT_LT(Mismatch(screen, bands[k], ParagraphOnScreen(3 + int(k))), 0.02) << "on line " << k + 1;
}
