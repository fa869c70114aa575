// Paste, streams and drops of the editor: the clipboard blocks read within their bytes, the order
// of formats, copy and paste of the library's own format, picture files, and drops within the
// editor and from other programs, each one undoable action that ends selected.
#include "RVEditInput.h"

#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/DialogsTestDouble.h"
#include "platform/DragDrop.h"
#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVDragDrop.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::string Block(std::int32_t count, std::string_view bytes)
{
    std::string block(4, '\0');
    for (int i = 0; i < 4; ++i)
        block[static_cast<size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(count) >> (8 * i)) & 0xFF);
    return block + std::string(bytes);
}

// The client point of an item position (inside its piece's line).
qv::TPoint PointOf(TRVEditRVData& d, int itemNo, int itemOffs)
{
    int no = -1, offs = 0;
    d.ItemToDrawItem(itemNo, itemOffs, no, offs);
    const TRVDrawLineInfo& piece = *d.DrawItems.GetItem(no);
    const int x = d.GetItem(itemNo)->IsText() ? piece.Left + (offs - 1) * 10 : piece.Left + (offs ? piece.Width : 0);
    return {x - d.GetHOffs(), piece.Top + 2 - d.GetVOffs()};
}

// Another program's data: the formats of a QMimeData as a data object.
struct ForeignData {
    QMimeData mime;
    std::unique_ptr<qv::MimeDataObject> object;
    qv::DataObject& Object()
    {
        object = std::make_unique<qv::MimeDataObject>(mime);
        return *object;
    }
};

// A drop through the editor's drop target at an item position; returns the effect.
int DropAt(EditorFixture& f, qv::DataObject& data, int itemNo, int itemOffs, int keyState = qv::MK_LBUTTON,
    int allowed = qv::DROPEFFECT_COPY | qv::DROPEFFECT_MOVE)
{
    TRVDropTarget& target = *f.editor.DropTarget();
    const qv::TPoint p = PointOf(f.Data(), itemNo, itemOffs);
    int effect = allowed;
    target.DragEnter(data, keyState, p.X, p.Y, effect);
    effect = allowed;
    target.DragOver(keyState, p.X, p.Y, effect);
    effect = allowed;
    target.Drop(data, keyState, p.X, p.Y, effect);
    return effect;
}

std::string SelectedText(EditorFixture& f)
{
    int a = 0, ao = 0, b = 0, bo = 0;
    f.Data().GetSelectionBounds(a, ao, b, bo, true);
    return std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" + std::to_string(bo);
}

} // namespace

TEST(RVEditPaste, ClipboardBlocksAreReadWithinTheirBytes)
{
    struct RVFCase {
        std::string block;
        std::optional<std::string> rvf;
    };
    const RVFCase rvfCases[] = {
        {"", std::nullopt},
        {std::string("\x03\x00\x00", 3), std::nullopt},
        {Block(3, "abcde"), "abc"},
        {Block(9, "abc"), "abc"},
        {Block(-1, "abc"), "abc"},
        {Block(0, "abc"), ""},
    };
    for (const RVFCase& c : rvfCases) {
        SCOPED_TRACE(c.block.size());
        EXPECT_EQ(RVFOfClipboardBlock(c.block), c.rvf);
    }

    const std::pair<std::string, std::string> htmlCases[] = {
        {"Version:0.9\r\nSourceURL:http://example.org/a/page.html\r\n<html>", "http://example.org/a/"},
        {"SourceURL:HTTPS://example.org/b/c/x.html\n", "HTTPS://example.org/b/c/"},
        {"SourceURL:file:///home/jan/Dokumenty%20k%C5%AF%C5%88/a.html\r\n", "/home/jan/Dokumenty kůň/"},
        {"SourceURL:file://server/share/dir/a.html", "/share/dir/"},
        {"SourceURL:/tmp/plain/x.html", "/tmp/plain/"},
        // The line ends at the block's end: nothing beyond it is read.
        {"SourceURL:http://host/dir", "http://host/"},
        {std::string("SourceURL:http://h/d/\0/more/", 27), "http://h/d/"},
        {"Version:0.9\r\nStartHTML:10", ""},
    };
    for (const auto& [block, path] : htmlCases) {
        SCOPED_TRACE(block);
        EXPECT_EQ(RVBasePathOfHtmlBlock(std::string_view(block.data(), block.size())), path);
    }

    std::string descriptor(76, '\0');
    EXPECT_EQ(RVTitleOfFileGroupDescriptor(descriptor), "");
    EXPECT_EQ(RVTitleOfFileGroupDescriptor(descriptor + "Zpr\xE1vy.url"), "Zpr\xE1vy");
    EXPECT_EQ(RVTitleOfFileGroupDescriptor(descriptor + std::string("abc\0ignored.url", 15)), "abc");
    EXPECT_EQ(RVTitleOfFileGroupDescriptor(descriptor + std::string(300, 'x')).size(), 256u);
}

