// A document read from RVF, written as RTF, read back from that RTF and written as RVF again
// keeps its text, its text styles (added to the reading style sheet as needed), its lists and
// its notes.
#include "RtfExportDocuments.h"

#include "platform/CodePage.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/io/RVRTFWriter.h"

#include <gtest/gtest.h>

namespace {

// A document that reads RTF with its own import settings, a link's target into its item's tag.
class ImportDoc : public ExportDoc {
public:
    using ExportDoc::ExportDoc;
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
    void ReadHyperlink(const std::string& target, const std::string&, const std::string&, TRVTag& tag, int&,
        TRVLoadFormat) override
    {
        tag = TRVTag::FromText(target);
    }
};

// Text in every kind of text style of the export style sheet that RTF carries as formatting,
// three lists (one restarting at 5 on its second level) and a footnote and an endnote.
void FillDocument(ExportDoc& doc)
{
    doc.Options = rvoTagsArePChars;
    doc.AddText("Hello ", 0, 0);
    doc.AddText("bold", 1, -1);
    doc.AddText(" link", 2, -1, TRVTag::FromText("http://example.com/"));
    doc.AddTextW(Raw(u"\u010Ce\u0161tina \u2211 {x}"), 3, -1);
    doc.AddText("raised", 4, -1);
    doc.AddText("abg", 5, -1);
    doc.AddText("\xC0\xE1", 6, -1);
    const struct {
        int List, Level;
        const char* Text;
        int RestartAt;
    } items[] = {{0, 0, "first item", 0}, {0, 0, "second item", 0}, {1, 0, "outline", 0}, {1, 1, "restarted", 5},
        {1, 1, "next", 0}, {1, 2, "deep bullet", 0}, {2, 0, "arrow", 0}};
    for (const auto& item : items) {
        doc.SetListMarker(-1, item.List, item.Level, item.RestartAt ? item.RestartAt : 1, 0, item.RestartAt != 0);
        doc.AddText(item.Text, 0, -1);
    }
    doc.AddText("After the lists", 0, 0);
    auto addNote = [&doc](std::unique_ptr<TCustomRVNoteItemInfo> note, const std::string& text) {
        note->Document->AddText(text, 1, 0);
        auto reference = std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 4);
        reference->ParaNo = -1;
        note->Document->AddItem("", std::move(reference));
        note->ParaNo = -1;
        doc.AddItem("", std::move(note));
        doc.AddSeqInList(doc.GetItemCount() - 1);
    };
    addNote(std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false), "Footnote text");
    doc.AddText(" and ", 0, -1);
    addNote(std::make_unique<TRVEndnoteItemInfo>(&doc, 0, 1, false), "Endnote text");
    doc.AddText("The end", 1, 0);
}

// The look of a text style as the test compares it.
std::string Look(const TFontInfo& font)
{
    return "[" + font.FontName + " " + std::to_string(font.Size) + (font.Style & qv::fsBold ? " b" : "")
        + (font.Style & qv::fsItalic ? " i" : "") + (font.Style & qv::fsUnderline ? " u" : "") + " "
        + std::to_string(font.Color) + " " + std::to_string(font.BackColor) + " "
        + std::to_string(int(font.SubSuperScriptType)) + " cs" + std::to_string(font.Charset) + "]";
}

// The paragraphs of a document as runs of text, each after its style's look (adjacent items of
// one look are one run, since a reader may split or join items); list markers as level, number
// text and list type; notes as paragraphs of their own after their paragraph.
std::vector<std::string> Content(TCustomRVData& doc)
{
    std::vector<std::string> paragraphs, notes;
    TRVStyle& style = *doc.GetRVStyle();
    std::string look;
    auto endParagraph = [&] {
        paragraphs.insert(paragraphs.end(), notes.begin(), notes.end());
        notes.clear();
    };
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = doc.GetItem(i);
        if (i == 0 || item->IsParaStart()) {
            endParagraph();
            paragraphs.emplace_back();
            look.clear();
        }
        std::string& line = paragraphs.back();
        if (item->IsText()) {
            std::string text = doc.GetItemTextRaw(i);
            if (item->IsUnicode())
                text = qv::Utf16ToUtf8(RawUnicodeToWideString(text));
            if (text.empty())
                continue;
            const std::string itemLook = Look(style.TextStyles()[doc.GetActualStyle(*item)]);
            if (itemLook != look)
                line += itemLook;
            look = itemLook;
            line += text;
            continue;
        }
        look.clear();
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            const TRVListLevel* level = marker->GetLevelInfo(&style);
            line += "<list level " + std::to_string(marker->Level) + " " + marker->DisplayString + " "
                + std::to_string(level ? level->ListType : -1) + ">";
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
            line += "<note>";
            for (const std::string& text : Content(*note->Document))
                notes.push_back("  note: " + text);
        }
    }
    endParagraph();
    return paragraphs;
}

} // namespace

