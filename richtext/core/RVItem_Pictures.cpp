// Pictures, image lists and embedded controls: the graphic classes, the picture and hot picture
// items, bullets and hotspots, the control item, and their RVF, HTML and RTF forms.
#include "richtext/core/CRVData.h"
#include "richtext/core/CtrlImg.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVUni.h"
#include "richtext/core/RVItem.h"

#include "platform/Canvas.h"
#include "platform/MetafileCanvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

// --- graphic classes -----------------------------------------------------------------------------------

qv::Bitmap TRVGraphic::ToBitmap() const
{
    // The picture is drawn over white, so whatever it leaves transparent comes out white. A
    // negative width or height counts as 0, and an empty bitmap is returned as it is, without
    // asking it for a canvas.
    qv::Bitmap bitmap(std::max(Width(), 0), std::max(Height(), 0));
    bitmap.Fill(qv::clWhite);
    if (!bitmap.Empty())
        Draw(bitmap.GetCanvas(), qv::TRect{0, 0, bitmap.Width(), bitmap.Height()});
    return bitmap;
}

bool TRVGraphic::IsMetafile() const { return dynamic_cast<const TRVMetafileGraphic*>(this) != nullptr; }

bool TRVGraphic::IsIcon() const { return dynamic_cast<const TRVIconGraphic*>(this) != nullptr; }

void TRVBitmapGraphic::Draw(qv::Canvas& canvas, const qv::TRect& rect) const
{
    // A target of the picture's own size is copied pixel for pixel; any other size goes through
    // StretchDraw. A 32 x 32 picture drawn into the rectangle 10, 10, 42, 42 takes the first way,
    // since 42 - 10 = 32 on both axes.
    if (rect.Right - rect.Left == Picture.Width() && rect.Bottom - rect.Top == Picture.Height())
        canvas.Draw(rect.Left, rect.Top, Picture);
    else
        canvas.StretchDraw(rect, Picture);
}

namespace {

// The linked pictures (hot pictures and hotspots) fire their jump only in a formatted
// document, which numbers the jumps of its items from FirstJumpNo.
void FireJumpWhenFormatted(TCustomRVData* rvData, int jumpIndex)
{
    if (rvData && rvData->IsFormatted())
        rvData->FireJump(rvData->FirstJumpNo + jumpIndex);
}

// Pictures with an alpha channel are blended over what lies under them.
void DrawWithAlpha(qv::Canvas& canvas, const qv::TRect& rect, const qv::Bitmap& pixels)
{
    if (rect.Right - rect.Left == pixels.Width() && rect.Bottom - rect.Top == pixels.Height())
        canvas.Draw(rect.Left, rect.Top, pixels);
    else
        canvas.StretchDraw(rect, pixels);
}

} // namespace

void TRVPngGraphic::Draw(qv::Canvas& canvas, const qv::TRect& rect) const
{
    DrawWithAlpha(canvas, rect, Picture.Pixels());
}

void TRVIconGraphic::Draw(qv::Canvas& canvas, const qv::TRect& rect) const
{
    DrawWithAlpha(canvas, rect, Picture.Pixels());
}

void TRVJpegGraphic::Draw(qv::Canvas& canvas, const qv::TRect& rect) const
{
    canvas.StretchDraw(rect, Picture.ToBitmap());
}

std::unique_ptr<TRVGraphic> TRVJpegGraphic::Clone() const
{
    // The copy is made by loading the JPEG's own bytes again, so it carries the same compressed
    // data and loses no quality. An empty picture has no bytes to load, and its copy stays empty.
    auto copy = std::make_unique<TRVJpegGraphic>();
    if (!Picture.Empty())
        copy->Picture.LoadFromBytes(Picture.Bytes());
    return copy;
}

void TRVMetafileGraphic::Draw(qv::Canvas& canvas, const qv::TRect& rect) const
{
    if (Picture.Draw(canvas, rect))
        return;
    // A metafile the drawing libraries refuse: a framed placeholder with a cross stands in for it.
    const qv::TPen pen = canvas.Pen();
    // The pen and brush are changed below on the caller's canvas, so both are kept here and put
    // back at the end; without that, whatever is drawn after the placeholder would inherit its
    // gray pen and clear brush.
    const qv::TBrush brush = canvas.Brush();
    canvas.Pen().Color = qv::clGray;
    canvas.Pen().Style = qv::psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Style = qv::bsClear;
    canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
    canvas.MoveTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Right, rect.Bottom);
    // The second diagonal is the first one mirrored inside the rectangle, x becoming Left + Right
    // - 1 - x. With Left = 0 and Right = 32 the first line runs from x = 0 to 32, and this one
    // from 31 to -1.
    canvas.MoveTo(rect.Right - 1, rect.Top);
    canvas.LineTo(rect.Left - 1, rect.Bottom);
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}

namespace {

std::map<std::string, TRVGraphicFactory, std::less<>>& GraphicClasses()
{
    // A static inside the function is built on first use, so classes can be registered from other
    // static initialisers in any order. The keys are the class names stored in RVF records.
    // Callers must hold GraphicClassesMutex for as long as they use the returned reference. The
    // std::less<> comparator lets a string_view be looked up without building a string.
    static std::map<std::string, TRVGraphicFactory, std::less<>> classes = {
        {"TBitmap", [] { return std::unique_ptr<TRVGraphic>(std::make_unique<TRVBitmapGraphic>()); }},
        {"TIcon", [] { return std::unique_ptr<TRVGraphic>(std::make_unique<TRVIconGraphic>()); }},
        {"TMetafile", [] { return std::unique_ptr<TRVGraphic>(std::make_unique<TRVMetafileGraphic>()); }},
        {"TJPEGImage", [] { return std::unique_ptr<TRVGraphic>(std::make_unique<TRVJpegGraphic>()); }},
        {"TPngImage", [] { return std::unique_ptr<TRVGraphic>(std::make_unique<TRVPngGraphic>()); }},
    };
    return classes;
}

std::mutex& GraphicClassesMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::unique_ptr<TRVGraphic> RVCreateGraphic(std::string_view className)
{
    // The factory is copied under the lock and run after the lock is released. A std::mutex cannot
    // be locked twice by one thread, so a factory that registers or creates another class would
    // hang if it ran inside the block. An unknown name gives null, and callers have to check for
    // it.
    TRVGraphicFactory factory;
    {
        std::lock_guard lock(GraphicClassesMutex());
        auto it = GraphicClasses().find(className);
        if (it == GraphicClasses().end())
            return nullptr;
        factory = it->second;
    }
    return factory ? factory() : nullptr;
}

void RegisterGraphicClass(const std::string& className, TRVGraphicFactory factory)
{
    // Passing an empty factory removes the class, and passing a new one replaces the old. Removing
    // TPngImage makes RVPngGraphicClass return an empty name, after which WriteBitmap writes DIBs
    // even when PNG is asked for.
    std::lock_guard lock(GraphicClassesMutex());
    if (factory)
        GraphicClasses()[className] = std::move(factory);
    else
        GraphicClasses().erase(className);
}

std::string RVPngGraphicClass()
{
    std::lock_guard lock(GraphicClassesMutex());
    return GraphicClasses().count("TPngImage") ? "TPngImage" : "";
}

std::function<void(TRVGraphic&)> AfterImportGraphicHook;

std::unique_ptr<TRVGraphic> RVMakeInvalidPicture()
{
    auto picture = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(32, 32));
    qv::Canvas& canvas = picture->Picture.GetCanvas();
    canvas.Brush().Color = qv::clWhite;
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(qv::TRect{0, 0, 32, 32});
    canvas.Pen().Color = qv::clGray;
    canvas.Pen().Style = qv::psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Style = qv::bsClear;
    canvas.Rectangle(0, 0, 32, 32);
    canvas.Pen().Color = qv::clRed;
    canvas.Pen().Width = 2;
    canvas.MoveTo(8, 8);
    canvas.LineTo(24, 24);
    // Mirrors the first stroke in the 32-pixel square, x becoming 31 - x: 8 turns into 23 and 24
    // into 7, which keeps the cross centred.
    canvas.MoveTo(23, 8);
    canvas.LineTo(7, 24);
    return picture;
}

void TRVImageListRef::Set(TCustomImageList* list)
{
    // Setting the same list again must do nothing, or the notification would be dropped and
    // registered anew for no gain. For a different list the old notification is removed first, so
    // that the destruction of a list no longer referred to cannot clear the new pointer.
    if (list == m_list)
        return;
    if (m_list)
        m_list->RemoveFreeNotification(this);
    m_list = list;
    if (m_list)
        m_list->FreeNotification(this, [this] {
            // Runs when the list goes away. The pointer is cleared before m_forgotten is called,
            // so the callback already sees a reference without a list and cannot reach the dying
            // one through it.
            m_list = nullptr;
            if (m_forgotten)
                m_forgotten();
        });
}

void TCustomImageList::Draw(qv::Canvas& canvas, int x, int y, int index, qv::TColor blend) const
{
    // An index outside the list draws nothing instead of failing. Items rely on this, because
    // their ImageIndex may be set while no list is attached, or the list may have shrunk since.
    if (index < 0 || index >= Count())
        return;
    qv::Bitmap picture = Images[index];
    // The selection colour is mixed half and half into each pixel that is not white. A red value
    // of 200 under a blend red of 100 becomes (200 + 100) / 2 = 150.
    if (blend != qv::clNone) {
        const qv::TColor b = qv::ColorToRGB(blend);
        for (int py = 0; py < picture.Height(); ++py)
            for (int px = 0; px < picture.Width(); ++px) {
                const qv::TColor c = picture.GetPixel(px, py);
                // White is the transparent colour set below, so white pixels are left alone and
                // the background still shows through a selected image. A blended pixel cannot turn
                // white by accident: it has a channel below 255, and the average of that channel
                // with at most 255 stays below 255.
                if (c == qv::clWhite)
                    continue;
                picture.SetPixel(px, py,
                    qv::RGB((qv::GetRValue(c) + qv::GetRValue(b)) / 2, (qv::GetGValue(c) + qv::GetGValue(b)) / 2,
                        (qv::GetBValue(c) + qv::GetBValue(b)) / 2));
            }
    }
    picture.Transparent = true;
    picture.TransparentColor = qv::clWhite;
    canvas.Draw(x, y, picture);
}

// --- control classes -----------------------------------------------------------------------------------