TEST(RVEditPaste, CopyThenPasteGivesTheSameDocumentAsOneAction)
{
    EditorFixture f;
    f.Load("ab|1:cd|ef\n#4>second\n{hr}\n{list 0}|item");
    const std::string before = f.RVF();
    f.editor.SelectAll();
    ASSERT_TRUE(f.editor.CopyDefault());
    ASSERT_TRUE(f.editor.CanPasteRVF());
    edit_input::Key(f.editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukInsert);
    f.editor.Undo();
    EXPECT_EQ(f.editor.CanUndo(), rvukNone) << "the selection's deletion and the insertion are one action";
    EXPECT_EQ(f.RVF(), before);

    // Into the middle of a word of the same style: one text item, the caret after the paste.
    f.Load("xy");
    f.SetCaret(0, 2);
    ASSERT_TRUE(f.editor.PasteRVF());
    EXPECT_EQ(f.Dump(), "xab|1:cd|ef\n#4>second\n{hr}\n{list 0}|itemy");
    EXPECT_EQ(f.Caret(), "6:5");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "xy");
}

TEST(RVEditPaste, FormatsAreTakenInTheirOrder)
{
    EditorFixture f;
    EditorFixture other;
    other.Load("from rvf");
    TRVMemoryStream rvf;
    other.editor.SaveRVFToStream(rvf, false);
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Put(CFRV_RTF, "{\\rtf1 from rtf\\par}");
        clipboard.Put(CFRV_RVF, Block(static_cast<std::int32_t>(rvf.GetSize()), rvf.Bytes()));
    }
    f.Load("");
    f.editor.Paste();
    EXPECT_EQ(f.Dump(), "from rvf");

    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Put(CFRV_RTF, "{\\rtf1 from rtf}");
    }
    f.Load("");
    EXPECT_TRUE(f.editor.CanPasteMessage(0));
    EXPECT_TRUE(f.editor.CanPasteMessage(CFRV_RTF));
    EXPECT_FALSE(f.editor.CanPasteMessage(CFRV_RVF));
    f.editor.Paste();
    EXPECT_EQ(f.Dump(), "from rtf");
    f.editor.SetReadOnly(true);
    EXPECT_FALSE(f.editor.CanPasteMessage(0));
    f.editor.SetReadOnly(false);

    // Text: an 8-bit style takes the 8-bit text when that holds every character, a Unicode
    // style the Unicode text; text the 8-bit form would lose goes into a Unicode style.
    auto putText = [](const char* utf8) {
        QMimeData* mime = new QMimeData;
        mime->setText(QString::fromUtf8(utf8));
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    putText("žluť");
    f.Load("");
    f.editor.Paste();
    EXPECT_EQ(f.Dump(), "žluť");
    EXPECT_FALSE(f.Data().GetItem(0)->IsUnicode());
    putText("žluť Ж");
    f.Load("");
    f.editor.Paste();
    EXPECT_EQ(f.Dump(), "2:žluť Ж");
    f.Load("2:");
    f.editor.Paste();
    EXPECT_EQ(f.Dump(), "2:žluť Ж");

    // An OnPaste handler that clears DoDefault pastes itself.
    int asked = 0;
    f.editor.OnPaste = [&](TCustomZozaRizaEdit&, bool& doDefault) {
        ++asked;
        doDefault = false;
    };
    f.Load("");
    f.editor.Paste();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.Dump(), "");
}

TEST(RVEditPaste, PictureFilesArePastedAsOneActionWithTheirNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        qv::Bitmap bitmap(4 + i, 3);
        const std::string name = dir.filePath(QString("obr%1.bmp").arg(i)).toStdString();
        const std::string bytes = bitmap.SaveToBytes();
        std::FILE* out = std::fopen(name.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        files.push_back(name);
    }
    const std::string notPicture = dir.filePath("readme.txt").toStdString();
    std::FILE* out = std::fopen(notPicture.c_str(), "wb");
    std::fputs("text", out);
    std::fclose(out);
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Put(qv::CF_HDROP, qv::MakeDropFiles({files[0], notPicture, files[1], files[2]}));
    }
    EditorFixture f;
    f.Load("ab");
    f.SetCaret(0, 2);
    f.editor.Paste();
    // The pictures keep their own size.
    EXPECT_EQ(f.Dump(), "a|{pic 0x0}|{pic 0x0}|{pic 0x0}|b");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(i + 1))->Image->Width(), 4 + i);
        std::string name;
        ASSERT_TRUE(f.Data().GetItem(i + 1)->GetExtraStrProperty(rvespImageFileName, name));
        EXPECT_EQ(name, files[static_cast<size_t>(i)]);
    }
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "ab");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);

    // Dropped, the files go in as one action too and end selected.
    ForeignData foreign;
    QList<QUrl> urls;
    for (const std::string& file : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    foreign.mime.setUrls(urls);
    f.Load("ab");
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 2), qv::DROPEFFECT_COPY);
    EXPECT_EQ(f.Dump(), "a|{pic 0x0}|{pic 0x0}|{pic 0x0}|b");
    EXPECT_EQ(SelectedText(f), "0:2-3:1");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "ab");
}

