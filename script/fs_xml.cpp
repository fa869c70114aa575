// The script engine's element-only XML tree, its reader and its writer.
#include "script/fs_xml.h"

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Reflection.h"
#include "platform/Rtl.h"
#include "platform/Variant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    // A blank is put in front of both the text and the name, so one search covers a name at the
    // very start and a name after a blank. For the text a="1" name="x" and the name "name", the
    // needle is 7 characters long and is found at 6, which gives nameStart 6 and valueStart 6 + 7
    // - 1 = 12, the x.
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

// Reads tags from a source through a 4096-byte buffer, up to the size taken at creation.
class TfsXMLReader {
public:
    explicit TfsXMLReader(TfsXMLSource& source)
        : m_source(source)
    {
        // Reading may begin in the middle of a source, so the start is kept and positions are
        // counted from it. A source that cannot seek answers -1 to both calls: the start becomes
        // 0, the size 0, and the source reads as empty.
        m_start = std::max<std::int64_t>(source.Seek(0, 1), 0);
        const std::int64_t end = source.Seek(0, 2);
        source.Seek(m_start, 0);
        m_size = end > m_start ? end - m_start : 0;
    }

    // The buffer reads ahead by up to 4096 bytes, so the source is moved back to just after the
    // last character handed out. This also happens when an exception ends the reading. The source
    // must therefore outlive the reader.
    ~TfsXMLReader() { m_source.Seek(m_start + m_position, 0); }

