// RTF written by LibreOffice, pandoc and AbiWord (tests/data/richtext/rtf, made by its
// make-fixtures.sh) imported and set against what LibreOffice makes of the same files: the
// paragraphs with their list numbers and the notes; and the table boundaries the reader reports
// for LibreOffice's nested table with merged cells, and its picture. Small files reduced from
// real documents are read and written back: double-byte text, tables nested three deep, list
// numbering, sequences, bookmarks and borders (scripts/rtf-findings-oracle.sh reads our RTF of
// them with LibreOffice).
#include "../core/RVDocTestSupport.h"

#include "platform/CodePage.h"
#include "richtext/core/LinkTarget.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/table/RVTable.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

const std::string Fixtures = std::string(QV_TEST_DATA) + "/richtext/rtf/";

std::string ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Lines with blanks, no-break spaces and tabs collapsed to one blank, trimmed; empty lines and
// the byte-order mark dropped.
std::vector<std::string> NormalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    std::string line;
    while (std::getline(in, line)) {
        for (size_t at; (at = line.find("\xC2\xA0")) != std::string::npos;)
            line.replace(at, 2, " ");
        std::string normal;
        for (char c : line) {
            const bool blank = c == ' ' || c == '\t' || c == '\r';
            if (blank) {
                if (!normal.empty() && normal.back() != ' ')
                    normal.push_back(' ');
            } else
                normal.push_back(c);
        }
        while (!normal.empty() && normal.back() == ' ')
            normal.pop_back();
        if (!normal.empty())
            lines.push_back(normal);
    }
    return lines;
}

// A document with import settings that keep everything: styles and lists added, text as Unicode,
// link targets as the tags of their items.
class FixtureDoc : public TestDoc {
public:
    using TestDoc::TestDoc;
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
    void ReadHyperlink(const std::string& target, const std::string&, const std::string&, TRVTag& tag, int&,
        TRVLoadFormat) override
    {
        tag = TRVTag::FromText(target);
    }
    void WriteHyperlink(int, TCustomRVData* rvData, int itemNo, TRVSaveFormat, std::string& target,
        std::string& extras) override
    {
        target = rvData->GetItemTag(itemNo).Text.value_or(std::string());
        extras.clear();
    }
};

struct Imported {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet(1, 1);
    FixtureDoc doc{style.get()};
    int result = -1;

    // The fixture read as a file, its text as Unicode or, with rvruNoUnicode, as 8-bit text in
    // the code pages of its fonts.
    explicit Imported(const std::string& name, TRVReaderUnicode unicode = rvruOnlyUnicode)
    {
        doc.Props.TextStyleMode = rvrsAddIfNeeded;
        doc.Props.ParaStyleMode = rvrsAddIfNeeded;
        doc.Props.UnicodeMode = unicode;
        if (!name.empty())
            result = doc.LoadRTFFile(Fixtures + name + ".rtf");
    }

    // RTF text, such as what our writer made of a fixture, read into a new document with the
    // same settings.
    static std::unique_ptr<Imported> FromText(const std::string& rtf, TRVReaderUnicode unicode = rvruOnlyUnicode)
    {
        auto imported = std::make_unique<Imported>(std::string(), unicode);
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        int index = 0;
        imported->result = imported->doc.Props.InsertRTFFromStream(stream, &imported->doc, index);
        return imported;
    }

    // The text of an item as UTF-8.
    std::string TextOf(TCustomRVData& data, int i) const
    {
        const std::string& raw = data.GetItemTextRaw(i);
        if (data.GetItem(i)->ItemOptions & rvioUnicode)
            return qv::Utf16ToUtf8(RawUnicodeToWideString(raw));
        return qv::CodePageToUtf8(raw, data.GetStyleCodePage(data.GetItem(i)->StyleNo));
    }

    // What a list marker shows.
    std::string MarkerText(const TRVMarkerItemInfo& marker) const
    {
        const TRVListLevel* level = marker.GetLevelInfo(style.get());
        if (level && level->ListType == rvlstUnicodeBullet)
            return qv::Utf16ToUtf8(level->FormatStringW);
        if (level && level->ListType == rvlstBullet)
            return qv::CodePageToUtf8(marker.DisplayString, 1252);
        // Numbers with their text, in the code page of the level's font.
        const qv::TFont* font = level ? level->FontOrNull() : nullptr;
        return qv::CodePageToUtf8(marker.DisplayString, qv::FontCharsetCodePage(font ? font->Charset : qv::DEFAULT_CHARSET));
    }