// A file list pasted or dropped may name anything: only regular files are read, so that a pipe
// or a device in it neither holds the editor up nor is read without end.
TEST(RVEditPaste, FileListsAndDropsReadOnlyRegularFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
    const std::string picture = path("dot.bmp");
    {
        QFile out(QString::fromStdString(picture));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const std::string bytes = qv::Bitmap(4, 3).SaveToBytes();
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    for (const char* pipe : {"pipe.bmp", "pipe.rtf", "pipe.txt"})
        ASSERT_EQ(::mkfifo(path(pipe).c_str(), 0600), 0);
    for (const char* zero : {"zero.bmp", "zero.rvf", "zero.txt"})
        ASSERT_TRUE(QFile::link("/dev/zero", QString::fromStdString(path(zero))));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.rtf"));
    const std::vector<std::string> others = {path("pipe.bmp"), path("pipe.rtf"), path("pipe.txt"), path("zero.bmp"),
        path("zero.rvf"), path("zero.txt"), path("folder.rtf")};
    std::vector<std::string> files = others;
    files.push_back(picture);

    EditorFixture f;
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Put(qv::CF_HDROP, qv::MakeDropFiles(files));
    }
    f.Load("ab");
    f.SetCaret(0, 2);
    f.editor.Paste();
    EXPECT_EQ(f.Dump(), "a|{pic 0x0}|b");

    ForeignData foreign;
    QList<QUrl> urls;
    for (const std::string& file : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    foreign.mime.setUrls(urls);
    f.Load("ab");
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 2), qv::DROPEFFECT_COPY);
    EXPECT_EQ(f.Dump(), "a|{pic 0x0}|b");

    // Inserted by name, they fail and leave the document as it was.
    f.Load("ab");
    for (const std::string& other : others) {
        SCOPED_TRACE(other);
        f.editor.RTFReadProperties().ErrorCode = 0;
        EXPECT_FALSE(f.editor.InsertRTFFromFile(other));
        // The file cannot be opened (read) as a file: the RTF read code says so.
        EXPECT_EQ(f.editor.RTFReadProperties().ErrorCode, 8);
        EXPECT_FALSE(f.editor.InsertRVFFromFile(other));
        EXPECT_FALSE(f.editor.InsertTextFromFile(other));
        EXPECT_FALSE(f.editor.InsertTextFromFileW(other));
    }
    EXPECT_EQ(f.Dump(), "ab");
}

TEST(RVEditPaste, DropsFromOtherProgramsEndSelectedAsOneAction)
{
    EditorFixture f;
    f.Load("one two");
    ForeignData foreign;
    foreign.mime.setText(QString::fromUtf8("kůň\nlíný"));
    f.Select(0, 1, 0, 4);
    // A drop inside the selection only moves the caret.
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 2), qv::DROPEFFECT_NONE);
    EXPECT_EQ(f.Dump(), "one two");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);

    f.Load("one two");
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 5), qv::DROPEFFECT_COPY);
    EXPECT_EQ(f.Dump(), "one kůň\nlínýtwo");
    EXPECT_EQ(SelectedText(f), "0:5-1:5");
    EXPECT_TRUE(f.editor.Modified);
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "one two");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);

    // A handler that clears DoDefault takes the drop with its own effect.
    f.Load("one two");
    f.editor.OnOleDrop = [](TCustomZozaRizaEdit&, qv::DataObject&, int, int, int, TRVOleDropEffects possible,
                             int& effect, bool& doDefault) {
        EXPECT_EQ(possible, rvdeCopy << 1 | rvdeLink << 1);
        effect = rvdeLink;
        doDefault = false;
    };
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 5, qv::MK_LBUTTON, qv::DROPEFFECT_COPY | qv::DROPEFFECT_LINK),
        qv::DROPEFFECT_LINK);
    EXPECT_EQ(f.Dump(), "one two");
    f.editor.OnOleDrop = nullptr;

    // A refused change inserts nothing and reports no effect.
    f.Load("one two");
    f.editor.OnChanging = [](TCustomZozaRizaEdit&, bool& canEdit) { canEdit = false; };
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 5), qv::DROPEFFECT_NONE);
    EXPECT_EQ(f.Dump(), "one two");
    EXPECT_FALSE(f.editor.Modified);
}

TEST(RVEditPaste, DroppedTextIsTakenAsEightBitTextOnlyWhenItKeepsEveryCharacter)
{
    EditorFixture f;
    f.style->DefUnicodeStyle = tsUnicode;
    ForeignData foreign;
    // An 8-bit style keeps its style for text its code page holds.
    foreign.mime.setText(QString::fromUtf8("žluť"));
    f.Load("ab");
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 2), qv::DROPEFFECT_COPY);
    EXPECT_EQ(f.Dump(), "ažluťb");
    // Text with a character its code page lacks goes in as Unicode.
    foreign.mime.setText(QString::fromUtf8("žluť Ж"));
    f.Load("ab");
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 2), qv::DROPEFFECT_COPY);
    EXPECT_EQ(f.Dump(), "a|2:žluť Ж|b");
    f.Load("2:ab");
    EXPECT_EQ(DropAt(f, foreign.Object(), 0, 2), qv::DROPEFFECT_COPY);
    EXPECT_EQ(f.Dump(), "2:ažluť Жb");
}