    // Reads the next tag; false with an empty name when the stream ended outside a tag or
    // inside a comment.
    void ReadTag(std::string& name, std::string& text)
    {
        name.clear();
        text.clear();
        for (;;) {
            char c;
            // Whatever stands before the next '<' is dropped here, which is why text between tags
            // does not reach the tree.
            do {
                if (!Next(c))
                    return;
            } while (c != '<');

            std::string tag;
            bool comment = false;
            for (;;) {
                // An end of input is accepted between tags but not within one, so a tag cut off
                // before its '>' raises.
                if (!Next(c))
                    throw qv::Exception(InvalidFileFormat);
                if (c == '>')
                    break;
                // Quotes get no special treatment: a raw '<' in an attribute value raises and a
                // raw '>' ends the tag there. Values must have both escaped, as EscapeAttribute
                // does.
                if (c == '<')
                    throw qv::Exception(InvalidFileFormat);
                tag += c;
                // The test is made while the tag is still being collected, because a comment may
                // itself contain '<' and '>', which the normal loop would take for faults or for
                // the end of the tag.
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
            // The name ends at the first blank and the rest is kept raw. A self-closing slash is
            // left for ReadElement: "b/" arrives as a name, while b c="1"/ arrives as the name b
            // and the text c="1"/.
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
        // m_position counts characters handed out, not bytes fetched; the size limit and the
        // destructor's seek both depend on that.
        if (m_position >= m_size)
            return false;
        if (m_index >= m_fill) {
            const std::int64_t want = std::min<std::int64_t>(sizeof(m_buffer), m_size - m_position);
            // The source's answer is forced into 0..want, so a negative or too large count cannot
            // push m_index beyond the buffer.
            m_fill = static_cast<int>(std::clamp<std::int64_t>(m_source.Read(m_buffer, want), 0, want));
            m_index = 0;
            if (m_fill <= 0) {
                m_size = m_position; // the source was shorter than it said
                return false;
            }
        }
        c = m_buffer[m_index++];
        ++m_position;
        return true;
    }

    TfsXMLSource& m_source;
    std::int64_t m_start = 0;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    char m_buffer[4096];
    int m_fill = 0;
    int m_index = 0;
};

// Reads element `item`; true when what was read ends the enclosing element.
bool ReadElement(TfsXMLReader& reader, TfsXMLItem& item, int depth)
{
    // Each nesting level is one recursive call, so this limit bounds the use of the call stack.
    // The root is read at depth 0, and a closing tag is read one level deeper than the element it
    // closes.
    if (depth > XMLMaxDepth)
        throw qv::Exception(InvalidFileFormat);
    reader.ReadTag(item.Name, item.Text);
    // The closing tag is met by the call that was meant to read another child; LastTag carries its
    // name up to the element being closed. In <a><b/></a>, b is added to a, the next child reads
    // "/a" and returns true, that child is dropped, and a compares LastTag with "/a".
    reader.LastTag = item.Name;
    if (item.Name.empty() || item.Name.front() == '/')
        return true;
    // No blank stood before the slash, as in <b/>. The name keeps at least one character after the
    // pop, because names starting with '/' have already returned.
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
        // A child joins its parent after it has been read completely. When an exception unwinds
        // the calls, the unfinished elements below the root vanish and the root keeps its finished
        // children.
        item.AddItem(std::move(child));
    }
    // An empty LastTag means that the input ended: the elements still open are then closed without
    // an exception, so <a><b> loads as a holding b. The comparison ignores case, so </A> closes
    // <a>.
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
    // Up to 4096 characters may still wait in the buffer, so the stream is complete once the
    // writer has been destroyed.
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

void WriteStartTag(TfsXMLWriter& writer, const TfsXMLItem& item)
{
    writer.Write("<");
    writer.Write(item.Name);
    // Name and Text are written as they stand, without escaping; whoever fills Text directly must
    // have escaped the values. A leading blank already in Text is not doubled.
    if (!item.Text.empty()) {
        if (item.Text.front() != ' ')
            writer.Write(" ");
        writer.Write(item.Text);
    }
    // The tag closes itself exactly when there are no children. WriteElement relies on this: it
    // puts an element on its list, and so writes a closing tag, under the same condition.
    writer.Write(item.Count() == 0 ? "/>" : ">");
}

// Writes the element and its tree, the open elements kept on a list of their own rather than
// on the call stack.
void WriteElement(TfsXMLWriter& writer, const TfsXMLItem& root)
{
    WriteStartTag(writer, root);
    // Each open element with the index of its next child to write.
    std::vector<std::pair<const TfsXMLItem*, int>> open;
    if (root.Count() > 0)
        open.emplace_back(&root, 0);
    while (!open.empty()) {
        // An element comes off the list when its next index reaches its child count. For a holding
        // b and c, with d inside c, the output is <a><b/><c><d/></c></a>.
        auto& [item, next] = open.back();
        if (next == item->Count()) {
            writer.Write("</");
            writer.Write(item->Name);
            writer.Write(">");
            open.pop_back();
            continue;
        }
        // The index must advance before emplace_back, which may move the list's storage and leave
        // item and next dangling. The child reference stays valid because it points into the tree,
        // not into the list.
        const TfsXMLItem& child = *item->Items(next++);
        WriteStartTag(writer, child);
        if (child.Count() > 0)
            open.emplace_back(&child, 0);
    }
}

// A standard input stream as a source.
class TfsStreamSource final : public TfsXMLSource {
public:
    explicit TfsStreamSource(std::istream& stream)
        : m_stream(stream)
    {
    }
    std::int64_t Read(char* buffer, std::int64_t count) override
    {
        m_stream.read(buffer, static_cast<std::streamsize>(count));
        return static_cast<std::int64_t>(m_stream.gcount());
    }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        // A read that hit the end leaves the stream in a failed state in which seekg does nothing,
        // so the flags are cleared before moving.
        m_stream.clear();
        m_stream.seekg(static_cast<std::streamoff>(offset),
            origin == 0 ? std::ios::beg : origin == 1 ? std::ios::cur : std::ios::end);
        const std::streamoff at = m_stream.tellg();
        if (at < 0) {
            m_stream.clear();
            return -1;
        }
        return static_cast<std::int64_t>(at);
    }

private:
    std::istream& m_stream;
};

// A file opened for reading as a source; owns the open file.
class TfsFileSource final : public TfsXMLSource {
public:
    // Opens without waiting for a writer, so that a pipe in the file's place reads as empty
    // instead of blocking; a folder is refused as the system refuses to read it.
    explicit TfsFileSource(const std::string& fileName)
    {
        int error = 0;
        // The system call would stop at an embedded zero character and open a file of a different,
        // shorter name, so such a name is reported as not found.
        if (fileName.empty() || fileName.find('\0') != std::string::npos)
            error = ENOENT;
        else if ((m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) < 0)
            error = errno;
        struct stat info {};
        // Opening a folder for reading succeeds on its own, so the refusal needs this separate
        // check.
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode))
            error = EISDIR;
        if (error != 0)
            throw qv::EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
    }
    ~TfsFileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TfsFileSource(const TfsFileSource&) = delete;
    TfsFileSource& operator=(const TfsFileSource&) = delete;

    std::int64_t Read(char* buffer, std::int64_t count) override
    {
        // A read interrupted by a signal is repeated. Other errors count as 0 bytes, which the
        // reader takes as the end of the data.
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(std::max<std::int64_t>(count, 0)));
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 ? 0 : static_cast<std::int64_t>(got);
        }
    }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        // A pipe has no position, so lseek fails and the -1 makes the reader see a size of 0.
        const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
        return at < 0 ? -1 : static_cast<std::int64_t>(at);
    }

