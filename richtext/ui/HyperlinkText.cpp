// The text of link targets the user writes.
#include "richtext/ui/HyperlinkText.h"

#include "richtext/core/RVFuncs.h"

namespace {

// Turns what a user writes into link targets. CleanHyperlinkTarget drops line breaks and can
// replace spaces, while FindAutoLinkWord takes the word before the caret, strips at most one mark
// from each end with the two tests here, and accepts only a URL or an e-mail address.
bool IsOpening(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'(' || c == u'<' || c == u'[' || c == u'{' || (c >= 0x2018 && c <= 0x201D);
}

bool IsClosing(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u',' || c == u':' || c == u';' || c == u'>' || c == u']'
        || c == u'}' || (c >= 0x2018 && c <= 0x201D);
}

}

std::string CleanHyperlinkTarget(const std::string& text, const std::string& spaceFiller)
{
    std::string result;
    result.reserve(text.size());
    // A filler that itself contains a space leaves the spaces as they are. With "%20", "a b"
    // becomes "a%20b".
    const bool fill = spaceFiller.find(' ') == std::string::npos;
    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == ' ' && fill)
            result += spaceFiller;
        else
            result += c;
    }
    return result;
}

bool FindAutoLinkWord(std::u16string_view text, int caret, int& start, int& end, bool& trailingDropped,
    std::string& target)
{
    trailingDropped = false;
    int c = caret;
    if (c <= 1 || c - 1 > int(text.size()))
        return false;
    int s = c - 1;
    while (s > 1 && text[size_t(s - 2)] != u' ')
        --s;
    // The word is text[s-1 .. c-2] (1-based s .. c-1).
    if (s < c && IsOpening(text[size_t(s - 1)]))
        ++s;
    if (s < c && IsClosing(text[size_t(c - 2)])) {
        --c;
        trailingDropped = true;
    }
    if (s >= c)
        return false;
    const std::string word = LinkTargetFromText(text.substr(size_t(s - 1), size_t(c - s)));
    const bool url = IsURL(word);
    if (!url && !IsEmailAddress(word))
        return false;
    start = s;
    end = c;
    target = url ? word : "mailto:" + word;
    return true;
}