    // One line per paragraph and per line break: list markers, text, the numbers of notes and
    // sequences, tabs as blanks; pictures and other items show nothing.
    std::vector<std::string> Lines(TCustomRVData& data) const
    {
        std::string text;
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (i > 0 && (data.IsParaStart(i) || item->GetBR()))
                text += "\n";
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
                text += MarkerText(*marker) + " ";
            else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                text += seq->Text;
            else if (item->StyleNo == rvsTab)
                text += " ";
            else if (item->StyleNo >= 0)
                text += TextOf(data, i);
        }
        return NormalLines(text);
    }

    // "footnote: text" or "endnote: text" for each note, in document order.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> notes;
        for (int i = 0; i < doc.GetItemCount(); ++i)
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(doc.GetItem(i))) {
                std::string text;
                for (const std::string& line : Lines(*note->Document))
                    text += (text.empty() ? "" : " ") + line;
                notes.push_back((dynamic_cast<TRVEndnoteItemInfo*>(note) ? "endnote: " : "footnote: ") + text);
            }
        return notes;
    }
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

std::vector<std::string> OracleLines(const std::string& name) { return NormalLines(ReadFile(Fixtures + "oracle/" + name)); }

TEST(RtfFixtures, ParagraphsAndListNumbersMatchLibreOffice)
{
    // LibreOffice's text export gives each paragraph with its list number and the numbers of
    // its notes. (pandoc's and unrtf's readings are kept beside it, but each of them loses
    // something these fixtures hold: notes, links, table rows or Czech letters.)
    const struct {
        const char* fixture;
        const char* oracle;
    } cases[] = {
        {"lo-styles", "lo-styles.lo.txt"},
        {"lo-lists", "lo-lists.lo.txt"},
        {"lo-links", "lo-links.lo.txt"},
        {"lo-picture", "lo-picture.lo.txt"},
        {"lo-czech", "lo-czech.lo.txt"},
        {"lo-notes", "lo-notes.lo.txt"},
        {"pandoc", "pandoc.lo.txt"},
        {"abiword", "abiword.lo.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oracle);
        Imported imported(c.fixture);
        EXPECT_EQ(imported.result, 0);
        const std::vector<std::string> oracle = OracleLines(c.oracle);
        ASSERT_FALSE(oracle.empty());
        EXPECT_EQ(Joined(imported.Lines(imported.doc)), Joined(oracle));
    }
}

TEST(RtfFixtures, NotesMatchLibreOffice)
{
    for (const char* fixture : {"lo-notes", "pandoc"}) {
        SCOPED_TRACE(fixture);
        Imported imported(fixture);
        EXPECT_EQ(Joined(imported.Notes()), Joined(OracleLines(std::string(fixture) + ".lo-notes.txt")));
    }
}

TEST(RtfFixtures, NestedTableWithMergedCellsAtReaderLevel)
{
    // The row boundaries and merges as each row ends. LibreOffice writes the merged A1 and B1 as
    // one wide cell, marks A2 as the first of a vertical merge, and leaves the third row (whose
    // last cell holds the nested table) without its closing cell and row: both tables end where
    // the text after them starts.
    TRVRTFReader reader;
    std::string log;
    reader.OnNewText = [&](TRVRTFReader&, const std::string& text, TRVRTFPosition) {
        if (!text.empty())
            log += text + " ";
    };
    reader.OnTable = [&](TRVRTFReader& r, TRVRTFTableEventKind kind, bool&) {
        static const char* const names[] = {"[start]", "[end]", "[forced]", "[row]", "[cell]"};
        log += names[kind];
        if (kind == rvf_tbl_RowEnd && r.State().RowProps)
            for (const TRVRTFCellProperties& cell : r.State().RowProps->Cells)
                log += "(" + std::to_string(cell.RightBoundary) + (cell.VMerge == 1 ? " v" : "") + ")";
        log += " ";
    };
    EXPECT_EQ(reader.ReadFromFile(Fixtures + "lo-table.rtf"), 0);
    EXPECT_EQ(log,
        "Before the table. [start] A1 and B1 merged [cell] C1 [cell] [row](4724)(8504) "
        "A2 and A3 merged [cell] B2 [cell] C2 [cell] [row](2834 v)(4724)(8504) [cell] B3 [cell] nested: [start] "
        "inner 1 [cell] inner 2 [cell] [row](1833)(3666) [end] [end] After the table. ");
}

// LibreOffice's tables keep their alignment, which each row of a table gives: a centred and a
// right-aligned table of one row, and a left-aligned table whose last row holds a centred one.
TEST(RtfFixtures, EveryTableKeepsTheAlignmentOfItsRows)
{
    Imported imported("lo-aligned-tables");
    ASSERT_EQ(imported.result, 0);
    std::vector<TRVAlignment> alignments;
    const auto collect = [&](TCustomRVData& data, const auto& self) -> void {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                alignments.push_back(imported.style->ParaStyles()[table->ParaNo].Alignment);
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c))
                            self(*cell, self);
            }
    };
    collect(imported.doc, collect);
    EXPECT_EQ(alignments, (std::vector<TRVAlignment> {rvaCenter, rvaRight, rvaLeft, rvaCenter}));
}

