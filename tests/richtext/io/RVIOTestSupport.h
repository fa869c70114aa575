// A document for the RVF and text reader and writer tests: a settable selection or page range,
// document properties, page parameters, a root flag, and a refusing insertion.
#pragma once

#include "platform/Rtl.h"
#include "richtext/core/RVDocTestSupport.h"
#include "richtext/core/RVTestSupport.h"
#include "richtext/layout/RVDocParams.h"

#include <gtest/gtest.h>

#include <sstream>

class IODoc : public TestDoc {
public:
    using TestDoc::TestDoc;

    // The range answered for the selection and page scopes; the whole document when unset.
    bool HasRange = false;
    int StartNo = 0, StartOffs = 0, EndNo = -1, EndOffs = 0;
    TCustomRVItemInfo* SelectedItem = nullptr;
    qv::TStringList Properties;
    bool HasProperties = false;
    std::unique_ptr<TRVDocParameters> Parameters;
    // InsertRVFItem refuses the first item when set.
    bool Refuse = false;

    using TestDoc::GetSelectionBounds;
    void GetSelectionBounds(int scope, int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
        TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart) override
    {
        TestDoc::GetSelectionBounds(scope, startItemNo, startOffs, endItemNo, endOffs, selectedItem, firstPart,
            lastPart);
        if (!HasRange)
            return;
        startItemNo = StartNo;
        startOffs = StartOffs;
        endItemNo = EndNo;
        endOffs = EndOffs;
        selectedItem = SelectedItem;
    }
    qv::TStringList* GetDocProperties() override { return HasProperties ? &Properties : nullptr; }
    TRVDocParameters* GetDocParameters(bool allowCreate) override
    {
        if (!Parameters && allowCreate)
            Parameters = std::make_unique<TRVDocParameters>();
        return Parameters.get();
    }
    bool InsertRVFItem(int& index, std::string& text, std::unique_ptr<TCustomRVItemInfo>& item) override
    {
        if (Refuse)
            return false;
        return TestDoc::InsertRVFItem(index, text, item);
    }
    void Select(int startNo, int startOffs, int endNo, int endOffs)
    {
        HasRange = true;
        StartNo = startNo;
        StartOffs = startOffs;
        EndNo = endNo;
        EndOffs = endOffs;
    }
};

// Every item as one line: class, style, paragraph, options, tag, hint, checkpoint and text, so
// that two documents compare item by item.
inline std::string DescribeItems(TCustomRVData& doc)
{
    std::ostringstream out;
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const TCustomRVItemInfo* item = doc.GetItem(i);
        out << item->ClassName() << ' ' << item->StyleNo << ' ' << item->ParaNo << ' ' << int(item->ItemOptions)
            << " tag=" << item->Tag.Value << (item->Tag.Text ? "/" + *item->Tag.Text : std::string())
            << " hint=" << item->Hint << " assoc=" << item->GetAssociatedTextStyleNo();
        if (item->Checkpoint)
            out << " cp=" << item->Checkpoint->Name << '/' << item->Checkpoint->RaiseEvent;
        std::string hex;
        for (unsigned char c : doc.GetItemTextRaw(i)) {
            const char* digits = "0123456789ABCDEF";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        out << " text=" << hex << '\n';
    }
    if (doc.PendingCheckpoint)
        out << "trailing cp=" << doc.PendingCheckpoint->Name << '\n';
    return out.str();
}

// Replaces the stream's content by the bytes and rewinds it.
inline TRVMemoryStream& Fill(TRVMemoryStream& stream, std::string_view bytes)
{
    stream.Clear();
    stream.WriteString(bytes);
    stream.SetPosition(0);
    return stream;
}