namespace {

std::map<std::string, TRVControlFactory>& ControlClasses()
{
    // Starts out empty, unlike the graphic classes: until the application registers its controls,
    // RVCreateControl returns null for every name and ReadRVFLine treats such controls as unknown.
    // ControlClassesMutex guards each access.
    static std::map<std::string, TRVControlFactory> classes;
    return classes;
}

std::mutex& ControlClassesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// An attribute value of the document's default code page, as the page holds it.
std::string ForHTML(TCustomRVData& rvData, const std::string& text, const TRVHTMLSaveContext& context)
{
    // Escaping comes before the conversion, so the markup characters are replaced while the text
    // is still in the document's code page. The result is meant to stand between the double quotes
    // of an attribute.
    return context.PageText(rvData.GetDefaultCodePage(), EscapeHTMLAttribute(text));
}

std::string TitleAttribute(TCustomRVData& rvData, const std::string& hint, const TRVHTMLSaveContext& context)
{
    return hint.empty() ? std::string() : "title=\"" + ForHTML(rvData, hint, context) + "\"";
}

} // namespace

void RegisterRVControlClass(const std::string& className, TRVControlFactory factory)
{
    std::lock_guard lock(ControlClassesMutex());
    ControlClasses()[className] = std::move(factory);
}

std::unique_ptr<TRVControl> RVCreateControl(const std::string& className)
{
    // As with the graphic classes, the factory is copied under the lock and called outside it, so
    // a control's constructor may use the registry itself. Null comes back for an unregistered
    // name and also for a class registered with an empty factory.
    TRVControlFactory factory;
    {
        std::lock_guard lock(ControlClassesMutex());
        auto it = ControlClasses().find(className);
        if (it == ControlClasses().end())
            return nullptr;
        factory = it->second;
    }
    return factory ? factory() : nullptr;
}

// --- the RTF picture writer ------------------------------------------------------------------------------

namespace {

std::string HexOf(std::string_view bytes)
{
    return RVFStringToHex(bytes);
}

void WritePictureBytes(TStream& stream, std::string_view bytes, bool binary)
{
    // The binary form gives the byte count first, and the blank after the number ends the control
    // word without being part of the data. Three bytes are written as a group with \bin3, a blank
    // and the bytes. A reader counts them, so braces or backslashes inside the data do no harm.
    // The other form writes the bytes as hexadecimal text.
    if (binary) {
        RVFWrite(stream, "{\\bin" + std::to_string(bytes.size()) + " ");
        RVFWrite(stream, bytes);
        RVFWrite(stream, "}");
    } else
        RVFWrite(stream, HexOf(bytes));
}

int ScanLineBytes(const qv::Bitmap& bitmap)
{
    if (bitmap.Height() < 2)
        return bitmap.Width();
    // Each row of a DIB is padded to a multiple of 4 bytes. With 24 bits and a width of 10 that is
    // 240 bits; (240 + 31) / 32 = 8 double words, or 32 bytes instead of the bare 30.
    const int bits = bitmap.PixelFormat() == qv::pf32bit ? 32 : 24;
    return ((bitmap.Width() * bits + 31) / 32) * 4;
}

void WriteDIBitmap(TStream& stream, const qv::Bitmap& bitmap, bool binary)
{
    // The goal sizes are in twips, at 15 per pixel, which is 1440 twips an inch at 96 pixels an
    // inch. A bitmap 100 pixels wide gets a picwgoal of 1500.
    RVFWrite(stream, "\\dibitmap0\\wbmwidthbytes" + std::to_string(ScanLineBytes(bitmap)) + "\\picw"
            + std::to_string(bitmap.Width()) + "\\pich" + std::to_string(bitmap.Height()) + "\\picwgoal"
            + std::to_string(bitmap.Width() * 15) + "\\pichgoal" + std::to_string(bitmap.Height() * 15) + " ");
    const std::string bytes = bitmap.SaveToBytes();
    // A BMP file opens with a 14-byte file header, while the RTF form starts at the info header
    // after it, so those bytes are cut off. Data of 14 bytes or fewer holds no bitmap, and an
    // empty picture is written.
    WritePictureBytes(stream, bytes.size() > 14 ? std::string_view(bytes).substr(14) : std::string_view(), binary);
}

void WritePng(TStream& stream, const std::string& bytes, int width, int height, bool binary)
{
    RVFWrite(stream, "\\pngblip\\picw" + std::to_string(width) + "\\pich" + std::to_string(height) + " ");
    WritePictureBytes(stream, bytes, binary);
}

// A bitmap as a PNG when that is asked for and a PNG class is registered, else as a DIB.
void WriteBitmap(TStream& stream, const qv::Bitmap& bitmap, TRVRTFOptions options)
{
    const bool binary = options & rvrtfSavePicturesBinary;
    // All three conditions are needed: PNG was asked for, its class is registered so that such a
    // picture can be read back, and there are pixels to encode. An empty bitmap goes to the DIB
    // writer.
    if ((options & rvrtfPNGInsteadOfBitmap) && !RVPngGraphicClass().empty() && !bitmap.Empty()) {
        qv::PngImage png;
        png.Assign(bitmap);
        WritePng(stream, png.Bytes(), png.Width(), png.Height(), binary);
    } else
        WriteDIBitmap(stream, bitmap, binary);
}

// An old-style metafile without its placeable header, which RTF does not carry.
void WriteWindowsMetafile(TStream& stream, const std::string& bytes, bool binary)
{
    WritePictureBytes(stream, bytes.size() > 22 ? std::string_view(bytes).substr(22) : std::string_view(), binary);
}

// A metafile's size in 0.01 mm.
int MetafileMM(int pixels) { return static_cast<int>(std::lround(pixels * 2540.0 / 96.0)); }

// A drawing recorded in a metafile of width x height pixels, written enhanced (sizes in 0.01 mm)
// or old-style (sizes in pixels). The old-style one also gets its size in twips: readers take
// the sizes of a metafile for 0.01 mm whatever its mapping mode, and would show it a few
// hundredths of its size.
void WriteDrawnMetafile(TStream& stream, int width, int height, const std::function<void(qv::Canvas&)>& draw,
    bool enhanced, bool binary)
{
    // The drawing is recorded first and measured afterwards. The inner block ends the recording
    // canvas before the metafile's size and bytes are read, so they are not taken from a recording
    // still in progress; keep that scope if the code is rearranged.
    qv::Metafile drawn;
    drawn.Width = width;
    drawn.Height = height;
    {
        qv::MetafileCanvas canvas(drawn);
        draw(canvas);
    }
    if (enhanced) {
        RVFWrite(stream, "\\emfblip\\picw" + std::to_string(MetafileMM(drawn.Width)) + "\\pich"
                + std::to_string(MetafileMM(drawn.Height)) + " ");
        WritePictureBytes(stream, drawn.Bytes(), binary);
    } else {
        RVFWrite(stream, "\\wmetafile1\\picw" + std::to_string(drawn.Width) + "\\pich"
                + std::to_string(drawn.Height) + "\\picwgoal" + std::to_string(drawn.Width * 15) + "\\pichgoal"
                + std::to_string(drawn.Height * 15) + " ");
        WriteWindowsMetafile(stream, drawn.WindowsMetafileBytes(), binary);
    }
}

} // namespace

void RVSaveImageToRTF(TStream& stream, double twipsPerPixel, const TRVGraphic* image, int imageWidth,
    int imageHeight, TRVRTFOptions options, TRVAnimator* animator)
{
    // Nothing at all is written without an image, not even an empty group. Past this point the
    // opened group is closed on the last line, so a new branch must not return early or the braces
    // of the whole document would no longer match.
    if (!image)
        return;
    RVFWrite(stream, "{\\pict");
    const auto* metafile = dynamic_cast<const TRVMetafileGraphic*>(image);
    // An animation that exports a frame of its own is written at that frame's size, unscaled.
    if (!animator || !animator->HasExportFrame()) {
        int naturalWidth = image->Width(), naturalHeight = image->Height();
        if (metafile && (!metafile->Picture.Enhanced() || (options & rvrtfSaveEMFAsWMF)) && twipsPerPixel > 0) {
            // Turns 0.01 mm into twips (72 / 127, from 1440 / 2540) and then into the caller's
            // pixels. A metafile 96 pixels wide measures 2540, and at 15 twips per pixel that
            // gives 2540 * 72 / (15 * 127) = 96. At 20 twips per pixel it gives 72, and a
            // requested width of 144 is then a scale of 200 percent.
            naturalWidth = static_cast<int>(std::lround(MetafileMM(image->Width()) * 72.0 / (twipsPerPixel * 127.0)));
            naturalHeight
                = static_cast<int>(std::lround(MetafileMM(image->Height()) * 72.0 / (twipsPerPixel * 127.0)));
        }
        // The scale is a whole percentage of the natural size and is written only when a size was
        // set on the item. A picture 200 wide shown at 150 gets 75. The check on the natural size
        // also keeps the division away from zero.
        if (imageWidth > 0 && naturalWidth > 0)
            RVFWrite(stream, "\\picscalex" + std::to_string(std::lround(imageWidth * 100.0 / naturalWidth)));
        if (imageHeight > 0 && naturalHeight > 0)
            RVFWrite(stream, "\\picscaley" + std::to_string(std::lround(imageHeight * 100.0 / naturalHeight)));
    }
    const bool binary = options & rvrtfSavePicturesBinary;
    const auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(image);
    // The size of what an animation exports: its first frame.
    int frameWidth = 0, frameHeight = 0;
    if (animator) {
        // The frame size comes from the animator, not from the image, and negative values become 0
        // so that the bitmap or metafile made below never gets a negative size.
        animator->GetExportImageSize(frameWidth, frameHeight);
        frameWidth = std::max(frameWidth, 0);
        frameHeight = std::max(frameHeight, 0);
    }
    // The branches that write an image's own data each require that there is no animator, because
    // those bytes need not show the frame the animation exports. An animated picture therefore
    // falls through to the last two branches, where its frame is drawn.
    if (!animator && bitmap)
        WriteBitmap(stream, bitmap->Picture, options);
    else if (!animator && metafile) {
        const std::string mm = "\\picw" + std::to_string(MetafileMM(image->Width())) + "\\pich"
            + std::to_string(MetafileMM(image->Height())) + " ";
        // An enhanced metafile saved as an old one is its drawing written again; one that cannot
        // be drawn stays as it is.
        const std::string old = !metafile->Picture.Enhanced() || (options & rvrtfSaveEMFAsWMF)
            ? metafile->Picture.WindowsMetafileBytes()
            : std::string();
        // An empty result means that the metafile is to stay enhanced or that it could not be
        // turned into an old one. In both cases its own bytes are written as an enhanced metafile,
        // so the picture is not lost.
        if (!old.empty()) {
            RVFWrite(stream, "\\wmetafile8" + mm);
            WriteWindowsMetafile(stream, old, binary);
        } else {
            RVFWrite(stream, "\\emfblip" + mm);
            WritePictureBytes(stream, metafile->Picture.Bytes(), binary);
        }
    } else if (auto* jpeg = dynamic_cast<const TRVJpegGraphic*>(image);
               !animator && jpeg && (options & rvrtfSaveJpegAsJpeg)) {
        // JPEG data is passed on unchanged only when the option allows it. Without the option a
        // JPEG is drawn like any other picture, into a bitmap or a metafile depending on the
        // default chosen.
        RVFWrite(stream, "\\jpegblip\\picw" + std::to_string(image->Width()) + "\\pich"
                + std::to_string(image->Height()) + " ");
        WritePictureBytes(stream, jpeg->Picture.Bytes(), binary);
    } else if (auto* png = dynamic_cast<const TRVPngGraphic*>(image); !animator && png)
        WritePng(stream, png->Picture.Bytes(), png->Width(), png->Height(), binary);
    else if ((options & rvrtfSaveBitmapDefault) || bitmap) {
        // A bitmap image gets this far only together with an animator, since a still one was
        // written above. That is why an animated bitmap stays a bitmap even when
        // rvrtfSaveBitmapDefault is off.
        if (animator) {
            qv::Bitmap frame(frameWidth, frameHeight);
            // The frame starts out white because DrawForExport may leave transparent areas
            // untouched, and those would otherwise keep whatever the new bitmap held.
            frame.Fill(qv::clWhite);
            if (!frame.Empty())
                animator->DrawForExport(frame.GetCanvas());
            WriteBitmap(stream, frame, options);
        } else
            WriteBitmap(stream, image->ToBitmap(), options);
    } else {
        // Any other picture goes as a metafile with the picture (or the animation's first
        // frame) drawn in it: enhanced, or an old one in pixels.
        const bool enhanced = options & rvrtfSaveEMFDefault;
        if (animator)
            WriteDrawnMetafile(stream, frameWidth, frameHeight,
                [animator](qv::Canvas& canvas) { animator->DrawForExport(canvas); }, enhanced, binary);
        else
            WriteDrawnMetafile(stream, image->Width(), image->Height(),
                [image](qv::Canvas& canvas) { image->Draw(canvas, qv::TRect{0, 0, image->Width(), image->Height()}); },
                enhanced, binary);
    }
    RVFWrite(stream, "}");
}

