// The viewer control: construction, formatting, painting, background, timers, input, deferred
// events, the text of an edit control, loading and saving. Its RTF import settings and RTF file
// save stand with the RTF units (richtext/io/RVRTFProps.cpp, RVRTFWriter.cpp).
#include "richtext/layout/ZozaRiza.h"

#include "richtext/layout/RVLinear.h"
#include "richtext/layout/RVThread.h"

#include "platform/Canvas.h"
#include "platform/InputState.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/QtInput.h"
#include "platform/Rtl.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVAnimate.h"
#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/layout/RVPopup.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>

// The program cursors are embedded in the static rich-text library; its resources must be
// registered by a call (outside any namespace) before a cursor picture is read.
static void RegisterCursorResources()
{
    Q_INIT_RESOURCE(richtext_cursors);
}

namespace {

constexpr TRVOptions DefaultOptions = 0x4FD25;

// Blank . ; , : ( ) { } " / \ < > ! ? [ ] and the typographic quotes, - + * =, no-break space
// and the low double quote of the 8-bit code page.
const std::string DefaultDelimiters = " .;,:(){}\"/\\<>!?[]\x91\x92\x93\x94-+*=\xA0\x84";

}

TCustomZozaRiza::TCustomZozaRiza(QWidget* parent)
    : TCustomZozaRiza(parent, [](TCustomZozaRiza& control) { return std::make_unique<TZozaRizaRVData>(control); })
{
}

// The factory chooses the document class. It runs inside this constructor, so the control it
// receives has none of its derived parts yet and should only be remembered, not used as the
// derived type.
TCustomZozaRiza::TCustomZozaRiza(QWidget* parent, const TDocumentFactory& makeDocument)
    : TRVScroller(parent)
    , Options(DefaultOptions)
    , RTFOptions(rvrtfDuplicateUnicode | rvrtfSaveEMFAsWMF | rvrtfSaveJpegAsJpeg)
    , RVFOptions(rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary | rvfoSaveDocProperties
          | rvfoLoadDocProperties)
    , Delimiters(DefaultDelimiters)
    , m_docProperties(std::make_unique<qv::TStringList>())
{
    // The comma expression registers the resources when the first control is made; the static
    // keeps later controls from doing it again.
    static const bool cursorsRegistered = (RegisterCursorResources(), true);
    (void)cursorsRegistered;
    // The document comes before the size and the border: the handlers those can set off, such as
    // Resized, work on m_rvData.
    m_rvData = makeDocument(*this);
    m_background = std::make_unique<TRVBackground>(false);
    resize(100, 40);
    SetBorderStyle(TBorderStyle::bsSingle);
    // A replaceable source of the pointer position in viewport coordinates; GenerateMouseMove
    // reads it and does nothing when it is empty.
    CursorPos = [this] { return qv::FromQPoint(viewport()->mapFromGlobal(QCursor::pos())); };
    // Hyperlink hover and the cursors follow the pointer without a button held.
    viewport()->setMouseTracking(true);
    // The widget that had the focus is known only after the focus arrived.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The signal reports every focus change of the application, so those that do not end at
        // this control are passed over.
        if (now == this)
            Guarded([&] { FocusArrived(old); });
    });
}

TCustomZozaRiza::~TCustomZozaRiza()
{
    // Set before anything is taken apart, so that code asking IsDestroying during the teardown
    // leaves the document alone.
    m_destroying = true;
    if (m_style)
        m_style->RemoveFreeNotification(this);
    // The worker reads the document: it ends first.
    m_wordEnumThread.reset();
    // Both timer callbacks capture this control and read the document, so they end before it does.
    Timers().Kill(RVAutoScrollTimer);
    Timers().Kill(RVAnimationTimer);
    m_background.reset();
    // The formatting goes before the items it was built from, and both before the document object.
    // ResetFormatting still needs m_rvData, which is why the reset comes last.
    ResetFormatting();
    m_rvData->Clear();
    m_rvData.reset();
}

TZozaRiza::TZozaRiza(QWidget* parent)
    : TCustomZozaRiza(parent)
{
    setObjectName("TZozaRiza");
}

// --- the style sheet, colour, background ---------------------------------------------------------------

void TCustomZozaRiza::SetStyle(TRVStyle* style)
{
    // The former style sheet forgets this control; otherwise its end would call StyleFreed and
    // drop the formatting made with the new one.
    if (m_style && m_style != style)
        m_style->RemoveFreeNotification(this);
    m_style = style;
    if (m_style)
        m_style->FreeNotification(this, [this] { StyleFreed(); });
    // Only a repaint is requested here. Assigning a style sheet does not format the document; the
    // caller does that with Format.
    Invalidate();
}

void TCustomZozaRiza::StyleFreed()
{
    // The pieces were measured with the styles that are gone: the formatting goes with them, so
    // that nothing reads them until a new style sheet is assigned and the document formatted.
    ResetFormatting();
    m_style = nullptr;
    Invalidate();
}

void TCustomZozaRiza::SetColor(qv::TColor value)
{
    // An equal colour changes nothing. The load methods call this at their end, so a file that
    // keeps the colour does not restart the animations through it.
    if (value == m_color)
        return;
    m_color = value;
    // The document's animated pictures start again over the new colour. A cell editor keeps no
    // animations of its own: those it shows run in the list of the document around it.
    if (m_rvData->Animators)
        m_rvData->ResetAnimators();
    Invalidate();
}

qv::TColor TCustomZozaRiza::GetEffectiveColor() const
{
    // The control's own colour wins, then the style sheet's, then the system window colour; clNone
    // at the first two levels means that nothing was chosen there.
    if (m_color != qv::clNone)
        return m_color;
    if (m_style && m_style->Color != qv::clNone)
        return m_style->Color;
    return qv::clWindow;
}

TRVGraphic* TCustomZozaRiza::GetBackgroundBitmap() const { return m_background->GetImage(); }

void TCustomZozaRiza::SetBackgroundBitmap(const TRVGraphic* picture)
{
    m_background->AssignImage(picture);
    BackgroundChanged();
}

TBackgroundStyle TCustomZozaRiza::GetBackgroundStyle() const { return m_background->Style; }

void TCustomZozaRiza::SetBackgroundStyle(TBackgroundStyle value)
{
    m_background->Style = value;
    BackgroundChanged();
}

void TCustomZozaRiza::BackgroundChanged()
{
    if (m_rvData->StateFlags & rvstApplyingPalette)
        return;
    // The flag is worked out once per change of the background and read at every scroll by
    // RefreshAfterScroll. Code that changes the background without coming through here leaves it
    // stale.
    FullRedraw = m_background->ScrollNeedsFullRedraw();
    m_background->UpdatePaletteInfo(GetDoInPaletteMode(), GetLogPalette());
    Invalidate();
    m_rvData->ResetAnimators();
}

void TCustomZozaRiza::UpdatePaletteInfo()
{
    TRVScroller::UpdatePaletteInfo();
    // The background is missing until the constructor has made it and again after the destructor
    // has released it.
    if (m_background)
        m_background->UpdatePaletteInfo(GetDoInPaletteMode(), GetLogPalette());
    Invalidate();
}

// --- formatting ------------------------------------------------------------------------------------------

bool TCustomZozaRiza::CanFormat() const { return HandleAllocated() && GetVSmallStep() > 0; }

qv::Canvas* TCustomZozaRiza::GetFormatCanvas(qv::Canvas* canvas)
{
    // A handler may supply another canvas to measure on, a printer's for instance; without a
    // handler the control's own canvas is used.
    return OnGetFormatCanvas ? OnGetFormatCanvas(*this, canvas) : canvas;
}

