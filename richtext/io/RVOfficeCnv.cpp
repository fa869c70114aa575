// Office text converters: the lists of installed converters and conversions through them.
#include "richtext/io/RVOfficeCnv.h"

#include "platform/Converters.h"
#include "platform/FormControls.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"

#include <algorithm>

namespace {

const char* const ImportKey = "SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Import";
const char* const ExportKey = "SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Export";

// The converter's registration of the application: its size, then a record with code 1 and
// the value 0x14, and a record with code 3 and the value 1.
const std::string RegistrationBlock("\x0B\x00\x06\x01\x14\x00\x00\x00\x03\x03\x01", 11);

// Values of 260 bytes or more do not fit the buffer the converter list is read with.
constexpr size_t MaxValueLength = 259;

// Accepts both kinds of slash; a path without one is returned whole.
std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Turns the registry's blank-separated extensions into dialog masks: "doc dot" becomes
// "*.doc;*.dot". Runs of blanks are skipped, and a string of blanks alone gives an empty filter.
std::string MasksOf(const std::string& extensions)
{
    std::string filter;
    size_t i = 0;
    while (i < extensions.size()) {
        const size_t start = extensions.find_first_not_of(' ', i);
        if (start == std::string::npos)
            break;
        // After the last extension find returns npos, which min brings down to the end of the
        // string.
        const size_t end = std::min(extensions.find(' ', start), extensions.size());
        if (!filter.empty())
            filter += ';';
        filter += "*." + extensions.substr(start, end - start);
        i = end;
    }
    return filter;
}

} // namespace

// --- lists ---------------------------------------------------------------------------------

TRVOfficeCnvList::TRVOfficeCnvList(const std::string& key, bool excludeHTML, TRVOfficeConverter* owner)
    : Owner(owner)
{
    try {
        LoadFromRegistry(key, excludeHTML);
    } catch (const std::exception&) {
        // What was read before the failure stays.
    }
}

// Rebuilds the list from the registry key; a key that cannot be read leaves it empty. Skipped
// entries take no place, so the index passed to Convert counts the converters kept here, not the
// registry's entries.
void TRVOfficeCnvList::LoadFromRegistry(const std::string& key, bool excludeHTML)
{
    Clear();
    qv::ConverterProvider& provider = qv::Converters();
    const auto entries = provider.ReadKey(key);
    if (!entries)
        return;
    for (const qv::ConverterRegistryEntry& entry : *entries) {
        // A converter needs a name to show, a path to load and extensions to filter by; an entry
        // lacking one of them is of no use.
        if (!entry.Opens || !entry.Name || !entry.Path || !entry.Extensions)
            continue;
        if (entry.Name->size() > MaxValueLength || entry.Path->size() > MaxValueLength
            || entry.Extensions->size() > MaxValueLength)
            continue;
        if (excludeHTML && qv::AnsiSameText(FileNamePart(*entry.Path), "HTML32.CNV"))
            continue;
        auto info = std::make_unique<TRVOfficeConverterInfo>();
        info->Name = *entry.Name;
        info->Path = *entry.Path;
        static const std::string token = "%COMMONPROGRAMFILES%";
        // The search runs on an upper-cased copy, so "%CommonProgramFiles%" is found in any
        // spelling, while the rest of the path keeps its own case.
        const size_t at = qv::AnsiUpperCase(info->Path).find(token);
        if (at != std::string::npos)
            info->Path.replace(at, token.size(), provider.EnvironmentVariable("COMMONPROGRAMFILES"));
        info->Filter = MasksOf(*entry.Extensions);
        Add(std::move(info));
    }
}

// Joins name and mask pairs with "|" as file dialogs expect, in list order. A converter "Text" for
// txt gives "Text (*.txt)|*.txt", or "Text|*.txt" without the extensions in the name.
std::string TRVOfficeCnvList::GetFilter(bool extensionsInFilter) const
{
    std::string filter;
    for (int i = 0; i < Count(); ++i) {
        const TRVOfficeConverterInfo* info = Get(i);
        if (!filter.empty())
            filter += '|';
        filter += extensionsInFilter ? info->Name + " (" + info->Filter + ")|" + info->Filter
                                     : info->Name + "|" + info->Filter;
    }
    return filter;
}

