// The objects of a PDF file as Qt's PDF writer writes it, read through its cross-reference
// sections (an updated file's older sections too), its streams decoded, and its page tree.
#pragma once

#include "platform/PdfLexer.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The objects of a file through its cross-reference tables. Does not own the file's bytes. Every
// member raises PdfUnreadable for what it cannot follow (a damaged or encrypted file, an object
// stream, a filter other than Flate).
class PdfFile {
public:
    explicit PdfFile(std::string_view data);

    const PdfValue& Trailer() const { return m_trailer; }
    size_t StartXref() const { return m_startXref; }

    // The value that `value` refers to (itself when it is no reference); Null for an object the
    // file does not have.
    PdfValue Resolve(const PdfValue& value);

    struct Read {
        PdfValue Value;
        std::optional<std::string_view> Stream; // the stream's data as stored
    };
    // Object `number`; an empty Read when the file has no such object.
    Read Object(int number);

    // The data of a stream object, decoded.
    std::string StreamData(const PdfValue& reference);

private:
    PdfValue ReadXrefSection(size_t at);
    static std::string Inflate(std::string_view data);

    std::string_view m_data;
    std::map<int, size_t> m_offsets;
    PdfValue m_trailer;
    size_t m_startXref = 0;
    int m_depth = 0;
};

// The data compressed as a Flate stream holds it.
std::string PdfDeflate(std::string_view data);

// Appends the pages under a node of the page tree, each with the resources it inherits.
void CollectPages(PdfFile& file, const PdfValue& node, const PdfValue& inherited, int depth,
    std::vector<std::pair<PdfValue, PdfValue>>& pages);

}