void RVSaveImageListImageToRTF(TStream& stream, const TCustomImageList* imageList, int imageIndex,
    TRVRTFOptions options)
{
    // A missing list or an index outside it writes nothing. The check comes before the group is
    // opened, so the output keeps its braces in balance.
    if (!imageList || imageIndex < 0 || imageIndex >= imageList->Count())
        return;
    // Hexadecimal whatever the options: the binary form is for pictures of items only.
    RVFWrite(stream, "{\\pict");
    if (options & rvrtfSaveBitmapDefault)
        WriteDIBitmap(stream, imageList->Images[imageIndex], false);
    else
        WriteDrawnMetafile(stream, imageList->Width, imageList->Height,
            [imageList, imageIndex](qv::Canvas& canvas) { imageList->Draw(canvas, 0, 0, imageIndex); }, false, false);
    RVFWrite(stream, "}");
}

std::string GetHTMLImageBorderAndSize(int width, int height, TRVSaveOptions saveOptions, bool noSize)
{
    // The result begins and ends with a blank in every case, so it can be set right after the tag
    // name and right before the next attribute. With no options on it is a single blank; with
    // borders off and sizes on it holds border, width and height with blanks around them.
    std::string result = (saveOptions & rvsoNoHypertextImageBorders) ? " border=" + GetHTMLIntValue(0, saveOptions) + " "
                                                                      : " ";
    if ((saveOptions & rvsoImageSizes) && !noSize)
        result += "width=" + GetHTMLIntValue(width, saveOptions) + " height=" + GetHTMLIntValue(height, saveOptions) + " ";
    return result;
}

std::string SaveHTMLBulletImage(TCustomRVData& rvData, const TCustomImageList* imageList, int imageIndex,
    const TRVGraphic* graphic, const TRVHTMLSaveContext& context)
{
    // Each different bullet image is saved only once per export. A file is reused when the list,
    // the index, the graphic and the background all match. The background belongs to the key
    // because the image is painted onto it: the same bullet on a page of another colour needs a
    // file of its own.
    if (context.Bullets)
        for (int i = 0; i < context.Bullets->Count(); ++i) {
            const TRVHTMLBulletInfo* info = context.Bullets->Get(i);
            if (info->ImageList == imageList && info->ImageIndex == imageIndex && info->Graphic == graphic
                && info->BackColor == context.CurrentFileColor)
                return info->FileName;
        }
    int width = 0, height = 0;
    if (graphic) {
        width = graphic->Width();
        height = graphic->Height();
    } else if (imageList) {
        width = imageList->Width;
        height = imageList->Height;
    }
    // This test also catches the call with neither a graphic nor a list, as both sizes are then
    // still 0. The drawing below depends on it when it uses imageList without checking it again.
    if (width <= 0 || height <= 0)
        return {};
    TRVBitmapGraphic picture(qv::Bitmap(width, height));
    // Saved bullets have no transparency of their own here, so the page colour is painted first
    // and the image over it. White stands in when the page has no colour.
    picture.Picture.Fill(context.CurrentFileColor == qv::clNone ? qv::clWhite : context.CurrentFileColor);
    if (graphic)
        graphic->Draw(picture.Picture.GetCanvas(), qv::TRect{0, 0, width, height});
    else
        imageList->Draw(picture.Picture.GetCanvas(), 0, 0, imageIndex);
    // Serves as the picture counter when the context does not share one. It starts at 0 on each
    // call, so callers that save several pictures should pass ImageCounter to keep one count
    // running through all of them.
    int ownCounter = 0;
    const std::string location = rvData.SavePicture(0, context.ImagesPrefix, picture, context.CurrentFileColor,
        context.SaveOptions & rvsoOverrideImages, context.ImageCounter ? *context.ImageCounter : ownCounter,
        context.Path);
    // A failed save gives an empty path and is not remembered, so the next use of the same bullet
    // tries again instead of finding a useless entry.
    if (location.empty())
        return {};
    const std::string path = MakeHTMLPath(location, context.SaveOptions, rvData.GetDefaultCodePage());
    if (context.Bullets) {
        auto info = std::make_unique<TRVHTMLBulletInfo>();
        info->FileName = path;
        info->ImageList = imageList;
        info->ImageIndex = imageIndex;
        info->Graphic = graphic;
        info->BackColor = context.CurrentFileColor;
        context.Bullets->Add(std::move(info));
    }
    return path;
}

// --- picture items ---------------------------------------------------------------------------------------

TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* rvData)
    : TRVRectItemInfo(rvData)
{
    StyleNo = rvsPicture;
}

TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVGraphic> graphic, TRVVAlign vAlign)
    : TRVGraphicItemInfo(rvData)
{
    // The delegated constructor has already set StyleNo; only the picture and its alignment are
    // left. The item takes over the graphic, and a null one is allowed: the methods of this class
    // test Image before using it.
    Image = std::move(graphic);
    VAlign = vAlign;
}

std::unique_ptr<TCustomRVItemInfo> TRVGraphicItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVGraphicItemInfo>(rvData);
}

// A width set on the item wins over the picture's own, and without either the answer is 0. Width
// and height are decided separately, with no regard to proportion: a 200 x 100 picture with only
// ImageWidth = 100 is shown at 100 x 100.
int TRVGraphicItemInfo::GetImageWidth(const TRVStyle*) { return ImageWidth > 0 ? ImageWidth : (Image ? Image->Width() : 0); }
int TRVGraphicItemInfo::GetImageHeight(const TRVStyle*)
{
    return ImageHeight > 0 ? ImageHeight : (Image ? Image->Height() : 0);
}
// Spacing lies on both sides of the picture, so it counts twice: a picture 100 wide with a Spacing
// of 5 takes 110. Painting and printing move the picture in by one Spacing to match.
int TRVGraphicItemInfo::GetWidth(const TRVStyle* rvStyle) { return GetImageWidth(rvStyle) + 2 * Spacing; }
int TRVGraphicItemInfo::GetHeight(const TRVStyle* rvStyle) { return GetImageHeight(rvStyle) + 2 * Spacing; }

int TRVGraphicItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas*, TCustomRVData*)
{
    // Without a device the result is in screen pixels; with one it is scaled to the device. A
    // picture does not shrink below its full width, spacing included, so that is its minimum.
    const int width = GetWidth(nullptr);
    return sad ? ScreenToDeviceX(width, sad) : width;
}

bool TRVGraphicItemInfo::GetBoolValue(int prop) const
{
    switch (prop) {
    case 1: return Image != nullptr;
    case 3: return true;
    // An icon is never reported as resizable, whatever the Resizable flag says, and neither is an
    // item that has no picture.
    case 7: return Image && !Image->IsIcon() && Resizable;
    case 8: return Animator != nullptr;
    default: return TRVRectItemInfo::GetBoolValue(prop);
    }
}

bool TRVGraphicItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    if (prop == 0)
        return true;
    if (prop == 1)
        return !(Image && Image->IsMetafile());
    return TRVRectItemInfo::GetBoolValueEx(prop, rvStyle);
}