TEST(RtfExportRoundTrip, TextStylesListsAndNotes)
{
    RVScreenPixelsPerInchOverride = 96;
    RVRTFSeedListIdentifiers(1);
    auto style = MakeExportStyleSheet();
    ExportDoc original(style.get());
    FillDocument(original);
    // RVF of the document, read into a document of its own.
    TRVMemoryStream rvf;
    ASSERT_TRUE(original.SaveRVFToStream(rvf, false, qv::clNone));
    ExportDoc source(style.get());
    source.Options = original.Options;
    rvf.SetPosition(0);
    int index = 0;
    ASSERT_TRUE(source.InsertRVFFromStream(rvf, index));
    // ... as RTF, read back into a document whose style sheet takes new styles as needed.
    TRVMemoryStream rtf;
    ASSERT_TRUE(source.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
    auto readStyle = MakeStyleSheet(1, 1);
    ImportDoc read(readStyle.get());
    read.Props.TextStyleMode = rvrsAddIfNeeded;
    read.Props.ParaStyleMode = rvrsAddIfNeeded;
    read.Props.UnicodeMode = rvruMixed;
    rtf.SetPosition(0);
    int at = 0;
    ASSERT_EQ(read.Props.InsertRTFFromStream(rtf, &read, at), 0);
    // ... and as RVF again.
    TRVMemoryStream again;
    ASSERT_TRUE(read.SaveRVFToStream(again, false, qv::clNone));
    ExportDoc result(readStyle.get());
    again.SetPosition(0);
    index = 0;
    ASSERT_TRUE(result.InsertRVFFromStream(again, index));
    const std::vector<std::string> expected = Content(source);
    EXPECT_EQ(expected.size(), 12u);
    EXPECT_EQ(Content(result), expected) << StreamText(rtf);
    RVScreenPixelsPerInchOverride = 0;
}

TEST(RtfExportRoundTrip, LinkTargetsAndBookmarksKeepTheirLettersWhateverTheFontsCharset)
{
    // The text's fonts are Windows-1252 ones (ANSI_CHARSET) in a Windows-1250 document: the
    // bookmark "Řešení", links to it, to an address with it and to one with Russian letters (as
    // the tag holds them, escaped) come back as they were; LibreOffice reads them so too
    // (scripts/rtf-findings-oracle.sh).
    auto style = MakeExportStyleSheet();
    style->TextStyles()[0].Charset = qv::ANSI_CHARSET;
    style->TextStyles()[2].Charset = qv::ANSI_CHARSET;
    const std::string name = "\xD8" "e\x9A" "en\xED";
    const std::vector<std::string> tags = {"#" + name, "http://example.cz/" + name, "http://example.ru/%D0%B7"};
    for (const bool fallbacks : {false, true}) {
        SCOPED_TRACE(fallbacks);
        ExportDoc doc(style.get());
        doc.Options = rvoTagsArePChars;
        doc.RTFOptions = fallbacks ? rvrtfDuplicateUnicode : 0;
        doc.AddCheckpoint(name, false);
        doc.AddText("Chapter", 0, 0);
        for (const std::string& tag : tags)
            doc.AddText(" link", 2, -1, TRVTag::FromText(tag));
        TRVMemoryStream rtf;
        ASSERT_TRUE(doc.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
        auto readStyle = MakeStyleSheet(1, 1);
        ImportDoc read(readStyle.get());
        read.Props.TextStyleMode = rvrsAddIfNeeded;
        rtf.SetPosition(0);
        int at = 0;
        ASSERT_EQ(read.Props.InsertRTFFromStream(rtf, &read, at), 0);
        ASSERT_NE(read.GetItemCheckpoint(0), nullptr) << StreamText(rtf);
        EXPECT_EQ(read.GetItemCheckpoint(0)->Name, name) << StreamText(rtf);
        std::vector<std::string> readTags;
        for (int i = 0; i < read.GetItemCount(); ++i)
            if (const auto& tag = read.GetItemTag(i).Text; tag && (readTags.empty() || readTags.back() != *tag))
                readTags.push_back(*tag);
        EXPECT_EQ(readTags, tags) << StreamText(rtf);
    }
}

TEST(RtfExportRoundTrip, ListLevelsKeepTheirKindAndText)
{
    // A bullet whose text is not one character is written as a level without a number, which
    // shows its text as it stands; read back it is a bullet with that text again.
    const struct {
        TRVListType type;
        const char* format;
        std::u16string formatW;
        const char* levelnfc;
        TRVListType typeBack;
    } cases[] = {
        {rvlstDecimal, "%0:s.", u"", "\\levelnfc0\\", rvlstDecimal},
        {rvlstBullet, "\xB7", u"", "\\levelnfc23\\", rvlstBullet},
        {rvlstBullet, "", u"", "\\levelnfc255\\", rvlstBullet},
        {rvlstBullet, "->", u"", "\\levelnfc255\\", rvlstBullet},
        {rvlstUnicodeBullet, "", u"\u2192", "\\levelnfc23\\", rvlstUnicodeBullet},
        // The bullet character, which RTF also names by a keyword, as LibreOffice's bullet lists hold it.
        {rvlstUnicodeBullet, "", u"\u2022", "\\levelnfc23\\", rvlstUnicodeBullet},
        {rvlstUnicodeBullet, "", u"\u2192 ", "\\levelnfc255\\", rvlstUnicodeBullet},
        // ASCII characters, such as the Insert Symbol dialog gives from its first block, and
        // characters that RTF escapes.
        {rvlstUnicodeBullet, "", u"q", "\\levelnfc23\\", rvlstUnicodeBullet},
        {rvlstUnicodeBullet, "", u"{", "\\levelnfc23\\", rvlstUnicodeBullet},
        {rvlstUnicodeBullet, "", u"\\", "\\levelnfc23\\", rvlstUnicodeBullet},
        {rvlstUnicodeBullet, "", u"->", "\\levelnfc255\\", rvlstUnicodeBullet},
        {rvlstUnicodeBullet, "", u"\u0E01 ", "\\levelnfc255\\", rvlstUnicodeBullet},
        {rvlstUnicodeBullet, "", u"", "\\levelnfc255\\", rvlstBullet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.levelnfc) + c.format + qv::Utf16ToUtf8(c.formatW));
        auto style = MakeStyleSheet(1, 1);
        TRVListLevel& level = style->ListStyles().Add().Levels.Add();
        level.ListType = c.type;
        level.FormatString = c.format;
        level.FormatStringW = c.formatW;
        ExportDoc doc(style.get());
        doc.SetListMarker(-1, 0, 0, 1, 0, false);
        doc.AddText("item", 0, -1);
        TRVMemoryStream rtf;
        ASSERT_TRUE(doc.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
        EXPECT_NE(StreamText(rtf).find(c.levelnfc), std::string::npos) << StreamText(rtf);
        auto readStyle = MakeStyleSheet(1, 1);
        ImportDoc read(readStyle.get());
        read.Props.TextStyleMode = rvrsAddIfNeeded;
        read.Props.ParaStyleMode = rvrsAddIfNeeded;
        rtf.SetPosition(0);
        int at = 0;
        ASSERT_EQ(read.Props.InsertRTFFromStream(rtf, &read, at), 0);
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(read.GetItem(0));
        ASSERT_NE(marker, nullptr);
        const TRVListLevel* back = marker->GetLevelInfo(readStyle.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->ListType, c.typeBack);
        if (c.typeBack == rvlstUnicodeBullet)
            EXPECT_EQ(back->FormatStringW, c.formatW);
        else
            EXPECT_EQ(back->FormatString, c.format);
    }
}