void TCustomZozaRiza::Format()
{
    // Without a window or a positive scroll step there is nothing to lay out against, so the call
    // is dropped silently and has to be repeated once both exist. Reformat and Resized do the
    // same.
    if (!CanFormat())
        return;
    m_rvData->Format(false, true, false, 0, GetFormatCanvas(&GetCanvas()), false, true, false);
    Invalidate();
    // The animations start after the layout is done. Reformat and Resized do not start them, so an
    // edit or a new size leaves them running or stopped as they were.
    if (m_animationMode == rvaniOnFormat)
        StartAnimation();
}

void TCustomZozaRiza::Reformat()
{
    if (!CanFormat())
        return;
    m_rvData->Format(true, true, false, 0, GetFormatCanvas(&GetCanvas()), false, true, true);
    Invalidate();
}

void TCustomZozaRiza::Resized()
{
    if (!CanFormat())
        return;
    m_rvData->Format(true, false, false, 0, GetFormatCanvas(&GetCanvas()), false, false, false);
    Invalidate();
}

void TCustomZozaRiza::ResetFormatting()
{
    // An auto-scroll tick scrolls and replays mouse moves over the formatted pieces, so the timer
    // stops before they go.
    StopAutoScroll();
    m_rvData->ResetFormatting();
}

void TCustomZozaRiza::Clear()
{
    // The formatting refers to the items, so it is dropped first. Nothing is formatted or
    // repainted here; SetText, for example, adds its text and then calls Format.
    ResetFormatting();
    m_rvData->Clear();
}

void TCustomZozaRiza::SetBiDiMode(TRVBiDiMode value)
{
    if (value == GetBiDiMode())
        return;
    TRVScroller::SetBiDiMode(value);
    // The selection is given up before the lines are laid out in the new direction.
    m_rvData->Deselect(nullptr, true);
    // Only the control of the root document reports the change; a cell editor changes its
    // direction without an event.
    if ((DocFlags & rvflRoot) && OnBiDiModeChange)
        OnBiDiModeChange(*this);
    // While ApplyLayout runs, the caller formats later, so that loading a file does not lay the
    // document out twice.
    if (!m_loadingLayout)
        Format();
}

void TCustomZozaRiza::ApplyLayout(const TRVLayoutInfo& layout)
{
    LeftMargin = layout.LeftMargin;
    RightMargin = layout.RightMargin;
    TopMargin = layout.TopMargin;
    BottomMargin = layout.BottomMargin;
    MinTextWidth = layout.MinTextWidth;
    MaxTextWidth = layout.MaxTextWidth;
    // Raises m_loadingLayout until the method returns, also when it is left by an exception.
    // SetBiDiMode and InitScrollBars both test it and then leave the formatting out.
    TRVScopedValue<bool> loading(m_loadingLayout, true);
    // The value comes from a file: one above the last known mode falls back to unspecified instead
    // of being cast to a mode that does not exist.
    SetBiDiMode(layout.BiDiMode <= rvbdRightToLeft ? static_cast<TRVBiDiMode>(layout.BiDiMode) : rvbdUnspecified);
}

// The counterpart of ApplyLayout: a new layout field has to be added to both, or it is saved and
// not restored.
std::unique_ptr<TRVLayoutInfo> TCustomZozaRiza::CreateLayoutInfo() const
{
    auto layout = std::make_unique<TRVLayoutInfo>();
    layout->LeftMargin = LeftMargin;
    layout->RightMargin = RightMargin;
    layout->TopMargin = TopMargin;
    layout->BottomMargin = BottomMargin;
    layout->MinTextWidth = MinTextWidth;
    layout->MaxTextWidth = MaxTextWidth;
    layout->BiDiMode = GetBiDiMode();
    return layout;
}

void TCustomZozaRiza::SetAnimationMode(TRVAnimationMode value)
{
    m_animationMode = value;
    // Only disabling acts at once. Choosing rvaniOnFormat takes effect at the next Format, and a
    // running animation is not stopped by the other modes.
    if (value == rvaniDisabled)
        KillAnimators();
}

// --- the document -------------------------------------------------------------------------------------------

namespace {

// A part of the control made when it is first asked for.
template <class Part>
Part& MadeOnFirstUse(std::unique_ptr<Part>& part)
{
    if (!part)
        part = std::make_unique<Part>();
    return *part;
}

// Assigning a part copies the value into it (made when missing); nullptr frees it; the part
// itself changes nothing.
template <class Part>
void AssignPart(std::unique_ptr<Part>& part, const Part* value)
{
    if (!value)
        part.reset();
    else if (value != part.get())
        MadeOnFirstUse(part).Assign(*value);
}

}

TRVSmartPopupProperties& TCustomZozaRiza::SmartPopupProperties() { return MadeOnFirstUse(m_smartPopupProperties); }

void TCustomZozaRiza::SetSmartPopupProperties(const TRVSmartPopupProperties* value)
{
    // The button shows these settings: it goes with them.
    if (!value)
        DestroySmartPopupButton();
    AssignPart(m_smartPopupProperties, value);
}

void TCustomZozaRiza::DestroySmartPopupButton()
{
    if (m_rvData)
        m_rvData->DestroySmartPopupButton();
}

TRVDocParameters& TCustomZozaRiza::DocParameters() { return MadeOnFirstUse(m_docParameters); }

void TCustomZozaRiza::SetDocParameters(const TRVDocParameters* value) { AssignPart(m_docParameters, value); }

void TCustomZozaRiza::SetRTFPage(const TRVDocParameters* value) { AssignPart(m_rtfPage, value); }

void TCustomZozaRiza::AddItem(const std::string& name, std::unique_ptr<TCustomRVItemInfo> item)
{
    m_rvData->AddItem(name, std::move(item));
}

bool TCustomZozaRiza::AddTextBlock(const std::string& text, int styleNo, int firstParaNo, int otherParaNo)
{
    return m_rvData->AddTextBlock(text, styleNo, firstParaNo, otherParaNo);
}

void TCustomZozaRiza::AddTextToLastPara(const std::string& text, int styleNo, const TRVTag& tag)
{
    // The paragraph number -1 makes the text continue the last paragraph instead of opening a new
    // one.
    m_rvData->AddText(text, styleNo, -1, tag);
}

void TCustomZozaRiza::SetAllowNewParagraphs(bool value) { m_rvData->SetAllowNewParagraphs(value); }

std::string TCustomZozaRiza::GetSelText() { return m_rvData->GetSelectionText(false); }

// The selection arrives as raw two-byte characters in a byte string and is converted to UTF-16
// units here.
std::u16string TCustomZozaRiza::GetSelTextW() { return RawUnicodeToWideString(m_rvData->GetSelectionText(true)); }

int TCustomZozaRiza::GetJumpItemNo(int jumpNo) { return m_rvData->GetJumpItemNo(jumpNo); }

bool TCustomZozaRiza::GetItemCoords(int itemNo, int& left, int& top)
{
    return m_rvData->GetItemCoords(itemNo, left, top);
}

int TCustomZozaRiza::GetListMarker(int itemNo, int& listNo, int& level, int& startFrom, bool& useStartFrom)
{
    return m_rvData->GetListMarker(itemNo, listNo, level, startFrom, useStartFrom);
}

int TCustomZozaRiza::SetListMarker(int itemNo, int listNo, int level, int startFrom, int paraNo, bool useStartFrom)
{
    return m_rvData->SetListMarker(itemNo, listNo, level, startFrom, paraNo, useStartFrom);
}

void TCustomZozaRiza::DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles)
{
    m_rvData->DeleteUnusedStyles(textStyles, paraStyles, listStyles);
}

void TCustomZozaRiza::MarkStylesInUse(TRVDeleteUnusedStylesData& data) { m_rvData->MarkStylesInUse(data); }

