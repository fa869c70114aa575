// The string list: sorted or unsorted lines with the runtime's Text, CommaText and Name=Value forms.
#include "platform/Rtl.h"

#include <algorithm>

namespace qv {

int TStringList::CompareStrings(std::string_view a, std::string_view b) const
{
    return m_caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::Get(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string value)
{
    if (m_sorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    m_items[static_cast<std::size_t>(index)] = std::move(value);
}

int TStringList::Add(std::string value)
{
    if (!m_sorted) {
        m_items.push_back(std::move(value));
        return Count() - 1;
    }
    int index;
    if (Find(value, index)) {
        switch (m_duplicates) {
        case qv::Duplicates::Ignore: return index;
        case qv::Duplicates::Error: throw EStringListError("String list does not allow duplicates");
        case qv::Duplicates::Accept: break;
        }
    }
    m_items.insert(m_items.begin() + index, std::move(value));
    return index;
}

void TStringList::Insert(int index, std::string value)
{
    if (m_sorted)
        throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    m_items.insert(m_items.begin() + index, std::move(value));
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TStringList::Clear()
{
    m_items.clear();
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    std::swap(m_items[static_cast<std::size_t>(a)], m_items[static_cast<std::size_t>(b)]);
}

void TStringList::Move(int from, int to)
{
    if (from == to)
        return;
    CheckIndex(from);
    CheckIndex(to);
    std::string item = std::move(m_items[static_cast<std::size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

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
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != qv::Duplicates::Accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
        [this](const std::string& a, const std::string& b) { return CompareStrings(a, b) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

void TStringList::AddStrings(const TStringList& other)
{
    for (const std::string& item : other.m_items)
        Add(item);
}

void TStringList::Assign(const TStringList& other)
{
    m_items = other.m_items;
    if (m_sorted)
        Sort();
}

std::string TStringList::Text() const
{
    std::string text;
    for (const std::string& item : m_items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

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
        for (char c : item)
            if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter)
                needsQuotes = true;
        if (n > 0)
            text += delimiter;
        text += needsQuotes ? QuotedStr(item, quote) : item;
    }
    return text;
}

void TStringList::SetDelimitedText(std::string_view text, char delimiter, char quote)
{
    Clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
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

std::string TStringList::Names(int index) const
{
    const std::string& line = Get(index);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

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
        Delete(index);
        Add(std::move(line));
    } else {
        m_items[static_cast<std::size_t>(index)] = std::move(line);
    }
}

}
