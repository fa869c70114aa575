// Fuzz target for the script engine's own XML reader, which scripts use on files they name: the
// first byte gives the largest piece a read delivers (1 to 256 bytes), the rest is the text. The
// text loads from a source that hands it out in those pieces and from a string stream; both give
// the same tree, the source is left within its bytes, and the tree is copied, written and its
// attributes read.
#include "platform/Exception.h"
#include "script/fs_xml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

class PieceSource final : public fs::TfsXMLSource {
public:
    PieceSource(std::string_view bytes, int piece)
        : m_bytes(bytes)
        , m_piece(piece)
    {
    }
    std::int64_t Read(char* buffer, std::int64_t count) override
    {
        const std::int64_t n = std::clamp<std::int64_t>(std::min<std::int64_t>(count, m_piece), 0, Size() - m_position);
        std::copy_n(m_bytes.data() + m_position, n, buffer);
        m_position += n;
        return n;
    }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        const std::int64_t at = (origin == 0 ? 0 : origin == 1 ? m_position : Size()) + offset;
        if (at < 0)
            return -1;
        m_position = at;
        return at;
    }
    std::int64_t Position() const { return m_position; }

private:
    std::int64_t Size() const { return static_cast<std::int64_t>(m_bytes.size()); }
    std::string_view m_bytes;
    int m_piece;
    std::int64_t m_position = 0;
};

// The tree as saved, or the failure's text.
std::string Outcome(fs::TfsXMLDocument& doc, const std::function<void()>& load)
{
    try {
        load();
        return doc.SaveToString();
    } catch (const qv::Exception& e) {
        return std::string("error: ") + e.what() + "\n" + doc.SaveToString();
    }
}

void ReadAttributes(const fs::TfsXMLItem& root)
{
    std::vector<const fs::TfsXMLItem*> pending{&root};
    while (!pending.empty()) {
        const fs::TfsXMLItem* item = pending.back();
        pending.pop_back();
        try {
            item->Prop("text");
            item->Prop(item->Name);
        } catch (const qv::Exception&) {
            // A reference that is no number is an expected failure.
        }
        for (int i = 0; i < item->Count(); ++i)
            pending.push_back(item->Items(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int piece = data[0] + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    fs::TfsXMLDocument pieces;
    PieceSource source(text, piece);
    const std::string fromSource = Outcome(pieces, [&] { pieces.LoadFromSource(source); });
    if (source.Position() < 0 || source.Position() > static_cast<std::int64_t>(text.size()))
        std::abort();
    fs::TfsXMLDocument whole;
    const std::string fromString = Outcome(whole, [&] { whole.LoadFromString(text); });
    if (fromSource != fromString)
        std::abort();

    fs::TfsXMLDocument copy;
    copy.Root()->CopyTree(whole.Root());
    if (copy.SaveToString() != whole.SaveToString())
        std::abort();
    if (whole.Root()->Count() > 0)
        whole.Root()->CopyTree(whole.Root()->Items(0));
    ReadAttributes(*copy.Root());
    return 0;
}