TEST(RtfFixtures, ShapePictureIsTakenAndItsAlternativeSkipped)
{
    // LibreOffice writes the picture as PNG in \shppict and again as a WMF in \nonshppict.
    Imported imported("lo-picture");
    int pictures = 0;
    for (int i = 0; i < imported.doc.GetItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(imported.doc.GetItem(i))) {
            ++pictures;
            EXPECT_EQ(std::string(picture->Image->ClassName()), "TPngImage");
            const qv::Bitmap pixels = picture->Image->ToBitmap();
            ASSERT_EQ(pixels.Width(), 16);
            EXPECT_EQ(pixels.GetPixel(2, 4), qv::clRed);
            EXPECT_EQ(pixels.GetPixel(13, 4), qv::clBlue);
        }
    EXPECT_EQ(pictures, 1);
}


// The RTF written of a document; with QV_RTF_ORACLE_DIR set also left there as <name>.rtf for
// scripts/rtf-findings-oracle.sh, which reads it with LibreOffice.
std::string WrittenRTF(TCustomRVData& doc, const std::string& name)
{
    TRVMemoryStream stream;
    EXPECT_TRUE(doc.SaveRTFToStream(stream, "", false, 0, qv::clNone, nullptr, nullptr, nullptr, nullptr));
    const std::string rtf(stream.Bytes());
    if (const char* dir = std::getenv("QV_RTF_ORACLE_DIR")) {
        QFile file(QString::fromStdString(std::string(dir) + "/" + name + ".rtf"));
        if (file.open(QIODevice::WriteOnly))
            file.write(rtf.data(), static_cast<qint64>(rtf.size()));
    }
    return rtf;
}

TEST(RtfFixtures, ABookmarkAtAListItemFollowsItsListText)
{
    // LibreOffice's list item that begins with a bookmark. Written back with the bookmark ahead
    // of the list text, LibreOffice shows the item without its bullet.
    Imported imported("bookmark-at-list-item");
    ASSERT_EQ(imported.result, 0);
    const std::vector<std::string> lines = imported.Lines(imported.doc);
    EXPECT_EQ(Joined(lines), "Intro.\n\u2022 First item\n\u2022 Second item\n");
    const std::string rtf = WrittenRTF(imported.doc, "bookmark-at-list-item");
    const size_t text = rtf.find("First item");
    const size_t bookmark = rtf.rfind("{\\*\\bkmkstart mark}", text);
    const size_t listText = rtf.rfind("{\\listtext", text);
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(bookmark, std::string::npos);
    ASSERT_NE(listText, std::string::npos);
    EXPECT_LT(listText, bookmark) << rtf;
    // Read back, the item keeps its bullet and the bookmark.
    FixtureDoc again(imported.style.get());
    again.Props.TextStyleMode = again.Props.ParaStyleMode = rvrsAddIfNeeded;
    again.Props.UnicodeMode = rvruOnlyUnicode;
    TRVMemoryStream stream;
    stream.WriteString(rtf);
    stream.SetPosition(0);
    int index = 0;
    EXPECT_EQ(again.Props.InsertRTFFromStream(stream, &again, index), 0);
    EXPECT_EQ(Joined(imported.Lines(again)), Joined(lines));
    bool marked = false;
    for (int i = 0; i < again.GetItemCount(); ++i)
        marked = marked || (again.GetItemCheckpoint(i) && again.GetItemCheckpoint(i)->Name == "mark");
    EXPECT_TRUE(marked);
}

