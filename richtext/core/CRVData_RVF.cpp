// The document's RVF record loop: the version record, checkpoint records and every item's
// record, written through the items and read back into the document with bounds checks.
#include "richtext/core/CRVData.h"

#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVUni.h"

#include <cstring>

std::function<bool(TCustomRVData&, TStream&, bool, qv::TColor)> TCustomRVData::RVFSaveHook;
std::function<bool(TCustomRVData&, TStream&, int&)> TCustomRVData::RVFLoadHook;

namespace {

void WriteCheckpointRecord(TStream& stream, const TRVCPInfo& cp, bool tagsArePChars)
{
    RVFWriteLine(stream, "-2 1 0 0 0 " + RVFTagToStr(tagsArePChars, cp.Tag) + " " + (cp.RaiseEvent ? "1" : "0")
            + " " + (cp.IsPersistent ? "1" : "0"));
    RVFWriteLine(stream, cp.Name);
}

// A cursor over the bytes of an RVF stream.
class RVFCursor {
public:
    explicit RVFCursor(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    size_t Position() const { return m_pos; }
    // A line ended by CR LF, LF or the end; false at the end.
    bool ReadLine(std::string& line)
    {
        if (AtEnd())
            return false;
        const size_t end = m_bytes.find('\n', m_pos);
        const size_t stop = end == std::string::npos ? m_bytes.size() : end;
        size_t lineEnd = stop;
        if (lineEnd > m_pos && m_bytes[lineEnd - 1] == '\r')
            --lineEnd;
        line.assign(m_bytes, m_pos, lineEnd - m_pos);
        m_pos = end == std::string::npos ? m_bytes.size() : end + 1;
        return true;
    }
    // A 32-bit little-endian length and that many bytes; false when the data is short.
    bool ReadBinary(std::string& body)
    {
        if (m_bytes.size() - m_pos < 4)
            return false;
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += 4;
        if (length > m_bytes.size() - m_pos)
            return false;
        body.assign(m_bytes, m_pos, length);
        m_pos += length;
        return true;
    }
    // Raw UTF-16 text ended by U+2029 (bytes 0x29 0x20 at an even offset).
    bool ReadRawUnicodeLine(std::string& text)
    {
        for (size_t p = m_pos; p + 1 < m_bytes.size(); p += 2)
            if (m_bytes[p] == 0x29 && m_bytes[p + 1] == 0x20) {
                text.assign(m_bytes, m_pos, p - m_pos);
                m_pos = p + 2;
                return true;
            }
        return false;
    }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

thread_local int t_rvfReadDepth = 0;

struct DepthGuard {
    DepthGuard() { ++t_rvfReadDepth; }
    ~DepthGuard() { --t_rvfReadDepth; }
};

} // namespace

bool TCustomRVData::SaveRVFToStream(TStream& stream, bool selectionOnly, qv::TColor color)
{
    if (RVFSaveHook)
        return RVFSaveHook(*this, stream, selectionOnly, color);
    return CoreSaveRVF(stream);
}

bool TCustomRVData::InsertRVFFromStream(TStream& stream, int& index)
{
    if (RVFLoadHook)
        return RVFLoadHook(*this, stream, index);
    return CoreLoadRVF(stream, index);
}

bool TCustomRVData::CoreSaveRVF(TStream& stream)
{
    RVFWriteLine(stream, "-8 1 3");
    const bool pchars = TagsArePChars();
    for (int i = 0; i < GetItemCount(); ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (item->Checkpoint)
            WriteCheckpointRecord(stream, *item->Checkpoint, pchars);
        item->SaveRVF(stream, *this, i, item->ParaNo, GetItemTextRaw(i), false);
    }
    if (PendingCheckpoint)
        WriteCheckpointRecord(stream, *PendingCheckpoint, pchars);
    return true;
}

bool TCustomRVData::CoreLoadRVF(TStream& stream, int& index)
{
    if (t_rvfReadDepth >= RVMaxNestingDepth)
        return false;
    DepthGuard guard;
    const std::int64_t start = stream.GetPosition();
    RVFCursor cursor(stream.ReadRest());
    auto finish = [&](bool ok) {
        stream.SetPosition(start + static_cast<std::int64_t>(cursor.Position()));
        return ok;
    };
    index = std::clamp(index, 0, GetItemCount());
    TRVStyle* rvStyle = GetRVStyle();
    const bool pchars = TagsArePChars();
    int version = 0, subVersion = 0;
    std::unique_ptr<TRVCPInfo> checkpoint;
    std::string header;
    while (cursor.ReadLine(header)) {
        if (header.empty())
            continue;
        std::string_view fields(header);
        int styleNo = 0, lineCount = 0, paraNo = 0, options = 0, readMode = 0;
        if (!RVFReadTextStyleNo(rvStyle, fields, styleNo))
            return finish(false);
        if (styleNo == rvsVersionInfo) {
            if (!RVFReadInteger(fields, version) || !RVFReadInteger(fields, subVersion))
                return finish(false);
            continue;
        }
        if (!RVFReadInteger(fields, lineCount) || lineCount < 0 || !RVFReadParaStyleNo(rvStyle, fields, paraNo))
            return finish(false);
        if (version > 0 && subVersion > 1 && !RVFReadInteger(fields, options))
            return finish(false);
        if (!RVFReadInteger(fields, readMode))
            return finish(false);
        TRVTag tag;
        if (!RVFReadTag(fields, pchars, version > 1 || subVersion > 2, tag))
            return finish(false);
        if (styleNo == rvsCheckpoint) {
            auto cp = std::make_unique<TRVCPInfo>();
            cp->Tag = std::move(tag);
            int raise = 0, persistent = 0;
            if (RVFReadInteger(fields, raise))
                RVFReadInteger(fields, persistent);
            cp->RaiseEvent = raise != 0;
            cp->IsPersistent = persistent != 0;
            for (int j = 0; j < lineCount; ++j) {
                std::string line;
                if (!cursor.ReadLine(line))
                    return finish(false);
                if (j == 0)
                    cp->Name = line;
            }
            checkpoint = std::move(cp);
            continue;
        }
        if (styleNo == rvsBack || styleNo == rvsDocProperty) {
            // Background and document-property records belong to the import/export layer.
            for (int j = 0; j < lineCount; ++j) {
                std::string line;
                if (!cursor.ReadLine(line))
                    return finish(false);
            }
            continue;
        }
        std::unique_ptr<TCustomRVItemInfo> item = CreateItemOfKind(styleNo, this);
        if (!item)
            return finish(false);
        item->BeforeLoading(rvlfRVF);
        item->ItemOptions = static_cast<TRVItemOptions>(options & 0x0F);
        item->ParaNo = paraNo;
        item->Tag = std::move(tag);
        if (!item->ReadRVFHeaderTail(fields, this))
            return finish(false);
        std::vector<std::string> texts;
        std::string name;
        if (item->IsText()) {
            const int actual = ResolveStyleNo(styleNo, paraNo);
            const bool unicode = rvStyle && actual < rvStyle->TextStyles().Count()
                && rvStyle->TextStyles()[actual].Unicode;
            if (unicode)
                item->ItemOptions |= rvioUnicode;
            else
                item->ItemOptions &= ~rvioUnicode;
            for (int j = 0; j < lineCount; ++j) {
                std::string line;
                if (unicode && readMode == rvfrmHex) {
                    if (!cursor.ReadRawUnicodeLine(line))
                        return finish(false);
                } else {
                    if (!cursor.ReadLine(line))
                        return finish(false);
                    if (unicode && readMode == rvfrmUnicodeHex) {
                        if (line.size() % 2)
                            return finish(false);
                        std::string raw = RVFHexToString(line);
                        if (raw.size() * 2 != line.size())
                            return finish(false);
                        line = std::move(raw);
                    } else if (unicode)
                        line = AnsiToRawUnicode(GetStyleCodePage(actual), line);
                }
                texts.push_back(std::move(line));
            }
            if (texts.empty())
                texts.emplace_back();
        } else {
            TRVFReadLineState state;
            const bool readsOwn = item->GetBoolValue(2);
            for (int j = 0; j < lineCount; ++j) {
                std::string line;
                const bool ok = state.NextLineMode == 1 ? cursor.ReadBinary(line) : cursor.ReadLine(line);
                if (!ok)
                    return finish(false);
                state.NextLineMode = 0;
                if (!readsOwn || state.ReadState == 2)
                    continue;
                if (!item->ReadRVFLine(line, this, readMode, j, lineCount, name, state))
                    return finish(false);
            }
            texts.push_back(name);
        }
        item->AfterLoading(rvlfRVF);
        if (!item->GetBoolValue(1))
            continue;
        for (size_t j = 0; j < texts.size(); ++j) {
            std::unique_ptr<TCustomRVItemInfo> piece;
            if (j + 1 < texts.size()) {
                piece = CloneItem(*item, this, false);
                piece->ItemOptions = item->ItemOptions;
                item->ItemOptions &= rvioUnicode;
            } else
                piece = std::move(item);
            TCustomRVItemInfo* raw = piece.get();
            if (j == 0 && checkpoint) {
                raw->Checkpoint = std::move(checkpoint);
                raw->Checkpoint->OwnerItem = raw;
                raw->Checkpoint->ItemNo = index;
            }
            std::string text = std::move(texts[j]);
            InsertRVFItem(index, text, piece);
            if (TRVCPInfo* cp = raw->Checkpoint.get(); cp && cp->OwnerItem == raw && !cp->NextCheckpoint
                && !cp->PrevCheckpoint && FirstCheckpoint != cp) {
                cp->ItemNo = index;
                ++CheckpointCount;
                InsertCheckpointInChain(cp, index);
            }
            ++index;
        }
    }
    if (checkpoint && !PendingCheckpoint) {
        PendingCheckpoint = std::move(checkpoint);
        ++CheckpointCount;
    }
    return finish(true);
}

std::function<void(TCustomRVData&, TStream&, const TRVRTFSaveContext&)> TCustomRVData::RTFSaveHook;

void TCustomRVData::SaveRTFToStream(TStream& stream, const TRVRTFSaveContext& context)
{
    if (RTFSaveHook) {
        RTFSaveHook(*this, stream, context);
        return;
    }
    TRVStyle* rvStyle = GetRVStyle();
    for (int i = 0; i < GetItemCount(); ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (i > 0 && item->IsParaStart())
            RVFWrite(stream, "\\par ");
        else if (i > 0 && item->GetBR())
            RVFWrite(stream, "\\line ");
        if (item->IsText()) {
            if (item->IsUnicode())
                RTFWriteUnicodeText(stream, GetItemTextRaw(i), rvStyle ? rvStyle->DefCodePage : 0,
                    GetRTFOptions() & rvrtfDuplicateUnicode, false);
            else
                RVFWrite(stream, EscapeRTFText(GetItemTextRaw(i), false, true));
        } else
            item->SaveRTF(stream, *this, i, context);
    }
}

void TCustomRVData::MakeRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides)
{
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->FillRTFTables(colors, listOverrides, *this);
}

std::function<int(TCustomRVData&, const std::string&)> TCustomRVData::RTFFileReader;

int TCustomRVData::LoadRTFFile(const std::string& fileName)
{
    if (!RTFFileReader)
        return 6;
    const int last = GetItemCount() - 1;
    int result = 9;
    try {
        result = RTFFileReader(*this, fileName);
    } catch (const std::exception&) {
        result = 9;
    }
    MergeAdjacentTextItems(std::max(last, 0), GetItemCount() - 1);
    return result;
}

bool TCustomRVData::SaveSubDocRVFToStream(TStream& stream)
{
    TRVMemoryStream body;
    if (!SaveRVFToStream(body, false, qv::clNone))
        return false;
    RVFWriteStreamWithSize(body, stream);
    return true;
}
