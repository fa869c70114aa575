// Tables through RTF as the publication saves and opens them: a table keeps the reading order its
// rows were read with, and a document with tables written, read and written again is written
// byte for byte as the first time, whatever program wrote it first.
#include "RtfExportDocuments.h"

#include "richtext/io/RVRTFProps.h"
#include "richtext/io/RVRTFWriter.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// A viewer laid out at the publication's width, reading RTF with the publication's settings.
struct Viewer {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet(1, 1);
    TZozaRiza viewer;

    Viewer()
    {
        viewer.SetStyle(style.get());
        viewer.MinTextWidth = viewer.MaxTextWidth = 784;
        TRVRTFReaderProperties& props = viewer.RTFReadProperties();
        props.UnicodeMode = rvruMixed;
        props.TextStyleMode = rvrsAddIfNeeded;
        props.ParaStyleMode = rvrsAddIfNeeded;
        props.ReadDocParameters = true;
    }
    // Opens RTF text as a file.
    void Open(const std::string& rtf, const std::string& folder)
    {
        const std::string path = folder + "/open.rtf";
        std::ofstream(path, std::ios::binary) << rtf;
        ASSERT_TRUE(viewer.LoadRTF(path));
    }
    std::string Saved()
    {
        viewer.Format();
        RVRTFSeedListIdentifiers(1);
        TRVMemoryStream out;
        EXPECT_TRUE(viewer.SaveRTFToStream(out, false));
        return StreamText(out);
    }
};

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The keywords of each row definition up to its first cell.
std::vector<std::string> RowStarts(const std::string& rtf)
{
    std::vector<std::string> rows;
    for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 1))
        rows.push_back(rtf.substr(at, rtf.find("\\trgaph", at) - at));
    return rows;
}

struct RtfTableRoundTrip : ::testing::Test {
    RtfTableRoundTrip()
    {
        RegisterTableItemKind();
        RVScreenPixelsPerInchOverride = 96;
        std::filesystem::create_directories(Folder);
    }
    ~RtfTableRoundTrip() override
    {
        RVScreenPixelsPerInchOverride = 0;
        std::filesystem::remove_all(Folder);
    }
    const std::string Folder = std::filesystem::temp_directory_path().string() + "/qv-rtf-table-round-trip-"
        + std::to_string(::getpid());

    // What the publication saves of the RTF, and what it saves after opening that again.
    std::pair<std::string, std::string> SavedTwice(const std::string& rtf)
    {
        Viewer first;
        first.Open(rtf, Folder);
        const std::string once = first.Saved();
        Viewer second;
        second.Open(once, Folder);
        return {once, second.Saved()};
    }
};

// The rows of a left-to-right table in right-to-left text, as LibreOffice writes an Arabic
// document's table: its cells' paragraphs read right to left and are right-aligned.
const char* const LeftToRightTableInArabic = R"({\rtf1\ansi\deff0\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Liberation Serif;}{\f1\fnil\fprq2\fcharset0 DejaVu Sans;}}
{\stylesheet{\s0\snext0\rtlch\af1\afs24\alang1025 \ltrch\hich\af0\loch\qr\rtlpar\f0\fs24 Normal;}}
\pard\plain \s0\qr\rtlpar\rtlch\af1\afs24\alang1025 \ltrch\f0\fs24{\rtlch \u1605\'3f\u1585\'3f\u1581\'3f\u1576\'3f\u1575\'3f}
\par \trowd\trql\ltrrow\trpaddft3\trpaddt0\trpaddfl3\trpaddl0\trpaddfb3\trpaddb0\trpaddfr3\trpaddr0\clbrdrt\brdrs\brdrw10\clbrdrl\brdrs\brdrw10\clbrdrb\brdrs\brdrw10\clbrdrr\brdrs\brdrw10\cellx2002\clbrdrt\brdrs\brdrw10\clbrdrl\brdrs\brdrw10\clbrdrb\brdrs\brdrw10\clbrdrr\brdrs\brdrw10\cellx4004\pard\plain \s0\intbl\qr\rtlpar\rtlch\af1\afs24 \ltrch\f0\fs24{\rtlch \u1575\'3f\u1604\'3f}\cell\pard\plain \s0\intbl\qr\rtlpar\rtlch\af1\afs24 \ltrch\f0\fs24{\rtlch \u1576\'3f}\cell\row
\pard\plain \s0\qr\rtlpar\rtlch\af1\afs24 \ltrch\f0\fs24\par})";

} // namespace