TEST(RtfFixtures, HairlineCellBordersAreShownAndWrittenBack)
{
    // LibreOffice's templates draw cell borders as hairlines; they are as visible as the
    // single 0.75 pt borders of the second table.
    Imported imported("hairline-borders");
    ASSERT_EQ(imported.result, 0);
    std::vector<TRVTableItemInfo*> tables;
    for (int i = 0; i < imported.doc.GetItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(imported.doc.GetItem(i)))
            tables.push_back(table);
    ASSERT_EQ(tables.size(), 2u);
    for (TRVTableItemInfo* table : tables) {
        EXPECT_EQ(table->CellBorderWidth, 1);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(table->GetCell(0, c)->VisibleBorders.IsEqualToValues(true, true, true, true));
    }
    // Both tables' cells are written with their four borders.
    const std::string rtf = WrittenRTF(imported.doc, "hairline-borders");
    size_t sides = 0;
    for (size_t at = rtf.find("\\clbrdr"); at != std::string::npos; at = rtf.find("\\clbrdr", at + 1))
        ++sides;
    EXPECT_EQ(sides, 16u) << rtf;
}

// Tables as "[rows]" with rows separated by "|" and cells by ",", paragraphs by "/".
std::string NestedShape(const Imported& imported, TCustomRVData& data)
{
    std::string out;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        if (i > 0 && data.IsParaStart(i))
            out += "/";
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
            out += "[";
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        out += std::string(c > 0 ? "," : r > 0 ? "|" : "") + NestedShape(imported, *cell);
            out += "]";
        } else if (data.GetItem(i)->IsText())
            out += imported.TextOf(data, i);
    }
    return out;
}

// The RTF without its groups that begin with the given destination, as a reader that skips the
// destination sees it.
std::string WithoutGroups(const std::string& rtf, const std::string& start)
{
    std::string out;
    size_t at = 0;
    for (size_t found; (found = rtf.find(start, at)) != std::string::npos;) {
        out += rtf.substr(at, found - at);
        int depth = 0;
        size_t i = found;
        for (; i < rtf.size(); ++i) {
            if (rtf[i] == '\\')
                ++i;
            else if (rtf[i] == '{')
                ++depth;
            else if (rtf[i] == '}' && --depth == 0)
                break;
        }
        at = i + 1;
    }
    return out + (at < rtf.size() ? rtf.substr(at) : std::string());
}

TEST(RtfFixtures, TablesNestedThreeDeepAreWrittenAsNestedRows)
{
    RegisterTableItemKind();
    const std::string shape = "Before the tables/[Outer A,Level two before/[[Deep A,Deep B]/Level two cell]/Outer B]"
                              "/After the tables";
    Imported imported("nested-table-three-levels");
    ASSERT_EQ(imported.result, 0);
    EXPECT_EQ(NestedShape(imported, imported.doc), shape);
    const std::string rtf = WrittenRTF(imported.doc, "nested-table-three-levels");
    // The cells of nested tables stand outside the group of their row's properties, which
    // holds only the row's definition and its end.
    const std::string cells = WithoutGroups(rtf, "{\\*\\nesttableprops");
    for (const char* text : {"Deep A", "Deep B", "Level two cell", "Outer A", "Level two before", "Outer B"})
        EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << rtf;
    EXPECT_EQ(cells.find("\\nestrow"), std::string::npos) << rtf;
    const auto again = Imported::FromText(rtf);
    EXPECT_EQ(again->result, 0);
    EXPECT_EQ(NestedShape(*again, again->doc), shape);
}