bool TCustomZozaRiza::GetPageBreakBefore(int itemNo)
{
    // The index is checked here because the item is dereferenced straight away; a bad one raises
    // an error instead of reading past the list.
    if (itemNo < 0 || itemNo >= m_rvData->GetItemCount())
        throw EZozaRizaError("Item index is out of bounds");
    return m_rvData->GetItem(itemNo)->GetPageBreakBefore();
}

// Replaces the old breaks with one for each page after the first. Three pages give breaks for
// pages 2 and 3, since page 1 starts with the document; with one page or none the new list stays
// empty.
void TCustomZozaRiza::AssignSoftPageBreaks(TRVPageStarts& pages)
{
    m_rvData->RemoveSoftPageBreaks();
    m_rvData->SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
    const int count = pages.GetPageCount();
    for (int page = 2; page <= count; ++page)
        m_rvData->AddSoftPageBreak(pages, page);
    // The breaks are recorded even when they are hidden, and a repaint is needed only when the
    // option shows them.
    if (Options & rvoShowPageBreaks)
        Invalidate();
}

void TCustomZozaRiza::ClearSoftPageBreaks()
{
    // Repaints only when there were breaks to remove.
    if (m_rvData->RemoveSoftPageBreaks())
        Invalidate();
}

// Copies the handlers as they are now; a handler assigned to the source later does not reach this
// control. The copies are called with this control as the sender. Events such as OnPaint,
// OnContextPopup and OnSpellingCheck are not passed on.
void TCustomZozaRiza::AssignEvents(TCustomZozaRiza& source)
{
    OnSaveComponentToFile = source.OnSaveComponentToFile;
    OnSaveItemToFile = source.OnSaveItemToFile;
    OnSaveParaToHTML = source.OnSaveParaToHTML;
    OnURLNeeded = source.OnURLNeeded;
    OnRVFPictureNeeded = source.OnRVFPictureNeeded;
    OnRVFImageListNeeded = source.OnRVFImageListNeeded;
    OnRVFControlNeeded = source.OnRVFControlNeeded;
    OnControlAction = source.OnControlAction;
    OnItemAction = source.OnItemAction;
    OnKeyUp = source.OnKeyUp;
    OnHTMLSaveImage = source.OnHTMLSaveImage;
    OnSaveImage2 = source.OnSaveImage2;
    OnItemHint = source.OnItemHint;
    OnSelect = source.OnSelect;
    OnRVDblClick = source.OnRVDblClick;
    OnRVRightClick = source.OnRVRightClick;
    OnJump = source.OnJump;
    OnRVMouseMove = source.OnRVMouseMove;
    OnCopy = source.OnCopy;
    OnRVMouseDown = source.OnRVMouseDown;
    OnRVMouseUp = source.OnRVMouseUp;
    OnClick = source.OnClick;
    OnDblClick = source.OnDblClick;
    OnGetFormatCanvas = source.OnGetFormatCanvas;
    OnImportPicture = source.OnImportPicture;
    OnKeyDown = source.OnKeyDown;
    OnReadHyperlink = source.OnReadHyperlink;
    // These two handlers live in the document and not in the control, so they are copied between
    // the documents.
    m_rvData->NotifyHandler = source.m_rvData->NotifyHandler;
    m_rvData->HintHandler = source.m_rvData->HintHandler;
}

bool TCustomZozaRiza::ExecuteAction(TRVEditAction action)
{
    // The viewer changes nothing, so Copy is the one action it takes; false tells the caller that
    // the action is still unhandled.
    if (action != TRVEditAction::Copy)
        return false;
    CopyDefault();
    return true;
}

bool TCustomZozaRiza::UpdateAction(TRVEditAction action, bool& enabled)
{
    // Without the focus the action is left to whichever control has it, and enabled keeps the
    // caller's value.
    if (!HasFocus() || action != TRVEditAction::Copy)
        return false;
    enabled = SelectionExists();
    return true;
}

// The handler receives the key by reference: it may replace it, or set it to 0 to swallow it,
// which makes the result false and ends the handling of the key.
bool TCustomZozaRiza::DoKeyDownEvent(std::uint16_t& key, int shift)
{
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
    return key != 0;
}

bool TCustomZozaRiza::DoKeyUpEvent(std::uint16_t& key, int shift)
{
    if (OnKeyUp)
        OnKeyUp(*this, key, shift);
    return key != 0;
}

void TCustomZozaRiza::RepaintChain()
{
    TRVScroller* control = this;
    // Goes from this control inwards through the open cell editors, each of which is a window that
    // has to be repainted on its own. The depth limit ends the walk even if the chain were longer
    // than nesting allows.
    for (int depth = 0; control && depth < RVMaxNestingDepth; ++depth) {
        // A control without a window or on its way out ends the walk, because its editor must not
        // be asked for either.
        if (!control->HandleAllocated() || IsControlDestroying(control))
            break;
        control->Invalidate();
        control = control->GetInplaceEditor();
    }
}

// --- loading and saving -----------------------------------------------------------------------------------------

bool TCustomZozaRiza::LoadRVF(const std::string& fileName)
{
    // The current colour goes in and the loader may overwrite it. A file without a colour
    // therefore leaves it as it was, and SetColor then finds nothing to do.
    qv::TColor color = m_color;
    auto layout = std::make_unique<TRVLayoutInfo>();
    const bool result = m_rvData->LoadRVFFromFile(fileName, color, m_background.get(), layout.get());
    // Margins and direction are taken over only when the file held a layout; otherwise the
    // defaults of the fresh record would overwrite those of the control. No Format follows here:
    // the caller formats.
    if (layout->Loaded)
        ApplyLayout(*layout);
    SetColor(color);
    return result;
}

bool TCustomZozaRiza::LoadRVFFromStream(TStream& stream)
{
    qv::TColor color = m_color;
    auto layout = std::make_unique<TRVLayoutInfo>();
    const bool result = m_rvData->LoadRVFFromStream(stream, color, m_background.get(), layout.get());
    if (layout->Loaded)
        ApplyLayout(*layout);
    SetColor(color);
    return result;
}

bool TCustomZozaRiza::InsertRVFFromStream(TStream& stream, int index)
{
    qv::TColor color = m_color;
    // No layout record is passed: inserted content does not change the margins and the direction
    // of the document that receives it.
    const bool result = m_rvData->InsertRVFFromStream(stream, index, color, m_background.get(), nullptr, false);
    SetColor(color);
    return result;
}

bool TCustomZozaRiza::SaveRVF(const std::string& fileName, bool selectionOnly)
{
    auto layout = CreateLayoutInfo();
    // The control's own colour is saved and not the effective one, so a control that follows its
    // style sheet still does so after loading.
    return m_rvData->SaveRVFToFile(fileName, selectionOnly, m_color, m_background.get(), layout.get());
}

bool TCustomZozaRiza::SaveRVFToStream(TStream& stream, bool selectionOnly)
{
    auto layout = CreateLayoutInfo();
    return m_rvData->SaveRVFToStream(stream, selectionOnly, m_color, m_background.get(), layout.get());
}

bool TCustomZozaRiza::LoadRTF(const std::string& fileName)
{
    RTFReadProperties();
    // The reader returns 0 for success, which becomes true here.
    return m_rvData->LoadRTFFile(fileName) == 0;
}

bool TCustomZozaRiza::SaveRTFToStream(TStream& stream, bool selectionOnly)
{
    return m_rvData->SaveRTFToStream(stream, "", selectionOnly, 0, m_color, m_background.get(), nullptr, nullptr, nullptr);
}

