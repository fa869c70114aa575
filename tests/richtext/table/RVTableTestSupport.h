// A document holding tables on a fixed-metrics canvas, and helpers to build, lay out and read
// tables, for the table tests.
#pragma once

#include "../layout/RVLayoutTestSupport.h"
#include "richtext/table/RVTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The host document: a style sheet, a fixed-metrics recording canvas and a formatted document
// 500 pixels wide without margins.
struct TableHost {
    explicit TableHost(int clientWidth = 500)
        : style(MakeLayoutStyleSheet())
        , metrics(7)
        , canvas(metrics, 2000, 2000)
        , doc(style.get(), &canvas)
    {
        doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
        doc.ClientWidth = clientWidth;
        doc.ClientHeight = 400;
        doc.Options = rvoAllowSelection;
    }
    ~TableHost() { doc.Clear(); }

    // Inserts a table into the document as an editor would (Inserting, the item, Inserted).
    TRVTableItemInfo& Insert(std::unique_ptr<TRVTableItemInfo> table, TCustomRVData* into = nullptr)
    {
        TCustomRVData& data = into ? *into : static_cast<TCustomRVData&>(doc);
        TRVTableItemInfo& ref = *table;
        std::string text;
        table->Inserting(&data, text, false);
        data.AddItem(text, std::move(table));
        ref.Inserted(&data, data.GetItemCount() - 1);
        return ref;
    }
    TRVTableItemInfo& AddTable(int rows, int cols)
    {
        return Insert(TRVTableItemInfo::CreateWithSize(rows, cols, &doc));
    }
    void Format() { doc.FormatAll(); }

    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
};

// Puts text into a cell (its one empty paragraph replaced).
inline void SetCellText(TRVTableCellData& cell, const std::string& text)
{
    cell.Clear();
    cell.AddTextA(text, 0, 0);
}

// A 20 x 10 picture whose left half is blue and whose right half is transparent.
inline std::unique_ptr<TRVPngGraphic> HalfTransparentPicture()
{
    qv::Bitmap pixels(20, 10);
    pixels.Fill(qv::clWhite);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            pixels.SetPixel(x, y, qv::clBlue);
    pixels.Transparent = true;
    pixels.TransparentColor = qv::clWhite;
    auto png = std::make_unique<TRVPngGraphic>();
    png->Picture.Assign(pixels);
    return png;
}

// Fails the test with the grid's first fault.
inline void ExpectGridSound(const TRVTableRows& grid)
{
    std::string fault;
    EXPECT_TRUE(grid.CheckInvariants(&fault)) << fault;
}

inline std::vector<int> Values(const TRVIntegerList& list) { return list.Values(); }
