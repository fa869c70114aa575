// A viewer document with every item kind of the document core: text and hyperlinks, pictures
// (one animated), a hot picture, bullets and hotspots, live controls, tabs, a list marker, a
// label, a footnote, breaks, a checkpoint and a page break; shown over a tiled background that
// moves with the text. Used by the viewer tests and by the picture taken under a real X server.
#pragma once

#include "platform/Bitmap.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/RVWidgetControl.h"
#include "richtext/layout/ZozaRiza.h"

#include <memory>

struct RVViewerSample {
    std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>();
    std::unique_ptr<TCustomImageList> Images = std::make_unique<TCustomImageList>(16, 16);

    // Fills the viewer (which must not have a style sheet of its own yet) and formats it.
    void Fill(TCustomZozaRiza& viewer)
    {
        TRVStyle& style = *Style;
        style.TextStyles()[1].Jump = true;
        TRVListLevel& level = style.ListStyles().Add().Levels.Add();
        level.ListType = rvlstDecimal;
        level.FormatString = "%0:s.";
        TParaInfo& tabs = style.ParaStyles().Add();
        tabs.Tabs.Add().SetPosition(200);
        const int tabPara = style.ParaStyles().Count() - 1;
        for (qv::TColor colour : {qv::clRed, qv::clBlue}) {
            qv::Bitmap image(16, 16);
            image.Fill(colour);
            Images->Images.push_back(image);
        }
        viewer.SetStyle(&style);
        viewer.Options |= rvoShowCheckpoints | rvoShowPageBreaks;
        viewer.SetAnimationMode(rvaniOnFormat);
        viewer.SetBackgroundBitmap(Tile().get());
        viewer.SetBackgroundStyle(bsTiledAndScrolled);

        TZozaRizaRVData& doc = viewer.RVData();
        viewer.AddText("Every item kind of a document", 0, 0);
        viewer.AddText("A hyperlink", 1, 0);
        viewer.AddText(" between words.", 0, -1);
        auto picture = std::make_unique<TRVGraphicItemInfo>(&doc, Picture(40, 30, qv::clGreen), rvvaBaseline);
        picture->ParaNo = 0;
        viewer.AddItem("picture", std::move(picture));
        viewer.AddItem("animation", Animated(doc));
        auto hot = std::make_unique<TRVHotGraphicItemInfo>(&doc, Picture(24, 24, qv::clFuchsia), rvvaBaseline);
        hot->ParaNo = -1;
        viewer.AddItem("hot picture", std::move(hot));
        auto bullet = std::make_unique<TRVBulletItemInfo>(&doc);
        bullet->ImageList = Images.get();
        bullet->ParaNo = -1;
        viewer.AddItem("bullet", std::move(bullet));
        auto hotspot = std::make_unique<TRVHotspotItemInfo>(&doc);
        hotspot->ImageList = Images.get();
        hotspot->ImageIndex = 1;
        hotspot->ParaNo = -1;
        viewer.AddItem("hotspot", std::move(hotspot));
        auto edit = std::make_unique<TRVWidgetControl>(qv::ControlKind::Edit);
        edit->Control().SetBounds(0, 0, 100, 22);
        edit->Control().SetCaption("live edit");
        auto control = std::make_unique<TRVControlItemInfo>(&doc, std::move(edit), rvvaBaseline);
        control->ParaNo = 0;
        viewer.AddItem("control", std::move(control));
        viewer.AddText("before a tab", 0, tabPara);
        auto tab = std::make_unique<TRVTabItemInfo>(&doc);
        tab->ParaNo = -1;
        viewer.AddItem("", std::move(tab));
        viewer.AddText("after it", 0, -1);
        auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false);
        marker->ParaNo = 0;
        viewer.AddItem("", std::move(marker));
        // Appending does not number markers and notes; the list numbering does.
        doc.AddMarkerInList(doc.GetItemCount() - 1);
        viewer.AddText("a numbered paragraph with a label ", 0, -1);
        auto label = std::make_unique<TRVLabelItemInfo>(&doc, 0, "[label]");
        label->ParaNo = -1;
        viewer.AddItem("", std::move(label));
        viewer.AddText(" and a note", 0, -1);
        auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
        note->ParaNo = -1;
        viewer.AddItem("", std::move(note));
        doc.AddSeqInList(doc.GetItemCount() - 1);
        auto line = std::make_unique<TRVBreakItemInfo>(&doc, 2, rvbrsLine, qv::clRed);
        viewer.AddItem("", std::move(line));
        viewer.RVData().AddCheckpoint("here", false);
        viewer.AddText("After the break, on a new page.", 0, 0);
        viewer.RVData().SetPageBreakBefore(viewer.GetItemCount() - 1, true);
        for (int i = 0; i < 30; ++i)
            viewer.AddText("More text so that the viewer scrolls, line " + std::to_string(i) + ".", 0, 0);
        viewer.Format();
    }

    static std::unique_ptr<TRVBitmapGraphic> Picture(int w, int h, qv::TColor colour)
    {
        qv::Bitmap bitmap(w, h);
        bitmap.Fill(colour);
        for (int x = 0; x < w; ++x)
            bitmap.SetPixel(x, x * h / w, qv::clBlack);
        return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
    }

    // A light chequered tile.
    static std::unique_ptr<TRVBitmapGraphic> Tile()
    {
        qv::Bitmap bitmap(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                bitmap.SetPixel(x, y, ((x / 16) + (y / 16)) % 2 ? qv::RGB(255, 255, 255) : qv::RGB(236, 242, 255));
        return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
    }

    // Eight frames of 20 x 20 in a grid of 4 x 2, a tenth of a second each.
    static std::unique_ptr<TRVGraphicItemInfo> Animated(TCustomRVData& doc)
    {
        qv::Bitmap frames(80, 40);
        for (int k = 0; k < 8; ++k)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    frames.SetPixel(20 * (k % 4) + x, 20 * (k / 4) + y,
                        x <= 2 * k + 4 ? qv::RGB(30 * k, 90, 200) : qv::clYellow);
        auto item = std::make_unique<TRVGraphicItemInfo>(&doc, std::make_unique<TRVBitmapGraphic>(std::move(frames)),
            rvvaBaseline);
        item->ImageWidth = 20;
        item->ImageHeight = 20;
        item->Interval = 10;
        item->ParaNo = -1;
        return item;
    }
};
