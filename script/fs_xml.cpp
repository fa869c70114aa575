// The script engine's element-only XML tree, its reader and its writer.
#include "script/fs_xml.h"

#include "platform/Exception.h"
#include "platform/Rtl.h"
#include "platform/Variant.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace fs {

namespace {

const char* const InvalidFileFormat = "Invalid file format";

// Index of `needle` in `hay` ignoring ASCII case, or npos.
std::size_t FindTextAscii(std::string_view hay, std::string_view needle)
{
    if (needle.size() > hay.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (qv::SameText(hay.substr(i, needle.size()), needle))
            return i;
    return std::string_view::npos;
}

// Start of the attribute `name` inside `text` (at the name), and the index just after its
// opening quote; false when absent. Only a name at the start or after a blank counts.
bool LocateAttribute(std::string_view text, std::string_view name, std::size_t& nameStart, std::size_t& valueStart)
{
    std::string hay = " ";
    hay += text;
    std::string needle = " ";
    needle += name;
    needle += "=\"";
    std::size_t at = FindTextAscii(hay, needle);
    if (at == std::string_view::npos)
        return false;
    nameStart = at; // hay has one extra leading blank, so `at` is the name's index in text
    valueStart = at + needle.size() - 1;
    return true;
}

// Reads tags from a stream through a 4096-byte buffer, up to the size taken at creation.
class TfsXMLReader {
public:
    explicit TfsXMLReader(std::istream& stream)
        : m_stream(stream)
    {
        m_start = stream.tellg();
        if (m_start < 0) {
            stream.clear();
            m_start = 0;
        }
        stream.seekg(0, std::ios::end);
        std::streamoff end = stream.tellg();
        stream.seekg(m_start);
        m_size = end > m_start ? end - m_start : 0;
    }

    ~TfsXMLReader()
    {
        m_stream.clear();
        m_stream.seekg(m_start + m_position);
    }

    // Reads the next tag; false with an empty name when the stream ended outside a tag or
    // inside a comment.
    void ReadTag(std::string& name, std::string& text)
    {
        name.clear();
        text.clear();
        for (;;) {
            char c;
            do {
                if (!Next(c))
                    return;
            } while (c != '<');

            std::string tag;
            bool comment = false;
            for (;;) {
                if (!Next(c))
                    throw qv::Exception(InvalidFileFormat);
                if (c == '>')
                    break;
                if (c == '<')
                    throw qv::Exception(InvalidFileFormat);
                tag += c;
                if (tag.size() == 3 && tag == "!--") {
                    comment = true;
                    break;
                }
            }
            if (comment) {
                int hyphens = 0;
                for (;;) {
                    if (!Next(c))
                        return;
                    if (c == '-' && hyphens < 2)
                        ++hyphens;
                    else if (c == '>' && hyphens == 2)
                        break;
                    else
                        hyphens = 0;
                }
                continue;
            }
            if (!tag.empty() && tag.back() == ' ')
                tag.pop_back();
            std::size_t blank = tag.find(' ');
            if (blank == std::string::npos) {
                name = std::move(tag);
            } else {
                name = tag.substr(0, blank);
                text = tag.substr(blank + 1);
            }
            return;
        }
    }

    std::string LastTag;

private:
    bool Next(char& c)
    {
        if (m_position >= m_size)
            return false;
        if (m_index >= m_fill) {
            std::streamoff want = std::min<std::streamoff>(sizeof(m_buffer), m_size - m_position);
            m_stream.read(m_buffer, want);
            m_fill = static_cast<int>(m_stream.gcount());
            m_index = 0;
            if (m_fill <= 0) {
                m_size = m_position; // the stream was shorter than it said
                return false;
            }
        }
        c = m_buffer[m_index++];
        ++m_position;
        return true;
    }

    std::istream& m_stream;
    std::streamoff m_start = 0;
    std::streamoff m_size = 0;
    std::streamoff m_position = 0;
    char m_buffer[4096];
    int m_fill = 0;
    int m_index = 0;
};

// Reads element `item`; true when what was read ends the enclosing element.
bool ReadElement(TfsXMLReader& reader, TfsXMLItem& item, int depth)
{
    if (depth > XMLMaxDepth)
        throw qv::Exception(InvalidFileFormat);
    reader.ReadTag(item.Name, item.Text);
    reader.LastTag = item.Name;
    if (item.Name.empty() || item.Name.front() == '/')
        return true;
    if (item.Name.back() == '/') {
        item.Name.pop_back();
        return false;
    }
    if (!item.Text.empty() && item.Text.back() == '/') {
        item.Text.pop_back();
        return false;
    }
    for (;;) {
        auto child = std::make_unique<TfsXMLItem>();
        if (ReadElement(reader, *child, depth + 1))
            break;
        item.AddItem(std::move(child));
    }
    if (!reader.LastTag.empty() && !qv::SameText(reader.LastTag, "/" + item.Name))
        throw qv::Exception(InvalidFileFormat);
    return false;
}

// Collects output and hands it to the stream in pieces of more than 4096 characters.
class TfsXMLWriter {
public:
    explicit TfsXMLWriter(std::ostream& stream)
        : m_stream(stream)
    {
    }
    ~TfsXMLWriter() { Flush(); }

    void Write(std::string_view text)
    {
        m_buffer += text;
        if (m_buffer.size() > 4096)
            Flush();
    }

    void Flush()
    {
        m_stream.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_buffer.clear();
    }

private:
    std::ostream& m_stream;
    std::string m_buffer;
};

void WriteElement(TfsXMLWriter& writer, const TfsXMLItem& item)
{
    writer.Write("<");
    writer.Write(item.Name);
    if (!item.Text.empty()) {
        if (item.Text.front() != ' ')
            writer.Write(" ");
        writer.Write(item.Text);
    }
    if (item.Count() == 0) {
        writer.Write("/>");
        return;
    }
    writer.Write(">");
    for (int i = 0; i < item.Count(); ++i)
        WriteElement(writer, *item.Items(i));
    writer.Write("</");
    writer.Write(item.Name);
    writer.Write(">");
}

} // namespace

// ---- TfsXMLItem ---------------------------------------------------------------------------

TfsXMLItem::~TfsXMLItem()
{
    Clear();
}

TfsXMLItem* TfsXMLItem::Root()
{
    TfsXMLItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item;
}

void TfsXMLItem::Clear()
{
    // Children are destroyed from a moved-out list, so a child never sees a half-cleared parent.
    std::vector<std::unique_ptr<TfsXMLItem>> items = std::move(m_items);
    m_items.clear();
    for (auto& item : items)
        item->m_parent = nullptr;
}

TfsXMLItem* TfsXMLItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

TfsXMLItem* TfsXMLItem::Add()
{
    auto item = std::make_unique<TfsXMLItem>();
    TfsXMLItem* raw = item.get();
    AddItem(std::move(item));
    return raw;
}

std::unique_ptr<TfsXMLItem> TfsXMLItem::DetachChild(TfsXMLItem* child)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<TfsXMLItem> owned = std::move(*it);
            m_items.erase(it);
            owned->m_parent = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void TfsXMLItem::AddItem(TfsXMLItem* item)
{
    if (!item)
        return;
    for (TfsXMLItem* up = this; up; up = up->m_parent)
        if (up == item)
            throw qv::Exception("An XML element cannot be added to itself or to one of its descendants");
    std::unique_ptr<TfsXMLItem> owned = item->m_parent ? item->m_parent->DetachChild(item) : std::unique_ptr<TfsXMLItem>(item);
    owned->m_parent = this;
    m_items.push_back(std::move(owned));
}

void TfsXMLItem::AddItem(std::unique_ptr<TfsXMLItem> item)
{
    if (item)
        AddItem(item.release());
}

void TfsXMLItem::InsertItem(int index, TfsXMLItem* item)
{
    if (!item)
        return;
    AddItem(item);
    std::unique_ptr<TfsXMLItem> moved = std::move(m_items.back());
    m_items.pop_back();
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, std::move(moved));
}

