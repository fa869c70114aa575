// An editor on the offscreen platform that formats on fixed metrics (10 pixels a character),
// and documents written and read in a small text notation, for the editing tests.
//
// Notation: paragraphs are separated by '\n', items inside a paragraph by '|'. A paragraph may
// begin with "#N>" (paragraph style N) and '=' (a page break before it). An item that starts a
// new line inside its paragraph begins with '^' (and "^=" with a page break). A text item is its text, UTF-8, prefixed "S:"
// when its text style S is not 0; an empty text item is written as nothing. Other items:
// "{pic}" (a 20 x 20 picture), "{pic WxH}", "{hr}", "{tab}", "{list N}" and "{list N.L}" (a
// marker of list style N at level L). Item checkpoints, tags and options other than these are
// not written; tests look at them directly.
#pragma once

#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/FontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Text styles of the test style sheet.
enum EditTestTextStyle {
    tsNormal = 0,
    tsBold = 1,
    tsUnicode = 2,
    tsUnicodeBold = 3,
    tsModifyProtected = 4,
    tsLink = 5,
    tsNoAutoSwitch = 6,
    tsCount
};
// Paragraph styles: 0 plain, 1 and 2 plain, 3 read-only, 4 with NextParaNo 2, 5 refusing Enter.
enum EditTestParaStyle { psPlain = 0, psOne = 1, psTwo = 2, psReadOnly = 3, psNextTwo = 4, psNoReturns = 5, psCount };
// List styles: 0 numbered ("%0:s."), 1 bulleted, 2 numbered with two levels.
enum EditTestListStyle { lsNumbered = 0, lsBullet = 1, lsTwoLevels = 2 };

inline std::unique_ptr<TRVStyle> MakeEditStyleSheet()
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles().Clear();
    style->ParaStyles().Clear();
    for (int i = 0; i < tsCount; ++i)
        style->TextStyles().Add().SetStandard(false);
    style->TextStyles()[tsBold].Style = qv::fsBold;
    style->TextStyles()[tsUnicode].Unicode = true;
    style->TextStyles()[tsUnicodeBold].Unicode = true;
    style->TextStyles()[tsUnicodeBold].Style = qv::fsBold;
    style->TextStyles()[tsModifyProtected].Protection = rvprModifyProtect;
    style->TextStyles()[tsLink].Jump = true;
    style->TextStyles()[tsNoAutoSwitch].Protection = rvprDoNotAutoSwitch;
    for (int i = 0; i < psCount; ++i)
        style->ParaStyles().Add().SetStandard(false);
    style->ParaStyles()[psReadOnly].Options = rvpaoReadOnly;
    style->ParaStyles()[psNextTwo].NextParaNo = psTwo;
    style->ParaStyles()[psNoReturns].Options = rvpaoDoNotWantReturns;
    TRVListLevel& numbered = style->ListStyles().Add().Levels.Add();
    numbered.ListType = rvlstDecimal;
    numbered.FormatString = "%0:s.";
    style->ListStyles().Add().Levels.Add();
    TRVListInfo& twoLevels = style->ListStyles().Add();
    for (int level = 0; level < 2; ++level) {
        TRVListLevel& l = twoLevels.Levels.Add();
        l.ListType = rvlstDecimal;
        l.FormatString = level == 0 ? "%0:s." : "%0:s.%1:s.";
    }
    style->UseSound = false;
    return style;
}

// An editor shown offscreen, formatting on fixed metrics; Editor is the editor's class (a test
// may give one of its own).
template <class Editor>
struct BasicEditorFixture {
    explicit BasicEditorFixture(int width = 400, int height = 300)
        : style(MakeEditStyleSheet())
        , metrics(10)
        , canvas(metrics, 4000, 4000)
    {
        editor.SetStyle(style.get());
        editor.OnGetFormatCanvas = [this](TCustomZozaRiza&, qv::Canvas*) -> qv::Canvas* { return &canvas; };
        editor.resize(width, height);
        editor.show();
        QApplication::processEvents();
    }

    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    Editor editor;

    TRVEditRVData& Data() { return editor.EditData(); }