TEST(RtfFixtures, DoubleByteTextIsWrittenByteForByte)
{
    // Japanese in code page 932 whose trail bytes are 0xA0, 0x7B "{", 0x5C "\" and the lead
    // byte 0x95: each byte of a double-byte character is one \'xx, never a symbol of RTF.
    const std::string text = "\u4E2D\u570B \u5BAE \u8868 \u30BD";
    for (const TRVReaderUnicode unicode : {rvruNoUnicode, rvruOnlyUnicode}) {
        SCOPED_TRACE(unicode);
        Imported imported("dbcs-trail-bytes", unicode);
        ASSERT_EQ(imported.result, 0);
        ASSERT_EQ(Joined(imported.Lines(imported.doc)), text + "\n");
        // Unicode text carries the same bytes as the fallback of each character.
        imported.doc.RTFOptions = rvrtfDuplicateUnicode;
        const std::string rtf = WrittenRTF(imported.doc,
            unicode == rvruNoUnicode ? "dbcs-trail-bytes" : "dbcs-trail-bytes-unicode");
        for (const char* bytes : {"\\'92\\'86", "\\'9a\\'a0", "\\'8b\\'7b", "\\'95\\'5c", "\\'83\\'5c"})
            EXPECT_NE(rtf.find(bytes), std::string::npos) << bytes << "\n" << rtf;
        const std::string body = rtf.substr(rtf.find("\\uc"));
        for (const char* symbol : {"\\~", "\\bullet", "\\{", "\\\\"})
            EXPECT_EQ(body.find(symbol), std::string::npos) << symbol << "\n" << rtf;
        const auto again = Imported::FromText(rtf, unicode);
        EXPECT_EQ(again->result, 0);
        EXPECT_EQ(Joined(again->Lines(again->doc)), text + "\n");
    }
}

TEST(RtfFixtures, AListOverridesStartAppliesWhereItsNumberingBegins)
{
    // Word's override with {\lfolevel\listoverridestartat\levelstartat1}: the list starts at 1
    // and numbers on, as LibreOffice shows it.
    Imported imported("word-list-override-start");
    ASSERT_EQ(imported.result, 0);
    const std::string lines = "The objectives are:\n1. To validate the requirements.\n2. To identify problems.\n"
                              "3. To measure against expectations.\n4. To ensure no increase in risk.\nAfter the list.\n";
    EXPECT_EQ(Joined(imported.Lines(imported.doc)), lines);
    const auto again = Imported::FromText(WrittenRTF(imported.doc, "word-list-override-start"));
    EXPECT_EQ(again->result, 0);
    EXPECT_EQ(Joined(again->Lines(again->doc)), lines);
}

TEST(RtfFixtures, TextOfAFontWithoutACharsetIsReadInTheDocumentsCodePage)
{
    // \ansicpg1252 and no font table: the text is Windows-1252, not the program's own code page.
    for (const TRVReaderUnicode unicode : {rvruNoUnicode, rvruOnlyUnicode}) {
        SCOPED_TRACE(unicode);
        Imported imported("ansicpg-without-font-charset", unicode);
        ASSERT_EQ(imported.result, 0);
        EXPECT_EQ(Joined(imported.Lines(imported.doc)), "Espa\u00F1ol caf\u00E9 na\u00EFve\n");
        const auto again = Imported::FromText(WrittenRTF(imported.doc,
            unicode == rvruNoUnicode ? "ansicpg-without-font-charset" : "ansicpg-without-font-charset-unicode"));
        EXPECT_EQ(again->result, 0);
        EXPECT_EQ(Joined(again->Lines(again->doc)), "Espa\u00F1ol caf\u00E9 na\u00EFve\n");
    }
}

TEST(RtfFixtures, TextOfAnIbmPcFileIsReadInItsCodePage)
{
    // \pc and no font charset: the bytes are code page 437's. The program's own code page lacks
    // "ñ", "£" and "½": the mixed mode keeps them in Unicode items, as the Unicode mode does.
    const std::string expected = "Gr\u00FC\u00DFe aus K\u00F6ln\nSe\u00F1or Mu\u00F1oz zahlt \u00A3 12 f\u00FCr \u00BD kg\n";
    for (const TRVReaderUnicode unicode : {rvruMixed, rvruOnlyUnicode}) {
        SCOPED_TRACE(unicode);
        Imported imported("pc-code-page-without-font-charset", unicode);
        ASSERT_EQ(imported.result, 0);
        EXPECT_EQ(Joined(imported.Lines(imported.doc)), expected);
        const auto again = Imported::FromText(WrittenRTF(imported.doc,
            unicode == rvruMixed ? "pc-code-page-without-font-charset" : "pc-code-page-without-font-charset-unicode"));
        EXPECT_EQ(again->result, 0);
        EXPECT_EQ(Joined(again->Lines(again->doc)), expected);
    }
    // 8-bit styles only: what the program's code page has of it.
    Imported narrow("pc-code-page-without-font-charset", rvruNoUnicode);
    ASSERT_EQ(narrow.result, 0);
    EXPECT_EQ(narrow.Lines(narrow.doc).at(0), "Gr\u00FC\u00DFe aus K\u00F6ln");
}