bool TCustomZozaRiza::SaveHTML(const std::string& fileName, const std::string& title, const std::string& imagesPrefix,
    TRVSaveOptions options)
{
    // SavePicture reads these fields, so they are set before the export starts. The counter begins
    // at 0 so that each export numbers its pictures afresh.
    m_htmlImagePrefix = imagesPrefix;
    m_htmlSaveOptions = options;
    m_htmlBackColor = GetEffectiveColor();
    m_htmlImageCounter = 0;
    return m_rvData->SaveHTMLToFile(fileName, title, imagesPrefix, options, m_htmlBackColor, m_htmlImageCounter,
        LeftMargin, TopMargin, RightMargin, BottomMargin, m_background.get());
}

bool TCustomZozaRiza::SaveHTMLEx(const std::string& fileName, const std::string& title,
    const std::string& imagesPrefix, const std::string& extraStyles, const std::string& externalCSS,
    const std::string& cpPrefix, TRVSaveOptions options)
{
    m_htmlImagePrefix = imagesPrefix;
    m_htmlSaveOptions = options;
    // As in SaveHTML, the picture numbers start again with each export.
    m_htmlImageCounter = 0;
    return m_rvData->SaveHTMLCSSToFile(fileName, title, imagesPrefix, extraStyles, externalCSS, cpPrefix, options,
        GetEffectiveColor(), m_htmlBackColor, m_htmlImageCounter, LeftMargin, TopMargin, RightMargin, BottomMargin,
        m_background.get());
}

std::string TCustomZozaRiza::SavePicture(TRVSaveFormat, const std::string& path, const TRVGraphic& graphic)
{
    // JPEG pictures are passed as type 1 and every other class as type 0. The prefix, options and
    // counter are those that the last HTML export left in the fields.
    const int pictureType = std::string_view(graphic.ClassName()) == "TJPEGImage" ? 1 : 0;
    return m_rvData->SavePictureFile(pictureType, m_htmlImagePrefix, graphic, m_htmlBackColor,
        m_htmlSaveOptions & rvsoOverrideImages, m_htmlImageCounter, path);
}

bool TCustomZozaRiza::LoadText(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph)
{
    return m_rvData->LoadTextFromFile(fileName, styleNo, paraNo, asSingleParagraph);
}

bool TCustomZozaRiza::LoadTextW(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph)
{
    return m_rvData->LoadUnicodeTextFromFile(fileName, styleNo, paraNo, asSingleParagraph);
}

bool TCustomZozaRiza::SaveText(const std::string& fileName, int lineWidth)
{
    return m_rvData->SaveTextToFile(fileName, lineWidth, false);
}

bool TCustomZozaRiza::SaveTextW(const std::string& fileName, int lineWidth)
{
    return m_rvData->SaveTextToFile(fileName, lineWidth, true);
}

bool TCustomZozaRiza::SaveTextToStream(const std::string& path, TStream& stream, int lineWidth, bool selectionOnly,
    bool textOnly)
{
    return m_rvData->SaveTextToStream(path, stream, lineWidth, selectionOnly, textOnly, false, false);
}

bool TCustomZozaRiza::SaveTextToStreamW(const std::string& path, TStream& stream, int lineWidth, bool selectionOnly,
    bool textOnly)
{
    return m_rvData->SaveTextToStream(path, stream, lineWidth, selectionOnly, textOnly, true, false);
}

// --- scrolling --------------------------------------------------------------------------------------------------

void TCustomZozaRiza::SetVSmallStep(int step)
{
    // The step is a divisor in the next test and CanFormat demands a positive one, so zero and
    // negative values are ignored.
    if (step <= 0)
        return;
    // A small step on a tall document gives too many scroll units: a height of 100000 with a step
    // of 10 makes 10000. A step that would pass the limit is refused and the old one stays. A
    // negative height counts as 0.
    if (GetVScrollVisible() && static_cast<std::int64_t>(std::max(m_rvData->DocumentHeight, 0)) / step > RVMaxScrollUnits)
        return;
    TRVScroller::SetVSmallStep(step);
}

void TCustomZozaRiza::ResetScrollPositions()
{
    // With items in the document the positions are kept, so that making the window again does not
    // throw the reader back to the top.
    if (m_rvData && m_rvData->GetItemCount() > 0)
        return;
    TRVScroller::ResetScrollPositions();
}

void TCustomZozaRiza::InitScrollBars()
{
    // A window re-made while a layout is applied is formatted by the caller afterwards.
    if (m_rvData && m_rvData->GetItemCount() > 0 && !m_loadingLayout) {
        // A document with items is laid out again for the present size in place of the base
        // class's plain set-up.
        Resized();
        return;
    }
    TRVScroller::InitScrollBars();
}

void TCustomZozaRiza::VScrolled()
{
    TRVScroller::VScrolled();
    // The checkpoints are looked at after the base class has moved the position, so they are
    // judged by what is visible now.
    m_rvData->CheckCheckpointVisibility();
    RefreshAfterScroll(false);
    // The content moved under a pointer that may stand still, so a mouse move is replayed to bring
    // the cursor and the hover state up to date.
    GenerateMouseMove();
}

void TCustomZozaRiza::HScrolled()
{
    TRVScroller::HScrolled();
    RefreshAfterScroll(false);
    GenerateMouseMove();
}

void TCustomZozaRiza::RefreshAfterScroll(bool redraw)
{
    // The scroll handlers pass false, since the base class has dealt with this control. An editor
    // is called with true and repaints itself, and the recursion goes on inwards as long as each
    // level has FullRedraw set.
    if (redraw)
        Repaint();
    if (FullRedraw)
        if (auto* editor = dynamic_cast<TCustomZozaRiza*>(GetInplaceEditor()))
            editor->RefreshAfterScroll(true);
}

// --- painting ------------------------------------------------------------------------------------------------------

void TCustomZozaRiza::PaintMessagePanel(qv::Canvas& canvas, const std::string& text)
{
    const qv::TRect clip = canvas.GetClipBox();
    canvas.Brush().Color = GetEffectiveColor();
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(clip);
    canvas.Font().Name = "MS Sans Serif";
    canvas.Font().SetSize(8);
    canvas.Font().Style = {};
    canvas.Font().Color = qv::clWindowText;
    canvas.Brush().Style = qv::bsClear;
    // Lines at "\r", each wrapped at blanks into the client width.
    const int width = ClientWidth();
    int y = 0;
    std::size_t start = 0;
    // The test admits start equal to the size, which is an empty last line. For "ab\rcd" the lines
    // start at 0 and 3, then start becomes 6, beyond the size of 5, and the loop ends. An empty
    // line draws nothing and takes no height.
    while (start <= text.size()) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty()) {
            std::size_t fit = line.size();
            // Steps back from blank to blank until the part fits. If "one two three" is too wide,
            // the blank at 7 leaves "one two". A single word wider than the control is drawn
            // whole. The part keeps at least one character, so the loop around it ends.
            while (fit > 0 && canvas.TextWidth(line.substr(0, fit)) > width) {
                const std::size_t blank = line.rfind(' ', fit - 1);
                if (blank == std::string::npos || blank == 0)
                    break;
                fit = blank;
            }
            canvas.TextOut(0, y, line.substr(0, fit));
            y += canvas.TextHeight("Wg");
            // Removes the drawn part and the blank it broke at: 8 characters in the example,
            // leaving "three". The minimum covers the last part, which has no blank after it.
            line.erase(0, std::min(line.size(), fit + 1));
        }
        start = end + 1;
    }
    // A control without a border gets a drawn frame, so that the message still shows where the
    // control is.
    if (frameStyle() == QFrame::NoFrame) {
        canvas.Brush().Color = qv::clWindowText;
        canvas.Brush().Style = qv::bsSolid;
        canvas.FrameRect(qv::TRect{0, 0, ClientWidth(), ClientHeight()});
    }
}