TEST(RVEditPaste, APastedMetafileKeepsTheSizeItsHeaderDeclares)
{
    // A placeable WMF of 1440 x 720 units that gives no units per inch: read at 1440.
    std::string wmf = std::string("\xD7\xCD\xC6\x9A", 4) + std::string(6, '\0') + std::string("\xA0\x05\xD0\x02", 4)
        + std::string(8, '\0');
    wmf += std::string("\x01\x00\x09\x00\x00\x03", 6) + std::string(12, '\0');
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Put(qv::CF_ENHMETAFILE, wmf);
    }
    EditorFixture f;
    f.Load("ab");
    f.SetCaret(0, 2);
    f.editor.Paste();
    ASSERT_EQ(f.Data().GetItemCount(), 3);
    auto* picture = dynamic_cast<TRVGraphicItemInfo*>(f.Data().GetItem(1));
    ASSERT_NE(picture, nullptr);
    int width = 0, height = 0;
    EXPECT_TRUE(picture->GetExtraIntProperty(rvepImageWidth, width));
    EXPECT_TRUE(picture->GetExtraIntProperty(rvepImageHeight, height));
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 48);
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "ab");
}

TEST(RVEditPaste, DraggingNearTheTopOrBottomEdgeScrollsThatWay)
{
    EditorFixture f;
    f.Load("one two");
    const int height = f.editor.ClientHeight();
    ASSERT_GT(height, 60);
    ASSERT_TRUE(f.editor.OleDragEnter(10, height / 2));
    EXPECT_TRUE(f.editor.AutoScrollRunning());
    const struct {
        int y, step;
    } cases[] = {{5, -1}, {19, -1}, {20, 0}, {height / 2, 0}, {height - 20, 0}, {height - 19, 1}, {height + 30, 1}};
    for (const auto& c : cases) {
        f.editor.OleDragOver(10, c.y);
        EXPECT_EQ(f.editor.AutoScrollVStep(), c.step) << "y " << c.y;
    }
    f.editor.OleDragLeave();
    EXPECT_FALSE(f.editor.AutoScrollRunning());
}

TEST(RVEditPaste, AMoveWithinTheEditorIsOneActionEndingSelected)
{
    EditorFixture f;
    f.Load("alpha beta gamma");
    f.Select(0, 1, 0, 7);
    int x = 0, y = 0;
    {
        const qv::TPoint p = PointOf(f.Data(), 0, 12);
        x = p.X;
        y = p.Y;
    }
    qv::ScriptedDragRunner runner;
    runner.Steps = {{qv::MK_LBUTTON, false}};
    runner.Target = [&](qv::DataObject& data, int allowed) {
        EXPECT_EQ(allowed, qv::DROPEFFECT_COPY | qv::DROPEFFECT_MOVE);
        TRVDropTarget& target = *f.editor.DropTarget();
        int effect = allowed;
        target.DragEnter(data, qv::MK_LBUTTON, x, y, effect);
        EXPECT_EQ(effect, qv::DROPEFFECT_MOVE);
        effect = allowed;
        target.Drop(data, qv::MK_LBUTTON, x, y, effect);
        return effect;
    };
    qv::ScopedDragRunner scoped(runner);
    EXPECT_EQ(f.Data().StartDragging(&f.editor, x, y), qv::DROPEFFECT_MOVE);
    EXPECT_EQ(f.Dump(), "beta alpha gamma");
    EXPECT_EQ(SelectedText(f), "0:6-0:12");
    EXPECT_EQ(f.editor.CanUndo(), rvukInsert);
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "alpha beta gamma");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    f.editor.Redo();
    EXPECT_EQ(f.Dump(), "beta alpha gamma");

    // From a read-only editor a drag only copies.
    f.Load("alpha beta");
    f.Select(0, 1, 0, 6);
    f.editor.SetReadOnly(true);
    runner.Target = [&](qv::DataObject&, int allowed) {
        EXPECT_EQ(allowed, qv::DROPEFFECT_COPY);
        return qv::DROPEFFECT_NONE;
    };
    f.Data().StartDragging(&f.editor, x, y);
    EXPECT_EQ(f.Dump(), "alpha beta");
}