TEST(RtfFixtures, TextBeforeAnyFontWithoutDeffIsNotInTheTablesFirstFont)
{
    // The font table's only font is \f1 Symbol, and no \deff names a default: the text is in
    // the default font, as LibreOffice shows it, not a Symbol run drawn as Greek letters.
    Imported imported("no-deff-first-font-symbol");
    ASSERT_EQ(imported.result, 0);
    ASSERT_EQ(imported.doc.GetItemCount(), 1);
    EXPECT_EQ(imported.Lines(imported.doc), std::vector<std::string>{"Alpha"});
    const TFontInfo& font = imported.style->TextStyles()[imported.doc.GetItem(0)->StyleNo];
    EXPECT_EQ(font.FontName, "Arial");
    EXPECT_NE(font.Charset, qv::SYMBOL_CHARSET);
    const std::string rtf = WrittenRTF(imported.doc, "no-deff-first-font-symbol");
    EXPECT_EQ(rtf.find("Symbol"), std::string::npos) << rtf;
}

TEST(RtfFixtures, LinkTargetsKeepCharactersTheCodePageLacks)
{
    // LibreOffice's and pandoc's links, whose targets hold Czech, Chinese and Russian letters as
    // \u: the tag holds what the ANSI code page lacks as escaped UTF-8, and the targets read as
    // they were written, also from our RTF of them.
    const std::vector<std::string> targets = {"http://example.cz/\u0158e\u0161en\u00ED",
        "https://example.cn/\u89E3\u51B3", "http://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/"
        "\u0437\u0430\u0434\u0430\u0447\u0438"};
    // The target of each link (of its run of items) as the user reads it.
    const auto linkTargets = [](TCustomRVData& data) {
        std::vector<std::string> found;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (const std::optional<std::string>& tag = data.GetItemTag(i).Text;
                tag && data.GetItem(i)->IsText() && (i == 0 || data.GetItemTag(i - 1).Text != tag))
                found.push_back(qv::Utf16ToUtf8(LinkTargetToText(*tag)));
        return found;
    };
    Imported imported("link-targets-beyond-code-page");
    ASSERT_EQ(imported.result, 0);
    EXPECT_EQ(Joined(imported.Lines(imported.doc)),
        "Odkazy: \u0158e\u0161en\u00ED a \u89E3\u51B3\n\u0420\u0435\u0448\u0435\u043D\u0438\u0435\n");
    EXPECT_EQ(linkTargets(imported.doc), targets);
    const auto again = Imported::FromText(WrittenRTF(imported.doc, "link-targets-beyond-code-page"));
    EXPECT_EQ(again->result, 0);
    EXPECT_EQ(linkTargets(again->doc), targets);
}

TEST(RtfFixtures, ALevelTextInADoubleByteCodePageCountsCharacters)
{
    // "第%s章" in code page 936, whose length byte counts three characters in five bytes: the
    // numbers read "第1章". Our RTF of the list counts characters so too, in its level text and
    // its level numbers; the level text has its characters as \u (with their bytes as fallback),
    // which readers take whatever the document's code page, the list text both bytes of each
    // as \'xx.
    const std::string lines = "\u7B2C1\u7AE0 \u603B\u5219\n\u7B2C2\u7AE0 \u5B9A\u4E49\nAfter the list.\n";
    for (const TRVReaderUnicode unicode : {rvruNoUnicode, rvruOnlyUnicode}) {
        SCOPED_TRACE(unicode);
        Imported imported("dbcs-level-text", unicode);
        ASSERT_EQ(imported.result, 0);
        EXPECT_EQ(Joined(imported.Lines(imported.doc)), lines);
        const std::string rtf = WrittenRTF(imported.doc,
            unicode == rvruNoUnicode ? "dbcs-level-text" : "dbcs-level-text-unicode");
        EXPECT_NE(rtf.find("{\\leveltext\\'03\\uc2\\u31532 \\'b5\\'da\\uc1 \\'00\\uc2\\u31456 \\'d5\\'c2\\uc1 ;}"
                           "{\\levelnumbers\\'02;}"),
            std::string::npos)
            << rtf;
        EXPECT_NE(rtf.find("\\'b5\\'da1\\'d5\\'c2\\tab}"), std::string::npos) << rtf;
        const auto again = Imported::FromText(rtf, unicode);
        EXPECT_EQ(again->result, 0);
        EXPECT_EQ(Joined(again->Lines(again->doc)), lines);
    }
}

