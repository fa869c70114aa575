// The publication frame's hyperlinks: following a clicked link, making a typed address a link,
// and the targets of links read into the document and written out of it.
#include "app/unitPublic.h"

#include "platform/InputState.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"

TZozaRizaEdit* TframePublic::CreateEditor()
{
    auto* editor = new TZozaRizaEdit(this);
    // Links read from files, the clipboard or a drop get their tag (and link style) from the
    // frame, and exports write the targets the frame gives; cell editors take these events over.
    editor->OnReadHyperlink = [this](TCustomZozaRiza&, const std::string& target, const std::string& extras,
                                  TRVLoadFormat format, int& styleNo, TRVTag& tag, std::string&) {
        rvePublicReadHyperlink(target, extras, format, styleNo, tag);
    };
    editor->OnWriteHyperlink = [this](TCustomZozaRiza&, int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat,
                                   std::string& target, std::string&) {
        rvePublicWriteHyperlink(id, rvData, itemNo, target);
    };
    editor->OnJump = [this](TCustomZozaRiza&, int id) { Guarded([this, id] { rvePublicJump(id); }); };
    // Enter and Space link the address before the caret; the editor then handles the key.
    editor->OnKeyDown = [this](TCustomZozaRiza&, std::uint16_t& key, int) {
        if (key == qv::VK_RETURN || key == qv::VK_SPACE)
            Guarded([this] { rvePublicKeyDown(); });
    };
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