namespace {

// A drop delivered as Qt's drag events to the editor's viewport at a client point; the action the
// editor took (IgnoreAction when it refused).
Qt::DropAction DropThroughQt(EditorFixture& f, const QMimeData& mime, qv::TPoint at)
{
    QWidget* viewport = f.editor.viewport();
    const QPoint point(at.X, at.Y);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent over(point, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &over);
    QDropEvent drop(QPointF(point), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Counts the editor's change checks and notifications; refuses every change while Veto is set.
struct ChangeWatch {
    int Asked = 0;
    int Changes = 0;
    bool Veto = false;
    explicit ChangeWatch(TCustomZozaRizaEdit& editor)
    {
        editor.OnChanging = [this](TCustomZozaRizaEdit&, bool& canEdit) {
            ++Asked;
            if (Veto)
                canEdit = false;
        };
        editor.OnChange = [this](TCustomZozaRizaEdit&) { ++Changes; };
    }
};

} // namespace

TEST(RVEditPaste, DropsAskBeforeTheyChangeTheDocument)
{
    // The library's own format from another editor, RTF from another program, plain text.
    EditorFixture other;
    other.Load("kůň|2:Жук");
    other.editor.SelectAll();
    TRVDropSource source(other.Data());
    const std::unique_ptr<QMimeData> rvf = qv::MimeDataFromObject(source);
    QMimeData rtf;
    rtf.setData("text/rtf", QByteArray("{\\rtf1\\ansi\\ansicpg1250 k\\'f9\\'f2 \\'9ela}"));
    QMimeData text;
    text.setText(QString::fromUtf8("žluťoučký"));
    const struct {
        const char* name;
        const QMimeData* mime;
    } cases[] = {{"RVF", rvf.get()}, {"RTF", &rtf}, {"text", &text}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        ChangeWatch watch(f.editor);
        f.Load("one two");
        watch.Changes = 0;
        watch.Veto = true;
        EXPECT_EQ(DropThroughQt(f, *c.mime, PointOf(f.Data(), 0, 5)), Qt::IgnoreAction);
        EXPECT_GT(watch.Asked, 0);
        EXPECT_EQ(f.Dump(), "one two");
        EXPECT_FALSE(f.editor.Modified);
        EXPECT_EQ(watch.Changes, 0);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        // Allowed, the same drop inserts.
        watch.Veto = false;
        EXPECT_NE(DropThroughQt(f, *c.mime, PointOf(f.Data(), 0, 5)), Qt::IgnoreAction);
        EXPECT_NE(f.Dump(), "one two");
        EXPECT_TRUE(f.editor.Modified);
        EXPECT_GT(watch.Changes, 0);
        f.editor.Undo();
        EXPECT_EQ(f.Dump(), "one two");
    }
}

// A move of the editor's own selection asks before the dragged text goes; when the insertion then
// is refused or finds nothing in the data it takes, the deletion is reported as a change and one
// undo brings the text back. A handler that raises after the text went fails the move: it is
// taken back whole and the error is shown.
TEST(RVEditPaste, AMoveWithinTheEditorAsksBeforeAndReportsWhatItChanged)
{
    QMimeData unusable;
    unusable.setHtml("<b>beta</b>");
    qv::MimeDataObject foreign(unusable);
    const struct {
        const char* name;
        int refuseFrom; // the change check refusing from this call on (0: never)
        qv::DataObject* dropped; // what lands in place of the dragged data
        bool handlerRaises;
        const char* result;
        int effect;
    } cases[] = {
        {"refused", 1, nullptr, false, "alpha beta gamma", qv::DROPEFFECT_NONE},
        {"insertion refused", 2, nullptr, false, "beta gamma", qv::DROPEFFECT_NONE},
        {"nothing taken", 0, &foreign, false, "beta gamma", qv::DROPEFFECT_NONE},
        {"handler raises", 0, nullptr, true, "alpha beta gamma", qv::DROPEFFECT_NONE},
        {"moved", 0, nullptr, false, "beta alpha gamma", qv::DROPEFFECT_MOVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::ScriptedDialogs boxes;
        qv::ScopedDialogProvider useBoxes {boxes};
        EditorFixture f;
        ChangeWatch watch(f.editor);
        f.editor.OnChanging = [&](TCustomZozaRizaEdit&, bool& canEdit) {
            canEdit = c.refuseFrom == 0 || ++watch.Asked < c.refuseFrom;
        };
        if (c.handlerRaises)
            f.editor.OnOleDrop = [](TCustomZozaRizaEdit&, qv::DataObject&, int, int, int, TRVOleDropEffects, int&,
                                     bool&) { throw qv::Exception("drop handler failed"); };
        f.Load("alpha beta gamma");
        watch.Changes = 0;
        f.Select(0, 1, 0, 7);
        const qv::TPoint at = PointOf(f.Data(), 0, 12);
        qv::ScriptedDragRunner runner;
        runner.Steps = {{qv::MK_LBUTTON, false}};
        runner.Target = [&](qv::DataObject& data, int allowed) {
            TRVDropTarget& target = *f.editor.DropTarget();
            int effect = allowed;
            target.DragEnter(data, qv::MK_LBUTTON, at.X, at.Y, effect);
            effect = allowed;
            target.Drop(c.dropped ? *c.dropped : data, qv::MK_LBUTTON, at.X, at.Y, effect);
            return effect;
        };
        qv::ScopedDragRunner scoped(runner);
        EXPECT_EQ(f.Data().StartDragging(&f.editor, at.X, at.Y), c.effect);
        EXPECT_EQ(f.Dump(), c.result);
        const bool changed = std::string(c.result) != "alpha beta gamma";
        EXPECT_EQ(f.editor.Modified, changed);
        // A move that failed told of the deletion before it failed, as a move whose insertion is
        // refused tells it (two notices), and its taking back tells nothing more.
        if (c.handlerRaises)
            EXPECT_EQ(watch.Changes, 2);
        else
            EXPECT_EQ(watch.Changes > 0, changed);
        EXPECT_EQ(f.Data().FUndoList->GroupModeCount, 0);
        ASSERT_EQ(boxes.Boxes().size(), c.handlerRaises ? 1u : 0u);
        if (c.handlerRaises) {
            EXPECT_EQ(boxes.Boxes()[0].text, "drop handler failed");
        }
        if (!changed) {
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
            continue;
        }
        EXPECT_EQ(f.editor.CanUndo(), rvukInsert);
        f.editor.Undo();
        EXPECT_EQ(f.Dump(), "alpha beta gamma");
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    }
}

TEST(RVEditPaste, StreamsInsertAtTheCaretAndFailuresStayUndoable)
{
    EditorFixture f;
    EditorFixture other;
    other.Load("p|1:q\nr");
    TRVMemoryStream rvf;
    other.editor.SaveRVFToStream(rvf, false);

    f.Load("xy");
    f.SetCaret(0, 2);
    rvf.SetPosition(0);
    EXPECT_TRUE(f.editor.InsertRVFFromStream(rvf));
    EXPECT_EQ(f.Dump(), "xp|1:q\nry");

    // A damaged stream: what was read before the damage stays, recorded in one action.
    f.Load("xy");
    f.SetCaret(0, 2);
    // The last line of the last item is missing.
    std::string damaged(rvf.Bytes());
    damaged.resize(damaged.size() - 3);
    TRVMemoryStream bad;
    bad.WriteString(damaged);
    bad.SetPosition(0);
    EXPECT_FALSE(f.editor.InsertRVFFromStream(bad));
    const std::string afterFailure = f.Dump();
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "xy");
    f.editor.Redo();
    EXPECT_EQ(f.Dump(), afterFailure);

    // An empty RTF stream changes nothing.
    f.Load("xy");
    TRVMemoryStream empty;
    EXPECT_TRUE(f.editor.InsertRTFFromStream(empty));
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

// The lines of a stream that continue a paragraph take its style: the caret's paragraph, which the
// first item joins, or one the reader starts; so the insertion, and a group that later splits the
// paragraph (typing, a break, typing), undo and redo to the byte.
TEST(RVEditPaste, StreamLinesContinuingAParagraphTakeItsStyle)
{
    struct Row {
        const char* Document;
        int ItemNo, Offs;
        const char* Stream;
    };
    const Row rows[] = {
        {"#1>abc", 0, 2, "#2>p|^q|^2:r"},
        {"#1>{list 0}|item\nend", 1, 3, "#2>p|^q\nlast"},
        {"#1>{list 0}|item", 1, 5, "s|^t"},
        // Text after a horizontal line on its line is read as a paragraph of its own.
        {"#1>abc", 0, 2, "#2>{hr}|x|^y"},
        // A stream that starts with a line pasted at a paragraph's end or after a line break.
        {"#1>abc", 0, 4, "{hr}\nh"},
        {"#1>abc|^", 1, 1, "{hr}\nh"},
        {"#1>abc|^", 1, 1, "#2>{hr}\n#1>uni|^"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Document) + " / " + row.Stream);
        EditorFixture f;
        EditorFixture other;
        other.Load(row.Stream);
        TRVMemoryStream rvf;
        other.editor.SaveRVFToStream(rvf, false);
        f.Load(row.Document);
        f.SetCaret(row.ItemNo, row.Offs);
        rvf.SetPosition(0);
        ASSERT_TRUE(f.editor.InsertRVFFromStream(rvf));
        TRVEditRVData& d = f.Data();
        for (int i = 1; i < d.GetItemCount(); ++i)
            EXPECT_TRUE(d.GetItem(i)->IsParaStart() || d.GetItemPara(i) == d.GetItemPara(i - 1))
                << "item " << i << " of " << f.Dump();
        const std::string inserted = f.RVF();
        f.editor.Undo();
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), inserted);

        f.SetCaret(row.ItemNo, row.Offs);
        f.editor.SetUndoGroupMode(true);
        f.editor.InsertText("g");
        f.editor.InsertItem("", std::make_unique<TRVBreakItemInfo>(&d));
        f.editor.InsertText("h");
        f.editor.SetUndoGroupMode(false);
        const std::string after = f.RVF();
        f.editor.Undo();
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), after);
    }
}

