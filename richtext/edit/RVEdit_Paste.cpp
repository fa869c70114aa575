// What the editor takes from outside: RVF and RTF streams and files at the caret, the clipboard in
// its formats (the library's own, RTF, text, picture files, pictures) and data dropped on the
// control, each as one undoable insertion; a drop ends with the dropped content selected. The
// insertions of RTF files, blocks and the clipboard's RTF, which set the RTF import settings' base
// path, stand with those settings (richtext/io/RVRTFProps_Hosts.cpp).
#include "richtext/edit/RVEdit.h"

#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/DragDrop.h"
#include "platform/Metafile.h"
#include "platform/InputState.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVPictureFile.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEditScopes.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include <algorithm>
#include <cstring>
#include <exception>

// --- blocks read from the clipboard and drops ------------------------------------------------------------

std::optional<std::string> RVFOfClipboardBlock(std::string_view block)
{
    if (block.size() < 4)
        return std::nullopt;
    const std::uint32_t raw = static_cast<std::uint8_t>(block[0]) | static_cast<std::uint8_t>(block[1]) << 8
        | static_cast<std::uint8_t>(block[2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(block[3])) << 24;
    const std::int32_t count = static_cast<std::int32_t>(raw);
    const size_t present = block.size() - 4;
    const size_t taken = count < 0 ? present : std::min(present, static_cast<size_t>(count));
    return std::string(block.substr(4, taken));
}

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string PercentDecoded(std::string_view text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0
            && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string RVBasePathOfHtmlBlock(std::string_view block)
{
    static constexpr std::string_view Key = "SourceURL:";
    const size_t at = block.find(Key);
    if (at == std::string_view::npos)
        return {};
    std::string_view url = block.substr(at + Key.size());
    url = url.substr(0, std::min(url.size(), url.find_first_of(std::string_view("\0\r\n", 3))));
    while (!url.empty() && (url.front() == ' ' || url.front() == '\t'))
        url.remove_prefix(1);
    // The text is UTF-8, which is what paths and addresses are kept in here.
    std::string path;
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        path = std::string(url);
    } else if (StartsWithNoCase(url, "file://")) {
        url.remove_prefix(7);
        // "file://host/path" names a host; "file:///path" the local root.
        if (!url.empty() && url.front() != '/') {
            const size_t slash = url.find('/');
            url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
        }
        path = PercentDecoded(url);
    } else {
        path = std::string(url);
    }
    const size_t last = path.find_last_of('/');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string RVTitleOfFileGroupDescriptor(std::string_view block)
{
    // A descriptor count (4 bytes) is followed by the descriptors; the first one's name starts
    // 72 bytes into it and holds at most 260 characters.
    static constexpr size_t NameStart = 76;
    static constexpr size_t NameLength = 260;
    if (block.size() <= NameStart)
        return {};
    std::string_view name = block.substr(NameStart, NameLength);
    name = name.substr(0, std::min(name.size(), name.find('\0')));
    std::string title(name);
    if (title.size() >= 5)
        title.resize(title.size() - 4);
    return title;
}

// --- streams and files -------------------------------------------------------------------------------------

namespace {

const TRVUndoInfos* LastAction(TRVEditRVData& data) { return data.FUndoList ? data.FUndoList->Last() : nullptr; }

// An action begun after `before` (the last action then) that recorded nothing is dropped, so that
// CanUndo does not name it and Undo has something to do; true when it was dropped (nothing
// changed then), also when the end of the editor's undo group dropped it already (outside a
// group an action is always begun while undo is on).
bool DropEmptyAction(TRVEditRVData& data, const TRVUndoInfos* before)
{
    TRVUndoList* list = data.FUndoList.get();
    if (!list || list->GroupModeCount > 0 || list->Limit == 0)
        return false;
    if (list->Last() == before)
        return true;
    if (!list->Last() || !list->Last()->Records.empty())
        return false;
    data.DeleteEmptyUndoAction();
    return true;
}

// The records of the items of the caret's paragraph, as a document file holds them (styles,
// options, text); empty without a caret item.
std::string CaretParagraphRecord(TRVEditRVData& data)
{
    const int caretNo = data.GetCaretItemNo();
    if (caretNo < 0 || caretNo >= data.GetItemCount())
        return std::string();
    TRVMemoryStream stream;
    for (int i = data.GetFirstParaItem(caretNo), last = data.GetParaEndItemNo(caretNo); i <= last; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        item->SaveRVF(stream, data, i, item->ParaNo, data.GetItemTextRaw(i), false);
    }
    return std::string(stream.Bytes());
}

// The insert action of a stream insertion: group mode until it ends and the change notified,
// also when the reader raises; an action that recorded nothing is dropped without a change.
// So is an action whose records give back what was there: a stream of one empty paragraph (the
// file of an empty document) inserted at the caret without a selection goes in as an empty item
// that the joins take out again, and the caret's paragraph is as it was.
class StreamInsertionFrame {
public:
    explicit StreamInsertionFrame(TCustomZozaRizaEdit& editor)
        : m_editor(editor)
        , m_before(LastAction(editor.EditData()))
    {
        TRVEditRVData& data = editor.EditData();
        if (!data.SelectionExists(true, true)) {
            m_countBefore = data.GetItemCount();
            m_paragraphBefore = CaretParagraphRecord(data);
        }
        m_editor.BeginUndoGroup(rvukInsert);
        m_editor.SetUndoGroupMode(true);
    }
    ~StreamInsertionFrame()
    {
        m_editor.SetUndoGroupMode(false);
        TRVEditRVData& data = m_editor.EditData();
        if (m_countBefore >= 0 && data.GetItemCount() == m_countBefore && !m_paragraphBefore.empty()
            && data.FUndoList && data.FUndoList->GroupModeCount == 0 && LastAction(data) != m_before
            && CaretParagraphRecord(data) == m_paragraphBefore)
            data.FUndoList->Last()->Records.clear();
        if (!DropEmptyAction(data, m_before))
            m_editor.Change();
    }
    StreamInsertionFrame(const StreamInsertionFrame&) = delete;
    StreamInsertionFrame& operator=(const StreamInsertionFrame&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
    const TRVUndoInfos* m_before;
    int m_countBefore = -1;
    std::string m_paragraphBefore;
};

} // namespace

bool TCustomZozaRizaEdit::InsertRVFFromStream(TStream& stream)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertRVFFromStream(stream);
    TRVChangeCheck change(*this);
    if (!change)
        return true;
    TRVEditRVData& data = EditData();
    if (data.PartialSelectedItem || !data.CanDeleteSelection()) {
        data.Beep();
        return true;
    }
    StreamInsertionFrame frame(*this);
    data.DeleteSelection();
    return data.InsertRVFFromStream(stream);
}

bool TCustomZozaRizaEdit::InsertRTFFromStream(TStream& stream)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertRTFFromStream(stream);
    TRVChangeCheck change(*this);
    if (!change)
        return true;
    TRVEditRVData& data = EditData();
    if (data.PartialSelectedItem || !data.CanDeleteSelection()) {
        data.Beep();
        return true;
    }
    RTFReadProperties();
    StreamInsertionFrame frame(*this);
    data.DeleteSelection();
    return data.InsertRTFFromStream(stream);
}

bool TCustomZozaRizaEdit::InsertRVFFromFile(const std::string& fileName)
{
    try {
        TRVBytesStream stream(RVReadFileBytes(fileName));
        return InsertRVFFromStream(stream);
    } catch (const std::exception&) {
        return false;
    }
}

// --- the clipboard -----------------------------------------------------------------------------------------

namespace {

// UTF-16 bytes up to the first zero unit; an odd last byte is no character.
std::string UpToZeroUnit(const std::string& bytes)
{
    size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i)
        if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) {
            units = i;
            break;
        }
    return bytes.substr(0, units * 2);
}