void TCustomZozaRiza::Paint(qv::Canvas& canvas)
{
    // Without styles no text can be drawn, so a message takes the place of the document; its "\r"
    // puts the advice on a second line.
    if (!m_style) {
        PaintMessagePanel(canvas,
            "Style is not defined\rCreate a TRVStyle object and assign it to " + objectName().toStdString() + ".Style");
        return;
    }
    // Marks drawn by inverting pixels are taken off before the picture changes and put back at the
    // end. Inverting a second time restores the old pixels only while they are unchanged, so
    // painting under the marks would leave traces.
    const bool xorShown = m_rvData->ClearXorDrawing();
    m_rvData->PaintBuffered();
    if (OnPaint)
        OnPaint(*this, canvas, false);
    if (xorShown)
        m_rvData->XorDrawing();
}

void TCustomZozaRiza::NotifyRepaint(int kind)
{
    // The document may be on its way out with the control.
    if (!m_rvData)
        return;
    // The handler sits in the root document, so a repaint of a cell editor is reported to the same
    // listener as one of the whole viewer. The kind is 0 from Invalidate and 1 from Update.
    if (auto* root = dynamic_cast<TZozaRizaRVData*>(m_rvData->GetAbsoluteRootData()))
        if (root->NotifyHandler)
            root->NotifyHandler(*this, kind, nullptr);
}

void TCustomZozaRiza::Invalidate()
{
    TRVScroller::Invalidate();
    NotifyRepaint(0);
}

void TCustomZozaRiza::Update()
{
    TRVScroller::Update();
    NotifyRepaint(1);
}

// --- keys and the mouse ------------------------------------------------------------------------------------------------

bool TCustomZozaRiza::IsCopyShortCut(int shift, std::uint16_t key)
{
    // Ctrl together with Alt is left out because AltGr arrives that way on many keyboards and
    // types characters. Shift is not tested, so Ctrl+Shift+C copies as well.
    return (shift & qv::ssCtrl) && !(shift & qv::ssAlt) && (key == 'C' || key == qv::VK_INSERT);
}

bool TCustomZozaRiza::IsCutShortCut(int shift, std::uint16_t key)
{
    // Shift+Delete is the older form of Ctrl+X; Shift+Insert below is that of Ctrl+V.
    return ((shift & qv::ssCtrl) && !(shift & qv::ssAlt) && key == 'X')
        || ((shift & qv::ssShift) && key == qv::VK_DELETE);
}

bool TCustomZozaRiza::IsPasteShortCut(int shift, std::uint16_t key)
{
    return ((shift & qv::ssCtrl) && !(shift & qv::ssAlt) && key == 'V')
        || ((shift & qv::ssShift) && key == qv::VK_INSERT);
}

void TCustomZozaRiza::StartLiveSpelling()
{
    // Only the root document has a worker, which also covers its cells. Without a handler there is
    // nobody to ask about a word.
    if (!(DocFlags & rvflRoot) || !OnSpellingCheck || !m_style)
        return;
    // A worker that exists is stopped and used again. It has to stand still before the marks are
    // cleared below, because it reads the items; a new one is made suspended.
    if (m_wordEnumThread)
        m_wordEnumThread->Stop(true);
    else
        m_wordEnumThread = std::make_unique<TRVWordEnumThread>(*m_rvData,
            [this](const std::string& word, int styleNo, bool& misspelled) {
                // Runs on the worker thread, so the handler must not touch widgets or the
                // document.
                OnSpellingCheck(*this, word, styleNo, misspelled);
            });
    // From the top, over a document without marks.
    ClearLiveSpellingResults();
    // The order matters: Init sets the scan to the top while the worker still stands, and Resume
    // lets it run from there.
    m_wordEnumThread->Init();
    m_wordEnumThread->Resume();
}

void TCustomZozaRiza::StopLiveSpelling()
{
    if (!m_wordEnumThread)
        return;
    // The thread has ended before the marks are cleared, so it cannot set new ones behind the
    // clearing.
    m_wordEnumThread->Finish();
    m_wordEnumThread.reset();
    ClearLiveSpellingResults();
    RepaintChain();
}

void TCustomZozaRiza::ResumeLiveSpelling()
{
    if (!m_wordEnumThread)
        return;
    // Called after an edit. Passing false keeps the restart position that LaterSpellCheckFrom
    // recorded, and the delayed start waits for a pause in the typing.
    m_wordEnumThread->Stop(false);
    m_wordEnumThread->ContinueDelayed();
}

void TCustomZozaRiza::ClearLiveSpellingResults()
{
    // The enumeration passes this integer to its callback, which does not need it here.
    int userData = 0;
    m_rvData->EnumItems(
        [](TCustomRVData& rvData, int itemNo, int&, std::intptr_t, bool&) {
            rvData.GetItem(itemNo)->ClearMisspellings();
        },
        userData, 0);
}

void TCustomZozaRiza::LiveSpellingValidateWord(const std::string& word)
{
    // The enumeration collects whether a mark went away, so that the controls are repainted once
    // at the end and only when something changed.
    bool removed = false;
    int userData = 0;
    m_rvData->EnumItems(
        [&](TCustomRVData& rvData, int itemNo, int&, std::intptr_t, bool&) {
            TCustomRVItemInfo* item = rvData.GetItem(itemNo);
            if (item->IsText() && item->RemoveMisspellingsOfWord(rvData.GetItemTextRaw(itemNo), word))
                removed = true;
        },
        userData, 0);
    if (removed)
        RepaintChain();
}

void TCustomZozaRiza::LaterSpellCheckFrom(TCustomRVData* document, int itemNo, int offset)
{
    // The position is recorded against the source document, and nothing starts here: the scan goes
    // back to it when the worker continues.
    if (m_wordEnumThread && document)
        m_wordEnumThread->SetRestartPosition(document->GetSourceRVData(), itemNo, offset);
}

void TCustomZozaRiza::SpellCheckCellDeleted(TCustomRVData* cell)
{
    if (m_wordEnumThread)
        m_wordEnumThread->DocumentRemoved(cell);
}

void TCustomZozaRiza::AdjustMisspellingsOnInsert(TCustomRVData* document, int itemNo, int position,
    const std::string& text, char16_t character)
{
    // The two callers differ in how they shift the marks; the lambda returns true when the edit
    // broke a mark, which decides below how the item is checked again.
    AdjustMisspellingsOnEdit(document, itemNo, [&](TCustomRVItemInfo& item) {
        return item.UpdateMisspellingsOnInsert(position, text, character, document);
    });
}

void TCustomZozaRiza::AdjustMisspellingsOnDelete(TCustomRVData* document, int itemNo, int position, int count)
{
    AdjustMisspellingsOnEdit(
        document, itemNo, [&](TCustomRVItemInfo& item) { return item.UpdateMisspellingsOnDelete(position, count); });
}

// Called while the worker is stopped for the edit. It brings the marks of the item into line with
// the changed text and then either arranges a new check at once or notes that one is due.
void TCustomZozaRiza::AdjustMisspellingsOnEdit(TCustomRVData* document, int itemNo,
    const std::function<bool(TCustomRVItemInfo&)>& adjust)
{
    if (!m_wordEnumThread || !document || itemNo < 0 || itemNo >= document->GetItemCount())
        return;
    TCustomRVItemInfo* item = document->GetItem(itemNo);
    // An edited item is no longer checked as a whole: the worker reads it when it comes to it.
    item->ItemState &= ~rvisSpellChecked;
    // The worker has not come to this item yet and will read the new text anyway, so there are no
    // marks to move.
    if (!m_wordEnumThread->IsAtOrAfter(document, itemNo))
        return;
    if (adjust(*item)) {
        // A mark was broken: the words without a mark are checked again at once.
        m_wordEnumThread->WordModified = false;
        m_wordEnumThread->CheckUncheckedWords();
        // The restart is at offset 0 of the item, but CheckUncheckedWords before it keeps the
        // remaining marks and lets only unmarked words be asked about.
        m_wordEnumThread->SetRestartPosition(document->GetSourceRVData(), itemNo, 0);
    } else {
        // No mark was broken, so the word may still be in the middle of typing. It is only noted,
        // and RecheckModifiedWord does the check later.
        m_wordEnumThread->WordModified = true;
    }
}