    // Replaces the document by the notation's items, formats it, and clears the undo lists and
    // the modified flag.
    void Load(const std::string& notation);
    // Adds the notation's items to the end of a document of this style sheet (a table cell's),
    // unformatted.
    void AddItems(TCustomRVData& data, const std::string& notation);
    std::string Dump() { return DumpDocument(Data()); }
    static std::string DumpDocument(TCustomRVData& data);

    // The caret as "item:offset".
    std::string Caret()
    {
        return std::to_string(Data().GetCaretItemNo()) + ":" + std::to_string(Data().GetCaretItemOffset());
    }
    void SetCaret(int itemNo, int itemOffs) { Data().SetCaretToItem(itemNo, itemOffs); }
    void Select(int startItemNo, int startOffs, int endItemNo, int endOffs)
    {
        Data().SetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs);
    }
    // The document as RVF, the form undo and redo are compared in.
    std::string RVF()
    {
        TRVMemoryStream stream;
        editor.SaveRVFToStream(stream, false);
        return std::string(stream.Bytes());
    }
    // Opens the RVF as the document (formatted); false when it cannot be read.
    bool LoadRVF(const std::string& rvf)
    {
        TRVMemoryStream stream;
        stream.WriteString(rvf);
        stream.SetPosition(0);
        if (!editor.LoadRVFFromStream(stream))
            return false;
        editor.Format();
        return true;
    }
    // The document's RVF read by a new editor with the same options and saved again: what the
    // file holds after Save and Open.
    std::string RVFReadBack();
    // The pieces as "item offs+len left,top", one per line, for comparing layouts.
    std::string Layout();
};

using EditorFixture = BasicEditorFixture<TZozaRizaEdit>;

namespace edit_test_detail {

inline std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

inline std::u16string Utf8ToUtf16(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdU16String();
}

inline std::string Utf16ToUtf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

} // namespace edit_test_detail

template <class Editor>
void BasicEditorFixture<Editor>::Load(const std::string& notation)
{
    editor.Clear();
    AddItems(Data(), notation);
    TRVEditRVData& data = Data();
    editor.Format();
    data.FUndoList->Clear();
    data.FRedoList->Clear();
    editor.Modified = false;
}

template <class Editor>
void BasicEditorFixture<Editor>::AddItems(TCustomRVData& data, const std::string& notation)
{
    using namespace edit_test_detail;
    const std::vector<std::string> paragraphs = Split(notation, '\n');
    for (std::string para : paragraphs) {
        int paraNo = 0;
        bool pageBreak = false;
        if (para.size() > 1 && para[0] == '#') {
            const size_t close = para.find('>');
            paraNo = std::stoi(para.substr(1, close - 1));
            para = para.substr(close + 1);
        }
        if (!para.empty() && para[0] == '=') {
            pageBreak = true;
            para = para.substr(1);
        }
        bool firstInPara = true;
        for (std::string part : Split(para, '|')) {
            bool lineBreak = false;
            bool itemPageBreak = false;
            if (!part.empty() && part[0] == '^') {
                lineBreak = true;
                part = part.substr(1);
                if (!part.empty() && part[0] == '=') {
                    itemPageBreak = true;
                    part = part.substr(1);
                }
            }
            std::unique_ptr<TCustomRVItemInfo> item;
            std::string stored;
            if (!part.empty() && part[0] == '{') {
                const std::string body = part.substr(1, part.size() - 2);
                if (body.rfind("pic", 0) == 0) {
                    int w = 20, h = 20;
                    if (body.size() > 4)
                        std::sscanf(body.c_str() + 4, "%dx%d", &w, &h);
                    auto picture = std::make_unique<TRVGraphicItemInfo>(&data);
                    picture->ImageWidth = w;
                    picture->ImageHeight = h;
                    picture->Spacing = 0;
                    item = std::move(picture);
                } else if (body == "hr") {
                    item = std::make_unique<TRVBreakItemInfo>(&data);
                } else if (body == "tab") {
                    item = std::make_unique<TRVTabItemInfo>(&data);
                } else if (body.rfind("list", 0) == 0) {
                    int listNo = 0, level = 0;
                    std::sscanf(body.c_str() + 5, "%d.%d", &listNo, &level);
                    item = std::make_unique<TRVMarkerItemInfo>(&data, listNo, level, 1, false);
                }
            } else {
                int styleNo = 0;
                const size_t colon = part.find(':');
                if (colon != std::string::npos && colon > 0 && colon < 3
                    && part.find_first_not_of("0123456789") == colon) {
                    styleNo = std::stoi(part.substr(0, colon));
                    part = part.substr(colon + 1);
                }
                item = TextItemClass(&data);
                item->StyleNo = styleNo;
                if (style->TextStyles()[styleNo].Unicode) {
                    item->ItemOptions |= rvioUnicode;
                    stored = WideStringToRawUnicode(Utf8ToUtf16(part));
                } else {
                    stored = qv::Utf8ToCodePage(part, 1250);
                }
            }
            ASSERT_TRUE(item) << "unknown item " << part;
            item->ParaNo = paraNo;
            if (!firstInPara)
                item->ItemOptions |= lineBreak ? rvioBR : rvioSameAsPrev;
            if ((firstInPara && pageBreak) || itemPageBreak)
                item->ItemOptions |= rvioPageBreakBefore;
            firstInPara = false;
            data.AddItemAsIs(stored, std::move(item));
            // Markers and sequences join the numbering lists, as a read document's do.
            data.AddSeqInList(data.GetItemCount() - 1);
            data.AddMarkerInList(data.GetItemCount() - 1);
        }
    }
}

