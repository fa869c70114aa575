// The RVF layout block.
#include "richtext/core/RVLayoutInfo.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFMisc.h"

namespace {

// Writes and reads the RVF layout block: flavour, data size, view settings for a document that is
// not nested, then the cut-paragraph part if there is one. Integers are stored with the lowest
// byte first. The hexadecimal and binary forms go through a memory stream to the same two stream
// methods, so those alone define the layout.
constexpr std::int32_t ViewSettingsSize = 25;
constexpr std::int32_t CutParagraphSize = 16;

std::int32_t ReadInt32(TStream& stream)
{
    std::int32_t value = 0;
    unsigned char bytes[4];
    stream.ReadBuffer(bytes, 4);
    // Built from the highest byte down, whatever the machine's byte order: 01 02 00 00 gives 513.
    // The shift is done unsigned to stay defined for negative values.
    for (int i = 3; i >= 0; --i)
        value = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) << 8) | bytes[i]);
    return value;
}

} // namespace

void TRVLayoutInfo::SaveToStream(TStream& stream, bool withTotalSize, bool nestedDocument) const
{
    const bool cut = FirstParaAborted != 0 || LastParaAborted != 0;
    // Six integers and one byte make 25, four integers make 16. With both parts size is 41, and
    // the total is 49 because it also counts the flavour and size fields.
    const std::int32_t size = (nestedDocument ? 0 : ViewSettingsSize) + (cut ? CutParagraphSize : 0);
    if (withTotalSize)
        stream.WriteInt32(size + 8);
    stream.WriteInt32(nestedDocument ? 1 : 0);
    stream.WriteInt32(size);
    if (!nestedDocument) {
        for (std::int32_t value : {LeftMargin, RightMargin, TopMargin, BottomMargin, MinTextWidth, MaxTextWidth})
            stream.WriteInt32(value);
        stream.Write(&BiDiMode, 1);
    }
    if (cut)
        for (std::int32_t value : {FirstParaAborted, LastParaAborted, FirstMarkerListNo, FirstMarkerLevel})
            stream.WriteInt32(value);
}

void TRVLayoutInfo::SaveAsHexLine(TStream& stream, bool nestedDocument) const
{
    TRVMemoryStream block;
    SaveToStream(block, false, nestedDocument);
    RVFWriteLine(stream, RVFStreamToHex(block));
}

void TRVLayoutInfo::LoadFromStream(TStream& stream, bool withTotalSize)
{
    if (withTotalSize)
        ReadInt32(stream);
    const std::int32_t flavour = ReadInt32(stream);
    std::int64_t size = ReadInt32(stream);
    if (flavour == 0 && size < ViewSettingsSize)
        throw EZozaRizaError("Invalid RVF format");
    // Checked before any field is stored, so a bad size leaves the record unchanged.
    if (size < 0 || size > stream.GetSize() - stream.GetPosition())
        throw EStreamError("Stream read error");
    if (flavour == 0) {
        LeftMargin = ReadInt32(stream);
        RightMargin = ReadInt32(stream);
        TopMargin = ReadInt32(stream);
        BottomMargin = ReadInt32(stream);
        MinTextWidth = ReadInt32(stream);
        MaxTextWidth = ReadInt32(stream);
        stream.ReadBuffer(&BiDiMode, 1);
        size -= ViewSettingsSize;
    }
    // True from 16 bytes on. Without this part the cut fields keep their earlier values.
    if (size > CutParagraphSize - 1) {
        FirstParaAborted = ReadInt32(stream);
        LastParaAborted = ReadInt32(stream);
        FirstMarkerListNo = ReadInt32(stream);
        FirstMarkerLevel = ReadInt32(stream);
        size -= CutParagraphSize;
    }
    // Skips what is left: of 45 bytes, 4 remain after both parts.
    stream.Seek(size, 1);
    Loaded = true;
}

void TRVLayoutInfo::LoadFromHex(std::string_view hex)
{
    TRVMemoryStream block;
    if (!RVFHexToStream(hex, block))
        throw EZozaRizaError("Invalid RVF format");
    // Writing left the position at the end of the block.
    block.SetPosition(0);
    LoadFromStream(block, false);
}

void TRVLayoutInfo::LoadFromBinary(std::string_view bytes)
{
    TRVMemoryStream block;
    block.WriteString(bytes);
    block.SetPosition(0);
    LoadFromStream(block, false);
}