// Whether 8-bit text offered beside UTF-16 text (cut at their first zero characters) stands for
// it in the editor's current text style: read in that style's code page, it must be the UTF-16
// text, or the 8-bit form would lose characters (question marks for what the ANSI code page
// lacks) or mean others (in a style of another code page).
bool EightBitFormKeepsText(TCustomZozaRizaEdit& editor, std::string_view ansi, const std::string& rawUnicode)
{
    const TRVCodePage codePage = editor.EditData().GetStyleCodePage(editor.GetCurTextStyleNo());
    return AnsiToRawUnicode(codePage, ansi.substr(0, std::min(ansi.size(), ansi.find('\0')))) == rawUnicode;
}

} // namespace

bool TCustomZozaRizaEdit::CanPasteRVF() { return qv::ClipboardHasFormat(CFRV_RVF); }

bool TCustomZozaRizaEdit::CanPasteRTF() { return qv::ClipboardHasFormat(CFRV_RTF); }

bool TCustomZozaRizaEdit::CanPaste()
{
    for (qv::ClipFormat format :
        {qv::CF_TEXT, qv::CF_UNICODETEXT, qv::CF_BITMAP, qv::CF_DIB, qv::CF_ENHMETAFILE, qv::CF_HDROP})
        if (qv::ClipboardHasFormat(format))
            return true;
    return CanPasteRTF() || CanPasteRVF();
}

bool TCustomZozaRizaEdit::CanPasteMessage(qv::ClipFormat format)
{
    if (GetReadOnly())
        return false;
    if (format == 0)
        return CanPaste();
    if (format == CFRV_RTF)
        return CanPasteRTF();
    if (format == CFRV_RVF)
        return CanPasteRVF();
    switch (format) {
    case qv::CF_TEXT:
    case qv::CF_BITMAP:
    case qv::CF_UNICODETEXT:
    case qv::CF_ENHMETAFILE:
    case qv::CF_HDROP: return qv::ClipboardHasFormat(format);
    default: return false;
    }
}

