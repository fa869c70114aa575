// The publication frame's hyperlinks: following a clicked link, making a typed address a link,
// and the targets of links read into the document and written out of it.
#include "app/unitPublic.h"

#include "richtext/core/RVItem.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"

namespace {

// The publication's document: links read from a file, the clipboard or a drop get their tag
// (and link style) from the frame, and exports write the targets the frame gives.
class TPublicEditRVData : public TRVEditRVData {
public:
    TPublicEditRVData(TCustomZozaRizaEdit& editor, TframePublic& frame)
        : TRVEditRVData(editor)
        , m_frame(frame)
    {
    }

    void ReadHyperlink(const std::string& target, const std::string& extra, const std::string&, TRVTag& tag,
        int& styleNo, TRVLoadFormat format) override
    {
        // Inside a link a picture becomes a link picture and a bullet a hot spot.
        if (styleNo == rvsBullet)
            styleNo = rvsHotspot;
        else if (styleNo == rvsPicture)
            styleNo = rvsHotPicture;
        m_frame.rvePublicReadHyperlink(target, extra, format, styleNo, tag);
    }

    void WriteHyperlink(int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat format, std::string& target,
        std::string& extras) override
    {
        // The item's hint as the extra code, then the frame's target.
        TRVEditRVData::WriteHyperlink(id, rvData, itemNo, format, target, extras);
        m_frame.rvePublicWriteHyperlink(id, rvData, itemNo, target);
    }

private:
    TframePublic& m_frame;
};

// The publication's editor: an editor whose document is the one above.
class TPublicEdit : public TZozaRizaEdit {
public:
    TPublicEdit(QWidget* parent, TframePublic& frame)
        : TZozaRizaEdit(parent)
    {
        // The empty document made by the editor's constructor is replaced before anything
        // refers to it.
        ReplaceDocument(std::make_unique<TPublicEditRVData>(*this, frame));
    }
};

}

TZozaRizaEdit* TframePublic::CreateEditor()
{
    auto* editor = new TPublicEdit(this, *this);
    // A dropped address arrives as a link in the URL format.
    editor->OnReadHyperlink = [this](TCustomZozaRizaEdit&, const std::string& target, int& styleNo, TRVTag& tag,
                                  std::string&) { rvePublicReadHyperlink(target, std::string(), rvlfURL, styleNo, tag); };
    editor->OnJump = [this](TCustomZozaRiza&, int id) { Guarded([this, id] { rvePublicJump(id); }); };
    // Enter and Space reach the frame before the editor handles them.
    editor->installEventFilter(this);
    return editor;
}

void TframePublic::rvePublicJump(int id) { rvActionInsertHyperlink1->OpenHyperlinkTarget(*rvePublic, id); }

void TframePublic::rvePublicKeyDown()
{
    rvActionInsertHyperlink1->AutoLinkWordBeforeCaret(*rvePublic);
    rvActionInsertHyperlink1->EndHyperlinkStyle(*rvePublic);
}

void TframePublic::rvePublicReadHyperlink(const std::string& target, const std::string&, int format, int& styleNo,
    TRVTag& tag)
{
    if (format == rvlfURL)
        styleNo = rvActionInsertHyperlink1->GetHyperlinkStyleIndex(*rvePublic, -1);
    tag = TRVTag::FromText(rvActionInsertHyperlink1->CleanHyperlinkTarget(target));
}

void TframePublic::rvePublicWriteHyperlink(int, TCustomRVData* rvData, int itemNo, std::string& target)
{
    target.clear();
    if (!rvData || itemNo < 0 || itemNo >= rvData->GetItemCount())
        return;
    target = rvData->GetItemTag(itemNo).Text.value_or(std::string());
}
