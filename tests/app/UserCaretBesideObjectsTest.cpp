// The caret beside a picture or a note's number among words of the other reading direction, in
// the publication as a user writes: such an item reads as the words about it (one among Hebrew
// letters of a left-to-right paragraph right to left, one among Latin words of a right-to-left
// paragraph left to right), and the caret before and after it stands on its sides in that
// order, in the document and in table cells.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "richtext/core/RVNote.h"

namespace {

enum class Object { Picture, Footnote, Endnote };

struct UserCaretBesideObjects : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    TCustomZozaRizaEdit& Inner() { return *Editor().GetInnermostEditor(); }

    // A file the user picks in a dialog: a small picture, a note as the editor writes one.
    QString FileOf(Object object)
    {
        if (object == Object::Picture) {
            QImage red(24, 12, QImage::Format_RGB32);
            red.fill(qRgb(255, 0, 0));
            const QString path = PathOf("red.png");
            EXPECT_TRUE(red.save(path, "PNG"));
            return path;
        }
        const bool endnote = object == Object::Endnote;
        const QString path = PathOf(endnote ? "endnote.rtf" : "footnote.rtf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\plain\\f0\\fs20 \\chftn{\\footnote")
            + (endnote ? "\\ftnalt" : "") + "\\uc0 \\pard\\plain\\f0\\fs20 \\chftn  the note}}");
        return path;
    }

    // Insert Picture, or Insert File of a note, with the file chosen in the dialog.
    void Insert(Object object)
    {
        const QString path = FileOf(object);
        if (object == Object::Picture) {
            dialogs.ChooseNextFile(path.toStdString());
            ClickToolButtonOf(window.framePublic->rvActionInsertPicture1);
            return;
        }
        TrvActionInsertFile& insert = *window.framePublic->rvActionInsertFile1;
        std::vector<int> entries;
        BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
        const int entry = int(std::find(entries.begin(), entries.end(), int(ffiRTF)) - entries.begin()) + 1;
        dialogs.ChooseNextFile(path.toStdString(), entry);
        insert.trigger();
        Settle();
    }

    // The piece of the innermost editor that shows the inserted item, in its client
    // coordinates: its left and right edges and its level; -1 when there is none.
    struct Shown {
        int ItemNo = -1, Left = 0, Right = 0, Level = 0;
    };
    Shown ObjectShown(Object object)
    {
        TRVEditRVData& data = Inner().EditData();
        Shown shown;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            TCustomRVItemInfo* item = data.GetItem(piece.ItemNo);
            const bool found = object == Object::Picture ? item->StyleNo == rvsPicture
                : object == Object::Footnote           ? dynamic_cast<TRVFootnoteItemInfo*>(item) != nullptr
                                                       : dynamic_cast<TRVEndnoteItemInfo*>(item) != nullptr;
            if (found) {
                shown.ItemNo = piece.ItemNo;
                shown.Left = piece.Left - data.GetHOffs();
                shown.Right = piece.Left + piece.Width - data.GetHOffs();
                shown.Level = piece.BiDiLevel;
            }
        }
        return shown;
    }
};

} // namespace

// Words of one reading direction typed into a paragraph of the other (or into a cell, or a cell
// of a table in a cell), the caret put between their second and third letters with Home and
// Right, then a picture or a note inserted there: the caret after the item stands on its far
// side in the words' order (left of it among right-to-left letters, right of it among Latin
// words), and Left puts it back on its near side.
TEST_F(UserCaretBesideObjects, TheCaretBesideAnItemAmongWordsOfTheOtherDirectionFollowsTheirOrder)
{
    const struct {
        const char* name;
        bool rightToLeftParagraph;
        QString words;
        Object object;
        int depth;
        bool readsRightToLeft;
    } cases[] = {
        {"a picture among Hebrew letters", false, QString::fromUtf8("שלום"), Object::Picture, 0, true},
        {"a picture among Arabic letters", false, QString::fromUtf8("مرحبا"), Object::Picture, 0, true},
        {"a footnote among Hebrew letters", false, QString::fromUtf8("שלום"), Object::Footnote, 0, true},
        {"an endnote among Arabic letters", false, QString::fromUtf8("مرحبا"), Object::Endnote, 0, true},
        {"a picture among Latin words in right-to-left text", true, "word", Object::Picture, 0, false},
        {"a picture among Thai letters in right-to-left text", true, QString::fromUtf8("ภาษา"), Object::Picture, 0,
            false},
        {"a footnote among Latin words in right-to-left text", true, "word", Object::Footnote, 0, false},
        {"an endnote among Hindi letters in right-to-left text", true, QString::fromUtf8("नमस्ते"), Object::Endnote, 0,
            false},
        {"a picture among Hebrew letters in a cell", false, QString::fromUtf8("שלום"), Object::Picture, 1, true},
        {"an endnote among Latin words in right-to-left text in a cell", true, "word", Object::Endnote, 1, false},
        {"a footnote among Arabic letters in a nested cell", false, QString::fromUtf8("مرحبا"), Object::Footnote, 2,
            true},
        {"a picture among Latin words in right-to-left text in a nested cell", true, "word", Object::Picture, 2, false},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        first = false;
        OpenPublication();
        for (int depth = 0; depth < c.depth; ++depth)
            InsertTable(1, 1);
        if (c.rightToLeftParagraph) {
            // Paragraph, Right to Left in the menu.
            window.framePublic->rvActionParaRTL1->trigger();
            Settle();
        }
        Type(c.words);
        Press(Qt::Key_Home);
        Press(Qt::Key_Right);
        Press(Qt::Key_Right);
        // After the second letter (Hindi's "नम", whose letters take no marks).
        ASSERT_EQ(Inner().GetOffsetInCurItem(), 3);
        Insert(c.object);
        const Shown shown = ObjectShown(c.object);
        ASSERT_GE(shown.ItemNo, 0);
        ASSERT_EQ(shown.Level % 2 != 0, c.readsRightToLeft) << "level " << shown.Level;
        const qv::Caret::State& caret = qv::Caret::Current();
        ASSERT_EQ(caret.Owner, static_cast<const void*>(&Inner()));
        ASSERT_TRUE(caret.Visible());
        const int farSide = c.readsRightToLeft ? shown.Left : shown.Right;
        const int nearSide = c.readsRightToLeft ? shown.Right : shown.Left;
        ASSERT_EQ(Inner().GetCurItemNo(), shown.ItemNo);
        ASSERT_EQ(Inner().GetOffsetInCurItem(), 1);
        EXPECT_NEAR(caret.Rect.Left, farSide, 1) << "after the item, which stands at " << shown.Left << " to "
                                                 << shown.Right;
        Press(Qt::Key_Left);
        EXPECT_NEAR(caret.Rect.Left, nearSide, 1) << "before the item, which stands at " << shown.Left << " to "
                                                  << shown.Right;
        Press(Qt::Key_Right);
        EXPECT_NEAR(caret.Rect.Left, farSide, 1) << "after the item again";
    }
}