TEST(RVEditPaste, LinksReadAndWrittenGoThroughTheControlsEvents)
{
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 see "
                            "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/a\"}{\\fldrslt here}} end\\par}";
    const auto insert = [&rtf](EditorFixture& f) {
        f.Load("x");
        f.SetCaret(0, 2);
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        ASSERT_TRUE(f.editor.InsertRTFFromStream(stream));
    };
    const auto linkTag = [](EditorFixture& f) -> std::optional<std::string> {
        TRVEditRVData& data = f.Data();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (data.GetItem(i)->GetBoolValueEx(2, f.style.get()) /* a link */)
                return data.GetItemTag(i).Text;
        return std::nullopt;
    };
    const auto exported = [](EditorFixture& f) {
        TRVMemoryStream out;
        f.Data().SaveRTFToStream(out, std::string(), false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr);
        return std::string(out.Bytes());
    };

    // The handler tags the link read and gives the target written.
    EditorFixture f;
    std::vector<std::pair<std::string, TRVLoadFormat>> read;
    f.editor.OnReadHyperlink = [&read](TCustomZozaRiza&, const std::string& target, const std::string&,
                                   TRVLoadFormat format, int&, TRVTag& tag, std::string&) {
        read.emplace_back(target, format);
        tag = TRVTag::FromText("tagged:" + target);
    };
    f.editor.OnWriteHyperlink = [](TCustomZozaRiza&, int, TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
                                    std::string& target, std::string&) {
        ASSERT_EQ(format, rvsfRTF);
        target = "written:" + rvData->GetItemTag(itemNo).Text.value_or("");
    };
    insert(f);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].first, "http://example.org/a");
    EXPECT_EQ(read[0].second, rvlfRTF);
    EXPECT_EQ(linkTag(f), "tagged:http://example.org/a");
    EXPECT_NE(exported(f).find("HYPERLINK \"written:tagged:http://example.org/a\""), std::string::npos);

    // A control cell editors and other controls take the events over from.
    EditorFixture other;
    other.editor.AssignEvents(f.editor);
    read.clear();
    insert(other);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(linkTag(other), "tagged:http://example.org/a");

    // Without handlers nothing tags the link, and no target is written for it.
    EditorFixture plain;
    insert(plain);
    EXPECT_EQ(linkTag(plain), std::nullopt);
    EXPECT_EQ(exported(plain).find("written:"), std::string::npos);
}