// Stores the code in the owner before throwing, as the exception carries none. Here 1 stands for a
// bad index or a library that does not load, 2 for a missing entry point and 3 for a failed start.
void TRVOfficeCnvList::Fail(int errorCode)
{
    Owner->ErrorCode = static_cast<std::int16_t>(errorCode);
    throw ERVConversionAbort();
}

void TRVOfficeCnvList::ReportProgress(int percent)
{
    if (OnConverting)
        OnConverting(*Owner, percent);
}

// Called by the converter for each piece of RTF, which is appended to Stream. If it reports 5000
// bytes for a block of 4096, 4096 are written; a count of zero or less only reports progress.
long TRVOfficeCnvList::ImportBlock(long byteCount, long percent)
{
    ReportProgress(static_cast<int>(percent));
    // The converter names the bytes it put into the block; never more than the block holds.
    if (byteCount > 0 && m_transfer) {
        const size_t count = std::min(static_cast<size_t>(byteCount), m_transfer->Size());
        Stream->Write(m_transfer->Data(), static_cast<std::int64_t>(count));
    }
    return 0;
}

// Gives the converter the next piece of RTF and returns its size, 0 at the end of the stream. For
// 10000 bytes from position 0 the pieces are 4096, 4096, 1808 and then 0, with progress 40, 81,
// 100 and 100.
long TRVOfficeCnvList::ExportBlock(long)
{
    const std::int64_t left = Stream->GetSize() - Stream->GetPosition();
    const std::int64_t count = std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(m_blockSize));
    if (count > 0) {
        // A block smaller than the piece is enlarged first, as the read would otherwise run past
        // its end.
        if (m_transfer->Size() < static_cast<size_t>(count))
            m_transfer->ReAlloc(static_cast<size_t>(count));
        Stream->ReadBuffer(m_transfer->Data(), count);
    }
    // The division relies on RunExport, which starts no conversion when m_total is zero or less.
    ReportProgress(static_cast<int>((Stream->GetPosition() - m_start) * 100 / m_total));
    return static_cast<long>(count);
}

// Loads the converter, starts it, registers the application and runs one conversion. Each failure
// leaves by an exception, so the cleanup is done by local objects, destroyed in reverse order:
// converter stopped, library released, m_transfer reset, blocks freed.
void TRVOfficeCnvList::Convert(const std::string& fileName, int index, bool import)
{
    using EntryPoint = qv::ConverterLibrary::EntryPoint;
    if (index < 0 || index >= Count())
        Fail(1);
    qv::ConverterProvider& provider = qv::Converters();
    const std::string moduleName = qv::AnsiToOem(qv::ApplicationExeName());
    const std::string oemFileName = qv::AnsiToOem(fileName);
    // One byte more than the name, for the terminating zero.
    qv::GlobalMemoryBlock nameBlock(oemFileName.size() + 1);
    std::copy(oemFileName.begin(), oemFileName.end(), nameBlock.Data());
    qv::GlobalMemoryBlock transfer(import ? 4096 : m_blockSize);
    m_transfer = &transfer;
    // The callbacks reach the block through m_transfer, which must not outlive the local block it
    // points to.
    struct TransferReset {
        qv::GlobalMemoryBlock*& transfer;
        ~TransferReset() { transfer = nullptr; }
    } reset{m_transfer};

    std::unique_ptr<qv::ConverterLibrary> library = provider.LoadLibrary(Get(index)->Path);
    if (!library)
        Fail(1);
    if (!library->Has(EntryPoint::InitConverter32))
        Fail(2);
    if (library->InitConverter32(provider.ApplicationWindow(), moduleName) == 0)
        Fail(3);
    // A started converter is always stopped, however the conversion ends.
    struct Stopper {
        qv::ConverterLibrary& library;
        ~Stopper()
        {
            if (library.Has(EntryPoint::UninitConverter))
                library.UninitConverter();
        }
    } stopper{*library};
    // Registration is optional: a converter without this entry point is used all the same.
    if (library->Has(EntryPoint::RegisterApp))
        library->RegisterApp(import && Owner->PreviewMode ? 4 : 0, RegistrationBlock);
    std::int16_t result;
    if (import) {
        if (!library->Has(EntryPoint::ForeignToRtf32))
            Fail(2);
        result = library->ForeignToRtf32(nameBlock, transfer,
            [this](long byteCount, long percent) { return ImportBlock(byteCount, percent); });
    } else {
        if (!library->Has(EntryPoint::RtfToForeign32))
            Fail(2);
        // Both arguments of the callback go unused in effect, because ExportBlock works out size
        // and progress from the stream's position.
        result = library->RtfToForeign32(nameBlock, transfer,
            [this](long, long percent) { return ExportBlock(percent); });
    }
    // Kept before the throw, so the caller finds the converter's own code in ErrorCode; 0 means
    // success.
    Owner->ErrorCode = result;
    if (result != 0)
        throw ERVConversionAbort();
}

