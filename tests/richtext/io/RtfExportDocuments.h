// The documents the RTF and HTML export tests write: one with every item kind of the core, its
// style sheet and pictures, and a root document whose hyperlinks lead to their tags.
#pragma once

#include "../core/RVDocTestSupport.h"
#include "../core/RVTestSupport.h"

#include "platform/Bitmap.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVDocParams.h"

#include <memory>
#include <string>

// A root document whose hyperlinks lead to their string tags, with the export hooks recorded.
class ExportDoc : public TestDoc {
public:
    using TestDoc::TestDoc;
    TRVBiDiMode BiDi = rvbdUnspecified;
    std::string HeadExtra, BodyExtra, EndExtra, DocRTFExtra;

    // The control's page parameters; none unless set.
    std::unique_ptr<TRVDocParameters> Page;

    TRVBiDiMode GetBiDiMode() override { return BiDi; }
    TRVDocParameters* GetDocParameters(bool) override { return Page.get(); }
    std::string GetJumpTarget(const TCustomRVItemInfo* item) override
    {
        return item->Tag.Text ? *item->Tag.Text : std::string();
    }
    // Pictures go to files (TestDoc's stand-in names them without writing).
    void SaveImage2(const TRVGraphic&, TRVSaveFormat, const std::string&, const std::string&, int&, std::string&,
        bool& doDefault) override
    {
        doDefault = true;
    }
    void SaveHTMLExtra(TRVHTMLSaveArea area, bool, std::string& code) override
    {
        code = area == rv_thms_Head ? HeadExtra : area == rv_thms_Body ? BodyExtra : area == rv_thms_End ? EndExtra : "";
    }
    bool MarkParagraphs = false;
    void DoSaveParaToHTML(TCustomRVData*, int itemNo, bool, bool opening, std::string& code) override
    {
        code = MarkParagraphs ? std::string(opening ? "{" : "}") + std::to_string(itemNo) : std::string();
    }
    void SaveRTFExtra(TRVRTFSaveArea area, const TCustomRVInfo*, const TCustomRVItemInfo*, int, int, bool,
        std::string& code) override
    {
        code = area == rv_rtfs_Doc ? DocRTFExtra : "";
    }
};

// A control that only has a size; it writes nothing of its own.
class ExportControl : public TRVControl {
public:
    std::string ClassName() const override { return "TButton"; }
    int Left() const override { return 0; }
    int Top() const override { return 0; }
    int Width() const override { return 40; }
    int Height() const override { return 20; }
    void SetLeft(int) override { }
    void SetTop(int) override { }
    void SetWidth(int) override { }
    void SetHeight(int) override { }
    bool Visible() const override { return true; }
    void SetVisible(bool) override { }
    void* Parent() const override { return nullptr; }
    void SetParent(void*) override { }
    std::string SaveToBytes() const override { return {}; }
    void LoadFromBytes(std::string_view) override { }
    void PaintTo(qv::Canvas&, int, int) const override { }
};

inline qv::Bitmap ExportBitmap(int width, int height, qv::TColor color)
{
    qv::Bitmap bitmap(width, height);
    bitmap.Fill(color);
    bitmap.SetPixel(0, 0, qv::clBlack);
    return bitmap;
}