// The table reads left to right and stands at the left as LibreOffice wrote it: written back so,
// not as a right-to-left table that LibreOffice would show with its columns mirrored.
TEST_F(RtfTableRoundTrip, ATableKeepsTheReadingOrderItsRowsGive)
{
    const auto [once, twice] = SavedTwice(LeftToRightTableInArabic);
    for (const std::string& rtf : {once, twice}) {
        const std::vector<std::string> rows = RowStarts(rtf);
        ASSERT_EQ(rows.size(), 1u) << rtf;
        EXPECT_EQ(rows[0], "\\trowd\\trql\\ltrrow");
    }
    // LibreOffice's right-to-left table keeps its order and side.
    const auto [rightToLeft, again] = SavedTwice(FileBytes(std::string(QV_TEST_DATA) + "/richtext/rtf/lo-complex-script.rtf"));
    for (const std::string& row : RowStarts(rightToLeft))
        EXPECT_EQ(row, "\\trowd\\trqr\\rtlrow");
    EXPECT_EQ(again, rightToLeft);
}

// Every RTF test document with tables (the rich-text ones and LibreOffice's translated pages, whose
// right-to-left ones hold numbered lists), and tables made here with every kind of spacing (none,
// 0, cells whose borders run together, a border spacing of its own) at the end of a document.
TEST_F(RtfTableRoundTrip, WritingWhatWasReadAgainWritesTheSameBytes)
{
    int documents = 0;
    for (const char* folder : {"/richtext", "/print-translations"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(QV_TEST_DATA) + folder)) {
            const std::string rtf = FileBytes(entry.path());
            if (entry.path().extension() != ".rtf" || rtf.find("\\trowd") == std::string::npos)
                continue;
            SCOPED_TRACE(entry.path().string());
            ++documents;
            const auto [once, twice] = SavedTwice(rtf);
            EXPECT_EQ(twice, once);
        }
    }
    EXPECT_GE(documents, 25);

    const struct {
        int CellSpacing, BorderHSpacing, BorderVSpacing, Rows;
    } tables[] = {{2, 2, 2, 3}, {0, 0, 0, 3}, {2, 0, 0, 1}, {-1, 0, 0, 3}, {-1, -1, -1, 2}, {3, 1, 0, 2}};
    for (const auto& made : tables) {
        SCOPED_TRACE(::testing::Message() << made.CellSpacing << " " << made.BorderHSpacing << " "
                                          << made.BorderVSpacing << " " << made.Rows);
        Viewer source;
        source.viewer.AddText("Before the table", 0, 0);
        auto table = TRVTableItemInfo::CreateWithSize(made.Rows, 2, &source.viewer.RVData());
        table->SetBorderStyle(rvtbColor);
        table->SetCellBorderStyle(rvtbColor);
        table->SetBorderWidth(1);
        table->SetCellBorderWidth(1);
        table->SetCellHSpacing(made.CellSpacing);
        table->SetCellVSpacing(made.CellSpacing);
        table->SetBorderHSpacing(made.BorderHSpacing);
        table->SetBorderVSpacing(made.BorderVSpacing);
        table->SetColor(qv::clNone);
        for (int r = 0; r < made.Rows; ++r)
            for (int c = 0; c < 2; ++c)
                table->GetCell(r, c)->AddTextA("cell", 0, 0);
        table->ParaNo = 0;
        source.viewer.AddItem("", std::move(table));
        const std::string once = source.Saved();
        Viewer read;
        read.Open(once, Folder);
        EXPECT_EQ(read.Saved(), once);
    }
}

// The items of a document, its cells' and its notes' (a paragraph's start marked "P", then the
// item's style number), for comparing the shapes of two documents.
std::string Shape(TCustomRVData& data)
{
    std::string out;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        out += (item->IsParaStart() ? "P" : "-") + std::to_string(item->StyleNo);
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            out += "{" + Shape(*note->Document) + "}";
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    out += "[" + Shape(*table->GetCell(r, c)) + "]";
        out += " ";
    }
    return out;
}

// A document that ends with a table, a last cell that ends with a nested table, a note that
// ends with a table (at the document's end, or with text after it in its paragraph): written as
// RTF and read again, each ends with its table, without a paragraph after it, and the text
// after the note stays in the note's paragraph.
TEST_F(RtfTableRoundTrip, WhatEndsWithATableReadsBackEndingWithIt)
{
    enum class End { Document, Cell, Note, NoteBeforeText };
    for (const End end : {End::Document, End::Cell, End::Note, End::NoteBeforeText}) {
        SCOPED_TRACE(int(end));
        Viewer source;
        source.viewer.AddText("Before the table", 0, 0);
        auto table = [](TCustomRVData* parent, const char* text) {
            auto made = TRVTableItemInfo::CreateWithSize(1, 2, parent);
            for (int c = 0; c < 2; ++c) {
                made->GetCell(0, c)->Clear();
                made->GetCell(0, c)->AddTextA(text, 0, 0);
            }
            made->ParaNo = 0;
            return made;
        };
        auto outer = table(&source.viewer.RVData(), "cell");
        if (end == End::Cell)
            outer->GetCell(0, 1)->AddItem("", table(outer->GetCell(0, 1), "inner"));
        source.viewer.AddItem("", std::move(outer));
        if (end == End::Note || end == End::NoteBeforeText) {
            source.viewer.AddText("noted", 0, 0);
            auto note = std::make_unique<TRVFootnoteItemInfo>(&source.viewer.RVData(), 0, 1, false);
            note->ParaNo = -1;
            note->Document->AddItem("", table(note->Document.get(), "in the note"));
            source.viewer.AddItem("", std::move(note));
            source.viewer.RVData().AddSeqInList(source.viewer.GetItemCount() - 1);
            if (end == End::NoteBeforeText)
                source.viewer.AddText(" and after the note", 0, -1);
        }
        const std::string once = source.Saved();
        Viewer read;
        read.Open(once, Folder);
        EXPECT_EQ(Shape(read.viewer.RVData()), Shape(source.viewer.RVData())) << once;
    }
}