void TCustomZozaRizaEdit::Paste()
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->Paste();
        return;
    }
    // Nothing to paste, or a paste refused, changes nothing.
    TRVChangeCheck change(*this);
    if (!change)
        return;
    try {
        bool doDefault = true;
        if (OnPaste)
            OnPaste(*GetRootEditor(), doDefault);
        if (!doDefault)
            return;
        if (CanPasteRVF()) {
            PasteRVF();
            return;
        }
        if (CanPasteRTF() && PasteRTF())
            return;
        // File managers here put a file list also as text (its addresses): the pictures of the
        // list come first.
        if (qv::ClipboardHasFormat(qv::CF_HDROP) && PasteGraphicFiles(false))
            return;
        const bool hasText = qv::ClipboardHasFormat(qv::CF_TEXT);
        TRVStyle* style = GetStyle();
        const int cur = GetCurTextStyleNo();
        const bool unicodeStyle = style && cur >= 0 && cur < style->TextStyles().Count() && style->TextStyles()[cur].Unicode;
        // The 8-bit text is taken only when it holds every character of the Unicode text.
        auto eightBitLoses = [&] {
            const std::optional<std::string> ansi = qv::ClipboardGetFormat(qv::CF_TEXT);
            const std::optional<std::string> wide = qv::ClipboardGetFormat(qv::CF_UNICODETEXT);
            return !ansi || !wide || !EightBitFormKeepsText(*this, *ansi, UpToZeroUnit(*wide));
        };
        if (qv::ClipboardHasFormat(qv::CF_UNICODETEXT) && (unicodeStyle || !hasText || eightBitLoses())) {
            PasteTextW();
        } else if (!hasText) {
            if (qv::ClipboardHasFormat(qv::CF_BITMAP) || qv::ClipboardHasFormat(qv::CF_DIB))
                PasteBitmap(false);
            else if (qv::ClipboardHasFormat(qv::CF_ENHMETAFILE))
                PasteMetafile(false);
        } else {
            PasteText();
        }
    } catch (const std::exception&) {
        EditData().Beep();
    }
}

bool TCustomZozaRizaEdit::PasteRVF()
{
    const std::optional<std::string> block = qv::ClipboardGetFormat(CFRV_RVF);
    if (!block)
        return false;
    const std::optional<std::string> rvf = RVFOfClipboardBlock(*block);
    if (!rvf)
        return false;
    TRVMemoryStream stream;
    stream.WriteString(*rvf);
    stream.SetPosition(0);
    return InsertRVFFromStream(stream);
}

void TCustomZozaRizaEdit::PasteText()
{
    TRVChangeCheck change(*this);
    if (!change)
        return;
    if (const std::optional<std::string> text = qv::ClipboardGetFormat(qv::CF_TEXT)) {
        std::string cut = text->substr(0, std::min(text->size(), text->find('\0')));
        InsertText(cut);
    }
}

void TCustomZozaRizaEdit::PasteTextW()
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->PasteTextW();
        return;
    }
    TRVChangeCheck change(*this);
    if (!change)
        return;
    const std::optional<std::string> text = qv::ClipboardGetFormat(qv::CF_UNICODETEXT);
    if (!text)
        return;
    const std::string raw = UpToZeroUnit(*text);
    if (!raw.empty())
        InsertRawUnicodeText(raw);
}

bool TCustomZozaRizaEdit::PasteBitmap(bool useText)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->PasteBitmap(useText);
    TRVChangeCheck change(*this);
    if (!change)
        return false;
    std::optional<std::string> dib = qv::ClipboardGetFormat(qv::CF_DIB);
    if (!dib)
        dib = qv::ClipboardGetFormat(qv::CF_BITMAP);
    if (!dib)
        return false;
    qv::Bitmap bitmap = qv::BitmapFromDib(*dib);
    if (bitmap.Empty())
        return false;
    const std::string name = useText && qv::ClipboardHasFormat(qv::CF_TEXT) ? qv::ClipboardText() : std::string();
    return InsertPicture(name, std::make_unique<TRVBitmapGraphic>(std::move(bitmap)), rvvaBaseline);
}

bool TCustomZozaRizaEdit::PasteMetafile(bool useText)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->PasteMetafile(useText);
    TRVChangeCheck change(*this);
    if (!change)
        return false;
    const std::optional<std::string> bytes = qv::ClipboardGetFormat(qv::CF_ENHMETAFILE);
    if (!bytes)
        return false;
    auto graphic = std::make_unique<TRVMetafileGraphic>();
    graphic->LoadFromBytes(*bytes);
    if (graphic->Empty())
        return false;
    const std::string name = useText && qv::ClipboardHasFormat(qv::CF_TEXT) ? qv::ClipboardText() : std::string();
    // The picture keeps the size the metafile declares (a placeable header without units per
    // inch read at 1440), also where it is saved and read by others.
    const TRVMetafileGraphic* metafile = graphic.get();
    const int width = graphic->Width(), height = graphic->Height();
    if (!InsertPicture(name, std::move(graphic), rvvaBaseline))
        return false;
    TRVEditRVData& data = EditData();
    const int itemNo = data.GetCaretItemNo();
    auto* picture = itemNo >= 0 ? dynamic_cast<TRVGraphicItemInfo*>(data.GetItem(itemNo)) : nullptr;
    if (picture && picture->Image.get() == metafile) {
        picture->SetExtraIntProperty(rvepImageWidth, width);
        picture->SetExtraIntProperty(rvepImageHeight, height);
    }
    return true;
}