bool TRVGraphicItemInfo::SetExtraIntProperty(int prop, int value)
{
    // The transparency properties exist only for bitmaps; for anything else they are refused with
    // false. When a record with a body is read, the class name line has created Image before the
    // property lines arrive, so the bitmap is there to receive them.
    auto* bitmap = dynamic_cast<TRVBitmapGraphic*>(Image.get());
    switch (prop) {
    case rvepImageWidth: ImageWidth = value; return true;
    case rvepImageHeight: ImageHeight = value; return true;
    case rvepMinHeightOnPage: MinHeightOnPage = value; return true;
    case rvepResizable: Resizable = value != 0; return true;
    case rvepNoHTMLImageSize: NoHTMLImageSize = value != 0; return true;
    case rvepAnimationInterval: Interval = value; return true;
    case rvepTransparent:
        if (!bitmap)
            return false;
        bitmap->Picture.Transparent = value != 0;
        return true;
    case rvepTransparentMode:
        if (!bitmap)
            return false;
        // Mode 0 means that the transparent colour is not fixed, which is kept as clDefault. Any
        // other mode changes nothing here, because the colour itself comes as a property of its
        // own. SaveRVFExtraProperties writes the mode before the colour, so a mode line does not
        // wipe out a colour already read.
        if (value == 0)
            bitmap->Picture.TransparentColor = qv::clDefault;
        return true;
    case rvepTransparentColor:
        if (!bitmap)
            return false;
        bitmap->Picture.TransparentColor = value;
        return true;
    default: return TRVRectItemInfo::SetExtraIntProperty(prop, value);
    }
}

bool TRVGraphicItemInfo::GetExtraIntProperty(int prop, int& value) const
{
    auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(Image.get());
    switch (prop) {
    case rvepImageWidth: value = ImageWidth; return true;
    case rvepImageHeight: value = ImageHeight; return true;
    case rvepMinHeightOnPage: value = MinHeightOnPage; return true;
    case rvepResizable: value = Resizable; return true;
    case rvepNoHTMLImageSize: value = NoHTMLImageSize; return true;
    case rvepAnimationInterval: value = Interval; return true;
    case rvepTransparent:
        if (!bitmap)
            return false;
        value = bitmap->Picture.Transparent;
        return true;
    case rvepTransparentMode:
        if (!bitmap)
            return false;
        value = bitmap->Picture.TransparentColor == qv::clDefault ? 0 : 1;
        return true;
    case rvepTransparentColor:
        if (!bitmap)
            return false;
        value = bitmap->Picture.TransparentColor;
        return true;
    default: return TRVRectItemInfo::GetExtraIntProperty(prop, value);
    }
}

bool TRVGraphicItemInfo::SetExtraStrProperty(int prop, const std::string& value)
{
    if (prop == rvespAlt) {
        Alt = value;
        return true;
    }
    if (prop == rvespImageFileName) {
        ImageFileName = value;
        return true;
    }
    return TRVRectItemInfo::SetExtraStrProperty(prop, value);
}

bool TRVGraphicItemInfo::GetExtraStrProperty(int prop, std::string& value) const
{
    if (prop == rvespAlt) {
        value = Alt;
        return true;
    }
    if (prop == rvespImageFileName) {
        value = ImageFileName;
        return true;
    }
    return TRVRectItemInfo::GetExtraStrProperty(prop, value);
}

int TRVGraphicItemInfo::GetRVFExtraPropertyCount() const
{
    // The count must equal the number of lines SaveRVFExtraProperties writes, condition by
    // condition. It goes into the record's header, and the reader finds the picture data by being
    // the last line of that count, so one line too many or too few would have a property taken for
    // data.
    int count = TRVRectItemInfo::GetRVFExtraPropertyCount();
    count += (ImageWidth > 0) + (ImageHeight > 0) + (MinHeightOnPage > 0) + (!Resizable) + NoHTMLImageSize
        + (Interval > 0);
    // A transparent bitmap takes two lines, the flag and the mode, and a third for the colour when
    // that is fixed.
    if (auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(Image.get()); bitmap && bitmap->Picture.Transparent)
        count += bitmap->Picture.TransparentColor == qv::clDefault ? 2 : 3;
    return count + !Alt.empty() + !ImageFileName.empty();
}

void TRVGraphicItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    TRVRectItemInfo::SaveRVFExtraProperties(stream);
    // Just the values that differ from the plain case are written, which keeps records short. A
    // new property needs the same test here and in GetRVFExtraPropertyCount, and a case in
    // SetExtraIntProperty or SetExtraStrProperty to be read back.
    if (!Resizable)
        RVFWriteExtraIntProperty(stream, rvepResizable, 0);
    if (ImageWidth > 0)
        RVFWriteExtraIntProperty(stream, rvepImageWidth, ImageWidth);
    if (ImageHeight > 0)
        RVFWriteExtraIntProperty(stream, rvepImageHeight, ImageHeight);
    if (MinHeightOnPage > 0)
        RVFWriteExtraIntProperty(stream, rvepMinHeightOnPage, MinHeightOnPage);
    if (NoHTMLImageSize)
        RVFWriteExtraIntProperty(stream, rvepNoHTMLImageSize, 1);
    if (Interval > 0)
        RVFWriteExtraIntProperty(stream, rvepAnimationInterval, Interval);
    if (auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(Image.get()); bitmap && bitmap->Picture.Transparent) {
        RVFWriteExtraIntProperty(stream, rvepTransparent, 1);
        const bool fixed = bitmap->Picture.TransparentColor != qv::clDefault;
        RVFWriteExtraIntProperty(stream, rvepTransparentMode, fixed ? 1 : 0);
        if (fixed)
            RVFWriteExtraIntProperty(stream, rvepTransparentColor, bitmap->Picture.TransparentColor);
    }
    if (!ImageFileName.empty())
        RVFWriteExtraStrProperty(stream, rvespImageFileName, ImageFileName);
    if (!Alt.empty())
        RVFWriteExtraStrProperty(stream, rvespAlt, Alt);
}

void TRVGraphicItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    // The picture's own properties are copied only when the source is a picture item too; from any
    // other kind just the base properties are taken.
    if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&source)) {
        Alt = picture->Alt;
        Resizable = picture->Resizable;
        ImageFileName = picture->ImageFileName;
        ImageWidth = picture->ImageWidth;
        ImageHeight = picture->ImageHeight;
        NoHTMLImageSize = picture->NoHTMLImageSize;
        // The graphics are cloned because each item owns its own, so changing or freeing one item
        // leaves the other's picture intact.
        Image = picture->Image ? picture->Image->Clone() : nullptr;
        PaletteCopy = picture->PaletteCopy ? picture->PaletteCopy->Clone() : nullptr;
    }
    TRVRectItemInfo::AssignProperties(source);
}

std::function<void(TRVGraphicItemInfo&, TCustomRVData&, std::unique_ptr<TRVAnimator>&)>
    TRVGraphicItemInfo::AnimationHook;

void TRVGraphicItemInfo::TransferAnimator(TCustomRVItemInfo& source, TCustomRVData* rvData)
{
    auto* picture = dynamic_cast<TRVGraphicItemInfo*>(&source);
    // The animator moves over only if this item has none yet, and Rebind then gives it this item,
    // as the source may be about to go away. UpdateAnimator runs in either case, so an item that
    // took nothing over can still get an animator.
    if (!Animator && picture && picture->Animator) {
        Animator = std::move(picture->Animator);
        Animator->Rebind(nullptr, this);
    }
    UpdateAnimator(rvData);
}

void TRVGraphicItemInfo::UpdateAnimator(TCustomRVData* rvData)
{
    // Nothing happens before the document is formatted. After that the hook gets the animator by
    // reference and may create, replace or drop it; if no hook is installed the animator stays as
    // it is. Where animation is not allowed it is released, and Paint falls back to the still
    // picture.
    if (!rvData || !rvData->IsFormatted())
        return;
    if (rvData->AnimationAllowed()) {
        if (AnimationHook)
            AnimationHook(*this, *rvData, Animator);
    } else
        Animator.reset();
}

void TRVGraphicItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    // The palette copy and the animator serve only display, so they are released while the item
    // waits in the undo list. Image stays, because undo has to bring the picture back.
    PaletteCopy.reset();
    Animator.reset();
    TRVRectItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
}

void TRVGraphicItemInfo::Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
    TRVDrawLineInfo&)
{
    const int ox = x + Spacing, oy = y + Spacing;
    // With Spacing 2, a 100 x 50 picture painted at 10, 20 starts at 12, 22. The selection frame
    // is then drawn from 10, 20 to 114, 74 and the current-item frame one pixel further out, from
    // 9, 19 to 115, 75, so both can be seen together.
    const int w = GetImageWidth(&rvStyle), h = GetImageHeight(&rvStyle);
    const TRVGraphic* picture = PaletteCopy ? PaletteCopy.get() : Image.get();
    if (Animator)
        Animator->Draw(ox, oy, canvas);
    else if (picture) {
        // The canvas state is saved before the clip is set and before the picture draws, and
        // restored even after an exception, so neither the clip region nor a half-finished drawing
        // affects the items painted next.
        const int level = canvas.SaveDC();
        try {
            // Metafile records may draw beyond the metafile's frame, so they are clipped to the
            // picture's rectangle; otherwise they could paint over neighbouring text.
            if (picture->IsMetafile())
                canvas.IntersectClipRect(qv::TRect{ox, oy, ox + w, oy + h});
            picture->Draw(canvas, qv::TRect{ox, oy, ox + w, oy + h});
        } catch (const std::exception&) {
            // A picture that fails to draw leaves its place empty; the rest of the document paints.
        }
        canvas.RestoreDC(level);
    }
    if (state & rvidsSelected) {
        const qv::TColor color = (state & rvidsControlFocused) ? rvStyle.SelColor : rvStyle.InactiveSelColor;
        if (color != qv::clNone) {
            canvas.Pen().Color = color;
            canvas.Pen().Style = qv::psSolid;
            canvas.Pen().Width = 1;
            canvas.Brush().Style = qv::bsClear;
            canvas.Rectangle(ox - Spacing, oy - Spacing, ox + w + Spacing, oy + h + Spacing);
        }
    }
    if ((state & rvidsCurrent) && rvStyle.CurrentItemColor != qv::clNone) {
        canvas.Pen().Color = rvStyle.CurrentItemColor;
        canvas.Pen().Style = qv::psSolid;
        canvas.Pen().Width = 1;
        canvas.Brush().Style = qv::bsClear;
        canvas.Rectangle(ox - Spacing - 1, oy - Spacing - 1, ox + w + Spacing + 1, oy + h + Spacing + 1);
    }
}

