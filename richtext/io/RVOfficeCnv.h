// Office text converters: the installed converters of each direction, their file-dialog filters,
// and conversions between a foreign file and RTF in a memory stream.
#pragma once

#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCustomRVData;
class TRVOfficeConverter;

namespace qv {
class GlobalMemoryBlock;
}

// One installed converter.
class TRVOfficeConverterInfo {
public:
    std::string Name;
    // The converter library, with "%COMMONPROGRAMFILES%" expanded.
    std::string Path;
    // The file masks: "*." and each extension, joined by ";".
    std::string Filter;
};

// The silent end of a failed conversion; the converter component's ErrorCode tells why.
class ERVConversionAbort : public qv::Exception {
public:
    ERVConversionAbort()
        : qv::Exception("Operation aborted")
    {
    }
};

using TConvertingEvent = std::function<void(TRVOfficeConverter& sender, int percent)>;

// The converters of one direction, in the order the system lists them, and the state of a
// conversion while one runs. Does not own the stream or the component.
class TRVOfficeCnvList : public TRVList<TRVOfficeConverterInfo> {
public:
    // Loads the list; a failure while loading leaves it empty or partial.
    TRVOfficeCnvList(const std::string& key, bool excludeHTML, TRVOfficeConverter* owner);

    // Reads the converters of a key: entries with a missing value or one of 260 bytes or more are
    // left out, and so is the library HTML32.CNV (any case) when excludeHTML is set.
    void LoadFromRegistry(const std::string& key, bool excludeHTML);
    // "Name|Filter" per converter joined by "|"; with extensions "Name (Filter)|Filter".
    std::string GetFilter(bool extensionsInFilter) const;
    // Converter number index turns the file into RTF appended to Stream, or writes Stream's RTF
    // from its position on into the file. A failure sets the owner's ErrorCode and raises
    // ERVConversionAbort.
    void RunImport(const std::string& fileName, int index);
    void RunExport(const std::string& fileName, int index);

    TRVMemoryStream* Stream = nullptr;
    TConvertingEvent OnConverting;
    TRVOfficeConverter* Owner;

private:
    void Fail(int errorCode);
    void Convert(const std::string& fileName, int index, bool import);
    long ImportBlock(long byteCount, long percent);
    long ExportBlock(long percent);
    void ReportProgress(int percent);

    qv::GlobalMemoryBlock* m_transfer = nullptr;
    std::int64_t m_start = 0;
    std::int64_t m_total = 0;
    std::size_t m_blockSize = 4096;
};

// The converter component: the two lists, read once when first asked for, and the RTF in
// transit.
class TRVOfficeConverter {
public:
    TRVOfficeConverter();
    ~TRVOfficeConverter();
    TRVOfficeConverter(const TRVOfficeConverter&) = delete;
    TRVOfficeConverter& operator=(const TRVOfficeConverter&) = delete;

    bool ExcludeHTMLImportConverter = false;
    bool ExcludeHTMLExportConverter = false;
    // The application registers in preview mode on import.
    bool PreviewMode = false;
    bool ExtensionsInFilter = false;
    TConvertingEvent OnConverting;
    TRVMemoryStream Stream;
    // 0 success, 1 the library did not load, 2 an entry point is missing, 3 the converter
    // refused to start; any other value is the converter's own result.
    std::int16_t ErrorCode = 0;

    TRVOfficeCnvList& ImportConverters();
    TRVOfficeCnvList& ExportConverters();
    std::string GetImportFilter() { return ImportConverters().GetFilter(ExtensionsInFilter); }
    std::string GetExportFilter() { return ExportConverters().GetFilter(ExtensionsInFilter); }
    // The file as RTF in Stream; false when the conversion failed.
    bool ImportFileToRTF(const std::string& fileName, int index);
    // Stream's RTF from its position to its end into the file.
    bool ExportRTFToFile(const std::string& fileName, int index);
    // The whole document as RTF into the file; Stream is empty afterwards. False when the RTF
    // could not be made or the conversion failed.
    bool ExportDocumentToFile(const std::string& fileName, TCustomRVData& document, int index);

private:
    std::unique_ptr<TRVOfficeCnvList> m_import;
    std::unique_ptr<TRVOfficeCnvList> m_export;
};