bool TCustomZozaRizaEdit::PasteGraphicFiles(bool useNames)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->PasteGraphicFiles(useNames);
    TRVChangeCheck change(*this);
    if (!change)
        return false;
    const std::optional<std::string> list = qv::ClipboardGetFormat(qv::CF_HDROP);
    if (!list)
        return false;
    std::vector<std::string> files;
    try {
        files = qv::ReadDropFiles(*list);
    } catch (const std::exception&) {
        return false;
    }
    const TRVUndoInfos* actionsBefore = LastAction(EditData());
    BeginUndoGroup(rvukInsert);
    bool inserted = false;
    {
    TRVUndoGroupScope group(EditData());
    for (const std::string& file : files) {
        std::unique_ptr<TRVGraphic> picture;
        try {
            picture = LoadLocalPictureFile(file);
        } catch (const std::exception&) {
            picture.reset();
        }
        if (!picture)
            continue;
        if (InsertPicture(useNames ? file : std::string(), picture->Clone(), rvvaBaseline)) {
            inserted = true;
            SetCurrentItemExtraStrProperty(rvespImageFileName, file, true);
        }
    }
    }
    DropEmptyAction(EditData(), actionsBefore);
    return inserted;
}

// --- drops -------------------------------------------------------------------------------------------------

bool TCustomZozaRizaEdit::IsDragging() { return RVData().IsDragging(); }

bool TCustomZozaRizaEdit::OleCanAcceptFormat(qv::ClipFormat format)
{
    const TRVDragDropFormats accept = AcceptDragDropFormats;
    if (format == CFRV_RVF)
        return accept & rvddRVF;
    if (format == CFRV_RTF)
        return accept & rvddRTF;
    if (format == CFRV_URL)
        return accept & rvddURL;
    switch (format) {
    case qv::CF_TEXT: return accept & rvddText;
    case qv::CF_UNICODETEXT: return accept & rvddUnicodeText;
    case qv::CF_BITMAP:
    case qv::CF_DIB: return accept & rvddBitmap;
    case qv::CF_ENHMETAFILE: return accept & rvddMetafile;
    case qv::CF_HDROP: return accept & rvddFiles;
    default: return false;
    }
}

namespace {

// The possible effects of the drop events: the allowed effects one bit up.
TRVOleDropEffects PossibleEffects(int allowed)
{
    return static_cast<TRVOleDropEffects>((allowed & (qv::DROPEFFECT_COPY | qv::DROPEFFECT_MOVE | qv::DROPEFFECT_LINK)) << 1);
}

int ShiftOfKeyState(int keyState)
{
    int shift = 0;
    if (keyState & qv::MK_SHIFT)
        shift |= qv::ssShift;
    if (keyState & qv::MK_CONTROL)
        shift |= qv::ssCtrl;
    if (keyState & qv::MK_ALT)
        shift |= qv::ssAlt;
    if (keyState & qv::MK_LBUTTON)
        shift |= qv::ssLeft;
    if (keyState & qv::MK_RBUTTON)
        shift |= qv::ssRight;
    if (keyState & qv::MK_MBUTTON)
        shift |= qv::ssMiddle;
    return shift;
}

} // namespace

void TCustomZozaRizaEdit::CallOleDragEnterEvent(qv::DataObject& data, int keyState, int x, int y, int allowed,
    int& effect)
{
    TCustomZozaRizaEdit* root = GetRootEditor();
    if (!OnOleDragEnter || !root)
        return;
    const QPoint point = root->mapFromGlobal(mapToGlobal(QPoint(x, y)));
    int dropEffect = effect & 0xF;
    OnOleDragEnter(*root, data, ShiftOfKeyState(keyState), point.x(), point.y(), PossibleEffects(allowed), dropEffect);
    effect = dropEffect;
}

void TCustomZozaRizaEdit::CallOleDragOverEvent(int keyState, int x, int y, int allowed, int& effect)
{
    TCustomZozaRizaEdit* root = GetRootEditor();
    if (!OnOleDragOver || !root)
        return;
    const QPoint point = root->mapFromGlobal(mapToGlobal(QPoint(x, y)));
    int dropEffect = effect & 0xF;
    OnOleDragOver(*root, ShiftOfKeyState(keyState), point.x(), point.y(), PossibleEffects(allowed), dropEffect);
    effect = dropEffect;
}

bool TCustomZozaRizaEdit::OleDragEnter(int x, int y)
{
    TRVEditRVData& data = EditData();
    if (!GetStyle() || (GetReadOnly() && !(data.GetFlags() & rvflDropIntoReadOnly)))
        return false;
    if (auto* root = dynamic_cast<TRVEditRVData*>(data.GetAbsoluteRootData()))
        root->BeginDropCaret();
    StartAutoScroll(true);
    const bool result = OleDragOver(x, y);
    GetInnermostEditor()->EditData().UpdateCaret(false, false, true);
    return result;
}

bool TCustomZozaRizaEdit::OleDragOver(int x, int y)
{
    TRVEditRVData& data = EditData();
    // Within 20 pixels of the top or bottom edge the view scrolls that way, one step a tick.
    const int height = ClientHeight();
    SetAutoScrollVStep(y < 20 ? -1 : (y > height - 20 ? 1 : 0));
    TRVDragDropCaretInfo* caret = data.GetDragDropCaretInfo();
    if (!caret)
        return false;
    data.SetDragDropCaretAt(x, y);
    caret = data.GetDragDropCaretInfo();
    return caret && caret->RVData && caret->RVData->CanInsertAt(caret->ItemNo, caret->ItemOffs);
}