private:
    int m_fd = -1;
};

} // namespace

// ---- TfsXMLItem ---------------------------------------------------------------------------

TfsXMLItem::~TfsXMLItem()
{
    // The children go first, so those that report their destruction do so before this element
    // does.
    Clear();
    if (m_reportDestruction)
        qv::Reflection::ObjectDestroyed(this);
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
    // The tree is taken apart from a list of its own: each item loses its children before it is
    // destroyed, so freeing a tree of any depth never recurses, and no child sees a half-cleared
    // parent.
    std::vector<std::unique_ptr<TfsXMLItem>> pending = std::move(m_items);
    // The list is empty before the first child is destroyed, so code called by a destruction
    // report finds no dying child here.
    m_items.clear();
    while (!pending.empty()) {
        std::unique_ptr<TfsXMLItem> item = std::move(pending.back());
        pending.pop_back();
        item->m_parent = nullptr;
        for (auto& child : item->m_items)
            pending.push_back(std::move(child));
        // The moved-out entries are removed so that the item's own Clear, run by its destructor at
        // the end of this pass, finds nothing and goes no deeper.
        item->m_items.clear();
    }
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
    item->m_parent = this;
    m_items.push_back(std::move(item));
    // The list holds pointers, so the returned address stays valid while later children are added
    // or the list is reordered.
    return m_items.back().get();
}

// Takes the child out without destroying it and passes ownership to the caller; the result is null
// when the pointer is not in this list.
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
    // Only an element with children can be an ancestor of another: a leaf needs no walk up.
    if (item == this || item->Count() > 0)
        for (TfsXMLItem* up = this; up; up = up->m_parent)
            if (up == item)
                throw qv::Exception("An XML element cannot be added to itself or to one of its descendants");
    // An item with a parent is taken from its list first, otherwise two lists would own it. With
    // children a and b, adding a again first leaves b and then gives b, a. Detaching resets the
    // parent, so the new one is set afterwards.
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
    // The index applies to the list after the item has left its old place. With a, b, c, inserting
    // a at 1 passes through b, c, a and then b, c, and ends as b, a, c. A refused AddItem raises
    // before anything moves.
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
    // The child leaves the list before it is destroyed at the end of the function, so a
    // destruction report sees the list without it.
    std::unique_ptr<TfsXMLItem> doomed = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    doomed->m_parent = nullptr;
}

int TfsXMLItem::Find(std::string_view name) const
{
    // Names are ANSI text compared without case for every letter of the code page ("čas" finds
    // "Čas"); names of ASCII letters alone, the grammar's, need no case tables.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string upper = ascii ? std::string() : qv::AnsiUpperCase(name);
    for (int i = 0; i < Count(); ++i) {
        const std::string& child = m_items[static_cast<std::size_t>(i)]->Name;
        // Names of another length are dismissed by the size test before any conversion to upper
        // case.
        if (child.size() == name.size() && (ascii ? qv::SameText(child, name) : qv::AnsiUpperCase(child) == upper))
            return i;
    }
    return -1;
}

TfsXMLItem* TfsXMLItem::FindItem(std::string_view name)
{
    int index = Find(name);
    if (index >= 0)
        return Items(index);
    // A failed lookup changes the tree, so code that merely tests for a name should call Find
    // instead.
    TfsXMLItem* item = Add();
    item->Name = std::string(name);
    return item;
}

std::string TfsXMLItem::Prop(std::string_view name) const
{
    std::size_t nameStart, valueStart;
    if (!LocateAttribute(Text, name, nameStart, valueStart))
        return std::string();
    // A raw quote cannot be part of an escaped value, so the next one ends it; without one the
    // value runs to the end of Text. An absent attribute and an empty one both give an empty
    // string, and a malformed reference raises from UnescapeAttribute.
    std::size_t valueEnd = Text.find('"', valueStart);
    if (valueEnd == std::string::npos)
        valueEnd = Text.size();
    return UnescapeAttribute(std::string_view(Text).substr(valueStart, valueEnd - valueStart));
}

void TfsXMLItem::SetProp(std::string_view name, std::string_view value)
{
    std::string piece(name);
    piece += "=\"";
    // Escaping uses the default mode, so references in the value stay live: setting &#65; reads
    // back as A.
    piece += EscapeAttribute(value);
    piece += '"';
    std::size_t nameStart, valueStart;
    if (LocateAttribute(Text, name, nameStart, valueStart)) {
        std::size_t valueEnd = Text.find('"', valueStart);
        // The replaced range includes the closing quote but not the blank after it. In a="1"
        // b="2", setting a to x replaces 0 to 5 and gives a="x" b="2". The name is rewritten in
        // the caller's case.
        std::size_t end = valueEnd == std::string::npos ? Text.size() : valueEnd + 1;
        Text.replace(nameStart, end - nameStart, piece);
        return;
    }
    // LocateAttribute finds a name at the start or after a blank, so an appended attribute needs
    // this separator.
    if (!Text.empty() && Text.back() != ' ')
        Text += ' ';
    Text += piece;
}

