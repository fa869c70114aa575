// The string list: sorted or unsorted lines with the runtime's Text, CommaText and Name=Value forms.
#include "platform/Rtl.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

namespace qv {

// Sort, Find and the searches by line or name all compare through here. The order of a sorted list
// is valid only for the current case setting.
int TStringList::CompareStrings(std::string_view a, std::string_view b) const
{
    return m_caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

// The reference points into the list, so it must not be kept across an insertion or removal.
const std::string& TStringList::Get(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string value)
{
    // Replacing a line in place could break the order on which the binary search in Find depends.
    if (m_sorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    m_items[static_cast<std::size_t>(index)] = std::move(value);
}

// Keeps lines and objects parallel: m_objects[i] belongs to m_items[i], so every insertion must
// touch both. The index is not checked here; callers guarantee 0 to Count().
void TStringList::InsertAt(int index, std::string value, void* object)
{
    m_items.insert(m_items.begin() + index, std::move(value));
    m_objects.insert(m_objects.begin() + index, object);
}

int TStringList::Add(std::string value)
{
    return AddObject(std::move(value), nullptr);
}

// An unsorted list appends without looking for duplicates. A sorted one takes the position from
// Find, and m_duplicates decides what happens to an equal line. The result is the index where the
// line now stands.
int TStringList::AddObject(std::string value, void* object)
{
    if (!m_sorted) {
        InsertAt(Count(), std::move(value), object);
        return Count() - 1;
    }
    int index;
    if (Find(value, index)) {
        switch (m_duplicates) {
        // The existing line keeps its own object; the one passed in is not stored.
        case qv::Duplicates::Ignore: return index;
        case qv::Duplicates::Error: throw EStringListError("String list does not allow duplicates");
        case qv::Duplicates::Accept: break;
        }
    }
    InsertAt(index, std::move(value), object);
    return index;
}

void TStringList::Insert(int index, std::string value)
{
    InsertObject(index, std::move(value), nullptr);
}

void TStringList::InsertObject(int index, std::string value, void* object)
{
    if (m_sorted)
        throw EStringListError("Operation not allowed on sorted list");
    // Count() itself is allowed and appends.
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    InsertAt(index, std::move(value), object);
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
    m_objects.erase(m_objects.begin() + index);
}

// Objects are plain pointers; they are dropped here, not deleted. The same holds for Delete.
void TStringList::Clear()
{
    m_items.clear();
    m_objects.clear();
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    std::swap(m_items[static_cast<std::size_t>(a)], m_items[static_cast<std::size_t>(b)]);
    std::swap(m_objects[static_cast<std::size_t>(a)], m_objects[static_cast<std::size_t>(b)]);
}

// `to` is the index the line has afterwards, since it is inserted after the removal: moving 0 to 2
// in a, b, c gives b, c, a. Equal indexes return before the range check.
void TStringList::Move(int from, int to)
{
    if (from == to)
        return;
    CheckIndex(from);
    CheckIndex(to);
    std::string item = std::move(m_items[static_cast<std::size_t>(from)]);
    void* object = m_objects[static_cast<std::size_t>(from)];
    m_items.erase(m_items.begin() + from);
    m_objects.erase(m_objects.begin() + from);
    InsertAt(to, std::move(item), object);
}

void* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return m_objects[static_cast<std::size_t>(index)];
}

void TStringList::SetObjects(int index, void* object)
{
    CheckIndex(index);
    m_objects[static_cast<std::size_t>(index)] = object;
}

int TStringList::IndexOfObject(const void* object) const
{
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i] == object)
            return static_cast<int>(i);
    return -1;
}

