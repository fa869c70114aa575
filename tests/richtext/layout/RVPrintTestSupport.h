// A print component bound to a source viewer and a test printer at 600 pixels per inch with fixed
// metrics (recording its pages), and helpers to build documents and read the pages, for the
// printing tests.
#pragma once

#include "platform/FontMetrics.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/core/RVDocTestSupport.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/ZozaRiza.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Text style 0 is 12 points: at 600 pixels per inch a line of the fixed metrics is 100 pixels
// tall and every character 50 wide. Paragraph styles: 0 plain, 1 kept together, 2 kept with the
// next, 3 with 100 screen pixels (625 device pixels) of space after.
struct PrintFixture {
    FixedLabelMetrics LabelMetrics;
    qv::FixedFontMetrics Metrics;
    qv::TestPrinter Printer{&Metrics};
    qv::FakePrinters Printers;
    std::unique_ptr<qv::ScopedPrinters> Scoped;
    std::unique_ptr<TRVStyle> Style;
    std::unique_ptr<TZozaRiza> Source;
    std::unique_ptr<TRVPrint> Print;

    // A sheet of width x height device pixels without unprintable edges, margins of 0 mm.
    explicit PrintFixture(int width = 2000, int height = 1000)
    {
        Printers.Device = &Printer;
        Scoped = std::make_unique<qv::ScopedPrinters>(Printers);
        Printer.Paper = qv::TSize{width, height};
        Style = std::make_unique<TRVStyle>();
        Style->TextStyles().Clear();
        for (int i = 0; i < 2; ++i) {
            TFontInfo& font = Style->TextStyles().Add();
            font.SetStandard(false);
            font.Size = 12;
        }
        Style->ParaStyles().Clear();
        for (int i = 0; i < 4; ++i)
            Style->ParaStyles().Add().SetStandard(false);
        Style->ParaStyles()[1].Options |= rvpaoKeepLinesTogether;
        Style->ParaStyles()[2].Options |= rvpaoKeepWithNext;
        Style->ParaStyles()[3].SpaceAfter = 100;
        Style->FootnotePageReset = false;
        Source = std::make_unique<TZozaRiza>();
        Source->SetStyle(Style.get());
        Source->LeftMargin = Source->RightMargin = Source->TopMargin = Source->BottomMargin = 0;
        Print = std::make_unique<TRVPrint>();
        Print->SetLeftMarginMM(0);
        Print->SetRightMarginMM(0);
        Print->SetTopMarginMM(0);
        Print->SetBottomMarginMM(0);
        Print->AssignSource(Source.get());
    }
    ~PrintFixture()
    {
        Print.reset();
        Source.reset();
    }

    TCustomRVData& Doc() { return Source->RVData(); }
    TPrintableRVData& Data() { return Print->Printable().PrintableData(); }

    // A paragraph of `lines` lines of one word each (the text width holds one word of 40 characters):
    // a blank after each word but the last, which the wrap after it drops.
    void AddParagraph(int lines, int paraNo = 0, const std::string& word = "w")
    {
        for (int i = 0; i < lines; ++i)
            Doc().AddText(word + std::to_string(i) + std::string(38 - (word.size() + 1), 'x') + (i + 1 < lines ? " " : ""),
                0, i == 0 ? paraNo : -1);
    }

    // `count` one-line paragraphs "line<first>", "line<first + 1>"…
    void AddLines(int count, int first = 0, int paraNo = 0)
    {
        for (int i = 0; i < count; ++i)
            Doc().AddText("line" + std::to_string(first + i), 0, paraNo);
    }

    // A footnote or endnote at the end of the current paragraph whose text has `lines` lines.
    template <class Note>
    Note* AddNote(int lines = 1, const std::string& word = "n")
    {
        auto note = std::make_unique<Note>(&Doc(), 0, 1, false);
        for (int i = 0; i < lines; ++i)
            note->Document->AddText(word + std::to_string(i), 0, 0);
        note->ParaNo = -1;
        Note* raw = note.get();
        Doc().AddItem("", std::move(note));
        Doc().AddSeqInList(Doc().GetItemCount() - 1);
        return raw;
    }

    // The texts drawn on each recorded page of the last job.
    std::vector<std::vector<std::string>> PrintedTexts()
    {
        std::vector<std::vector<std::string>> pages;
        if (Printer.Jobs.empty())
            return pages;
        for (const auto& page : Printer.Jobs.back().Pages) {
            std::vector<std::string> texts;
            for (const std::string& line : page)
                if (line.rfind("TextOut ", 0) == 0 || line.rfind("ExtTextOut", 0) == 0) {
                    const size_t quote = line.find('"');
                    texts.push_back(line.substr(quote + 1, line.size() - quote - 2));
                }
            pages.push_back(texts);
        }
        return pages;
    }

    // "first.part" per page: the first piece and the 1-based part (0 when the page does not begin
    // inside a part).
    std::vector<std::string> PageStarts()
    {
        std::vector<std::string> starts;
        for (int i = 0; i < Data().Pages.Count(); ++i) {
            const TRVPageInfo& page = Data().Pages.Items(i);
            starts.push_back(std::to_string(page.FirstPiece) + "." + std::to_string(page.FirstPartNo));
        }
        return starts;
    }
};

// The lines of a recorded page that begin with prefix.
inline std::vector<std::string> PageLines(const std::vector<std::string>& page, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : page)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}