template <class Editor>
std::string BasicEditorFixture<Editor>::DumpDocument(TCustomRVData& data)
{
    using namespace edit_test_detail;
    std::string out;
    TRVStyle* style = data.GetRVStyle();
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (i > 0)
            out += item->GetSameAsPrev() ? "|" : item->GetBR() ? "|^" : "\n";
        if (item->IsParaStart() && item->ParaNo != 0)
            out += "#" + std::to_string(item->ParaNo) + ">";
        if (!item->GetSameAsPrev() && item->GetPageBreakBefore())
            out += "=";
        const std::string& stored = data.GetItemTextRaw(i);
        switch (item->StyleNo) {
        case rvsPicture: {
            auto* picture = static_cast<TRVGraphicItemInfo*>(item);
            out += picture->ImageWidth == 20 && picture->ImageHeight == 20
                ? "{pic}"
                : "{pic " + std::to_string(picture->ImageWidth) + "x" + std::to_string(picture->ImageHeight) + "}";
            break;
        }
        case rvsBreak: out += "{hr}"; break;
        case rvsTab: out += "{tab}"; break;
        case rvsListMarker: {
            auto* marker = static_cast<TRVMarkerItemInfo*>(item);
            out += "{list " + std::to_string(marker->ListNo)
                + (marker->Level ? "." + std::to_string(marker->Level) : std::string()) + "}";
            break;
        }
        default:
            if (item->StyleNo < 0) {
                out += std::string("{") + item->ClassName() + "}";
                break;
            }
            if (item->StyleNo != 0)
                out += std::to_string(item->StyleNo) + ":";
            if (item->IsUnicode())
                out += Utf16ToUtf8(RawUnicodeToWideString(stored));
            else
                out += qv::CodePageToUtf8(stored, 1250);
            (void)style;
        }
    }
    return out;
}

template <class Editor>
std::string BasicEditorFixture<Editor>::RVFReadBack()
{
    BasicEditorFixture<TZozaRizaEdit> copy;
    copy.editor.Options = editor.Options;
    copy.editor.RVFOptions = editor.RVFOptions;
    return copy.LoadRVF(RVF()) ? copy.RVF() : "(not read)";
}

template <class Editor>
std::string BasicEditorFixture<Editor>::Layout()
{
    std::ostringstream out;
    TRVEditRVData& data = Data();
    for (int i = 0; i < data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& p = *data.DrawItems.GetItem(i);
        out << (p.StartsLine() ? "|" : "") << p.ItemNo << ' ' << p.Offs << '+' << p.Length << ' ' << p.Left << ','
            << p.Top << ' ' << p.Width << 'x' << p.Height << '\n';
    }
    return out.str();
}
