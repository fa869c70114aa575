// The objects, streams and pages of printed PDF files.
#include "platform/PdfFile.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qv {

// Reads a file from its end: the last startxref leads to the newest cross-reference section, and
// each trailer's Prev leads to an older one, until m_offsets knows where the objects lie. Objects
// are then parsed on request from their offsets, with Resolve following references through Object,
// and Object calling Resolve when a stream's length is itself a reference. StreamData builds on
// both to return decoded bytes, CollectPages flattens the page tree with them, and PdfDeflate goes
// the other way for streams to be written. Stored streams are views into the caller's bytes, which
// must outlive the object.
PdfFile::PdfFile(std::string_view data)
    : m_data(data)
{
    // startxref must begin within the last 1024 bytes: in a file of 3000 bytes, at offset 1976 or
    // later.
    const size_t tail = data.size() > 1024 ? data.size() - 1024 : 0;
    const size_t start = data.rfind("startxref");
    if (start == std::string_view::npos || start < tail)
        throw PdfUnreadable {};
    // Nine is the length of the word startxref.
    PdfLexer lexer(data, start + 9);
    const PdfValue offset = lexer.Read();
    // The range is checked as a double, since converting one that does not fit to size_t is
    // undefined.
    if (offset.Type != PdfValue::Kind::Number || offset.Number < 0 || offset.Number >= double(data.size()))
        throw PdfUnreadable {};
    m_startXref = size_t(offset.Number);
    size_t section = m_startXref;
    // Older sections, in a file updated before, give the objects the newer ones do not.
    for (int sections = 0; sections < 64; ++sections) {
        PdfValue trailer = ReadXrefSection(section);
        // The newest trailer is the one callers see; those of older sections serve for their Prev
        // alone.
        if (sections == 0)
            m_trailer = trailer;
        const PdfValue* previous = trailer.Find("Prev");
        if (!previous)
            return;
        if (previous->Type != PdfValue::Kind::Number || previous->Number < 0
            || previous->Number >= double(data.size()))
            throw PdfUnreadable {};
        section = size_t(previous->Number);
    }
    // Reached when 64 sections did not end the chain, as when a Prev leads back to a section
    // already read.
    throw PdfUnreadable {};
}

PdfValue PdfFile::Resolve(const PdfValue& value)
{
    PdfValue resolved = value;
    for (int steps = 0; resolved.Type == PdfValue::Kind::Reference; ++steps) {
        // Ends a ring of references that point to each other. An object the file lacks comes back
        // as Null, which ends the loop by itself.
        if (steps > 16)
            throw PdfUnreadable {};
        resolved = Object(resolved.RefNumber).Value;
    }
    return resolved;
}

PdfFile::Read PdfFile::Object(int number)
{
    const auto at = m_offsets.find(number);
    if (at == m_offsets.end())
        return {};
    PdfLexer lexer(m_data, at->second);
    const PdfValue objectNumber = lexer.Read();
    const PdfValue generation = lexer.Read();
    const PdfValue keyword = lexer.Read();
    // The number found at the offset must be the one asked for; otherwise the table points at
    // something else.
    if (objectNumber.Type != PdfValue::Kind::Number || int(objectNumber.Number) != number
        || generation.Type != PdfValue::Kind::Number || !keyword.IsKeyword("obj"))
        throw PdfUnreadable {};
    Read read;
    read.Value = lexer.Read();
    lexer.SkipSpace();
    if (m_data.substr(lexer.At(), 6) != "stream")
        return read;
    size_t start = lexer.At() + 6;
    // The data starts after one line ending, and CR LF counts as one. Skipping too little or too
    // much would shift the data against its Length.
    if (m_data.substr(start, 2) == "\r\n")
        start += 2;
    else if (start < m_data.size() && (m_data[start] == '\n' || m_data[start] == '\r'))
        ++start;
    const PdfValue* length = read.Value.Find("Length");
    // A Length may refer to an object that is a stream with a Length of its own, and so on. The
    // fifth stream nested this way raises, which also ends a stream whose Length is itself.
    if (!length || ++m_depth > 4) {
        throw PdfUnreadable {};
    }
    const PdfValue size = Resolve(*length);
    --m_depth;
    // start is at most the file's size here, so the subtraction cannot wrap.
    if (size.Type != PdfValue::Kind::Number || size.Number < 0 || size.Number > double(m_data.size() - start))
        throw PdfUnreadable {};
    read.Stream = m_data.substr(start, size_t(size.Number));
    return read;
}

