// Right-to-left lines as a user types them: the reading order that the controls of the reading
// direction and the Text Left to Right command give, letters beyond the basic plane and emoji
// sequences among Hebrew words, the caret's places and the clicks on them, and a word whose font
// grew differs from the letter after it.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/QtConvert.h"
#include "richtext/layout/RVLinear.h"
#include "support/ShapedText.h"

namespace {

struct UserRightToLeftLetters : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    QString Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)); }
    int Caret() { return GetLinearCaretPos(Editor()); }
    int CaretX() { return qv::Caret::Current().Rect.Left; }

    // The publication holding only the text, typed key by key.
    void Write(const QString& text)
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        Press(Qt::Key_Delete);
        ASSERT_TRUE(Text().isEmpty()) << Text().toStdString();
        Type(text);
        ASSERT_EQ(Text().toStdString(), text.toStdString());
    }

    // The whole text set in 28 points through the size box, as the user does.
    void Enlarge()
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        Click(window.framePublic->cmbFontSize);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("28");
        Press(Qt::Key_Return);
        Click(PublicationViewport(), QPoint(FirstLine().right() + 20, FirstLine().center().y()));
    }

    // The caret moved to a position of the text with Home and Right.
    void CaretTo(int position)
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        for (int k = 0; Caret() < position && k < 100; ++k)
            Press(Qt::Key_Right);
        ASSERT_EQ(Caret(), position);
    }

    // The area of the first line's pieces on the screen.
    QRect FirstLine()
    {
        TRVEditRVData& data = Editor().EditData();
        QRect area;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            if (i > 0 && piece.StartsLine())
                break;
            area |= QRect(piece.Left - Editor().HPos(), piece.Top - Editor().VPos(), std::max(piece.Width, 1),
                piece.Height);
        }
        return area;
    }

    // Qt's layout of the line in the font of the document's first item, at its size.
    std::unique_ptr<ShapedLine> Reference(const QString& text)
    {
        const TFontInfo& font = Editor().GetStyle()->TextStyles()[Editor().EditData().GetItem(0)->StyleNo];
        const QString family = QString::fromStdString(qv::MapFaceName(font.FontName));
        return std::make_unique<ShapedLine>(text, LayoutFont(family, int(std::lround(font.Size * 96.0 / 72))));
    }

    // How much of the ink of the first line on the screen and of Qt's layout of the same text
    // differ (InkMismatch): glyphs in another order, or mirrored, leave much unmatched.
    double InkMismatchWithQt(const QString& text)
    {
        QImage screen = PublicationOnScreen();
        QPainter(&screen).fillRect(qv::ToQRect(qv::Caret::Current().Rect), Qt::white);
        const std::unique_ptr<ShapedLine> reference = Reference(text);
        QImage expected(int(reference->Width()) + 40, int(reference->line.height()) + 20, QImage::Format_RGB32);
        expected.fill(Qt::white);
        reference->Draw(expected, QPointF(20, 10 + reference->line.ascent()));
        const QRect drawn = InkBounds(screen, FirstLine());
        const QRect wanted = InkBounds(expected, expected.rect());
        EXPECT_FALSE(drawn.isEmpty());
        EXPECT_NEAR(drawn.width(), wanted.width(), 4);
        return InkMismatch(screen, drawn.adjusted(-2, -2, 2, 2), expected, wanted.adjusted(-2, -2, 2, 2), 4);
    }
};

} // namespace