// Text styles: 0 plain, 1 bold red serif, 2 hyperlink, 3 Unicode, 4 italic on yellow raised,
// 5 Symbol, 6 the face of 0 in the Cyrillic charset, 7 RTF code, 8 HTML code.
// Paragraph styles: 0 plain, 1 centred with spacing and tabs, 2 right-to-left, 3 bordered on a
// background, 4 thick borders. Lists: 0 one decimal level, 1 three levels, 2 a Unicode bullet.
inline std::unique_ptr<TRVStyle> MakeExportStyleSheet()
{
    auto style = MakeStyleSheet(9, 5);
    TFontInfos& texts = style->TextStyles();
    for (int i = 0; i < texts.Count(); ++i)
        texts[i].SetStandard(true);
    texts[0].SetStyleName("Normal text");
    texts[1].FontName = "Times New Roman";
    texts[1].Size = 12;
    texts[1].Style = qv::fsBold;
    texts[1].Color = qv::clRed;
    texts[1].SetStyleName("Heading {1}");
    texts[2].Jump = true;
    texts[2].Color = qv::clBlue;
    texts[2].Style = qv::fsUnderline;
    texts[2].SetStyleName("Link");
    texts[3].Unicode = true;
    texts[3].SetStyleName("Unicode");
    texts[4].FontName = "Courier New";
    texts[4].Style = qv::fsItalic;
    texts[4].BackColor = qv::clYellow;
    texts[4].SubSuperScriptType = rvsssSuperScript;
    texts[5].FontName = "Symbol";
    texts[5].Charset = 2;
    texts[6].Charset = 204;
    texts[7].Options = rvteoRTFCode;
    texts[8].Options = rvteoHTMLCode;
    TParaInfos& paras = style->ParaStyles();
    for (int i = 0; i < paras.Count(); ++i)
        paras[i].SetStandard(i < 2);
    paras[0].SetStyleName("Normal");
    paras[1].SetStyleName("Centred");
    paras[1].Alignment = rvaCenter;
    paras[1].SpaceBefore = 6;
    paras[1].SpaceAfter = 4;
    paras[1].LineSpacing = 150;
    paras[1].Options = rvpaoKeepWithNext;
    TRVTabInfo& rightTab = paras[1].Tabs.Add();
    rightTab.SetPosition(300);
    rightTab.Align = rvtaRight;
    rightTab.Leader = ".";
    paras[1].Tabs.Add().SetPosition(100);
    paras[2].Alignment = rvaRight;
    paras[2].BiDiMode = rvbdRightToLeft;
    paras[3].Border.Style = rvbSingle;
    paras[3].Border.Color = qv::clNavy;
    paras[3].Border.BorderOffsets.SetAll(2);
    paras[3].Background.Color = qv::clSilver;
    paras[3].LeftIndent = 20;
    paras[3].FirstIndent = -10;
    paras[4].Border.Style = rvbThickInside;
    paras[4].Border.Width = 2;
    paras[4].Border.Color = qv::clMaroon;

    TRVListInfo& simple = style->ListStyles().Add();
    simple.SetStyleName("Numbers");
    TRVListLevel& number = simple.Levels.Add();
    number.ListType = rvlstDecimal;
    number.FormatString = "%0:s.";
    number.LeftIndent = 24;
    number.FirstIndent = 0;
    number.MarkerIndent = 6;
    TRVListInfo& outline = style->ListStyles().Add();
    outline.SetStyleName("Outline");
    for (int i = 0; i < 3; ++i) {
        TRVListLevel& level = outline.Levels.Add();
        level.LeftIndent = 24 * (i + 1);
        level.FirstIndent = -12;
        level.MarkerIndent = level.LeftIndent - 12;
    }
    outline.Levels[0].ListType = rvlstUpperRoman;
    outline.Levels[0].FormatString = "%0:s)";
    outline.Levels[1].ListType = rvlstLowerAlpha;
    outline.Levels[1].FormatString = "%0:s.%1:s";
    outline.Levels[1].Options = rvloContinuous;
    outline.Levels[2].ListType = rvlstBullet;
    qv::TFont wingdings;
    wingdings.Name = "Wingdings";
    wingdings.Charset = 2;
    wingdings.Color = qv::clGreen;
    wingdings.SetSize(9);
    outline.Levels[2].SetFont(&wingdings);
    outline.Levels[2].FormatString = "\xA7";
    TRVListInfo& unicode = style->ListStyles().Add();
    TRVListLevel& bullet = unicode.Levels.Add();
    bullet.ListType = rvlstUnicodeBullet;
    bullet.FormatStringW.assign(1, u'\u25BA');
    return style;
}

// Every item kind of the core in one document.
struct EveryKindDocument {
    FixedLabelMetrics metrics;
    std::unique_ptr<TRVStyle> style = MakeExportStyleSheet();
    TCustomImageList images{8, 8};
    ExportDoc doc{style.get()};