TEST(RtfFixtures, ListTextsOfAFontWithoutACharsetAreReadInTheDocumentsCodePage)
{
    // \ansicpg1252 and a font without a charset: a list level's text "Año %s." and the text
    // before an old-style number "Pièce " are Windows-1252, as the paragraphs' text is; they
    // showed as "Ańo" and "Pičce". In a file of the IBM PC (\pc, code page 437, which no charset
    // names) the texts go into the program's code page.
    const std::string lines = "A\u00F1o 1. Primero\nA\u00F1o 2. Segundo\nPi\u00E8ce 1. Premi\u00E8re\n";
    for (const TRVReaderUnicode unicode : {rvruNoUnicode, rvruOnlyUnicode}) {
        SCOPED_TRACE(unicode);
        Imported imported("list-text-without-font-charset", unicode);
        ASSERT_EQ(imported.result, 0);
        EXPECT_EQ(Joined(imported.Lines(imported.doc)), lines);
        const auto again = Imported::FromText(WrittenRTF(imported.doc,
            unicode == rvruNoUnicode ? "list-text-without-font-charset" : "list-text-without-font-charset-unicode"));
        EXPECT_EQ(again->result, 0);
        EXPECT_EQ(Joined(again->Lines(again->doc)), lines);
    }
    const auto pc = Imported::FromText("{\\rtf1\\pc\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                       "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                                       "{\\leveltext\\'08St\\'81ck \\'00.;}{\\levelnumbers\\'07;}\\f0\\fi-360\\li720}"
                                       "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                                       "\\pard\\ls1\\fi-360\\li720\\f0 Eins\\par\\pard{\\*\\pn\\pnlvlbody\\pnf0\\pndec\\pnstart1"
                                       "{\\pntxtb Gr\\'94\\'e1e }}\\fi-360\\li720 Zwei\\par}");
    ASSERT_EQ(pc->result, 0);
    EXPECT_EQ(Joined(pc->Lines(pc->doc)), "St\u00FCck 1. Eins\nGr\u00F6\u00DFe 1 Zwei\n");
}

TEST(RtfFixtures, EveryBookmarkIsKeptWhereItBegins)
{
    // Word's two bookmarks before one paragraph, and one after the last text: links go to all
    // three. Each name stands on an item of the document (where a link finds it), "Contents"
    // and "Intro" where "Introduction" begins, "End" in the last paragraph (on its text, which
    // the empty item that held it at the end joined when the file was read); after a round trip
    // through our RTF and through RVF as well.
    const auto where = [](const Imported& imported, TCustomRVData& data) {
        std::vector<std::string> found;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (const TRVCPInfo* checkpoint = data.GetItemCheckpoint(i)) {
                // The text from the bookmark to the end of its paragraph.
                std::string text;
                for (int j = i; j < data.GetItemCount() && (j == i || !data.IsParaStart(j)); ++j)
                    text += imported.TextOf(data, j);
                found.push_back(checkpoint->Name + ": " + text);
            }
        return found;
    };
    const std::vector<std::string> bookmarks = {"Contents: Introduction", "Intro: Introduction", "End: Body text."};
    const std::string lines = "See the contents, the introduction and the end.\nIntroduction\nBody text.\n";
    Imported imported("two-bookmarks-one-place");
    ASSERT_EQ(imported.result, 0);
    EXPECT_EQ(Joined(imported.Lines(imported.doc)), lines);
    EXPECT_EQ(where(imported, imported.doc), bookmarks);
    EXPECT_EQ(imported.doc.CheckpointCount, 3);

    const auto again = Imported::FromText(WrittenRTF(imported.doc, "two-bookmarks-one-place"));
    ASSERT_EQ(again->result, 0);
    EXPECT_EQ(Joined(again->Lines(again->doc)), lines);
    EXPECT_EQ(where(*again, again->doc), bookmarks);

    TRVMemoryStream stream;
    ASSERT_TRUE(imported.doc.SaveRVFToStream(stream, false, qv::clNone));
    stream.SetPosition(0);
    FixtureDoc fromRvf(imported.style.get());
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(fromRvf.LoadRVFFromStream(stream, color));
    EXPECT_EQ(Joined(imported.Lines(fromRvf)), lines);
    EXPECT_EQ(where(imported, fromRvf), bookmarks);
}

TEST(RtfFixtures, ALevelWithoutANumberShowsOnlyItsText)
{
    // \levelnfc255: the level shows its level text, here nothing, and no number; written back
    // the level still has none.
    Imported imported("levelnfc255-no-number");
    ASSERT_EQ(imported.result, 0);
    const std::string lines = "Heading without a number\nBody text.\n";
    EXPECT_EQ(Joined(imported.Lines(imported.doc)), lines);
    const std::string rtf = WrittenRTF(imported.doc, "levelnfc255-no-number");
    EXPECT_NE(rtf.find("\\levelnfc255"), std::string::npos) << rtf;
    const auto again = Imported::FromText(rtf);
    EXPECT_EQ(again->result, 0);
    EXPECT_EQ(Joined(again->Lines(again->doc)), lines);
}

TEST(RtfFixtures, ASequenceWhoseNameHoldsALineBreakIsSavedAsRVFThatReadsBack)
{
    // Two figures numbered by a sequence whose name holds CR LF: saved as RVF, in both forms,
    // the document reads back with the text after them, both figures in the one sequence of that
    // name.
    Imported imported("seq-name-line-break");
    ASSERT_EQ(imported.result, 0);
    const std::string lines = "Figure 1 text\nFigure 2 more\n";
    EXPECT_EQ(Joined(imported.Lines(imported.doc)), lines);
    const auto names = [](TCustomRVData& data) {
        std::vector<std::string> found;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(data.GetItem(i)))
                found.push_back(seq->SeqName);
        return found;
    };
    const std::vector<std::string> seqs = {"Fig\r\nure", "Fig\r\nure"};
    EXPECT_EQ(names(imported.doc), seqs);
    for (TRVFOptions options : {TRVFOptions(0), TRVFOptions(rvfoSaveBinary)}) {
        SCOPED_TRACE(options);
        imported.doc.RVFOptions = options;
        TRVMemoryStream stream;
        ASSERT_TRUE(imported.doc.SaveRVFToStream(stream, false, qv::clNone));
        stream.SetPosition(0);
        FixtureDoc fromRvf(imported.style.get());
        qv::TColor color = qv::clNone;
        ASSERT_TRUE(fromRvf.LoadRVFFromStream(stream, color));
        EXPECT_EQ(Joined(imported.Lines(fromRvf)), lines);
        EXPECT_EQ(names(fromRvf), seqs);
    }
}

}