// Lines typed with the controls of the reading direction, or with a letter given a reading order
// by Text Left to Right, are drawn as Qt's layout of the same text draws them: the letters after
// an override reversed (or kept) as it says, brackets after an embedding facing the paragraph's
// way, a sign after a Hebrew letter in a first-strong isolate not mirrored.
TEST_F(UserRightToLeftLetters, ControlsOfTheReadingDirectionOrderTheLineAsQtsLayout)
{
    OpenPublication();
    const QString lines[] = {
        QString::fromUtf8("x\u202Eabc\u202C"),
        QString::fromUtf8("\u05D0\u202D\u05E9\u05DC\u05D5\u05DD\u202C"),
        QString::fromUtf8("\u2068f\u05DD>\u2069\u2066"),
        QString::fromUtf8("\u2068f\u05DD>\u2066x"),
    };
    for (const QString& text : lines) {
        SCOPED_TRACE(text.toStdString());
        Write(text);
        Enlarge();
        EXPECT_LT(InkMismatchWithQt(text), 0.1);
    }

    // After the override the caret's places run right to left: before "a" on the right of the
    // run, after "c" on its left.
    Write(lines[0]);
    Enlarge();
    CaretTo(2);
    const int beforeA = CaretX();
    Press(Qt::Key_Right);
    const int afterA = CaretX();
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    const int afterC = CaretX();
    EXPECT_GT(beforeA, afterA);
    EXPECT_GT(afterA, afterC);

    // "ול(ש)" with the lamed made left to right: the brackets, with no strong letter before them
    // in their run, read left to right: "לו(ש)".
    const QString hebrew = QString::fromUtf8("\u05D5\u05DC(\u05E9)");
    Write(hebrew);
    Enlarge();
    CaretTo(1);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    window.framePublic->rvActionTextLTR1->trigger();
    Settle();
    Click(PublicationViewport(), QPoint(FirstLine().right() + 20, FirstLine().center().y()));
    EXPECT_LT(InkMismatchWithQt(QString::fromUtf8("\u05D5\u202A\u05DC\u202C(\u05E9)")), 0.1);
}

namespace {

// A cluster of characters beyond the basic plane among Hebrew words, or after Latin ones.
struct ClusterLine {
    const char* Name;
    QString Text;
    int From, To; // the cluster's units
};

} // namespace

// The caret's place before and after an emoji (a surrogate pair, or a cluster of several) among
// Hebrew words lies on the emoji's edges, the one before it on its right as the run reads right
// to left; a click on either half of it puts the caret on that side.
TEST_F(UserRightToLeftLetters, EmojiAmongHebrewWordsHaveTheirPlacesOnTheirEdges)
{
    OpenPublication();
    const ClusterLine lines[] = {
        {"an emoji between Hebrew words", QString::fromUtf8("שלום 😀 עולם"), 5, 7},
        {"an emoji with a skin tone between Hebrew words", QString::fromUtf8("שלום 👍🏽 עולם"), 5, 9},
        {"an emoji with a skin tone after Latin, Hebrew after it", QString::fromUtf8("abc 👍🏽 שלום"), 4, 8},
        {"a family between Hebrew words", QString::fromUtf8("שלום 👩‍👩‍👧 עולם"), 5, 13},
        {"a letter beyond the plane between Hebrew words", QString::fromUtf8("שלום 𐤀 עולם"), 5, 7},
    };
    for (const ClusterLine& line : lines) {
        SCOPED_TRACE(line.Name);
        Write(line.Text);
        Enlarge();
        // Right steps over the cluster whole.
        CaretTo(line.From);
        const int before = CaretX();
        Press(Qt::Key_Right);
        ASSERT_EQ(Caret(), line.To);
        const int after = CaretX();
        Press(Qt::Key_Right);
        const int afterBlank = CaretX();
        const bool rightToLeft = line.Text[0].direction() == QChar::DirR;
        // The emoji lies between its two places, drawn there, and the blank after it has a place
        // of its own beyond them.
        if (rightToLeft) {
            EXPECT_GT(before, after);
            EXPECT_GT(after, afterBlank);
        } else {
            EXPECT_LT(before, after);
            EXPECT_LT(after, afterBlank);
        }
        const int left = std::min(before, after), right = std::max(before, after);
        const QRect line1 = FirstLine();
        QImage screen = PublicationOnScreen();
        QPainter(&screen).fillRect(qv::ToQRect(qv::Caret::Current().Rect), Qt::white);
        EXPECT_FALSE(InkBounds(screen, QRect(left + 1, line1.top(), right - left - 1, line1.height())).isEmpty())
            << "nothing drawn between " << left << " and " << right;
        // A click a quarter of the cluster's width inside either edge.
        for (const bool leftHalf : {true, false}) {
            SCOPED_TRACE(leftHalf ? "a click on its left half" : "a click on its right half");
            const int x = leftHalf ? left + (right - left) / 4 : right - (right - left) / 4;
            Click(PublicationViewport(), QPoint(x, line1.center().y()));
            EXPECT_EQ(Caret(), leftHalf == rightToLeft ? line.To : line.From);
        }
    }
}