std::string PdfFile::StreamData(const PdfValue& reference)
{
    if (reference.Type != PdfValue::Kind::Reference)
        throw PdfUnreadable {};
    const Read read = Object(reference.RefNumber);
    if (!read.Stream)
        throw PdfUnreadable {};
    const PdfValue* filter = read.Value.Find("Filter");
    if (!filter)
        return std::string(*read.Stream);
    // The filter may be a bare name or an array holding just that name; a chain of filters is
    // refused.
    const bool flate = filter->IsName("FlateDecode")
        || (filter->Type == PdfValue::Kind::Array && filter->Items.size() == 1
            && filter->Items[0].IsName("FlateDecode"));
    // Parameters can name a predictor, whose effect would still have to be undone after inflating.
    if (!flate || read.Value.Find("DecodeParms"))
        throw PdfUnreadable {};
    return Inflate(*read.Stream);
}

PdfValue PdfFile::ReadXrefSection(size_t at)
{
    PdfLexer lexer(m_data, at);
    // A cross-reference stream begins with an object number instead of this word, so such a file
    // is refused here.
    if (!lexer.Read().IsKeyword("xref"))
        throw PdfUnreadable {};
    for (;;) {
        const PdfValue first = lexer.Read();
        if (first.IsKeyword("trailer"))
            break;
        const PdfValue count = lexer.Read();
        if (first.Type != PdfValue::Kind::Number || count.Type != PdfValue::Kind::Number || first.Number < 0
            || count.Number < 0 || count.Number > double(m_data.size()))
            throw PdfUnreadable {};
        // A subsection headed "10 2" describes objects 10 and 11, one entry each.
        for (int i = 0; i < int(count.Number); ++i) {
            const PdfValue offset = lexer.Read();
            const PdfValue generation = lexer.Read();
            const PdfValue kind = lexer.Read();
            if (offset.Type != PdfValue::Kind::Number || generation.Type != PdfValue::Kind::Number
                || kind.Type != PdfValue::Kind::Keyword)
                throw PdfUnreadable {};
            const int number = int(first.Number) + i;
            // Free entries (f) and offsets past the end are not recorded, so this section adds no
            // place for those objects.
            if (kind.Text == "n" && offset.Number >= 0 && offset.Number < double(m_data.size()))
                m_offsets.emplace(number, size_t(offset.Number)); // a newer section came first
        }
    }
    PdfValue trailer = lexer.Read();
    if (trailer.Type != PdfValue::Kind::Dictionary || trailer.Find("Encrypt"))
        throw PdfUnreadable {};
    return trailer;
}


// The data of a Flate stream; a stream that does not decode whole, or decodes to more than
// any page of text holds, cannot be read.
std::string PdfFile::Inflate(std::string_view data)
{
    // 256 << 20 is 268435456 bytes, which keeps a small stream from growing without bound.
    constexpr size_t limit = size_t(256) << 20;
    // The zeroed fields make zlib use its own allocation functions.
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        throw PdfUnreadable {};
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    // zlib counts its input in a uInt, so longer data is cut to what that can hold.
    stream.avail_in = uInt(std::min<size_t>(data.size(), std::numeric_limits<uInt>::max()));
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // What was filled is the buffer less the room left: 16384 - 384 left gives 16000 bytes.
        out.append(buffer, sizeof buffer - stream.avail_out);
        // Leaving over the limit with Z_OK, or at the end of the input with Z_BUF_ERROR, fails the
        // test for Z_STREAM_END below.
        if (out.size() > limit || (status == Z_BUF_ERROR && stream.avail_in == 0))
            break;
    }
    // Comes before the status test so that zlib's memory is released when that test raises too.
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw PdfUnreadable {};
    return out;
}

// The pages under a node of the page tree, with the resources each inherits.
void CollectPages(PdfFile& file, const PdfValue& node, const PdfValue& inherited, int depth,
    std::vector<std::pair<PdfValue, PdfValue>>& pages)
{
    // The depth ends a tree whose Kids lead back to a parent; the page count bounds a tree that
    // reaches the same nodes again and again.
    if (depth > 32 || pages.size() > 100000)
        throw PdfUnreadable {};
    const PdfValue dictionary = file.Resolve(node);
    if (dictionary.Type != PdfValue::Kind::Dictionary)
        throw PdfUnreadable {};
    // A node's own Resources replace the inherited ones whole; the two are not merged.
    PdfValue resources = inherited;
    if (const PdfValue* own = dictionary.Find("Resources"))
        resources = file.Resolve(*own);
    // Having Kids makes a node a branch, which adds no page itself. Its children are visited in
    // list order, so the pages come out in reading order.
    if (const PdfValue* kids = dictionary.Find("Kids")) {
        const PdfValue list = file.Resolve(*kids);
        for (const PdfValue& kid : list.Items)
            CollectPages(file, kid, resources, depth + 1, pages);
        return;
    }
    pages.emplace_back(dictionary, resources);
}

std::string PdfDeflate(std::string_view data)
{
    // compressBound gives the worst case, so the buffer has room even for data that does not
    // shrink.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
            Z_DEFAULT_COMPRESSION)
        != Z_OK)
        throw PdfUnreadable {};
    // compress2 has set size to the bytes really written; the rest of the buffer is cut off.
    out.resize(size);
    return out;
}

}