void TCustomZozaRiza::RecheckModifiedWord(TCustomRVData* document, int itemNo)
{
    if (!m_wordEnumThread || !m_wordEnumThread->WordModified || !document || itemNo < 0)
        return;
    // The stop comes first for two reasons: the calls below need a worker at rest, and passing
    // true forgets any pending restart. Set before the stop, the new position would be forgotten
    // too.
    m_wordEnumThread->Stop(true);
    m_wordEnumThread->WordModified = false;
    m_wordEnumThread->CheckUncheckedWords();
    m_wordEnumThread->SetRestartPosition(document->GetSourceRVData(), itemNo, 0);
    m_wordEnumThread->ContinueDelayed();
}

bool TCustomZozaRiza::CopyDefault() { return m_rvData->Copy(m_rvData->GetColor(), m_rvData->GetBackground()); }

bool TCustomZozaRiza::KeyDownFromWidget(std::uint16_t key, int shift)
{
    // True means that the widget needs to do nothing more: the handler set the key to 0 or KeyDown
    // used it. A key that the handler replaced goes on to KeyDown in its new form.
    return !DoKeyDownEvent(key, shift) || KeyDown(key, shift);
}

bool TCustomZozaRiza::KeyDown(std::uint16_t key, int shift)
{
    // The base class sees the key first, but its answer is returned only when none of the cases
    // below takes the key.
    bool handled = TRVScroller::KeyDown(key, shift);
    if (IsCopyShortCut(shift, key)) {
        // While a cell is being edited the selection is in its editor, so the editor copies. With
        // an editor that is no viewer nothing is copied, yet the key still counts as handled.
        if (TRVScroller* editor = GetInplaceEditor()) {
            if (auto* viewer = dynamic_cast<TCustomZozaRiza*>(editor))
                viewer->CopyDefault();
        } else {
            CopyDefault();
        }
        return true;
    }
    const TRVTabNavigationType navigation = m_rvData->TabNavigation;
    // Tab navigates in the mode that wants it without Ctrl, Ctrl+Tab in the other. Any other
    // combination falls through and keeps the answer of the base class.
    if (key == qv::VK_TAB && !(shift & qv::ssAlt)
        && ((navigation == rvtnTab && !(shift & qv::ssCtrl)) || (navigation == rvtnCtrlTab && (shift & qv::ssCtrl)))) {
        // This move comes from the keyboard, so the mark left by an earlier mouse press is removed
        // before the navigation reads the state.
        m_rvData->StateFlags &= ~rvstFocusByMouse;
        m_rvData->DoTabNavigation(shift & qv::ssShift, this);
        return true;
    }
    if (key == qv::VK_RETURN) {
        m_rvData->ExecuteFocused();
        return true;
    }
    if (TCustomZozaRiza* root = RootControl()) {
        // The button belongs to the document as a whole, so the root control is asked even when a
        // cell editor has the focus.
        TRVSmartPopupButton* button = root->RVData().SmartPopupButton;
        // HasSmartPopupProperties is asked first because SmartPopupProperties would make the
        // settings if they were missing.
        if (button && root->HasSmartPopupProperties()
            && RVShortCutOf(key, shift) == root->SmartPopupProperties().ShortCut) {
            button->Click();
            return true;
        }
    }
    // The menu key works with or without Shift; F10 needs Shift alone, without Ctrl or Alt.
    if ((key == qv::VK_APPS && !(shift & (qv::ssCtrl | qv::ssAlt)))
        || (key == qv::VK_F10 && (shift & (qv::ssShift | qv::ssCtrl | qv::ssAlt)) == qv::ssShift)) {
        KeyboardContextMenu();
        return true;
    }
    return handled;
}

TCustomZozaRiza* TCustomZozaRiza::RootControl()
{
    TCustomRVData* root = m_rvData->GetAbsoluteRootData();
    // Falls back to this control when the root document has no viewer as its parent control, so
    // callers need no null test.
    auto* control = root ? qobject_cast<TCustomZozaRiza*>(static_cast<QWidget*>(root->GetParentControl())) : nullptr;
    return control ? control : this;
}

void TCustomZozaRiza::KeyboardContextMenu()
{
    TCustomZozaRiza* root = RootControl();
    // A cell editor passes the request on, so the point and the menu are worked out in the control
    // that shows the whole document.
    if (root != this) {
        root->KeyboardContextMenu();
        return;
    }
    if (!m_style)
        return;
    qv::TPoint point = KeyboardMenuPoint();
    AdjustPopupMenuPos(point);
    ContextPopup(point);
}

void TCustomZozaRiza::contextMenuEvent(QContextMenuEvent* event)
{
    // The event is accepted whatever its reason, so it does not travel on to a parent. The menu
    // for the mouse is opened by MouseUp; answering a mouse event here as well would open it
    // twice.
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        Guarded([this] { KeyboardContextMenu(); });
}

void TCustomZozaRiza::MouseDown(int button, int shift, int x, int y)
{
    // Tells later focus handling that the focus came from a click. It is not set while a cell
    // editor is open.
    if (!GetInplaceEditor())
        m_rvData->StateFlags |= rvstFocusByMouse;
    m_rvData->MouseDown(button, shift & 0xFF, x, y);
    // The timer starts with every left press, but its ticks do nothing while both steps are 0,
    // that is, while the pointer stays inside the client area.
    if (button == qv::mbLeft)
        StartAutoScroll(false);
}

void TCustomZozaRiza::MouseMove(int shift, int x, int y)
{
    // Turns the distance outside the client area into a scroll step. For a height of 300, y = -5
    // gives -1 and y = -25 gives -10; 310 gives 1 and 325 gives 10; from 0 to 300 the step is 0.
    auto step = [](int p, int size) {
        if (p < -20)
            return -10;
        if (p < 0)
            return -1;
        if (p > size + 20)
            return 10;
        if (p > size)
            return 1;
        return 0;
    };
    m_autoScrollV = step(y, ClientHeight());
    m_autoScrollH = step(x, ClientWidth());
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y);
    m_rvData->MouseMove(shift, x, y);
}

void TCustomZozaRiza::MouseUp(int button, int shift, int x, int y)
{
    // The timer ends before the document sees the release, so no tick can go on with a drag that
    // is over.
    if (button == qv::mbLeft)
        StopAutoScroll();
    m_rvData->MouseUp(button, shift, x, y);
    if (m_style && button == qv::mbRight) {
        qv::TPoint point{x, y};
        AdjustPopupMenuPos(point);
        // The control that shows the whole document (the one around a cell editor) answers.
        TCustomZozaRiza* root = RootControl();
        // A point in the editor's viewport means another place in the root's, so it is converted
        // by way of screen coordinates.
        if (root != this)
            point = qv::FromQPoint(root->viewport()->mapFromGlobal(viewport()->mapToGlobal(qv::ToQPoint(point))));
        root->ContextPopup(point);
    }
}