// Undoing an insertion that made the document wider than the window formats it whole while the
// caret still stands after the inserted items: it goes back where it was. LibreOffice's table
// (a nested table in a row left unclosed) is such an insertion, and so is a wide picture.
TEST(RVEditPaste, AnInsertionThatWidenedTheDocumentUndoesAndRedoes)
{
    QFile file(QString(QV_TEST_DATA) + "/richtext/rtf/lo-table.rtf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray table = file.readAll();
    const std::string picture = "{\\rtf1 a\\par{\\pict\\wbitmap0\\picw500\\pich1\\wbmbitspixel1\\wbmwidthbytes64 "
        + std::string(128, 'f') + "}\\par b\\par c}";
    for (const std::string& rtf : {std::string(table.constData(), static_cast<size_t>(table.size())), picture}) {
        SCOPED_TRACE(rtf.substr(0, 40));
        EditorFixture f;
        f.Load("ab");
        f.SetCaret(0, 2);
        const std::string before = f.RVF();
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        ASSERT_TRUE(f.editor.InsertRTFFromStream(stream));
        const std::string after = f.RVF();
        ASSERT_GT(f.Data().DocumentWidth, f.editor.ClientWidth());
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
        EXPECT_EQ(f.Caret(), "0:2");
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), after);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    }
}

// RTF whose first paragraph begins with a page break, pasted into the middle of a paragraph: the
// first paragraph continues the caret's, whose page it shares; a page break further in starts its
// paragraph. The document then saves as RVF that reads back the same, and the insertion undoes to
// the start and redoes.
TEST(RVEditPaste, PastedRtfWithAPageBreakReadsBackAndUndoes)
{
    const struct {
        const char* Rtf;
        bool Ok;
        const char* Expected;
    } cases[] = {
        // A group closed that was never opened ends the read where it stands.
        {"\\rtf1 \\page x\\par}", false, "a|x|b|1:cd"},
        {"{\\rtf1 \\page x}", true, "axb|1:cd"},
        {"{\\rtf1 y\\page x\\par}", true, "ay\n=xb|1:cd"},
        {"{\\rtf1 y\\par\\page x}", true, "ay\n=xb|1:cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rtf);
        EditorFixture f;
        f.Load("ab|1:cd");
        f.SetCaret(0, 2);
        const std::string start = f.RVF();
        TRVMemoryStream stream;
        stream.WriteString(c.Rtf);
        stream.SetPosition(0);
        EXPECT_EQ(f.editor.InsertRTFFromStream(stream), c.Ok);
        EXPECT_EQ(f.Dump(), c.Expected);
        const std::string after = f.RVF();
        EditorFixture copy;
        TRVMemoryStream saved;
        saved.WriteString(after);
        saved.SetPosition(0);
        ASSERT_TRUE(copy.editor.LoadRVFFromStream(saved));
        EXPECT_EQ(copy.RVF(), after);
        while (f.editor.CanUndo() != rvukNone)
            f.editor.Undo();
        EXPECT_EQ(f.RVF(), start);
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), after);
    }
}

