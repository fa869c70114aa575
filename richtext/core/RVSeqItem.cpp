// Numbered sequence items and the sequence list.
#include "richtext/core/RVSeqItem.h"

#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <unordered_map>

// Numbers sequence items and carries them through undo, copying, RVF and RTF. RenumberSeqs walks
// the list from a given place, sets the Counter of the items that share the name found there and
// calls UpdateSeqText, which makes Text through SeqNumberToText and ApplySeqFormat. InsertSeqAfter
// only places an item and corrects the cached positions, so RenumberSeqs must follow before
// Counter and Text are right. SaveRVF and ReadRVFLine must agree on the order and number of lines.
std::string SeqNumberToText(int counter, TRVSeqType type)
{
    switch (type) {
    case rvseqDecimal: return std::to_string(counter);
    case rvseqLowerAlpha: return AnsiLowerCase(AlphaNumber(counter));
    case rvseqUpperAlpha: return AlphaNumber(counter);
    case rvseqLowerRoman: return AnsiLowerCase(RomanNumber(counter));
    case rvseqUpperRoman: return RomanNumber(counter);
    default: return {};
    }
}

// With the format "(%s)" the number text "iv" becomes "(iv)"; an empty format leaves it bare.
std::string ApplySeqFormat(const std::string& format, const std::string& numberText)
{
    if (format.empty())
        return numberText;
    try {
        return qv::Format(format, {qv::Variant(numberText)});
    } catch (const std::exception&) {
        return numberText;
    }
}

TRVSeqItemInfo::TRVSeqItemInfo(TCustomRVData* rvData)
    : TRVLabelItemInfo(rvData)
{
    StyleNo = rvsSequence;
}

TRVSeqItemInfo::TRVSeqItemInfo(TCustomRVData* rvData, const std::string& seqName, TRVSeqType numberType,
    int textStyleNo, int startFrom, bool reset)
    : TRVSeqItemInfo(rvData)
{
    SeqName = seqName.empty() ? std::string("tzozariza") : seqName;
    // The field is set directly because a virtual SetNumberType call in a constructor would not
    // reach a derived class's override.
    m_numberType = numberType;
    TextStyleNo = textStyleNo;
    StartFrom = startFrom;
    Reset = reset;
}

std::unique_ptr<TCustomRVItemInfo> TRVSeqItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVSeqItemInfo>(rvData);
}

// The type comes from the virtual GetNumberType, so notes, which override it, are numbered in the
// type they report and not in m_numberType.
std::string TRVSeqItemInfo::NumberText(int counter) const
{
    return ApplySeqFormat(FormatString, SeqNumberToText(counter, GetNumberType()));
}

void TRVSeqItemInfo::UpdateSeqText()
{
    Text = NumberText(Counter);
    Invalidate();
}

int TRVSeqItemInfo::GetIndexInList(const TRVSeqList* list)
{
    if (!list)
        return -1;
    // The cached index counts only if this very item stands there: changes earlier in the list, or
    // a different list, can leave it pointing elsewhere. Otherwise the whole list is searched.
    if (IndexInList >= 0 && IndexInList < list->Count() && list->Items[IndexInList] == this)
        return IndexInList;
    // Not found here, the item may still stand in another document's list (a sequence in a cell
    // of a note's table is numbered with the main text, the note's own items with the note): its
    // index there stays, or removing it from that list would think it in none.
    const auto it = std::find(list->Items.begin(), list->Items.end(), this);
    if (it == list->Items.end())
        return -1;
    IndexInList = static_cast<int>(it - list->Items.begin());
    return IndexInList;
}

void TRVSeqItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    TRVLabelItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
    // The list holds plain pointers, so an item that leaves the document must leave the list too.
    if (rvData)
        rvData->DeleteSeqFromList(this, false);
}

void TRVSeqItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData)
{
    TRVLabelItemInfo::MovingFromUndoList(itemNo, rvData);
    if (rvData)
        rvData->AddSeqInList(itemNo);
}

void TRVSeqItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    // A source that is no sequence item gives only what the label base class copies.
    if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&source)) {
        SetNumberType(seq->GetNumberType());
        StartFrom = seq->StartFrom;
        Reset = seq->Reset;
        SeqName = seq->SeqName;
        FormatString = seq->FormatString;
    }
    TRVLabelItemInfo::AssignProperties(source);
}

void TRVSeqItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    // The 10 counts the lines written below: name, type, reset and start, four label lines, the
    // item name and the format. A line added here needs the same place in ReadRVFLine and a higher
    // count.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + 10, paraNo, forceSameAsPrev, rvfrmHex);
    RVFWriteStringLine(stream, SeqName);
    RVFWriteLine(stream, std::to_string(static_cast<int>(GetNumberType())));
    RVFWriteLine(stream, Reset ? "1" : "0");
    RVFWriteLine(stream, std::to_string(StartFrom));
    WriteLabelLines(stream, rvData);
    RVFWriteStringLine(stream, name);
    RVFWriteStringLine(stream, FormatString);
    SaveRVFExtraProperties(stream);
}

bool TRVSeqItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int, int lineNo, int,
    std::string& name, TRVFReadLineState&)
{
    int value = 0;
    switch (lineNo) {
    case 0: SeqName = RVFDecodeLineBreaks(line); return true;
    case 1:
        // A type outside the known ones is kept, and its number text is empty.
        if (!RVFStrToInt(line, value))
            return false;
        SetNumberType(static_cast<TRVSeqType>(value));
        return true;
    case 2: Reset = line != "0"; return true;
    case 3:
        if (!RVFStrToInt(line, value))
            return false;
        StartFrom = value;
        return true;
    case 4:
    case 5:
    case 6:
    case 7: return ReadLabelLine(lineNo - 4, line, rvData);
    case 8:
        name = RVFDecodeLineBreaks(line);
        SetRVData(rvData);
        return true;
    case 9: FormatString = RVFDecodeLineBreaks(line); return true;
    default: ReadRVFExtraProperty(line); return true;
    }
}

void TRVSeqItemInfo::SaveRTF(TStream& stream, TCustomRVData&, int, const TRVRTFSaveContext&)
{
    // Switches stand apart from the name and from their arguments, blanks between: readers take
    // the name up to the first blank and a switch as "\* ROMAN".
    std::string numbering;
    // Four backslashes in the source put two in the file, which RTF reads as one, so the field
    // code becomes "SEQ name \* alphabetic". Decimal needs no switch.
    switch (GetNumberType()) {
    case rvseqLowerAlpha: numbering = " \\\\* alphabetic"; break;
    case rvseqUpperAlpha: numbering = " \\\\* ALPHABETIC"; break;
    case rvseqLowerRoman: numbering = " \\\\* roman"; break;
    case rvseqUpperRoman: numbering = " \\\\* ROMAN"; break;
    default: break;
    }
    // With Reset and StartFrom 5 the field gets the switch "\r 5"; without Reset, StartFrom is not
    // written.
    const std::string restart = Reset ? " \\\\r " + std::to_string(StartFrom) : std::string();
    RVFWrite(stream, "{\\field{\\*\\fldinst {SEQ " + EscapeRTFText(SeqName, false, true) + numbering + restart
            + " \\\\* MERGEFORMAT }}{\\fldrslt {" + EscapeRTFText(Text, false, true) + "}}}");
}

void InsertSeqAfter(TRVSeqList& list, TRVSeqItemInfo* item, TRVSeqItemInfo* previous)
{
    int index = 0;
    if (previous) {
        const int at = previous->GetIndexInList(&list);
        // No previous item means the front of the list, and one that is not in this list means the
        // end. A previous item at 2 puts the new one at 3.
        index = at < 0 ? list.Count() : at + 1;
    }
    list.Items.insert(list.Items.begin() + index, item);
    // Everything from the new item on has moved up by one, so its cached index is renewed.
    for (int i = index; i < list.Count(); ++i)
        list.Items[i]->IndexInList = i;
}

void RenumberSeqs(TRVSeqList& list, int index)
{
    // An index past the end is allowed and does nothing, as when the last item has just been
    // removed.
    if (index < 0 || index >= list.Count())
        return;
    const std::string name = AnsiLowerCase(list[index]->SeqName);
    // The nearest earlier item of the same name: found once backwards, then carried forward.
    const TRVSeqItemInfo* previous = nullptr;
    for (int i = index - 1; i >= 0 && !previous; --i)
        if (AnsiLowerCase(list[i]->SeqName) == name)
            previous = list[i];
    for (int i = index; i < list.Count(); ++i) {
        TRVSeqItemInfo* item = list[i];
        // Items of other names get their position refreshed too, but their counters stay. To
        // renumber another sequence, call again with the index of one of its items.
        item->IndexInList = i;
        if (AnsiLowerCase(item->SeqName) != name)
            continue;
        // StartFrom counts only with Reset. Three items of one name, the second with Reset and
        // StartFrom 5, get 1, 5 and 6.
        item->Counter = item->Reset ? item->StartFrom : (previous ? previous->Counter + 1 : 1);
        const std::string before = item->Text;
        item->UpdateSeqText();
        // Only a changed text is noted, so items that keep their number cause no new layout.
        if (item->Text != before)
            list.Renumbered.insert(item);
        previous = item;
    }
}