void TCustomZozaRiza::ContextPopup(qv::TPoint point)
{
    bool handled = false;
    // The handler comes first: it may show a menu of its own and set handled, or let the menu
    // below appear.
    if (OnContextPopup)
        OnContextPopup(*this, point, handled);
    if (handled)
        return;
    QMenu* menu = nullptr;
    // The search starts at this control and goes outwards, so the nearest viewer that has a menu
    // supplies it.
    for (QWidget* w = this; w && !menu; w = w->parentWidget())
        if (auto* viewer = qobject_cast<TCustomZozaRiza*>(w))
            menu = viewer->PopupMenu;
    if (!menu)
        return;
    // A widget that still holds the mouse would keep the clicks meant for the menu.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    menu->popup(viewport()->mapToGlobal(qv::ToQPoint(point)));
}

// --- timers ----------------------------------------------------------------------------------------------------------

void TCustomZozaRiza::StartAutoScroll(bool dragging)
{
    // One timer serves the whole drag; a second call leaves the interval of the first.
    if (m_autoScroll)
        return;
    m_autoScroll = true;
    // The interval is 300 ms for dragging and 100 ms for selecting with the button held.
    Timers().Set(RVAutoScrollTimer, dragging ? 300 : 100, [this] { Guarded([this] { AutoScrollTick(); }); });
}

void TCustomZozaRiza::StopAutoScroll()
{
    if (m_autoScroll)
        Timers().Kill(RVAutoScrollTimer);
    m_autoScroll = false;
}

void TCustomZozaRiza::AutoScrollTick()
{
    // The sum is formed in 64 bits and then limited, so neither end can overflow: position 3 with
    // step -10 gives -7 and becomes 0.
    if (m_autoScrollV != 0)
        ScrollToVPos(static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(VPos()) + m_autoScrollV, 0, INT32_MAX)));
    if (m_autoScrollH != 0)
        SetHPos(static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(HPos()) + m_autoScrollH, 0, INT32_MAX)));
    if (m_autoScrollV != 0 || m_autoScrollH != 0)
        GenerateMouseMove();
}

void TCustomZozaRiza::StartAnimation()
{
    // The wish to animate is recorded even when there is nothing to step yet.
    m_rvData->AnimationsRunning = true;
    TRVAnimatorList* list = m_rvData->Animators.get();
    // A list that is active already has its timer; going on would set it again and delay the next
    // frame.
    if (!list || list->Count() == 0 || list->Active)
        return;
    list->Active = true;
    // The interval the timer was set with is remembered, so that AnimationTick can tell when the
    // list needs another one.
    list->CurrentTimerInterval = list->MinInterval;
    // An interval of 0 or less becomes 1 ms.
    Timers().Set(RVAnimationTimer, static_cast<unsigned>(std::max(list->MinInterval, 1)),
        [this] { GuardedQuietly([this] { AnimationTick(); }); });
}

void TCustomZozaRiza::StopAnimation()
{
    if (m_rvData)
        m_rvData->AnimationsRunning = false;
    TRVAnimatorList* list = m_rvData ? m_rvData->Animators.get() : nullptr;
    if (list && list->Active) {
        list->Active = false;
        Timers().Kill(RVAnimationTimer);
    }
}

void TCustomZozaRiza::KillAnimators()
{
    // The timer stops before the animators are freed, because its tick steps through the list.
    StopAnimation();
    if (m_rvData->Animators) {
        m_rvData->Animators->FreeAll();
        m_rvData->Animators.reset();
    }
}

void TCustomZozaRiza::AnimationTick()
{
    TRVAnimatorList* list = m_rvData->Animators.get();
    // The animated items can go away between two ticks; the timer then ends itself, and
    // StartAnimation can start it again later because Active is cleared.
    if (!list || list->Count() == 0) {
        Timers().Kill(RVAnimationTimer);
        if (list)
            list->Active = false;
        return;
    }
    list->Step();
    // A step can change the smallest interval of the list. If it goes from 100 to 40, the timer is
    // set again with 40; an unchanged interval leaves it running.
    if (list->MinInterval != list->CurrentTimerInterval) {
        list->CurrentTimerInterval = list->MinInterval;
        Timers().Set(RVAnimationTimer, static_cast<unsigned>(std::max(list->MinInterval, 1)),
            [this] { GuardedQuietly([this] { AnimationTick(); }); });
    }
}

void TCustomZozaRiza::GenerateMouseMove()
{
    // The move can scroll again (a selection extended under the pointer shows its caret), and the
    // pointer then stands over other content still: replaying for that scroll as well would chase
    // the content without end. The next real move or auto-scroll tick goes on from there.
    if (!CursorPos || m_generatingMouseMove)
        return;
    const qv::TPoint p = CursorPos();
    // A pointer outside the client area is over none of the content, so there is nothing to bring
    // up to date.
    if (p.X < 0 || p.X >= ClientWidth() || p.Y < 0 || p.Y >= ClientHeight())
        return;
    const QScopedValueRollback<bool> replaying(m_generatingMouseMove, true);
    // The buttons and modifiers are those held at this moment, so a replay during a drag still
    // counts as part of the drag.
    MouseMove(qv::ShiftStateOf(QApplication::keyboardModifiers(), QApplication::mouseButtons()), p.X, p.Y);
}

// --- deferred events ----------------------------------------------------------------------------------------------------

void TCustomZozaRiza::PostDeferredEvent(std::unique_ptr<TRVMessageData> data)
{
    // The call owns the record: it goes with the call, whether the call runs or is dropped.
    std::shared_ptr<TRVMessageData> record(std::move(data));
    qv::PostCall(this, [this, record] { Guarded([&] { HandleDeferredEvent(*record); }); });
}

// Runs from the event loop, after the input handler that posted the record has returned. Each case
// checks the type of the record as well as its event number, and a record that does not match, or
// an event without a case, is dropped.
void TCustomZozaRiza::HandleDeferredEvent(const TRVMessageData& data)
{
    switch (data.Event) {
    case rvmkDblClick:
        if (auto* d = dynamic_cast<const TRVDblClickMessageData*>(&data); d && OnRVDblClick)
            OnRVDblClick(*this, d->ClickedWord, d->StyleNo);
        break;
    case rvmkJump:
        if (auto* d = dynamic_cast<const TRVJumpMessageData*>(&data))
            m_rvData->FireJump(d->Id);
        break;
    case rvmkMouseUp:
    case rvmkMouseDown:
        if (auto* d = dynamic_cast<const TRVMouseUpDownMessageData*>(&data)) {
            // Press and release share one record type, so only the choice of the handler differs.
            auto& handler = data.Event == rvmkMouseUp ? OnRVMouseUp : OnRVMouseDown;
            if (handler)
                handler(*this, d->Button, d->Shift, d->ItemNo, d->X, d->Y);
        }
        break;
    case rvmkClick:
        Click();
        break;
    case rvmkDblClickControl:
        if (OnDblClick)
            OnDblClick(*this);
        break;
    case rvmkMouseMove:
        if (auto* d = dynamic_cast<const TRVMouseMoveMessageData*>(&data))
            MouseMove(d->Shift, d->X, d->Y);
        break;
    case rvmkDragDrop:
        if (auto* d = dynamic_cast<const TRVDNDMessageData*>(&data))
            DragDrop(d->Obj, d->X, d->Y);
        break;
    case rvmkEndDrag:
        if (auto* d = dynamic_cast<const TRVDNDMessageData*>(&data))
            DoEndDrag(d->Obj, d->X, d->Y);
        break;
    default: break;
    }
}

void TCustomZozaRiza::Click()
{
    if (OnClick)
        OnClick(*this);
}

void TCustomZozaRiza::DragDrop(QObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(*this, source, x, y);
}