void TCustomZozaRizaEdit::OleDragLeave()
{
    TRVEditRVData& data = EditData();
    StopAutoScroll();
    data.DrawDragDropCaret();
    auto* root = dynamic_cast<TRVEditRVData*>(data.GetAbsoluteRootData());
    if (root)
        root->EndDropCaret();
    if (!data.GetDragDropCaretInfo())
        GetInnermostEditor()->EditData().UpdateCaret(false, false, true);
    if (OnOleDragLeave)
        if (TCustomZozaRizaEdit* rootEditor = GetRootEditor())
            OnOleDragLeave(*rootEditor);
}

qv::ClipFormat TCustomZozaRizaEdit::ChooseOwnDropFormat()
{
    const TRVDragDropFormats accept = AcceptDragDropFormats;
    if (accept & rvddRVF)
        return CFRV_RVF;
    if (accept & rvddRTF)
        return CFRV_RTF;
    if (const TRVGraphic* picture = EditData().GetSelectedImage()) {
        if (!picture->IsMetafile() && (accept & rvddBitmap))
            return qv::CF_BITMAP;
        if (picture->IsMetafile() && (accept & rvddMetafile))
            return qv::CF_ENHMETAFILE;
    }
    if (accept & rvddUnicodeText)
        return qv::CF_UNICODETEXT;
    if (accept & rvddText)
        return qv::CF_TEXT;
    return 0;
}

int TCustomZozaRizaEdit::OleDrop(qv::DataObject& dataObject, bool move, int keyState, int x, int y, int allowed)
{
    // A drop that fails after it changed the document (a move whose insertion raised after the
    // dragged text went) is taken back whole, and its error is shown: nothing happened.
    int effect = qv::DROPEFFECT_NONE;
    Guarded([&] { RunTakenBackOnError([&] { effect = OleDropUnguarded(dataObject, move, keyState, x, y, allowed); }); });
    return effect;
}