void TfsXMLItem::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    std::unique_ptr<TfsXMLItem> doomed = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    doomed->m_parent = nullptr;
}

int TfsXMLItem::Find(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (qv::SameText(m_items[static_cast<std::size_t>(i)]->Name, name))
            return i;
    return -1;
}

TfsXMLItem* TfsXMLItem::FindItem(std::string_view name)
{
    int index = Find(name);
    if (index >= 0)
        return Items(index);
    TfsXMLItem* item = Add();
    item->Name = std::string(name);
    return item;
}

std::string TfsXMLItem::Prop(std::string_view name) const
{
    std::size_t nameStart, valueStart;
    if (!LocateAttribute(Text, name, nameStart, valueStart))
        return std::string();
    std::size_t valueEnd = Text.find('"', valueStart);
    if (valueEnd == std::string::npos)
        valueEnd = Text.size();
    return UnescapeAttribute(std::string_view(Text).substr(valueStart, valueEnd - valueStart));
}

void TfsXMLItem::SetProp(std::string_view name, std::string_view value)
{
    std::string piece(name);
    piece += "=\"";
    piece += EscapeAttribute(value);
    piece += '"';
    std::size_t nameStart, valueStart;
    if (LocateAttribute(Text, name, nameStart, valueStart)) {
        std::size_t valueEnd = Text.find('"', valueStart);
        std::size_t end = valueEnd == std::string::npos ? Text.size() : valueEnd + 1;
        Text.replace(nameStart, end - nameStart, piece);
        return;
    }
    if (!Text.empty() && Text.back() != ' ')
        Text += ' ';
    Text += piece;
}