// Clears the stream first, so that it ends up with this file's RTF alone. After a failure it may
// hold the blocks received so far.
void TRVOfficeCnvList::RunImport(const std::string& fileName, int index)
{
    Stream->Clear();
    Convert(fileName, index, true);
}

// Exports from the stream's current position, not from its start. With nothing left to read the
// converter is not started, and ExportRTFToFile still returns true.
void TRVOfficeCnvList::RunExport(const std::string& fileName, int index)
{
    m_start = Stream->GetPosition();
    m_total = Stream->GetSize() - m_start;
    if (m_total <= 0)
        return;
    // Small documents get a block of just their size, 1000 bytes for 1000; larger ones go in
    // pieces of 4096.
    m_blockSize = static_cast<size_t>(std::min<std::int64_t>(4096, m_total));
    ReportProgress(0);
    Convert(fileName, index, false);
}

// --- the component -------------------------------------------------------------------------

TRVOfficeConverter::TRVOfficeConverter() = default;
TRVOfficeConverter::~TRVOfficeConverter() = default;

// The list is read on first use and then kept, so ExcludeHTMLImportConverter has to be set before
// that.
TRVOfficeCnvList& TRVOfficeConverter::ImportConverters()
{
    if (!m_import)
        m_import = std::make_unique<TRVOfficeCnvList>(ImportKey, ExcludeHTMLImportConverter, this);
    return *m_import;
}

TRVOfficeCnvList& TRVOfficeConverter::ExportConverters()
{
    if (!m_export)
        m_export = std::make_unique<TRVOfficeCnvList>(ExportKey, ExcludeHTMLExportConverter, this);
    return *m_export;
}

bool TRVOfficeConverter::ImportFileToRTF(const std::string& fileName, int index)
{
    ErrorCode = 0;
    TRVOfficeCnvList& list = ImportConverters();
    // Stream and handler are handed over at each call, because the list is kept between calls
    // while the handler may have been changed.
    list.Stream = &Stream;
    list.OnConverting = OnConverting;
    try {
        list.RunImport(fileName, index);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The caller puts Stream at the start of the RTF beforehand; ErrorCode tells more when the result
// is false.
bool TRVOfficeConverter::ExportRTFToFile(const std::string& fileName, int index)
{
    ErrorCode = 0;
    TRVOfficeCnvList& list = ExportConverters();
    list.Stream = &Stream;
    list.OnConverting = OnConverting;
    try {
        list.RunExport(fileName, index);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Uses Stream as its working space, so RTF held there before the call is lost. If the document
// cannot be saved as RTF, no converter runs and ErrorCode stays 0.
bool TRVOfficeConverter::ExportDocumentToFile(const std::string& fileName, TCustomRVData& document, int index)
{
    ErrorCode = 0;
    Stream.Clear();
    bool result = document.SaveRTFToStream(Stream, {}, false, 0, document.GetColor(), nullptr, nullptr, nullptr,
        nullptr);
    if (result) {
        // Saving leaves the position at the end, where RunExport would find nothing to convert.
        Stream.SetPosition(0);
        result = ExportRTFToFile(fileName, index);
    }
    Stream.Clear();
    return result;
}
