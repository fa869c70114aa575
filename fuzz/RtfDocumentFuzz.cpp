// Fuzz target for RTF files opened as the publication page opens them: the whole input is an RTF
// file read onto an empty document with the page's import settings (Unicode text where the code
// page lacks a character, styles and lists added as the text needs them), so that tables, notes,
// lists, bookmarks and pictures are built into it; nothing is laid out. The document read must
// hold together: every table's grid is sound and no cell is left without an item, every numbered
// item (note, sequence, list marker) stands in the numbering list of its document and every
// entry of a list is such an item, and the chain of bookmarks visits each bookmark of its
// document once, in item order. Written as RVF, it must read back with the same text.
#include "fuzz/FuzzDocument.h"

#include "richtext/core/RVItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/table/RVTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "document fault: %s\n", what);
    __builtin_trap();
}

void Require(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// The publication's document: its import settings and a style sheet of one text and one
// paragraph style, as the page starts with.
class PageDocument : public FuzzDocument {
public:
    PageDocument()
    {
        while (Style->TextStyles().Count() > 1)
            Style->TextStyles().Delete(Style->TextStyles().Count() - 1);
        while (Style->ParaStyles().Count() > 1)
            Style->ParaStyles().Delete(Style->ParaStyles().Count() - 1);
        Style->ListStyles().Clear();
        Props.UnicodeMode = rvruMixed;
        Props.TextStyleMode = rvrsAddIfNeeded;
        Props.ParaStyleMode = rvrsAddIfNeeded;
    }
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
};

// The numbering lists met and how many of their entries the walk found.
struct Lists {
    std::map<const TRVSeqList*, int> Seqs;
    std::map<const TRVMarkerList*, int> Markers;
};

void CheckDocument(TCustomRVData& data, Lists& lists, int depth)
{
    Require(depth <= 64, "documents nested too deeply");
    TRVStyle& style = *data.GetRVStyle();
    // The bookmarks of this document, in the order of their items.
    const TRVCPInfo* checkpoint = data.FirstCheckpoint;
    const TRVCPInfo* previous = nullptr;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        Require(item->ParaNo >= 0 && item->ParaNo < style.ParaStyles().Count(), "no such paragraph style");
        if (item->IsText())
            Require(data.GetActualStyle(*item) < style.TextStyles().Count(), "no such text style");
        if (item->Checkpoint) {
            Require(checkpoint == item->Checkpoint.get(), "bookmark chain out of item order");
            Require(checkpoint->OwnerItem == item, "bookmark of another item");
            Require(checkpoint->PrevCheckpoint == previous, "bookmark chain broken backwards");
            previous = checkpoint;
            checkpoint = checkpoint->NextCheckpoint;
        }
        if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
            const TRVSeqList* list = data.GetSeqList(false);
            Require(list && seq->IndexInList >= 0 && seq->IndexInList < list->Count()
                    && (*list)[seq->IndexInList] == seq,
                "numbered item outside its list");
            ++lists.Seqs[list];
        }
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            const TRVMarkerList* list = data.GetMarkers(false);
            Require(list && marker->IndexInList >= 0 && marker->IndexInList < list->Count()
                    && (*list)[marker->IndexInList] == marker,
                "list marker outside its list");
            ++lists.Markers[list];
        }
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            CheckDocument(*note->Document, lists, depth + 1);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            std::string fault;
            if (!table->CellGrid->CheckInvariants(&fault))
                Fail(fault.c_str());
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        Require(cell->GetItemCount() > 0, "empty cell");
                        CheckDocument(*cell, lists, depth + 1);
                    }
        }
    }
    Require(checkpoint == nullptr, "bookmark of no item in the chain");
    Require(data.LastCheckpoint == previous, "last bookmark is not the chain's end");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PageDocument doc;
    doc.LoadRTFFile(MemoryFile(std::string_view(reinterpret_cast<const char*>(data), size)));
    Lists lists;
    CheckDocument(doc, lists, 0);
    for (const auto& [list, found] : lists.Seqs)
        Require(found == list->Count(), "numbering list holds an item of no document");
    for (const auto& [list, found] : lists.Markers)
        Require(found == list->Count(), "marker list holds an item of no document");
    RequireRVFReadsBack(doc, false);
    RequireRVFReadsBack(doc, true);
    return 0;
}
