// Fuzz target for component streams: the bytes are read as a collection of text, paragraph or
// list styles (the first byte chooses), with the error handler that style tables use, and the
// styles read are written and read again, which must succeed.
#include "platform/ComponentStream.h"
#include "richtext/core/RVStyle.h"
#include "richtext/io/RVFReader.h"
#include "richtext/io/RVFWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TCustomRVInfos> MakeCollection(TRVStyle& style, unsigned kind)
{
    TRVStyle* sheet = &style;
    switch (kind % 3) {
    case 0: return std::make_unique<TFontInfos>([sheet] { return std::unique_ptr<TCustomRVInfo>(sheet->GetTextStyleClass()); }, sheet);
    case 1: return std::make_unique<TParaInfos>([sheet] { return std::unique_ptr<TCustomRVInfo>(sheet->GetParaStyleClass()); }, sheet);
    default: return std::make_unique<TRVListInfos>([sheet] { return std::unique_ptr<TCustomRVInfo>(sheet->GetListStyleClass()); }, sheet);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TRVStyle style;
    std::unique_ptr<TCustomRVInfos> read = MakeCollection(style, data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        RVFReadStyleCollection(bytes, *read, nullptr, nullptr);
    } catch (const qv::Exception&) {
        return 0;
    }
    const std::string written = RVFStyleCollectionBytes(*read, nullptr);
    std::unique_ptr<TCustomRVInfos> again = MakeCollection(style, data[0]);
    RVFReadStyleCollection(written, *again, nullptr, nullptr);
    if (again->Count() != read->Count())
        __builtin_trap();
    for (int i = 0; i < read->Count(); ++i)
        if (!again->Entry(i).IsEqualTo(read->Entry(i), false, false))
            __builtin_trap();
    return 0;
}