// RTF pasted whose read ends early, after a table's row and inside the next row (cut in a field,
// or where a group closes that never opened): what was read stays, and the text after the caret
// goes on in a paragraph of its own below the table, which shares its line with nothing. The
// document reads back as it stands, and the paste undoes and redoes.
TEST(RVEditPaste, TextAfterAPastedTableWhoseReadEndedEarlyStartsAParagraph)
{
    const char* const cases[] = {
        // A cell, a paragraph out of the table that ends it, the next row cut in a field.
        "\\rtf1\\ansi\n\\par\n\\trowd\n\\cellx10836\n\\pard \\intbl A \\cell\n\\pard D \\cell\n\\row\n"
        "\\trowd\n\\cel city}}}{\\loch\n\\line }{\\loch\n{\\field{\\*\\fldinst MACRODDl\n\\row\n\\pard\n}\n",
        "\\rtf1\\par\\trowd\\cellx1000\\intbl A\\cell\\pard D\\cell\\row x}}",
    };
    for (const char* rtf : cases) {
        SCOPED_TRACE(rtf);
        EditorFixture f;
        f.Load("ab|1:cd");
        f.SetCaret(0, 2);
        const std::string start = f.RVF();
        {
            qv::ClipboardGuard clipboard;
            clipboard.Clear();
            clipboard.Put(CFRV_RTF, rtf);
        }
        edit_input::Key(f.editor, Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(f.Dump(), "a|\n{TRVTableItemInfo}\nb|1:cd");
        const std::string after = f.RVF();
        EXPECT_EQ(f.RVFReadBack(), after);
        const std::string layout = f.Layout();
        f.editor.Format();
        EXPECT_EQ(f.Layout(), layout);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), start);
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), after);
    }
}

// A paragraph and the table after it, copied and pasted as RTF at the start of a line that begins
// with a tab: the paragraph that ended the copy after the table leaves an empty item before the
// tab. Backspace there takes the empty item away; the tab and its text stay a paragraph of their
// own, as a table shares its line with nothing, and the document reads back as it stands.
TEST(RVEditPaste, BackspaceAfterAPastedTableKeepsTheTabOffTheTablesLine)
{
    EditorFixture f;
    edit_input::Focus(f);
    auto pump = [] {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        QWidget* focused = QApplication::focusWidget();
        edit_input::Key(focused ? *focused : static_cast<QWidget&>(f.editor), k, modifiers, text);
        pump();
    };
    auto type = [&](const std::string& text) {
        QWidget* focused = QApplication::focusWidget();
        edit_input::Type(focused ? *focused : static_cast<QWidget&>(f.editor), text);
        pump();
    };
    f.Load("");
    type("e");
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    // Insert Table: the new table's first cell is edited; a click below the table leaves it.
    auto made = TRVTableItemInfo::CreateWithSize(2, 2, &f.Data());
    TRVTableItemInfo& table = *made;
    ASSERT_TRUE(f.editor.InsertItem("", std::move(made)));
    table.EditCell(0, 0);
    pump();
    int left = 0, top = 0;
    f.Data().GetItemClientCoords(1, left, top);
    const QPoint below(left + 5, top + f.Data().DrawItems.GetItem(f.Data().ItemToFirstDrawItem(1))->Height + 10);
    edit_input::Press(f.editor, below);
    edit_input::Release(f.editor, below);
    pump();
    key(Qt::Key_End, Qt::ControlModifier);
    type("z");
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    type("t");
    ASSERT_EQ(f.Dump(), "e\n{TRVTableItemInfo}\nz\n{tab}|t");
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(SelectedText(f), "0:1-1:1");
    key(Qt::Key_C, Qt::ControlModifier, "\x03");
    key(Qt::Key_End, Qt::ControlModifier);
    key(Qt::Key_Home);
    ASSERT_TRUE(f.editor.PasteRTF());
    pump();
    ASSERT_EQ(f.Dump(), "e\n{TRVTableItemInfo}\nz\ne\n{TRVTableItemInfo}\n|{tab}|t");
    const std::string pasted = f.RVF();
    key(Qt::Key_Backspace, Qt::NoModifier, "\x08");
    EXPECT_EQ(f.Dump(), "e\n{TRVTableItemInfo}\nz\ne\n{TRVTableItemInfo}\n{tab}|t");
    EXPECT_EQ(f.RVFReadBack(), f.RVF());
    const std::string layout = f.Layout();
    f.Data().Format(true, true, true, 0, f.Data().GetFormatCanvas(), false, false, false);
    EXPECT_EQ(f.Layout(), layout);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), pasted);
}