// After Hindi (or Thai) an emoji sequence joined by a zero width joiner is one letter for the
// caret, as after a Latin letter: Left steps over it whole, and a letter typed there goes before
// it, not inside it.
TEST_F(UserRightToLeftLetters, AnEmojiSequenceAfterHindiIsSteppedOverWhole)
{
    OpenPublication();
    const QString emoji = QString::fromUtf8("👨🏾‍👋🏿");
    for (const QString& word : {QString::fromUtf8("नमस्ते"), QString::fromUtf8("สวัสดี"), QString("a")}) {
        SCOPED_TRACE(word.toStdString());
        Write(word + emoji + " x");
        Press(Qt::Key_End);
        for (int k = 0; k < 3; ++k)
            Press(Qt::Key_Left);
        EXPECT_EQ(Caret(), int(word.size()));
        Type("b");
        EXPECT_EQ(Text().toStdString(), (word + "b" + emoji + " x").toStdString());
    }
}

// A Hebrew word grown (Grow Font) and wrapped to the next line, where a Latin letter of the
// smaller size follows it without a blank, is measured in its own font: the letter stands after
// it, not over its end, and its caret places run right to left.
TEST_F(UserRightToLeftLetters, AGrownWordWrappedBeforeASmallerLetterIsMeasuredInItsOwnFont)
{
    // A paragraph 70 pixels wide: its right indent leaves that much of the editor's lines.
    TZozaRizaEdit& editor = Editor();
    OpenPublication();
    int area = std::max(editor.ClientWidth() - editor.LeftMargin - editor.RightMargin, editor.MinTextWidth);
    if (editor.MaxTextWidth > 0)
        area = std::min(area, editor.MaxTextWidth);
    const std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n\\pard\\plain\\f0\\fs20\\ql\\ri"
        + std::to_string((area - 70) * 15)
        + " \\u1513?\\u1500?\\u1493?\\u1501? \\u1506?\\u1493?\\u1500?\\u1501?c\\par\n}";
    const QString path = PathOf("grown.rtf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf.data(), qint64(rtf.size()));
    file.close();
    dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    const QString hebrew = QString::fromUtf8("שלום עולם");
    ASSERT_EQ(Text().toStdString(), (hebrew + "c").toStdString());
    Press(Qt::Key_Home, Qt::ControlModifier);
    for (int k = 0; k < int(hebrew.size()); ++k)
        Press(Qt::Key_Right, Qt::ShiftModifier);
    for (int k = 0; k < 3; ++k) {
        window.framePublic->rvActionFontGrow1->trigger();
        Settle();
    }

    // The second line: "עולם" and the "c" after it.
    TRVEditRVData& data = editor.EditData();
    int word = -1, letter = -1;
    for (int i = 0; i < data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
        if (data.GetItem(piece.ItemNo)->IsText() && piece.Length == 4 && piece.StartsLine())
            word = i;
        if (data.GetItem(piece.ItemNo)->IsText() && piece.Length == 1 && data.GetItemLength(piece.ItemNo) == 1)
            letter = i;
    }
    ASSERT_GE(word, 0) << "the grown word does not wrap";
    ASSERT_GE(letter, 0);
    const TRVDrawLineInfo& grown = *data.DrawItems.GetItem(word);
    const TRVDrawLineInfo& after = *data.DrawItems.GetItem(letter);
    const TFontInfo& font = editor.GetStyle()->TextStyles()[data.GetItem(grown.ItemNo)->StyleNo];
    const ShapedLine reference(QString::fromUtf8("עולם"),
        LayoutFont(QString::fromStdString(qv::MapFaceName(font.FontName)), int(std::lround(font.Size * 96.0 / 72))),
        Qt::RightToLeft);
    EXPECT_NEAR(grown.Width, reference.Width(), 2);
    EXPECT_EQ(letter, word + 1) << "the letter is not on the word's line";
    EXPECT_GE(after.Left, grown.Left + grown.Width);
    // Right from the line's start steps through "עולם" leftwards.
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Down);
    Press(Qt::Key_Home);
    std::vector<int> places {CaretX()};
    for (int k = 0; k < 4; ++k) {
        Press(Qt::Key_Right);
        places.push_back(CaretX());
    }
    for (size_t k = 1; k < places.size(); ++k)
        EXPECT_LT(places[k], places[k - 1]) << "place " << k;
}