namespace {

int SliceOffset(TRVDrawLineInfo& drawItem, int part)
{
    // Gives the vertical shift for one slice of a picture split between pages. For a slice that
    // starts 300 pixels down the picture the result is -300: the picture is drawn 300 pixels
    // higher, and the slice's bitmap shows the right part. An item that is not split, or a part
    // out of range, gives 0.
    auto* multi = dynamic_cast<TRVMultiImagePrintInfo*>(&drawItem);
    if (!multi || part < 0 || part >= multi->PartsList.Count())
        return 0;
    return -multi->PartsList.Get(part)->GetImageTop();
}

} // namespace

bool TRVGraphicItemInfo::PrintToBitmap(qv::Bitmap& bitmap, bool preview, TCustomRVData&, TRVDrawLineInfo& drawItem,
    int part, TRVColorMode)
{
    if (!Image)
        return false;
    const int offset = SliceOffset(drawItem, part);
    qv::Canvas& canvas = bitmap.GetCanvas();
    if (ImageWidth > 0 || ImageHeight > 0) {
        if (preview && PaletteCopy)
            PaletteCopy->Draw(canvas, qv::TRect{0, offset, bitmap.Width(), offset + bitmap.Height()});
        else if (part >= 0 || (GetImageWidth(nullptr) == Image->Width() && GetImageHeight(nullptr) == Image->Height()))
            Image->Draw(canvas, qv::TRect{0, offset, bitmap.Width(), offset + bitmap.Height()});
        else {
            // The bitmap is brought to the picture's natural size and the picture drawn unscaled,
            // so the bitmap may come back with a size other than the one passed in.
            bitmap.SetSize(Image->Width(), part >= 0 ? bitmap.Height() : Image->Height());
            Image->Draw(bitmap.GetCanvas(), qv::TRect{0, offset, Image->Width(), offset + Image->Height()});
        }
    } else {
        const TRVGraphic* picture = preview && PaletteCopy ? PaletteCopy.get() : Image.get();
        int width = picture->Width(), height = picture->Height();
        // A picture narrowed to the text area comes with a bitmap narrower than itself: it is
        // drawn to the bitmap's width, in proportion.
        if (part < 0 && bitmap.Width() < width && width > 0) {
            // An 800 x 600 picture and a bitmap 400 wide give a height of 600 * 400 / 800 = 300.
            // The lower bound of 1 keeps a very flat picture from vanishing.
            height = std::max(1, RVMulDiv(height, bitmap.Width(), width));
            width = bitmap.Width();
        }
        picture->Draw(canvas, qv::TRect{0, offset, width, offset + height});
    }
    return true;
}

qv::TSize TRVGraphicItemInfo::PrintedImageSize(const TRVDrawLineInfo& piece, const TRVScreenAndDevice& sad)
{
    int width = GetImageWidth(nullptr);
    int height = GetImageHeight(nullptr);
    // The printed piece may be narrower than the item when the picture was fitted to the text
    // area. With screen and device units equal, an 800 x 600 picture with Spacing 5 needs 810; a
    // piece of 410 leaves 410 - 2 * 5 = 400 for the picture, and the height follows as 300. Both
    // sizes are at least 1.
    if (piece.Width < ScreenToDeviceX(GetWidth(nullptr), &sad) && width > 0) {
        const int shown = std::max(1, DeviceToScreenX(piece.Width, &sad) - 2 * Spacing);
        if (shown < width) {
            height = RVMulDiv(height, shown, width);
            width = shown;
        }
    }
    return qv::TSize{std::max(width, 1), std::max(height, 1)};
}

void TRVGraphicItemInfo::Print(qv::Canvas& canvas, int x, int y, int, bool, bool, const TRVScreenAndDevice& sad,
    TCustomRVData&, TRVDrawLineInfo& drawItem, int part, TRVColorMode)
{
    if (!Image)
        return;
    const int level = canvas.SaveDC();
    const int left = x + ScreenToDeviceX(Spacing, &sad);
    const int top = y + ScreenToDeviceY(Spacing, &sad);
    const qv::TSize size = part < 0 ? PrintedImageSize(drawItem, sad)
                                    : qv::TSize{GetImageWidth(nullptr), GetImageHeight(nullptr)};
    // Positions and sizes are scaled from screen to device units separately, so the picture keeps
    // its size on paper whatever the printer's resolution. The clip keeps a drawing inside that
    // rectangle, and the saved state takes it off again afterwards.
    const qv::TRect rect{left, top, left + ScreenToDeviceX(size.cx, &sad), top + ScreenToDeviceY(size.cy, &sad)};
    canvas.IntersectClipRect(rect);
    Image->Draw(canvas, rect);
    canvas.RestoreDC(level);
}

std::unique_ptr<TRVDrawLineInfo> TRVGraphicItemInfo::CreatePrintingDrawItem(TCustomRVData*,
    const TRVScreenAndDevice& sad)
{
    // A picture may be split across pages only if it is not a metafile, has a minimum height per
    // page, and is not stretched vertically: its height is unset or equal to the natural one. In
    // every other case a plain draw item is returned and the picture stays in one piece.
    if (GetBoolValueEx(1, nullptr) && MinHeightOnPage > 0
        && (ImageHeight <= 0 || (Image && ImageHeight == Image->Height()))) {
        auto item = std::make_unique<TRVMultiImagePrintInfo>(this);
        item->Width = ScreenToDeviceX(GetWidth(nullptr), &sad);
        item->Height = ScreenToDeviceY(GetHeight(nullptr), &sad);
        return item;
    }
    return std::make_unique<TRVDrawLineInfo>();
}

void TRVGraphicItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    const TRVFOptions options = rvData.GetRVFOptions();
    const bool body = (options & rvfoSavePicturesBody) && Image;
    const int mode = !body ? rvfrmNoBody : (options & rvfoSaveBinary) ? rvfrmBinary : rvfrmHex;
    // The line count in the header covers the name, the class name, the property lines and the
    // data, hence 3 plus the properties. Without a body only the name is added. A picture with two
    // properties and a body makes 5 lines.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + (body ? 3 : 1), paraNo, forceSameAsPrev, mode);
    RVFWriteStringLine(stream, name);
    if (!body) {
        SaveRVFExtraProperties(stream);
        return;
    }
    // The body is produced first so that a picture that cannot be written is replaced whole by
    // the style sheet's invalid picture instead of leaving half a record.
    std::string className, bytes;
    try {
        className = Image->ClassName();
        bytes = Image->SaveToBytes();
    } catch (const std::exception&) {
        std::unique_ptr<TRVGraphic> made;
        TRVStyle* rvStyle = rvData.GetRVStyle();
        // The style sheet's picture is used by reference, while one made here is owned by made,
        // which is declared outside the expression so that it lives until its bytes have been
        // taken.
        const TRVGraphic& invalid = rvStyle ? rvStyle->GetInvalidPicture() : *(made = RVMakeInvalidPicture());
        className = invalid.ClassName();
        bytes = invalid.SaveToBytes();
    }
    RVFWriteLine(stream, className);
    SaveRVFExtraProperties(stream);
    if (mode == rvfrmBinary) {
        // Raw bytes may contain line breaks, so they cannot be read as a line; their length goes
        // before them as a 32-bit number. The hexadecimal form has no such bytes and is written as
        // one ordinary line.
        stream.WriteInt32(static_cast<std::int32_t>(bytes.size()));
        stream.WriteString(bytes);
    } else
        RVFWriteLine(stream, RVFStringToHex(bytes));
}

bool TRVGraphicItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo,
    int lineCount, std::string& name, TRVFReadLineState& state)
{
    // A record without a body holds just the name and the properties. The application is asked for
    // the picture by that name and, if it gives none, again as soon as a property line sets a new
    // file name. Comparing with the old name keeps later property lines from repeating the
    // request.
    if (readMode == rvfrmNoBody) {
        if (lineNo == 0) {
            name = RVFDecodeLineBreaks(line);
            if (rvData)
                Image = rvData->RVFPictureNeeded(name, Tag);
        } else {
            const std::string oldFile = ImageFileName;
            ReadRVFExtraProperty(line);
            if (!Image && !ImageFileName.empty() && ImageFileName != oldFile && rvData)
                Image = rvData->RVFPictureNeeded(ImageFileName, Tag);
        }
        return true;
    }
    if (readMode != rvfrmHex && readMode != rvfrmBinary)
        return false;
    if (lineNo == 0)
        name = RVFDecodeLineBreaks(line);
    else if (lineNo == 1) {
        Image = RVCreateGraphic(line);
        if (!Image) {
            // An unknown picture class sets a warning in any case. Loading stops here unless
            // rvfoIgnoreUnknownPicFmt is on; then the item stays without a picture, and the data
            // line is skipped because Image is null.
            if (rvData)
                rvData->SetRVFLoadWarnings(rvData->GetRVFLoadWarnings() | rvfwUnknownPicFmt);
            if (!rvData || !(rvData->GetRVFOptions() & rvfoIgnoreUnknownPicFmt))
                return false;
            state.ReadState = 2;
        }
    } else if (lineNo == lineCount - 1) {
        if (Image) {
            std::string bytes = line;
            if (readMode == rvfrmHex) {
                // Two digits make one byte, so an odd length is damaged data. The comparison after
                // the conversion catches a result that is shorter than the text promises. Both
                // cases end the loading of this record.
                if (line.size() % 2)
                    return false;
                bytes = RVFHexToString(line);
                if (bytes.size() * 2 != line.size())
                    return false;
            }
            try {
                Image->LoadFromBytes(bytes);
            } catch (const std::exception&) {
                // Data that the graphic class rejects does not stop the document: the invalid
                // picture takes its place and a warning is recorded. The style sheet's picture is
                // cloned, as the style keeps its own.
                TRVStyle* rvStyle = rvData ? rvData->GetRVStyle() : nullptr;
                Image = rvStyle ? rvStyle->GetInvalidPicture().Clone() : RVMakeInvalidPicture();
                if (rvData)
                    rvData->SetRVFLoadWarnings(rvData->GetRVFLoadWarnings() | rvfwInvalidPicture);
            }
        }
    } else
        ReadRVFExtraProperty(line);
    if (readMode == rvfrmBinary && lineNo + 1 == lineCount - 1)
        state.NextLineMode = 1;
    return true;
}

void TRVGraphicItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string&,
    const TRVHTMLSaveContext& context)
{
    const TRVSaveOptions options = context.SaveOptions;
    std::string location;
    const bool useFileName = (options & rvsoUseItemImageFileNames) && !ImageFileName.empty();
    // The application's handler has the first say. If it reports the image as handled but gives no
    // location, no tag is written at all. If it declines, the item's file name is used where the
    // options allow it, and only then is the picture saved to a new file.
    if (!rvData.HTMLSaveImage(&rvData, itemNo, context.Path, context.CurrentFileColor, location)) {
        if (useFileName) {
            location = ImageFileName;
            // A file name under the output folder is made relative to it: with the path out/ the
            // name out/a.png becomes a.png. Names outside that folder are kept whole.
            if (!context.Path.empty() && location.rfind(context.Path, 0) == 0)
                location = location.substr(context.Path.size());
        } else if (Image) {
            int ownCounter = 0;
            location = rvData.SavePicture(std::string_view(Image->ClassName()) == "TJPEGImage" ? 1 : 0,
                context.ImagesPrefix, *Image, context.CurrentFileColor, options & rvsoOverrideImages,
                context.ImageCounter ? *context.ImageCounter : ownCounter, context.Path);
        }
    }
    if (location.empty())
        return;
    std::string attrs;
    if (options & rvsoNoHypertextImageBorders)
        AppendWithBlank(attrs, "border=" + GetHTMLIntValue(0, options));
    // A size set on the item is written even when NoHTMLImageSize is on or the size option is off,
    // since the browser would otherwise show the picture at its natural size.
    if (((options & rvsoImageSizes) && !NoHTMLImageSize) || ImageWidth > 0 || ImageHeight > 0)
        AppendWithBlank(attrs, "width=" + GetHTMLIntValue(GetImageWidth(nullptr), options) + " height="
                + GetHTMLIntValue(GetImageHeight(nullptr), options));
    // In CSS mode the alt attribute is written even when it is empty, as HTML expects one on every
    // image; otherwise it appears only if there is text for it.
    if (!Alt.empty() || context.UseCSS)
        AppendWithBlank(attrs, "alt=\"" + ForHTML(rvData, Alt, context) + "\"");
    if (Spacing > 0)
        AppendWithBlank(attrs, "hspace=" + GetHTMLIntValue(Spacing, options) + " vspace="
                + GetHTMLIntValue(Spacing, options));
    if (!Hint.empty())
        AppendWithBlank(attrs, TitleAttribute(rvData, Hint, context));
    if (context.UseCSS) {
        const std::string align = GetCSSVerticalAlign(nullptr);
        if (!align.empty())
            AppendWithBlank(attrs, "style=\"" + align + "\"");
    }
    // The attributes always start with a blank and, if there are any, end with one, so src stays
    // separate from what comes before it.
    attrs = " " + attrs + (attrs.empty() ? "" : " ");
    // The location may be the picture's own file name, taken from the document.
    RVFWrite(stream, "<img" + GetHTMLImageAlign(VAlign, options) + attrs + "src=\""
            + EscapeHTMLAttribute(MakeHTMLPath(location, options, rvData.GetDefaultCodePage())) + "\""
            + GetXHTMLTagEnd(options) + ">");
}

void TRVGraphicItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext& context)
{
    RVSaveImageToRTF(
        stream, context.TwipsPerPixel, Image.get(), ImageWidth, ImageHeight, rvData.GetRTFOptions(), Animator.get());
}

TRVHotGraphicItemInfo::TRVHotGraphicItemInfo(TCustomRVData* rvData)
    : TRVGraphicItemInfo(rvData)
{
    StyleNo = rvsHotPicture;
}

TRVHotGraphicItemInfo::TRVHotGraphicItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVGraphic> graphic,
    TRVVAlign vAlign)
    : TRVGraphicItemInfo(rvData, std::move(graphic), vAlign)
{
    StyleNo = rvsHotPicture;
}

std::unique_ptr<TCustomRVItemInfo> TRVHotGraphicItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVHotGraphicItemInfo>(rvData);
}

bool TRVHotGraphicItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    if (prop == 2 || prop == 3 || prop == 5)
        return true;
    return TRVGraphicItemInfo::GetBoolValueEx(prop, rvStyle);
}

void TRVHotGraphicItemInfo::Execute(TCustomRVData* rvData)
{
    // The item knows just its own number among the document's jumps, and the helper turns that
    // into the number reported. With FirstJumpNo 10 and JumpIndex 2 the jump fired is 12. Nothing
    // is fired before formatting.
    FireJumpWhenFormatted(rvData, JumpIndex);
}

// --- bullets and hotspots --------------------------------------------------------------------------------

TRVBulletItemInfo::TRVBulletItemInfo(TCustomRVData* rvData)
    : TRVRectItemInfo(rvData)
{
    StyleNo = rvsBullet;
}

std::unique_ptr<TCustomRVItemInfo> TRVBulletItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVBulletItemInfo>(rvData);
}

// A bullet without an image list measures 0 and draws nothing.
int TRVBulletItemInfo::GetImageWidth(const TRVStyle*) { return ImageList ? ImageList->Width : 0; }
int TRVBulletItemInfo::GetImageHeight(const TRVStyle*) { return ImageList ? ImageList->Height : 0; }
int TRVBulletItemInfo::GetWidth(const TRVStyle* rvStyle) { return GetImageWidth(rvStyle) + 2 * Spacing; }
int TRVBulletItemInfo::GetHeight(const TRVStyle* rvStyle) { return GetImageHeight(rvStyle) + 2 * Spacing; }

int TRVBulletItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas*, TCustomRVData*)
{
    const int width = GetWidth(nullptr);
    return sad ? ScreenToDeviceX(width, sad) : width;
}

bool TRVBulletItemInfo::GetBoolValue(int prop) const
{
    return prop == 1 ? ImageList != nullptr : TRVRectItemInfo::GetBoolValue(prop);
}

bool TRVBulletItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    return prop == 0 ? true : TRVRectItemInfo::GetBoolValueEx(prop, rvStyle);
}

void TRVBulletItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* bullet = dynamic_cast<const TRVBulletItemInfo*>(&source)) {
        ImageList = bullet->ImageList;
        ImageIndex = bullet->ImageIndex;
        NoHTMLImageSize = bullet->NoHTMLImageSize;
    }
    TRVRectItemInfo::AssignProperties(source);
}

bool TRVBulletItemInfo::SetExtraIntProperty(int prop, int value)
{
    if (prop == rvepNoHTMLImageSize) {
        NoHTMLImageSize = value != 0;
        return true;
    }
    return TRVRectItemInfo::SetExtraIntProperty(prop, value);
}

bool TRVBulletItemInfo::GetExtraIntProperty(int prop, int& value) const
{
    if (prop == rvepNoHTMLImageSize) {
        value = NoHTMLImageSize;
        return true;
    }
    return TRVRectItemInfo::GetExtraIntProperty(prop, value);
}

bool TRVBulletItemInfo::SetExtraStrProperty(int prop, const std::string& value)
{
    if (prop == rvespAlt) {
        Alt = value;
        return true;
    }
    return TRVRectItemInfo::SetExtraStrProperty(prop, value);
}

bool TRVBulletItemInfo::GetExtraStrProperty(int prop, std::string& value) const
{
    if (prop == rvespAlt) {
        value = Alt;
        return true;
    }
    return TRVRectItemInfo::GetExtraStrProperty(prop, value);
}

int TRVBulletItemInfo::GetRVFExtraPropertyCount() const
{
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + NoHTMLImageSize + !Alt.empty();
}

void TRVBulletItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    TRVRectItemInfo::SaveRVFExtraProperties(stream);
    if (NoHTMLImageSize)
        RVFWriteExtraIntProperty(stream, rvepNoHTMLImageSize, 1);
    if (!Alt.empty())
        RVFWriteExtraStrProperty(stream, rvespAlt, Alt);
}

std::string TRVBulletItemInfo::GetRVFHeaderTail(TCustomRVData*) const
{
    // Only the list's Tag and the image index are stored, never the image itself. A list with Tag
    // 3 and image 7 gives "3 7". Reading passes the tag to RVFImageListNeeded, so the application
    // has to give its lists distinct tags to get the right one back; 0 stands for no list.
    return std::to_string(ImageList ? ImageList->Tag : 0) + " " + std::to_string(ImageIndex);
}

bool TRVBulletItemInfo::CheckReadImageIndex(TCustomRVData* rvData, int& index) const
{
    // Without a list there is nothing to check against, and the index is accepted as read. An
    // index outside the list sets a warning and is then either turned into 0 or rejected,
    // depending on rvfoConvLargeImageIdxToZero.
    if (!ImageList || (index >= 0 && index < ImageList->Count()))
        return true;
    if (rvData)
        rvData->SetRVFLoadWarnings(rvData->GetRVFLoadWarnings() | rvfwConvLargeImageIdx);
    if (rvData && (rvData->GetRVFOptions() & rvfoConvLargeImageIdxToZero)) {
        index = 0;
        return true;
    }
    return false;
}

bool TRVBulletItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData)
{
    // The list is looked up before the index is checked, because the check needs its image count.
    // ImageIndex is set only after the check, so a rejected record leaves it as it was.
    int listTag = 0, index = 0;
    if (!RVFReadInteger(cursor, listTag) || !RVFReadInteger(cursor, index))
        return false;
    ImageList = rvData ? rvData->RVFImageListNeeded(listTag) : nullptr;
    if (!CheckReadImageIndex(rvData, index))
        return false;
    ImageIndex = index;
    return true;
}

bool TRVBulletItemInfo::ReadRVFLine(const std::string& line, TCustomRVData*, int, int lineNo, int, std::string& name,
    TRVFReadLineState&)
{
    if (lineNo == 0)
        name = RVFDecodeLineBreaks(line);
    else
        ReadRVFExtraProperty(line);
    return true;
}

void TRVBulletItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    // There is no body: the header line carries the list and the index, so the count is the name
    // plus the property lines. The mode is written as hexadecimal, though no data line follows.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + 1, paraNo, forceSameAsPrev, rvfrmHex);
    RVFWriteStringLine(stream, name);
    SaveRVFExtraProperties(stream);
}