    EveryKindDocument()
    {
        images.Images.push_back(ExportBitmap(8, 8, qv::clLime));
        images.Images.push_back(ExportBitmap(8, 8, qv::clFuchsia));
        doc.Options = rvoTagsArePChars;
        // 0: words in several styles, a named checkpoint, a link, a tab and Unicode text.
        doc.AddText("Hello ", 0, 0);
        doc.AddText("bold", 1, -1);
        doc.AddCheckpoint("Start here", false);
        doc.AddText(" link", 2, -1, TRVTag::FromText("http://example.com/?a=1&b=\"2\""));
        auto tab = std::make_unique<TRVTabItemInfo>(&doc);
        tab->SetAssociatedTextStyleNo(0);
        tab->ParaNo = -1;
        doc.AddItem("", std::move(tab));
        doc.AddTextW(Raw(u"\u010Ce\u0161tina \u2211 {x}"), 3, -1);
        // 1: a page break, a numbered sequence and raised text.
        doc.AddText("Figure ", 0, 1);
        doc.GetItem(doc.GetItemCount() - 1)->SetPageBreakBefore(true);
        auto seq = std::make_unique<TRVSeqItemInfo>(&doc, "figure", rvseqUpperRoman, 0, 1, false);
        seq->ParaNo = -1;
        doc.AddItem("", std::move(seq));
        doc.AddSeqInList(doc.GetItemCount() - 1);
        doc.AddText("raised", 4, -1);
        // 2..5: lists, with a restart at 5 on the second level.
        AddListParagraph(0, 0, "first item");
        AddListParagraph(0, 0, "second item");
        AddListParagraph(1, 0, "outline");
        AddListParagraph(1, 1, "restarted", 5);
        AddListParagraph(1, 2, "deep bullet");
        AddListParagraph(2, 0, "arrow");
        // 6: a paragraph after the lists with a footnote and an endnote.
        doc.AddText("After the lists", 0, 0);
        AddNote(std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false), "Footnote text");
        AddNote(std::make_unique<TRVEndnoteItemInfo>(&doc, 0, 1, false), "Endnote text");
        // 7: right-to-left text with a picture and a label.
        doc.AddText("RTL ", 0, 2);
        auto picture = std::make_unique<TRVGraphicItemInfo>(&doc,
            std::make_unique<TRVBitmapGraphic>(ExportBitmap(4, 3, qv::clAqua)), rvvaBaseline);
        picture->ParaNo = -1;
        picture->Alt = "a \"blue\" box";
        doc.AddItem("", std::move(picture));
        auto label = std::make_unique<TRVLabelItemInfo>(&doc, 1, "Label <1>");
        label->ParaNo = -1;
        doc.AddItem("", std::move(label));
        // 8: a horizontal line.
        doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc, 2, rvbrsLine, qv::clGreen));
        // 9: a bordered paragraph with a line break and an unnamed checkpoint.
        doc.AddText("Boxed", 0, 3);
        doc.AddCheckpoint("", false);
        auto secondLine = std::make_unique<TRVTextItemInfo>(&doc);
        secondLine->StyleNo = 0;
        secondLine->ParaNo = 3;
        secondLine->SetBR(true);
        doc.AddItem("second line", std::move(secondLine));
        // 10: thick borders on all sides.
        doc.AddText("Thick", 6, 4);
        // 11: a JPEG hyperlink picture to the checkpoint, with a hint.
        auto jpeg = std::make_unique<TRVJpegGraphic>();
        jpeg->Picture.Assign(ExportBitmap(4, 4, qv::clRed));
        auto hot = std::make_unique<TRVHotGraphicItemInfo>(&doc, std::move(jpeg), rvvaMiddle);
        hot->ParaNo = 0;
        hot->Tag = TRVTag::FromText("#Start here");
        hot->Hint = "Go to \"start\"";
        doc.AddItem("", std::move(hot));
        // 12: an image-list bullet, a hotspot and a control.
        auto listBullet = std::make_unique<TRVBulletItemInfo>(&doc);
        listBullet->ImageList = &images;
        listBullet->ParaNo = 0;
        doc.AddItem("", std::move(listBullet));
        auto hotspot = std::make_unique<TRVHotspotItemInfo>(&doc);
        hotspot->ImageList = &images;
        hotspot->ImageIndex = 1;
        hotspot->HotImageIndex = 0;
        hotspot->ParaNo = -1;
        hotspot->Tag = TRVTag::FromText("mailto:someone@example.com");
        doc.AddItem("", std::move(hotspot));
        auto control = std::make_unique<TRVControlItemInfo>(&doc, std::make_unique<ExportControl>(), rvvaBaseline);
        control->ParaNo = -1;
        doc.AddItem("", std::move(control));
        // 13: Symbol text, RTF code and HTML code, and text with a hint.
        doc.AddText("abg", 5, 0);
        doc.AddText("{\\b rtf}", 7, -1);
        doc.AddText("<b>html</b>", 8, -1);
        doc.AddText(" hinted", 0, -1);
        doc.GetItem(doc.GetItemCount() - 1)->Hint = "a <hint> & more";
        // 14: an empty paragraph, then the trailing checkpoint.
        doc.AddText("", 0, 0);
        doc.AddCheckpoint("End", false);
    }

    void AddListParagraph(int listNo, int level, const std::string& text, int restartAt = 0)
    {
        doc.SetListMarker(-1, listNo, level, restartAt ? restartAt : 1, 0, restartAt != 0);
        doc.AddText(text, 0, -1);
    }

    void AddNote(std::unique_ptr<TCustomRVNoteItemInfo> note, const std::string& text)
    {
        note->Document->AddText(text, 0, 0);
        auto reference = std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 4);
        reference->ParaNo = -1;
        note->Document->AddItem("", std::move(reference));
        note->ParaNo = -1;
        doc.AddItem("", std::move(note));
        doc.AddSeqInList(doc.GetItemCount() - 1);
    }
};