TEST(RtfFixtures, ASequenceKeepsItsNameAndNumberingThroughRTF)
{
    // "Figure I", "Figure II" in upper-case Roman numbers; written as RTF in each numbering and
    // read again, the figures keep their numbers and the one sequence name.
    Imported imported("seq-roman-rtf-round-trip");
    ASSERT_EQ(imported.result, 0);
    EXPECT_EQ(Joined(imported.Lines(imported.doc)), "Figure I one.\nFigure II two.\n");
    const auto sequences = [](TCustomRVData& data) {
        std::vector<TRVSeqItemInfo*> found;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(data.GetItem(i)))
                found.push_back(seq);
        return found;
    };
    const struct {
        TRVSeqType Type;
        const char* Lines;
    } cases[] = {
        {rvseqDecimal, "Figure 1 one.\nFigure 2 two.\n"},
        {rvseqLowerAlpha, "Figure a one.\nFigure b two.\n"},
        {rvseqUpperAlpha, "Figure A one.\nFigure B two.\n"},
        {rvseqLowerRoman, "Figure i one.\nFigure ii two.\n"},
        {rvseqUpperRoman, "Figure I one.\nFigure II two.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        for (TRVSeqItemInfo* seq : sequences(imported.doc)) {
            seq->SetNumberType(c.Type);
            seq->UpdateSeqText();
        }
        ASSERT_EQ(Joined(imported.Lines(imported.doc)), c.Lines);
        const auto again = Imported::FromText(WrittenRTF(imported.doc, "seq-roman-rtf-round-trip"));
        EXPECT_EQ(again->result, 0);
        EXPECT_EQ(Joined(again->Lines(again->doc)), c.Lines);
        const std::vector<TRVSeqItemInfo*> read = sequences(again->doc);
        ASSERT_EQ(read.size(), 2u);
        for (TRVSeqItemInfo* seq : read) {
            EXPECT_EQ(seq->SeqName, "Figure");
            EXPECT_EQ(seq->GetNumberType(), c.Type);
        }
    }
}