void TRVBulletItemInfo::Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
    TRVDrawLineInfo&)
{
    if (!ImageList)
        return;
    // Selection shows by tinting the image rather than by a frame, in one colour while the editor
    // has the focus and another when it has not. The state also tells GetImageIndex whether the
    // mouse is over the item, so a derived item can show another image.
    qv::TColor blend = qv::clNone;
    if (state & rvidsSelected)
        blend = (state & rvidsControlFocused) ? rvStyle.SelColor : rvStyle.InactiveSelColor;
    ImageList->Draw(canvas, x + Spacing, y + Spacing, GetImageIndex(state & rvidsHover), blend);
    if ((state & rvidsCurrent) && rvStyle.CurrentItemColor != qv::clNone) {
        canvas.Pen().Color = rvStyle.CurrentItemColor;
        canvas.Pen().Style = qv::psSolid;
        canvas.Pen().Width = 1;
        canvas.Brush().Style = qv::bsClear;
        canvas.Rectangle(x, y, x + ImageList->Width + 2 * Spacing, y + ImageList->Height + 2 * Spacing);
    }
}

bool TRVBulletItemInfo::PrintToBitmap(qv::Bitmap& bitmap, bool, TCustomRVData&, TRVDrawLineInfo&, int, TRVColorMode)
{
    if (!ImageList)
        return false;
    ImageList->Draw(bitmap.GetCanvas(), 0, 0, ImageIndex);
    return true;
}

void TRVBulletItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext&)
{
    RVSaveImageListImageToRTF(stream, ImageList, ImageIndex, rvData.GetRTFOptions());
}

void TRVBulletItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string&,
    const TRVHTMLSaveContext& context)
{
    if (!ImageList)
        return;
    const TRVSaveOptions options = context.SaveOptions;
    std::string location;
    if (!rvData.HTMLSaveImage(&rvData, itemNo, context.Path, context.CurrentFileColor, location))
        location = SaveHTMLBulletImage(rvData, ImageList, ImageIndex, nullptr, context);
    if (location.empty())
        return;
    const std::string first = GetHTMLImageBorderAndSize(ImageList->Width, ImageList->Height, options, NoHTMLImageSize);
    std::string second;
    if (context.UseCSS) {
        const std::string align = GetCSSVerticalAlign(nullptr);
        if (!align.empty())
            AppendWithBlank(second, "style=\"" + align + "\"");
    }
    if (!Alt.empty() || context.UseCSS)
        AppendWithBlank(second, "alt=\"" + ForHTML(rvData, Alt, context) + "\"");
    if (!Hint.empty())
        AppendWithBlank(second, TitleAttribute(rvData, Hint, context));
    if (Spacing > 0)
        AppendWithBlank(second, "hspace=" + GetHTMLIntValue(Spacing, options) + " vspace="
                + GetHTMLIntValue(Spacing, options));
    // The first part always begins and ends with a blank, so src stays separate from it even when
    // this part is empty.
    if (!second.empty())
        second = " " + second + " ";
    RVFWrite(stream, "<img" + first + second + "src=\"" + EscapeHTMLAttribute(location) + "\"" + GetXHTMLTagEnd(options)
            + ">");
}

TRVHotspotItemInfo::TRVHotspotItemInfo(TCustomRVData* rvData)
    : TRVBulletItemInfo(rvData)
{
    StyleNo = rvsHotspot;
}

std::unique_ptr<TCustomRVItemInfo> TRVHotspotItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVHotspotItemInfo>(rvData);
}

bool TRVHotspotItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    if (prop == 2 || prop == 3 || prop == 5)
        return true;
    // True only if moving the mouse over the hotspot changes its image; with equal indexes there
    // is nothing to redraw.
    if (prop == 4)
        return HotImageIndex != ImageIndex;
    return TRVBulletItemInfo::GetBoolValueEx(prop, rvStyle);
}

void TRVHotspotItemInfo::Execute(TCustomRVData* rvData)
{
    FireJumpWhenFormatted(rvData, JumpIndex);
}

void TRVHotspotItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* hotspot = dynamic_cast<const TRVHotspotItemInfo*>(&source))
        HotImageIndex = hotspot->HotImageIndex;
    TRVBulletItemInfo::AssignProperties(source);
}

std::string TRVHotspotItemInfo::GetRVFHeaderTail(TCustomRVData* rvData) const
{
    // The hot index follows the two numbers of a bullet: list 3, image 7 and hot image 8 give "3 7
    // 8". ReadRVFHeaderTail below reads them in the same order.
    return TRVBulletItemInfo::GetRVFHeaderTail(rvData) + " " + std::to_string(HotImageIndex);
}

bool TRVHotspotItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData)
{
    if (!TRVBulletItemInfo::ReadRVFHeaderTail(cursor, rvData))
        return false;
    // The base call has moved the cursor past the first two numbers. If the line ends there, the
    // hot image is taken to be the normal one. A hot index that is present goes through the same
    // range check as the normal one and can fail the record.
    if (cursor.empty() || cursor.front() == '\r' || cursor.front() == '\n') {
        HotImageIndex = ImageIndex;
        return true;
    }
    int index = 0;
    if (!RVFReadInteger(cursor, index) || !CheckReadImageIndex(rvData, index))
        return false;
    HotImageIndex = index;
    return true;
}

// --- control items --------------------------------------------------------------------------------------

namespace {
// Counts the control items now alive. It is atomic because items may be created and destroyed on
// different threads, and a plain counter could then lose an update.
std::atomic<int> g_liveControlItems{0};
}

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* rvData)
    : TRVRectItemInfo(rvData)
{
    StyleNo = rvsComponent;
    ++g_liveControlItems;
}

TRVControlItemInfo::~TRVControlItemInfo() { --g_liveControlItems; }

int TRVControlItemInfo::LiveCount() { return g_liveControlItems.load(); }

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVControl> control, TRVVAlign vAlign)
    : TRVControlItemInfo(rvData)
{
    // Delegating to the other constructor adds this item to the live count exactly once, to match
    // the single decrement in the destructor; a second increment here would leave LiveCount too
    // high for good.
    Control = std::move(control);
    VAlign = vAlign;
}

std::unique_ptr<TCustomRVItemInfo> TRVControlItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVControlItemInfo>(rvData);
}

int TRVControlItemInfo::GetImageWidth(const TRVStyle*) { return Control ? Control->Width() : 0; }
int TRVControlItemInfo::GetImageHeight(const TRVStyle*) { return Control ? Control->Height() : 0; }
int TRVControlItemInfo::GetWidth(const TRVStyle* rvStyle) { return GetImageWidth(rvStyle) + 2 * Spacing; }
int TRVControlItemInfo::GetHeight(const TRVStyle* rvStyle) { return GetImageHeight(rvStyle) + 2 * Spacing; }

int TRVControlItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas*, TCustomRVData*)
{
    // A control sized in percent follows the document's width, so its present width must not hold
    // the document wide; a small fixed minimum of 20 is reported instead.
    const int width = PercentWidth != 0 ? 20 : GetWidth(nullptr);
    return sad ? ScreenToDeviceX(width, sad) : width;
}

bool TRVControlItemInfo::GetBoolValue(int prop) const
{
    switch (prop) {
    case 1: return Control != nullptr;
    case 6:
    case 8: return true;
    // A control with a percentage width cannot be resized by hand, as AdjustToDocWidth would
    // overwrite the new width at the next layout.
    case 7: return Resizable && PercentWidth == 0;
    default: return TRVRectItemInfo::GetBoolValue(prop);
    }
}

bool TRVControlItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    switch (prop) {
    case 0: return true;
    case 3: return Control && Control->IsWindowed() && Control->TabStop() && Control->CanFocus();
    case 5: return false;
    case 6: return PercentWidth >= 1 && PercentWidth <= 100;
    default: return TRVRectItemInfo::GetBoolValueEx(prop, rvStyle);
    }
}

void TRVControlItemInfo::Focusing()
{
    if (Control && Control->IsWindowed())
        Control->SetFocus();
}

void TRVControlItemInfo::MoveToPosition(int left, int top, bool adjustByViewer)
{
    if (!Control)
        return;
    // The left edge is set at once, while the top is always stored in the control's Tag and
    // applied only when adjustByViewer is set. The Tag is therefore taken by this class, and
    // application code must not use it. Setting the visibility last undoes the hiding done by
    // AdoptControl and Inserting, now that the control has a place.
    Control->SetLeft(left + Spacing);
    Control->Tag = top + Spacing;
    if (adjustByViewer)
        Control->SetTop(static_cast<int>(Control->Tag));
    Control->SetVisible(Visible);
}

int TRVControlItemInfo::AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
    qv::Canvas&, TCustomRVData&, bool printing, int& extra, bool, bool)
{
    extra = 0;
    if (PercentWidth < 1 || PercentWidth > 100 || !Control)
        return Spacing;
    // With a document 600 wide, 50 percent and Spacing 5, the draw item is 300 wide and the
    // control 300 - 2 * 5 = 290. When printing, the control on screen is left alone, since
    // docWidth is then the printed page's. The height is read after the resize, so a control that
    // changes its height with its width is measured correctly.
    if (!printing)
        Control->SetWidth(docWidth * PercentWidth / 100 - 2 * Spacing);
    drawItem.Width = docWidth * PercentWidth / 100;
    drawItem.Height = ScreenToDeviceY(Control->Height() + 2 * Spacing, sad);
    return ScreenToDeviceY(Spacing, sad);
}

void TRVControlItemInfo::AdoptControl(TCustomRVData* rvData)
{
    if (!Control)
        return;
    // The control is hidden before it gets its parent, so it does not flash up at its old
    // position; MoveToPosition shows it once the layout has placed it. Without a document it ends
    // up with no parent.
    Control->SetVisible(false);
    Control->SetParent(rvData ? rvData->GetParentControl() : nullptr);
}

void TRVControlItemInfo::Inserting(TCustomRVData* rvData, std::string& text, bool safe)
{
    if (Control) {
        Control->SetVisible(false);
        // A safe insertion leaves the control without a parent window, as does a missing document.
        Control->SetParent(safe || !rvData ? nullptr : rvData->GetParentControl());
    }
    TRVRectItemInfo::Inserting(rvData, text, safe);
}

void TRVControlItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    // Taking the parent away removes the control from the window while the item, which still owns
    // it, waits in the undo list. The application is told after that. MovingFromUndoList goes the
    // other way round: it tells the application first and then gives the control its parent again.
    if (Control)
        Control->SetParent(nullptr);
    if (rvData)
        rvData->ItemControlAction(rvcaMoveToUndoList, this, itemNo);
    TRVRectItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
}

void TRVControlItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData)
{
    if (rvData)
        rvData->ItemControlAction(rvcaMoveFromUndoList, this, itemNo);
    if (Control && rvData)
        Control->SetParent(rvData->GetParentControl());
}

std::string TRVControlItemInfo::AsText(int, TCustomRVData* rvData, const std::string&, bool unicode, bool)
{
    std::string text;
    if (rvData && Control)
        rvData->SaveComponentToFile(std::string(), Control.get(), rvsfText, text);
    // The control's text comes in the default code page.
    return unicode && rvData ? AnsiToRawUnicode(rvData->GetDefaultCodePage(), text) : text;
}

void TRVControlItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int, const std::string&,
    const TRVHTMLSaveContext& context)
{
    std::string text;
    // The text is supplied by the document's handler and written as it comes, so it must already
    // be valid HTML. Nothing is written if the handler declines or gives an empty text.
    if (Control && rvData.SaveComponentToFile(context.Path, Control.get(), rvsfHTML, text) && !text.empty())
        RVFWrite(stream, text);
}

void TRVControlItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext&)
{
    std::string text;
    if (Control && rvData.SaveComponentToFile(std::string(), Control.get(), rvsfRTF, text) && !text.empty())
        RVFWrite(stream, text);
}

bool TRVControlItemInfo::SetExtraIntProperty(int prop, int value)
{
    switch (prop) {
    case rvepMinHeightOnPage: MinHeightOnPage = value; return true;
    case rvepResizable: Resizable = value != 0; return true;
    case rvepVisible:
        Visible = value != 0;
        // The flag is always remembered, but the control is switched only while it has a parent.
        // One without a parent gets the flag later, from MoveToPosition.
        if (Control && Control->Parent())
            Control->SetVisible(Visible);
        return true;
    default: return TRVRectItemInfo::SetExtraIntProperty(prop, value);
    }
}

bool TRVControlItemInfo::GetExtraIntProperty(int prop, int& value) const
{
    switch (prop) {
    case rvepMinHeightOnPage: value = MinHeightOnPage; return true;
    case rvepResizable: value = Resizable; return true;
    case rvepVisible: value = Visible; return true;
    default: return TRVRectItemInfo::GetExtraIntProperty(prop, value);
    }
}

int TRVControlItemInfo::GetRVFExtraPropertyCount() const
{
    // This must stay in step with SaveRVFExtraProperties, as for pictures. Note that Resizable is
    // stored here when it is true, whereas a picture item stores it when it is false.
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + Resizable + (MinHeightOnPage > 0) + !Visible;
}

void TRVControlItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    TRVRectItemInfo::SaveRVFExtraProperties(stream);
    if (MinHeightOnPage > 0)
        RVFWriteExtraIntProperty(stream, rvepMinHeightOnPage, MinHeightOnPage);
    if (Resizable)
        RVFWriteExtraIntProperty(stream, rvepResizable, 1);
    if (!Visible)
        RVFWriteExtraIntProperty(stream, rvepVisible, 0);
}

void TRVControlItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* control = dynamic_cast<const TRVControlItemInfo*>(&source)) {
        // Only settings are copied. The control itself has a single owner and is not duplicated,
        // so the receiving item keeps its own control, or none.
        PercentWidth = control->PercentWidth;
        Resizable = control->Resizable;
        Visible = control->Visible;
    }
    TRVRectItemInfo::AssignProperties(source);
}

std::unique_ptr<TRVDrawLineInfo> TRVControlItemInfo::CreatePrintingDrawItem(TCustomRVData*,
    const TRVScreenAndDevice& sad)
{
    if (GetBoolValueEx(1, nullptr) && MinHeightOnPage > 0) {
        auto item = std::make_unique<TRVMultiImagePrintInfo>(this);
        item->Width = ScreenToDeviceX(GetWidth(nullptr), &sad);
        item->Height = ScreenToDeviceY(GetHeight(nullptr), &sad);
        return item;
    }
    return std::make_unique<TRVDrawLineInfo>();
}

void TRVControlItemInfo::Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
    TRVDrawLineInfo&)
{
    if (!Visible || !Control)
        return;
    // The control is a window that paints itself, so only frames are drawn here. A control of 100
    // x 20 with Spacing 2 at 0, 0 gets a selection frame to 104, 24, and the current-item frame
    // runs one pixel outside that. The selection colour depends on whether the control itself has
    // the focus.
    canvas.Pen().Style = qv::psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Style = qv::bsClear;
    const int w = Control->Width() + 2 * Spacing, h = Control->Height() + 2 * Spacing;
    if ((state & rvidsCurrent) && rvStyle.CurrentItemColor != qv::clNone) {
        canvas.Pen().Color = rvStyle.CurrentItemColor;
        canvas.Rectangle(x - 1, y - 1, x + w + 1, y + h + 1);
    }
    if (state & rvidsSelected) {
        const qv::TColor color = Control->Focused() ? rvStyle.SelColor : rvStyle.InactiveSelColor;
        if (color != qv::clNone) {
            canvas.Pen().Color = color;
            canvas.Rectangle(x, y, x + w, y + h);
        }
    }
}

bool TRVControlItemInfo::PrintToBitmap(qv::Bitmap& bitmap, bool, TCustomRVData& rvData, TRVDrawLineInfo& drawItem,
    int part, TRVColorMode)
{
    if (!Visible || !Control)
        return false;
    // The print component may give the control's printed picture; else the control's own.
    std::unique_ptr<qv::Bitmap> image = rvData.PrintedControlImage(*Control);
    if (!image)
        image = GetControlImage(*Control);
    if (!image)
        return false;
    // A control that may be split is drawn shifted, and the bitmap keeps its size, as it stands
    // for one slice. Otherwise the bitmap grows where it is too small and the image is centred in
    // it: a 60 x 20 image in a 100 x 40 bitmap lands at 20, 10.
    const int offset = SliceOffset(drawItem, part);
    if (MinHeightOnPage > 0)
        bitmap.GetCanvas().Draw(0, offset, *image);
    else {
        bitmap.SetSize(std::max(bitmap.Width(), image->Width()), std::max(bitmap.Height(), image->Height()));
        bitmap.GetCanvas().Draw((bitmap.Width() - image->Width()) / 2, (bitmap.Height() - image->Height()) / 2, *image);
    }
    return true;
}

void TRVControlItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo,
    const std::string& name, bool forceSameAsPrev)
{
    const TRVFOptions options = rvData.GetRVFOptions();
    const bool body = (options & rvfoSaveControlsBody) && Control;
    const int mode = !body ? rvfrmNoBody : (options & rvfoSaveBinary) ? rvfrmBinary : rvfrmHex;
    // As with pictures, the count covers the name, the class name, the property lines and the
    // data; without a body only the name joins the properties.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + (body ? 3 : 1), paraNo, forceSameAsPrev, mode);
    RVFWriteStringLine(stream, name);
    if (!body) {
        SaveRVFExtraProperties(stream);
        return;
    }
    RVFWriteLine(stream, Control->ClassName());
    SaveRVFExtraProperties(stream);
    // Handlers are told right before the control's state is taken and again once it has been
    // written, so they can prepare the control for saving and put it back afterwards.
    rvData.ControlAction(rvcaBeforeRVFSave, itemNo, this);
    const std::string bytes = Control->SaveToBytes();
    if (mode == rvfrmBinary) {
        stream.WriteInt32(static_cast<std::int32_t>(bytes.size()));
        stream.WriteString(bytes);
    } else
        RVFWriteLine(stream, RVFStringToHex(bytes));
    rvData.ControlAction(rvcaAfterRVFSave, itemNo, this);
}

bool TRVControlItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo,
    int lineCount, std::string& name, TRVFReadLineState& state)
{
    if (readMode == rvfrmNoBody) {
        if (lineNo == 0) {
            // Without a body the application has to supply the control for this name and tag.
            // Whatever it returns is hidden and given its parent at once, and the property lines
            // that follow then apply to the finished item.
            name = RVFDecodeLineBreaks(line);
            if (rvData)
                Control = rvData->RVFControlNeeded(name, Tag);
            AdoptControl(rvData);
        } else
            ReadRVFExtraProperty(line);
        return true;
    }
    if (readMode != rvfrmHex && readMode != rvfrmBinary)
        return false;
    if (lineNo == 0)
        name = RVFDecodeLineBreaks(line);
    else if (lineNo == 1)
        Control = RVCreateControl(line);
    else if (lineNo == lineCount - 1) {
        if (Control) {
            std::string bytes = line;
            if (readMode == rvfrmHex) {
                if (line.size() % 2)
                    return false;
                bytes = RVFHexToString(line);
                if (bytes.size() * 2 != line.size())
                    return false;
            }
            TCustomRVData* root = rvData ? rvData->GetAbsoluteRootData() : nullptr;
            // The flag on the root document marks that a control is being loaded. A control may
            // hold a document of its own, whose loading comes through here again, so the earlier
            // state is remembered and only the outermost call clears the flag, on success and on
            // failure alike.
            const bool wasLoading = root && (root->StateFlags & rvstLoadingControl);
            if (root)
                root->StateFlags |= rvstLoadingControl;
            try {
                Control->LoadFromBytes(bytes);
            } catch (const std::exception&) {
                if (root && !wasLoading)
                    root->StateFlags &= ~rvstLoadingControl;
                // A control read halfway is not kept.
                Control.reset();
                return false;
            }
            if (root && !wasLoading)
                root->StateFlags &= ~rvstLoadingControl;
            // Adoption comes after loading, because the loaded state may make the control visible;
            // it is hidden again here until it has been placed.
            AdoptControl(rvData);
        } else {
            if (rvData)
                rvData->SetRVFLoadWarnings(rvData->GetRVFLoadWarnings() | rvfwUnknownCtrls);
            if (!rvData || !(rvData->GetRVFOptions() & rvfoIgnoreUnknownCtrls))
                return false;
        }
        state.ReadState = 2;
    } else
        ReadRVFExtraProperty(line);
    // As for pictures, the switch to binary reading is made one line early, so that the reader
    // takes the next line as counted bytes and not as text.
    if (readMode == rvfrmBinary && lineNo + 1 == lineCount - 1)
        state.NextLineMode = 1;
    return true;
}