void TCustomZozaRiza::DragOver(QObject* source, int x, int y, int state, bool& accept)
{
    // Without a handler the drop is refused. With one it starts as accepted, and the handler may
    // refuse it.
    accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(*this, source, x, y, state, accept);
}

void TCustomZozaRiza::DoEndDrag(QObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(*this, target, x, y);
}

// --- the text of an edit control ---------------------------------------------------------------------------------------

bool TCustomZozaRiza::SetText(const std::string& text)
{
    // These text methods answer only for a control that was given the edit-control flag, and not
    // during its destruction; the others below make the same test.
    if (!(DocFlags & rvflTextMessages) || IsDestroying())
        return false;
    Clear();
    // The text replaces the whole document in text style 0 and paragraph style 0, and Format is
    // needed before it can be seen.
    AddTextBlock(text, 0, 0, 0);
    Format();
    return true;
}

std::string TCustomZozaRiza::GetText(int maxChars)
{
    if (!(DocFlags & rvflTextMessages) || IsDestroying() || maxChars < 1 || m_rvData->GetItemCount() == 0)
        return {};
    std::string text = GetLinearText(*this, 0, -1);
    // The limit counts bytes of the string: "Hello" with a limit of 3 gives "Hel".
    if (static_cast<int>(text.size()) > maxChars)
        text.resize(static_cast<size_t>(maxChars));
    return text;
}

int TCustomZozaRiza::GetTextLength()
{
    if (!(DocFlags & rvflTextMessages) || IsDestroying() || m_rvData->GetItemCount() == 0)
        return 0;
    return GetLinearLength(*this);
}

bool TCustomZozaRiza::GetSel(int& start, int& end)
{
    start = end = 0;
    if (!(DocFlags & rvflTextMessages) || IsDestroying())
        return false;
    int length = 0;
    GetLinearSelection(*this, start, length);
    // The length is negative when the selection was made backwards: start 8 with length -3 gives
    // end 5, and the swap returns 5 and 8.
    end = start + length;
    if (end < start)
        std::swap(start, end);
    return true;
}

bool TCustomZozaRiza::SetSel(int start, int end)
{
    if (!(DocFlags & rvflTextMessages) || IsDestroying())
        return false;
    // Follows the convention of edit controls: a start of -1 removes the selection, and 0 with -1
    // selects everything. Otherwise 2 and 5 select three characters from position 2.
    if (start == -1)
        Deselect();
    else if (start == 0 && end == -1)
        SelectAll();
    else
        SetLinearSelection(*this, start, end - start);
    Invalidate();
    return true;
}

std::string TCustomZozaRiza::GetTextRange(int min, int max)
{
    if (!(DocFlags & rvflTextMessages) || IsDestroying())
        return {};
    // A negative max means up to the end of the text; otherwise 2 and 5 return the three
    // characters from position 2.
    return GetLinearText(*this, min, max < 0 ? -1 : max - min);
}

// --- Qt handlers ------------------------------------------------------------------------------------------------------

void TCustomZozaRiza::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so that Resized lays the document out for the new size.
    TRVScroller::resizeEvent(event);
    Guarded([&] { Resized(); });
}

void TCustomZozaRiza::mousePressEvent(QMouseEvent* event)
{
    // Remembers that a left press began here; a press of another button clears it, so the release
    // that follows is no click.
    m_clickPressed = event->button() == Qt::LeftButton;
    Guarded([&] {
        MouseDown(qv::MouseButtonOf(event->button()), qv::ShiftStateOf(event->modifiers(), event->buttons()),
            int(event->position().x()), int(event->position().y()));
    });
}

void TCustomZozaRiza::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([&] {
        MouseMove(qv::ShiftStateOf(event->modifiers(), event->buttons()), int(event->position().x()),
            int(event->position().y()));
    });
}

void TCustomZozaRiza::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the press and the release of the left button. The answer is taken before the
    // flag is cleared and before MouseUp runs, whose handlers may change the state.
    const bool click = m_clickPressed && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton)
        m_clickPressed = false;
    Guarded([&] {
        MouseUp(qv::MouseButtonOf(event->button()), qv::ShiftStateOf(event->modifiers(), event->buttons()),
            int(event->position().x()), int(event->position().y()));
        // Click comes after MouseUp, and only when the pointer was still inside the viewport;
        // dragging out and letting go cancels it.
        if (click && viewport()->rect().contains(event->position().toPoint()))
            Click();
    });
}

void TCustomZozaRiza::mouseDoubleClickEvent(QMouseEvent* event)
{
    Guarded([&] {
        // m_clickPressed is not set here, so the release that ends a double-click does not fire a
        // second Click.
        if (OnDblClick)
            OnDblClick(*this);
        m_rvData->DblClick(int(event->position().x()), int(event->position().y()));
    });
}

void TCustomZozaRiza::leaveEvent(QEvent* event)
{
    TRVScroller::leaveEvent(event);
    Guarded([&] { m_rvData->MouseLeave(); });
}

void TCustomZozaRiza::SelectionColoursChanged()
{
    // The selection looks different without the focus only if the style sheet gives it other
    // colours then; if they are equal the repaint is saved.
    if (m_style
        && (m_style->SelColor != m_style->InactiveSelColor || m_style->SelTextColor != m_style->InactiveSelTextColor))
        Invalidate();
}

void TCustomZozaRiza::focusInEvent(QFocusEvent* event)
{
    TRVScroller::focusInEvent(event);
    // Kept for FocusArrived, which learns from the application's signal where the focus came from
    // but not why it moved.
    m_focusReason = event->reason();
    Guarded([&] {
        if (IsControlDestroying(this))
            return;
        // An open cell editor takes the focus in place of this control, with the same reason.
        if (TRVScroller* editor = GetInplaceEditor())
            editor->setFocus(event->reason());
        SelectionColoursChanged();
    });
}

void TCustomZozaRiza::FocusArrived(QWidget* from)
{
    // With an editor open the focus belongs to the editor, and without Tab navigation there is no
    // item to move to.
    if (IsDestroying() || GetInplaceEditor() || m_rvData->TabNavigation == rvtnNone)
        return;
    // Focus given by the mouse or by the program does not move to an item; Tab and Shift+Tab
    // enter the document from its start or its end.
    if (!from || (m_focusReason != Qt::TabFocusReason && m_focusReason != Qt::BacktabFocusReason))
        m_rvData->StateFlags |= rvstFocusByMouse;
    // The widget that lost the focus is passed on, so that coming out of an embedded control can
    // continue at the item next to it instead of at the edge of the document.
    m_rvData->DoTabNavigation(m_focusReason == Qt::BacktabFocusReason, from);
}

void TCustomZozaRiza::focusOutEvent(QFocusEvent* event)
{
    TRVScroller::focusOutEvent(event);
    Guarded([&] { SelectionColoursChanged(); });
}

void TCustomZozaRiza::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends releases between its repeats; passing over them gives one OnKeyUp when the
    // key is really let go.
    if (!event->isAutoRepeat())
        Guarded([&] {
            std::uint16_t key = qv::VirtualKeyOf(*event);
            DoKeyUpEvent(key, qv::ShiftStateOf(event->modifiers()));
        });
    event->accept();
}

bool TCustomZozaRiza::focusNextPrevChild(bool next)
{
    // Qt asks this method about Tab before the key reaches the key handler. Outside the Tab mode,
    // or when the focus is not on this control itself, the usual focus order applies.
    if (m_rvData->TabNavigation != rvtnTab || !hasFocus())
        return TRVScroller::focusNextPrevChild(next);
    // Tab is turned into the key press that KeyDown knows. The true below tells Qt that the focus
    // has been dealt with, so it does not move it a second time.
    Guarded([&] { KeyDown(qv::VK_TAB, next ? 0 : qv::ssShift); });
    return true;
}