int TCustomZozaRizaEdit::OleDropUnguarded(
    qv::DataObject& dataObject, bool move, int keyState, int x, int y, int allowed)
{
    TRVEditRVData& data = EditData();
    auto* root = dynamic_cast<TRVEditRVData*>(data.GetAbsoluteRootData());
    StopAutoScroll();
    data.DrawDragDropCaret();
    TRVDragDropCaretInfo* caret = data.GetDragDropCaretInfo();
    TCustomRVFormattedData* dropData = caret ? caret->RVData : nullptr;
    const int dropItemNo = caret ? caret->ItemNo : -1;
    const int dropOffs = caret ? caret->ItemOffs : 0;
    int effect = qv::DROPEFFECT_NONE;
    DropState drop;
    drop.Data = &dataObject;
    drop.Move = move;
    drop.Allowed = allowed;
    drop.X = x;
    drop.Y = y;
    drop.KeyState = keyState;
    TCustomZozaRizaEdit* rootEditor = GetRootEditor();
    // A move asks for the change before the dragged selection goes; a move that ends changing
    // nothing lets what the check stopped go on.
    std::optional<TRVChangeCheck> moveChange;
    // An error of the drop, raised again once its group has ended and the view is back.
    std::exception_ptr failure;
    auto placeCaret = [&] {
        TCustomRVFormattedData* where = dropData;
        if (auto* edited = dynamic_cast<TCustomRVFormattedData*>(where->Edit()))
            where = edited;
        where->SetSelectionBounds(dropItemNo, dropOffs, dropItemNo, dropOffs);
        where->InvalidateParentControl();
    };
    try {
        const bool endsIncluded = move || (root && (root->StateFlags & rvstPointerNotMoved));
        // A move deletes the dragged selection before anything is inserted: the change is asked
        // for first, and a refusal leaves the document as it was.
        const bool ownMove = move && rootEditor && data.IsDragging();
        if (!dropData || dropItemNo < 0 || dropItemNo >= dropData->GetItemCount()) {
            effect = qv::DROPEFFECT_NONE;
        } else if (dropData->IsInsideSelection(dropItemNo, dropOffs, endsIncluded)) {
            placeCaret();
            Invalidate();
        } else if (dropData->CanInsertAt(dropItemNo, dropOffs) && (!ownMove || moveChange.emplace(*this))) {
            if (data.IsDragging()) {
                drop.OwnFormat = ChooseOwnDropFormat();
                if (drop.OwnFormat) {
                    auto* source = dynamic_cast<TRVDropSource*>(&dataObject);
                    if (!source || !source->FetchOwnData(drop.OwnFormat))
                        drop.OwnFormat = 0;
                }
                if (ownMove) {
                    rootEditor->setUpdatesEnabled(false);
                    drop.RedrawStopped = true;
                    drop.ActionsBefore = LastAction(data);
                    BeginUndoGroup(rvukInsert);
                    SetUndoGroupMode(true);
                    drop.MoveGroup = true;
                    {
                        // The dragged selection is the innermost editor's: a table cell's while
                        // one is edited.
                        TRVStateFlagScope deleting(root ? static_cast<TCustomRVData&>(*root) : data,
                            rvstDeletingDraggedSelection);
                        TCustomZozaRizaEdit* dragged = GetInnermostEditor();
                        drop.MovedFromCell = dragged != this;
                        dragged->EditData().DeleteSelection();
                    }
                    if (root)
                        root->StateFlags &= ~rvstDragMovePending;
                    // The deletion moved the drop position along.
                    caret = data.GetDragDropCaretInfo();
                }
            }
            const int itemNo = caret && caret->RVData ? caret->ItemNo : dropItemNo;
            const int offs = caret && caret->RVData ? caret->ItemOffs : dropOffs;
            TCustomRVFormattedData* where = caret && caret->RVData ? caret->RVData : dropData;
            if (auto* edited = dynamic_cast<TCustomRVFormattedData*>(where->Edit()))
                where = edited;
            where->SetSelectionBounds(itemNo, offs, itemNo, offs);
            if (dynamic_cast<TRVEditRVData*>(where)) {
                if (root)
                    root->EndDropCaret();
                caret = nullptr;
                int reported = qv::DROPEFFECT_NONE;
                const bool inserted = InsertDropped(drop, reported);
                if (reported != qv::DROPEFFECT_NONE)
                    effect = reported;
                else if (inserted)
                    effect = move ? qv::DROPEFFECT_MOVE : qv::DROPEFFECT_COPY;
            } else {
                data.Beep();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An insertion cut short by an exception still ends its group and selects what it inserted.
    try {
        FinishDropInsertion(drop);
    } catch (...) {
        if (drop.OpenedGroup)
            SetUndoGroupMode(false);
        if (!failure)
            failure = std::current_exception();
    }
    if (caret && root)
        root->EndDropCaret();
    // The move is one action, reported as a change also when the insertion failed after the
    // dragged selection went.
    if (drop.MoveGroup) {
        // What the move changed in a table cell (the deletion in its editor, or the insertion)
        // joins the action, so that one undo takes the whole move back. An action takes back
        // the steps of one cell only: a move from one cell to another leaves the insertion a
        // step of the cell it went to.
        const bool insertedInCell = GetInnermostEditor() != this;
        if (!(drop.MovedFromCell && insertedInCell)) {
            try {
                data.TransferPendingItemUndo();
            } catch (const std::exception&) {
                data.Beep();
            }
        }
        SetUndoGroupMode(false);
        // A failed move is taken back by the caller; what it changed is not told.
        if (!DropEmptyAction(data, drop.ActionsBefore) && !failure) {
            try {
                Change();
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    if (drop.RedrawStopped && rootEditor) {
        rootEditor->setUpdatesEnabled(true);
        rootEditor->RepaintChain();
    }
    GetInnermostEditor()->EditData().UpdateCaret(false, false, true);
    if (failure)
        std::rethrow_exception(failure);
    return effect;
}

void TCustomZozaRizaEdit::PrepareDropInsertion(DropState& drop)
{
    if (drop.Prepared)
        return;
    drop.Prepared = true;
    TCustomZozaRizaEdit* root = GetRootEditor();
    if (!drop.MoveGroup) {
        drop.ActionsBefore = LastAction(EditData());
        BeginUndoGroup(rvukInsert);
        SetUndoGroupMode(true);
        drop.OpenedGroup = true;
        if (root && !drop.RedrawStopped) {
            root->setUpdatesEnabled(false);
            drop.RedrawStopped = true;
        }
    }
    TCustomZozaRizaEdit* inner = GetInnermostEditor();
    drop.Target = inner;
    TRVEditRVData& data = inner->EditData();
    drop.CaretItemNo = data.GetCaretItemNo();
    drop.CaretOffs = data.GetCaretItemOffset();
    drop.AtItemStart = drop.CaretItemNo >= 0 && drop.CaretOffs <= data.GetOffsBeforeItem(drop.CaretItemNo);
    drop.ItemWasText = drop.AtItemStart && data.GetItem(drop.CaretItemNo)->IsText();
}

void TCustomZozaRizaEdit::FinishDropInsertion(DropState& drop)
{
    if (!drop.Prepared)
        return;
    // A format that fails leaves the next one to prepare again.
    drop.Prepared = false;
    if (drop.OpenedGroup) {
        SetUndoGroupMode(false);
        drop.OpenedGroup = false;
        if (!DropEmptyAction(EditData(), drop.ActionsBefore))
            Change();
    }
    TCustomZozaRizaEdit* inner = drop.Target ? drop.Target : GetInnermostEditor();
    TRVEditRVData& data = inner->EditData();
    int startNo = drop.CaretItemNo;
    int startOffs = drop.CaretOffs;
    if (startNo >= 0 && startNo < data.GetItemCount()) {
        if (drop.AtItemStart) {
            const bool isText = data.GetItem(startNo)->IsText();
            if (drop.ItemWasText && !isText)
                startOffs = 0;
            else if (!drop.ItemWasText && isText && startOffs == 0)
                startOffs = 1;
        }
        const int endNo = data.GetCaretItemNo();
        const int endOffs = data.GetCaretItemOffset();
        if (endNo >= 0)
            data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    }
    if (drop.RedrawStopped) {
        if (TCustomZozaRizaEdit* root = GetRootEditor()) {
            root->setUpdatesEnabled(true);
            root->RepaintChain();
        }
        drop.RedrawStopped = false;
    }
}

namespace {

// Finishes a prepared drop insertion when the block ends, also on an exception.
template <class Finish>
class DropInsertionScope {
public:
    explicit DropInsertionScope(Finish finish)
        : m_finish(std::move(finish))
    {
    }
    ~DropInsertionScope() { m_finish(); }
    DropInsertionScope(const DropInsertionScope&) = delete;
    DropInsertionScope& operator=(const DropInsertionScope&) = delete;

private:
    Finish m_finish;
};

// What tells whether an insertion changed a document: its items, and the records of its undo
// list.
struct DocumentMark {
    std::uint64_t Generation = 0;
    int ItemCount = 0;
    int Actions = 0;
    int LastActionRecords = 0;
    bool operator==(const DocumentMark&) const = default;
};

DocumentMark MarkOf(TRVEditRVData& data)
{
    DocumentMark mark;
    mark.Generation = RVItemsGeneration();
    mark.ItemCount = data.GetItemCount();
    if (data.FUndoList) {
        mark.Actions = data.FUndoList->Count();
        if (TRVUndoInfos* last = data.FUndoList->Last())
            mark.LastActionRecords = last->Count();
    }
    return mark;
}

} // namespace

bool TCustomZozaRizaEdit::InsertDropped(DropState& drop, int& effect)
{
    effect = qv::DROPEFFECT_NONE;
    if (OnOleDrop) {
        int dropEffect = drop.Move ? qv::DROPEFFECT_MOVE : qv::DROPEFFECT_COPY;
        PrepareDropInsertion(drop);
        bool doDefault = true;
        TCustomZozaRizaEdit* root = GetRootEditor();
        const QPoint point = root->mapFromGlobal(mapToGlobal(QPoint(drop.X, drop.Y)));
        OnOleDrop(*root, *drop.Data, ShiftOfKeyState(drop.KeyState), point.x(), point.y(),
            PossibleEffects(drop.Allowed), dropEffect, doDefault);
        if (!doDefault) {
            FinishDropInsertion(drop);
            effect = dropEffect;
            return dropEffect != qv::DROPEFFECT_NONE;
        }
    }
    if (drop.OwnFormat)
        return InsertDroppedFormat(drop, drop.OwnFormat);
    for (qv::ClipFormat format :
        {CFRV_RVF, CFRV_RTF, CFRV_URL, qv::CF_TEXT, qv::CF_DIB, qv::CF_ENHMETAFILE, qv::CF_HDROP})
        if (InsertDroppedFormat(drop, format))
            return true;
    return false;
}

bool TCustomZozaRizaEdit::InsertDroppedFormat(DropState& drop, qv::ClipFormat format)
{
    qv::DataObject& object = *drop.Data;
    // Text is one family: 8-bit text first unless the current style is Unicode (or the drag's
    // own format is Unicode text), so that 8-bit text does not switch the current style.
    const bool textFamily = format == qv::CF_TEXT || format == qv::CF_UNICODETEXT;
    const bool bitmapFamily = format == qv::CF_BITMAP || format == qv::CF_DIB;
    auto offered = [&](qv::ClipFormat f) { return OleCanAcceptFormat(f) && TRVDropTarget::HasFormat(object, f); };
    if (textFamily) {
        if (!offered(qv::CF_UNICODETEXT) && !offered(qv::CF_TEXT))
            return false;
    } else if (bitmapFamily) {
        if (!offered(qv::CF_DIB) && !offered(qv::CF_BITMAP))
            return false;
    } else if (!offered(format)) {
        return false;
    }
    TCustomZozaRizaEdit* inner = GetInnermostEditor();
    TRVEditRVData& data = inner->EditData();
    // Whether the insertion changed the document: only then does the drop count as done, so
    // that a moving source does not lose what was refused here.
    PrepareDropInsertion(drop);
    DropInsertionScope finish([&] { FinishDropInsertion(drop); });
    const DocumentMark before = MarkOf(data);
    auto recorded = [&] { return !(MarkOf(data) == before); };
    if (format == CFRV_RVF) {
        std::unique_ptr<TRVMemoryStream> stream = TRVDropTarget::GetAsStream(object, CFRV_RVF);
        if (!stream)
            return false;
        inner->InsertRVFFromStream(*stream);
        return recorded();
    }
    if (format == CFRV_RTF) {
        const std::optional<std::string> rtf = TRVDropTarget::GetAsText(object, CFRV_RTF);
        if (!rtf)
            return false;
        inner->InsertRTFBytes(*rtf, std::string());
        return recorded();
    }
    if (format == CFRV_URL) {
        const std::optional<std::string> url = TRVDropTarget::GetAsText(object, CFRV_URL);
        if (!url || url->empty())
            return false;
        if (OnReadHyperlink) {
            std::string title = *url;
            if (TRVDropTarget::HasFormat(object, CFRV_FileGroupDescriptor))
                if (std::unique_ptr<TRVMemoryStream> block = TRVDropTarget::GetAsStream(object, CFRV_FileGroupDescriptor)) {
                    const std::string named = RVTitleOfFileGroupDescriptor(block->Bytes());
                    if (!named.empty())
                        title = named;
                }
            int styleNo = inner->GetRawCurTextStyleNo();
            TRVTag tag;
            OnReadHyperlink(*GetRootEditor(), *url, std::string(), rvlfURL, styleNo, tag, title);
            inner->SetCurTextStyleNo(styleNo);
            inner->InsertTextWithTag(title, tag);
        } else {
            inner->InsertText(*url);
        }
        return recorded();
    }
    if (textFamily) {
        TRVStyle* style = GetStyle();
        const int cur = inner->GetCurTextStyleNo();
        // The 8-bit text comes first only when it holds every character of the Unicode text.
        auto eightBitLoses = [&] {
            if (!offered(qv::CF_UNICODETEXT) || !offered(qv::CF_TEXT))
                return false;
            const std::optional<std::string> ansi = TRVDropTarget::GetAsText(object, qv::CF_TEXT);
            const std::optional<std::string> wide = TRVDropTarget::GetAsUnicodeText(object);
            return ansi && wide && !EightBitFormKeepsText(*inner, *ansi, *wide);
        };
        const bool unicodeFirst = format == qv::CF_UNICODETEXT
            || (style && cur >= 0 && cur < style->TextStyles().Count() && style->TextStyles()[cur].Unicode)
            || eightBitLoses();
        auto unicode = [&] {
            if (!offered(qv::CF_UNICODETEXT))
                return false;
            const std::optional<std::string> text = TRVDropTarget::GetAsUnicodeText(object);
            if (!text || text->empty())
                return false;
            inner->InsertRawUnicodeText(*text);
            return true;
        };
        auto ansi = [&] {
            if (!offered(qv::CF_TEXT))
                return false;
            const std::optional<std::string> text = TRVDropTarget::GetAsText(object, qv::CF_TEXT);
            if (!text || text->empty())
                return false;
            inner->InsertText(*text);
            return true;
        };
        if (unicodeFirst ? (unicode() || ansi()) : (ansi() || unicode()))
            return recorded();
        return false;
    }
    if (bitmapFamily) {
        std::unique_ptr<qv::Bitmap> bitmap = TRVDropTarget::GetAsBitmap(object, format != qv::CF_BITMAP && offered(qv::CF_DIB));
        if (!bitmap || bitmap->Empty())
            return false;
        inner->InsertPicture(std::string(), std::make_unique<TRVBitmapGraphic>(std::move(*bitmap)), rvvaBaseline);
        return recorded();
    }
    if (format == qv::CF_ENHMETAFILE) {
        std::unique_ptr<qv::Metafile> metafile = TRVDropTarget::GetAsMetafile(object);
        if (!metafile || metafile->Empty())
            return false;
        auto graphic = std::make_unique<TRVMetafileGraphic>();
        graphic->Picture = *metafile;
        inner->InsertPicture(std::string(), std::move(graphic), rvvaBaseline);
        return recorded();
    }
    if (format == qv::CF_HDROP) {
        const std::optional<std::vector<std::string>> files = TRVDropTarget::GetAsFileNames(object);
        if (!files || files->empty())
            return false;
        TRVDropFileAction action = rvdfNone;
        bool doDefault = true;
        if (OnDropFiles)
            OnDropFiles(*GetRootEditor(), *files, action, doDefault);
        if (!doDefault)
            return action != rvdfNone;
        bool any = false;
        for (const std::string& file : *files)
            any = inner->InsertDroppedFile(file) || any;
        return any && recorded();
    }
    return false;
}

bool TCustomZozaRizaEdit::InsertDroppedFile(const std::string& fileName)
{
    try {
        if (std::unique_ptr<TRVGraphic> picture = LoadLocalPictureFile(fileName))
            return InsertPicture(std::string(), picture->Clone(), rvvaBaseline);
        std::string extension;
        const size_t dot = fileName.find_last_of('.');
        if (dot != std::string::npos && fileName.find('/', dot) == std::string::npos)
            for (char c : fileName.substr(dot))
                extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".rtf")
            return InsertRTFFromFile(fileName);
        if (extension == ".rvf")
            return InsertRVFFromFile(fileName);
        if (extension == ".txt")
            return InsertTextFromFile(fileName);
    } catch (const std::exception&) {
    }
    return false;
}

// --- Qt's drag events --------------------------------------------------------------------------------------

void TCustomZozaRizaEdit::DeliverDrop(QDropEvent* event)
{
    try {
        if (!m_dropTarget || !qv::DeliverDropEvent(*event, *m_dropTarget))
            event->ignore();
    } catch (const std::exception&) {
        event->ignore();
    }
}

void TCustomZozaRizaEdit::dragEnterEvent(QDragEnterEvent* event)
{
    DeliverDrop(event);
}

void TCustomZozaRizaEdit::dragMoveEvent(QDragMoveEvent* event)
{
    DeliverDrop(event);
}

void TCustomZozaRizaEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    try {
        if (m_dropTarget)
            qv::DeliverDropEvent(*event, *m_dropTarget);
    } catch (const std::exception&) {
    }
    event->accept();
}

void TCustomZozaRizaEdit::dropEvent(QDropEvent* event)
{
    DeliverDrop(event);
}