// Delegates to Find only when sorted, and Find calls back only when unsorted, so the two cannot
// recurse endlessly. Both conditions have to stay opposite.
int TStringList::IndexOf(std::string_view value) const
{
    if (m_sorted) {
        int index;
        return Find(value, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(m_items[static_cast<std::size_t>(i)], value) == 0)
            return i;
    return -1;
}

// Returns whether the line exists. If not, `index` is where it should be inserted: the end for an
// unsorted list, the ordered place for a sorted one.
bool TStringList::Find(std::string_view value, int& index) const
{
    if (!m_sorted) {
        index = IndexOf(value);
        if (index >= 0)
            return true;
        index = Count();
        return false;
    }
    // Binary search that lands on the first of equal strings.
    int low = 0, high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareStrings(m_items[static_cast<std::size_t>(mid)], value);
        if (c < 0) {
            low = mid + 1;
        } else {
            // Going on to the left after a match finds the first equal line: for b in a, b, b, c
            // the middle 1 matches, then 0 is smaller, and low ends at 1.
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates one match is enough; low now exceeds high, which
                // ends the loop at this index.
                if (m_duplicates != qv::Duplicates::Accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

// Orders the lines but leaves m_sorted alone, so it also serves for sorting an unsorted list once.
// The sort is stable: equal lines keep their order.
void TStringList::Sort()
{
    // Sort an order of indexes, so that each line keeps its object.
    std::vector<std::size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
        [this](std::size_t a, std::size_t b) { return CompareStrings(m_items[a], m_items[b]) < 0; });
    std::vector<std::string> items;
    std::vector<void*> objects;
    items.reserve(order.size());
    objects.reserve(order.size());
    for (std::size_t i : order) {
        // Moving out is possible because the comparisons are done and each index occurs once in
        // the order.
        items.push_back(std::move(m_items[i]));
        objects.push_back(m_objects[i]);
    }
    m_items = std::move(items);
    m_objects = std::move(objects);
}

void TStringList::SetSorted(bool sorted)
{
    // The lines must be in order before the flag is set, as Find trusts it. Duplicates already
    // present stay, and switching the flag off leaves the order as it is.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    // The old order need not hold under the new comparison, and the binary search would then miss
    // lines.
    if (m_sorted)
        Sort();
}

// Goes through AddObject, so a sorted target puts each line in place and applies its rule for
// duplicates.
void TStringList::AddStrings(const TStringList& other)
{
    for (std::size_t i = 0; i < other.m_items.size(); ++i)
        AddObject(other.m_items[i], other.m_objects[i]);
}

// Replaces lines and objects, but this list keeps its own sorting, case and duplicate settings.
// That is why a sorted target has to sort again.
void TStringList::Assign(const TStringList& other)
{
    m_items = other.m_items;
    m_objects = other.m_objects;
    if (m_sorted)
        Sort();
}

// Every line gets a line break, the last one too. This tells a list with one empty line from an
// empty list.
std::string TStringList::Text() const
{
    std::string text;
    for (const std::string& item : m_items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

// Accepts CR, LF and CRLF as line breaks. A break at the very end adds no empty line, so the
// result of Text reads back with the same count, while "a\n\nb" gives three lines. Lines pass
// through Add, so a sorted list orders them.
void TStringList::SetText(std::string_view text)
{
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        Add(std::string(text.substr(i, end - i)));
        i = end;
        // CR and a following LF are skipped together as one break; treating them singly would add
        // an empty line after each line of a CRLF text.
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
}

std::string TStringList::DelimitedText(char delimiter, char quote) const
{
    // One empty line alone is written as a quoted empty item, so that it reads back.
    if (Count() == 1 && m_items[0].empty())
        return std::string(2, quote);
    std::string text;
    for (std::size_t n = 0; n < m_items.size(); ++n) {
        const std::string& item = m_items[n];
        bool needsQuotes = false;
        // Blanks and control characters need quotes because the reader treats them as separators,
        // just like the delimiter. An empty item among others needs none: a, empty, b is written
        // as a,,b.
        for (char c : item)
            if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter)
                needsQuotes = true;
        if (n > 0)
            text += delimiter;
        text += needsQuotes ? QuotedStr(item, quote) : item;
    }
    return text;
}

// Blanks separate items just as the delimiter does: "a b,c" gives three items. Each round takes
// one item and at most one delimiter, so "a,,b" has an empty item in the middle.
void TStringList::SetDelimitedText(std::string_view text, char delimiter, char quote)
{
    Clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        // The delimiter may itself be a blank such as a tab, so it is excluded here; otherwise
        // empty items would be lost.
        while (i < n && static_cast<unsigned char>(text[i]) <= ' ' && text[i] != delimiter)
            ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote stands for one quote inside the item. If the closing quote
                    // is missing, the item runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text between a closing quote and the next delimiter belongs to the item.
            while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != delimiter)
                item += text[i++];
        } else {
            while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != delimiter)
                item += text[i++];
        }
        Add(std::move(item));
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            ++i;
            skipBlanks();
            if (i == n)
                Add(std::string()); // a delimiter at the end leaves an empty last item
        }
    }
}

std::string TStringList::CommaText() const
{
    return DelimitedText(',', '"');
}

void TStringList::SetCommaText(std::string_view text)
{
    SetDelimitedText(text, ',', '"');
}

// The name ends at the first '=', so a value may contain more of them: "a=b=c" has the name a and
// the value b=c. A line without '=' has neither.
std::string TStringList::Names(int index) const
{
    const std::string& line = Get(index);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// Searches line by line even in a sorted list, because the order applies to whole lines and not to
// names alone. Lines without '=' are passed over.
int TStringList::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = m_items[static_cast<std::size_t>(i)];
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

// An unknown name and an empty value both give an empty string; IndexOfName tells them apart.
std::string TStringList::Values(std::string_view name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& line = Get(index);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Setting an empty value removes the line, and only the first line with that name is affected.
void TStringList::SetValues(std::string_view name, std::string_view value)
{
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (index < 0) {
        Add(std::move(line));
    } else if (m_sorted) {
        // The new value can change the place of the line, so it is taken out and added again in
        // order.
        Delete(index);
        Add(std::move(line));
    } else {
        m_items[static_cast<std::size_t>(index)] = std::move(line);
    }
}

void TStringList::LoadFromFile(const std::string& fileName)
{
    // Binary mode hands the line breaks to SetText unchanged, which deals with each kind itself.
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::ostringstream content;
    // Everything is read before SetText clears the list, so a file that cannot be opened leaves
    // the old lines in place. An empty file only sets the fail bit of `content` and yields an
    // empty text.
    content << file.rdbuf();
    if (file.bad())
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    SetText(content.str());
}

void TStringList::SaveToFile(const std::string& fileName) const
{
    // Lines are written with CRLF and read back by LoadFromFile; a line that itself contains a
    // line break comes back as several.
    WriteFileReplacing(fileName, Text());
}

}