// Where each cell of a table stands, its spans and its text, and the same of the tables in it.
std::string Cells(TRVTableItemInfo& table)
{
    std::string out = std::to_string(table.RowCount()) + "x" + std::to_string(table.ColCount()) + "{";
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c) {
            TRVTableCellData* cell = table.GetCell(r, c);
            if (!cell)
                continue;
            out += " " + std::to_string(r) + "," + std::to_string(c);
            if (cell->ColSpan > 1 || cell->RowSpan > 1)
                out += "+" + std::to_string(cell->ColSpan) + "x" + std::to_string(cell->RowSpan);
            for (int i = 0; i < cell->GetItemCount(); ++i) {
                if (auto* inner = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(i)))
                    out += Cells(*inner);
                else
                    out += "'" + cell->GetItemTextA(i) + "'";
            }
        }
    return out + " }";
}

// Tables whose columns come out of no width from no padding, cells whose borders run together
// (or just touch) and a narrow window: written and read back, every cell comes back where it was,
// with its spans and its text, whichever cells are merged across such columns and at any depth.
TEST_F(RtfTableRoundTrip, ColumnsOfNoWidthReadBackWhole)
{
    const struct {
        const char* Name;
        int Rows, Cols, Width, Spacing;
        // A rectangle merged into its top-left cell (no merge when it spans one cell).
        int MergeRow, MergeCol, MergeCols, MergeRows;
        bool Nested;
    } cases[] = {
        {"many columns, a narrow window", 2, 101, 120, -1, 0, 0, 1, 1, false},
        {"merged across columns of no width", 2, 101, 120, -1, 0, 3, 6, 1, false},
        {"merged down and across", 3, 101, 120, -1, 1, 0, 5, 2, false},
        {"cells that touch, a narrower window", 2, 60, 60, 0, 0, 0, 1, 1, false},
        {"in a cell", 2, 30, 120, -1, 0, 2, 3, 1, true},
    };
    for (const auto& made : cases) {
        SCOPED_TRACE(made.Name);
        Viewer source;
        source.viewer.MinTextWidth = source.viewer.MaxTextWidth = 0;
        source.viewer.resize(made.Width, 300);
        source.viewer.show();
        source.viewer.AddText("Before the table", 0, 0);
        auto make = [&](TCustomRVData* parent) {
            auto table = TRVTableItemInfo::CreateWithSize(made.Rows, made.Cols, parent);
            table->SetCellPadding(0);
            table->SetCellHSpacing(made.Spacing);
            table->SetCellVSpacing(made.Spacing);
            table->GetCell(0, made.Cols / 2)->AddTextA("middle", 0, 0);
            table->GetCell(made.Rows - 1, made.Cols - 1)->AddTextA("last", 0, 0);
            if (made.MergeCols > 1 || made.MergeRows > 1)
                table->CellGrid->MergeCells(made.MergeRow, made.MergeCol, made.MergeCols, made.MergeRows, true, false);
            table->ParaNo = 0;
            return table;
        };
        auto outer = make(&source.viewer.RVData());
        TRVTableItemInfo* narrow = outer.get();
        if (made.Nested) {
            TRVTableCellData* cell = outer->GetCell(0, 1);
            auto inner = make(cell);
            narrow = inner.get();
            cell->AddItem("", std::move(inner));
        }
        TRVTableItemInfo& written = *outer;
        source.viewer.AddItem("", std::move(outer));
        const std::string once = source.Saved();
        // The table has columns that end where the column before them ends, the first among them.
        const TRVTableItemFormattingInfo& layout = narrow->FFormattingInfo;
        int noWidth = 0;
        for (int c = 1; c < narrow->ColCount(); ++c)
            noWidth += layout.ColStarts[c] + layout.ColWidths[c] == layout.ColStarts[c - 1] + layout.ColWidths[c - 1];
        ASSERT_GE(noWidth, 3);
        ASSERT_LE(layout.ColWidths[0], -made.Spacing);

        Viewer read;
        read.Open(once, Folder);
        auto* back = dynamic_cast<TRVTableItemInfo*>(read.viewer.GetItem(1));
        ASSERT_NE(back, nullptr) << once;
        EXPECT_EQ(Cells(*back), Cells(written));
    }
}