void TfsXMLItem::CopyTree(const TfsXMLItem* source)
{
    Clear();
    if (!source || source == this)
        return;
    Name = source->Name;
    Text = source->Text;
    Data = source->Data;
    for (const auto& child : source->m_items)
        Add()->CopyTree(child.get());
}

// ---- TfsXMLDocument -----------------------------------------------------------------------

TfsXMLDocument::TfsXMLDocument()
    : m_root(std::make_unique<TfsXMLItem>())
{
}

TfsXMLDocument::~TfsXMLDocument() = default;

void TfsXMLDocument::LoadFromStream(std::istream& stream)
{
    m_root->Clear();
    TfsXMLReader reader(stream);
    std::string name, text;
    reader.ReadTag(name, text);
    if (name.compare(0, 4, "?xml") != 0)
        throw qv::Exception(InvalidFileFormat);
    ReadElement(reader, *m_root, 0);
}

void TfsXMLDocument::SaveToStream(std::ostream& stream) const
{
    TfsXMLWriter writer(stream);
    writer.Write("<?xml version=\"1.0\"?>");
    WriteElement(writer, *m_root);
}

void TfsXMLDocument::LoadFromFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw qv::Exception("Cannot open file \"" + fileName + "\"");
    LoadFromStream(file);
}

void TfsXMLDocument::SaveToFile(const std::string& fileName) const
{
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        throw qv::Exception("Cannot create file \"" + fileName + "\"");
    SaveToStream(file);
    file.flush();
    if (!file)
        throw qv::Exception("Cannot write file \"" + fileName + "\"");
}

void TfsXMLDocument::LoadFromString(std::string_view text)
{
    std::istringstream stream{std::string(text)};
    LoadFromStream(stream);
}

std::string TfsXMLDocument::SaveToString() const
{
    std::ostringstream stream;
    SaveToStream(stream);
    return stream.str();
}

// ---- Attribute escaping -------------------------------------------------------------------

std::string EscapeAttribute(std::string_view text, KeepReferences keep)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\r':
        case '\n':
        case '"':
        case '<':
        case '>':
            result += "&#";
            result += std::to_string(static_cast<unsigned char>(c));
            result += ';';
            break;
        case '&':
            if (keep == KeepReferences::Yes && (text.substr(i + 1, 1) == "#" || text.substr(i + 1, 5) == "quot;")) {
                result += "&#38;";
            } else if (text.substr(i + 1, 5) == "quot;") {
                result += "&#34;";
                i += 5;
            } else {
                result += '&';
            }
            break;
        default:
            result += c;
        }
    }
    return result;
}

std::string UnescapeAttribute(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '&') {
            result += c;
            ++i;
            continue;
        }
        if (text.substr(i + 1, 1) == "#") {
            std::size_t semicolon = text.find(';', i + 2);
            if (semicolon == std::string_view::npos) {
                result += c;
                ++i;
                continue;
            }
            std::string_view digits = text.substr(i + 2, semicolon - i - 2);
            bool valid = !digits.empty() && digits.size() <= 10;
            long long code = 0;
            for (char d : digits) {
                if (d < '0' || d > '9') {
                    valid = false;
                    break;
                }
                code = code * 10 + (d - '0');
            }
            if (!valid || code > 2147483647LL)
                throw qv::EConvertError("'" + std::string(digits) + "' is not a valid integer value");
            result += static_cast<char>(code & 0xFF);
            i = semicolon + 1;
            continue;
        }
        if (text.substr(i + 1, 5) == "quot;") {
            result += '"';
            i += 6;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

}