void TfsXMLItem::CopyChildren(const TfsXMLItem& from, TfsXMLItem& to)
{
    // Pairs of a copied element and its copy whose children are still to copy.
    std::vector<std::pair<const TfsXMLItem*, TfsXMLItem*>> pending{{&from, &to}};
    while (!pending.empty()) {
        // The pair is copied out before pop_back, since a reference to it would dangle. Taking the
        // last pair first does not disturb sibling order, because all children of one element are
        // added in a single pass.
        const auto [source, target] = pending.back();
        pending.pop_back();
        for (const auto& child : source->m_items) {
            TfsXMLItem* copy = target->Add();
            copy->Name = child->Name;
            copy->Text = child->Text;
            copy->Data = child->Data;
            if (!child->m_items.empty())
                pending.emplace_back(child.get(), copy);
        }
    }
}

void TfsXMLItem::CopyTree(const TfsXMLItem* source)
{
    // A source inside this tree would go with Clear: it is copied first.
    std::unique_ptr<TfsXMLItem> kept;
    if (source && source != this) {
        for (const TfsXMLItem* up = source->m_parent; up; up = up->m_parent)
            if (up == this) {
                kept = std::make_unique<TfsXMLItem>();
                kept->Name = source->Name;
                kept->Text = source->Text;
                kept->Data = source->Data;
                CopyChildren(*source, *kept);
                // The copy lives until the function returns, so source stays valid through Clear
                // and the final CopyChildren.
                source = kept.get();
                break;
            }
    }
    Clear();
    if (!source || source == this)
        return;
    Name = source->Name;
    Text = source->Text;
    Data = source->Data;
    CopyChildren(*source, *this);
}

// ---- TfsXMLDocument -----------------------------------------------------------------------

TfsXMLDocument::TfsXMLDocument()
    : m_root(std::make_unique<TfsXMLItem>())
{
}

TfsXMLDocument::~TfsXMLDocument() = default;

void TfsXMLDocument::LoadFromStream(std::istream& stream)
{
    TfsStreamSource source(stream);
    LoadFromSource(source);
}

void TfsXMLDocument::LoadFromSource(TfsXMLSource& source)
{
    // The old children go before the declaration is checked, so input that is then rejected does
    // not bring them back.
    m_root->Clear();
    TfsXMLReader reader(source);
    std::string name, text;
    reader.ReadTag(name, text);
    // Just the first four characters of the name are compared. The version and an encoding, if
    // given, are not looked at, and bytes are taken as they are.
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
    // The file is opened before the root is touched, so a failed open leaves the present tree as
    // it was.
    TfsFileSource file(fileName);
    LoadFromSource(file);
}

void TfsXMLDocument::SaveToFile(const std::string& fileName) const
{
    // The whole text is built in memory before the file is written.
    qv::WriteFileReplacing(fileName, SaveToString());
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
        // These characters would break reading: '<' raises and '>' ends the tag in ReadTag, and
        // '"' ends the value in Prop.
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
            // With Yes, &quot; is written as &#38;quot; and reads back as &quot;, because
            // UnescapeAttribute does not look again at a character it has produced. At the last
            // character substr(i + 1) is empty rather than out of range.
            if (keep == KeepReferences::Yes && (text.substr(i + 1, 1) == "#" || text.substr(i + 1, 5) == "quot;")) {
                result += "&#38;";
            } else if (text.substr(i + 1, 5) == "quot;") {
                result += "&#34;";
                // Together with the loop's own step this passes the six characters of &quot;.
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
            // The semicolon may stand anywhere later in the text, and everything up to it must be
            // digits: a&#b stays as it is, while a&#b;c and &#; raise.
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
            // Codes above 255 wrap: 300 & 0xFF is 44, a comma.
            result += static_cast<char>(code & 0xFF);
            i = semicolon + 1;
            continue;
        }
        if (text.substr(i + 1, 5) == "quot;") {
            result += '"';
            i += 6;
            continue;
        }
        // Other named references, such as &amp; and &lt;, are not decoded and come through letter
        // by letter.
        result += c;
        ++i;
    }
    return result;
}

}
