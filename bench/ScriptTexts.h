// Texts of several scripts for the layout and typing benchmarks: English, Hebrew and Arabic
// paragraphs, Arabic with a vocabulary of 30,000 words (real text repeats few words in a page but
// many in a book), and mixed paragraphs (Latin words with Hebrew and Arabic phrases, numbers and
// brackets) read left to right and right to left. The same seed gives the same text.
#pragma once

#include <random>
#include <set>
#include <string>
#include <vector>

namespace bench {

// The reading order a paragraph of the text is given: none, or set.
enum class Direction { Unspecified, LeftToRight, RightToLeft };

enum class Script { English, Hebrew, Arabic, ArabicBook, MixedLatin, MixedRightToLeft };

struct ScriptText {
    const char* Name;
    Script Words;
    Direction Reading;
    // A letter of the text's script, typed into it.
    char16_t Letter;
};

inline const std::vector<ScriptText>& ScriptTexts()
{
    static const std::vector<ScriptText> texts = {
        {"English", Script::English, Direction::Unspecified, u'x'},
        {"English, reading order set", Script::English, Direction::LeftToRight, u'x'},
        {"Hebrew", Script::Hebrew, Direction::RightToLeft, u'\u05E9'},
        {"Arabic", Script::Arabic, Direction::RightToLeft, u'\u0628'},
        {"Arabic, 30,000 words", Script::ArabicBook, Direction::RightToLeft, u'\u0628'},
        {"mixed, left to right", Script::MixedLatin, Direction::LeftToRight, u'x'},
        {"mixed, right to left", Script::MixedRightToLeft, Direction::RightToLeft, u'\u05E9'},
    };
    return texts;
}

inline const std::vector<std::u16string>& EnglishWords()
{
    static const std::vector<std::u16string> words = {u"the", u"layout", u"of", u"a", u"document", u"wraps",
        u"lines", u"at", u"its", u"width", u"and", u"measures", u"every", u"word", u"once", u"model", u"graph",
        u"iteration", u"variable", u"publication", u"rich", u"text", u"editor", u"paragraph", u"justified",
        u"centred", u"picture", u"table", u"cell", u"series"};
    return words;
}

inline const std::vector<std::u16string>& HebrewWords()
{
    static const std::vector<std::u16string> words = {u"של", u"את", u"על", u"הוא", u"לא", u"זה", u"עם", u"כי",
        u"אני", u"היא", u"גם", u"מה", u"יש", u"אבל", u"כל", u"בית", u"ספר", u"מודל", u"גרף", u"טקסט", u"עורך",
        u"פסקה", u"שורה", u"מילה", u"משתנה", u"סדרה", u"טבלה", u"תמונה", u"פרסום", u"הזמן"};
    return words;
}

inline const std::vector<std::u16string>& ArabicWords()
{
    static const std::vector<std::u16string> words = {u"في", u"من", u"على", u"إلى", u"أن", u"هذا", u"التي",
        u"الذي", u"كان", u"عن", u"مع", u"هذه", u"بين", u"كل", u"نموذج", u"رسم", u"نص", u"محرر", u"فقرة", u"سطر",
        u"كلمة", u"متغير", u"سلسلة", u"جدول", u"صورة", u"نشر", u"الوثيقة", u"العرض", u"التخطيط", u"الحروف"};
    return words;
}

// 30,000 different Arabic words of three to eight letters, some with the article.
inline const std::vector<std::u16string>& ArabicBookWords()
{
    static const std::vector<std::u16string> words = [] {
        static const char16_t letters[] = u"ابتثجحخدذرزسشصضطظعغفقكلمنهويةىءأإ";
        const size_t letterCount = sizeof(letters) / sizeof(*letters) - 1;
        std::mt19937 random(30000);
        std::set<std::u16string> seen;
        std::vector<std::u16string> result;
        while (result.size() < 30000) {
            std::u16string word = random() % 3 == 0 ? u"ال" : u"";
            const int length = 3 + static_cast<int>(random() % 6);
            for (int k = 0; k < length; ++k)
                word += letters[random() % letterCount];
            if (seen.insert(word).second)
                result.push_back(word);
        }
        return result;
    }();
    return words;
}

// Generates the words of one text, one after another.
class WordSource {
public:
    WordSource(Script script, unsigned seed)
        : m_script(script)
        , m_random(seed)
    {
    }

    std::u16string Next()
    {
        switch (m_script) {
        case Script::English: return Pick(EnglishWords());
        case Script::Hebrew: return Pick(HebrewWords());
        case Script::Arabic: return Pick(ArabicWords());
        case Script::ArabicBook: return Pick(ArabicBookWords());
        case Script::MixedLatin: return Mixed(EnglishWords(), HebrewWords(), ArabicWords());
        case Script::MixedRightToLeft:
            return Mixed(m_random() % 2 ? HebrewWords() : ArabicWords(), EnglishWords(), HebrewWords());
        }
        return {};
    }

private:
    std::u16string Pick(const std::vector<std::u16string>& words) { return words[m_random() % words.size()]; }

    // Mostly words of the main list, with phrases of two or three words of the others, numbers
    // and brackets among them.
    std::u16string Mixed(const std::vector<std::u16string>& main, const std::vector<std::u16string>& second,
        const std::vector<std::u16string>& third)
    {
        static const std::vector<std::u16string> numbers = {u"3.14", u"1,000", u"2024", u"12.5%", u"-7", u"1:2"};
        const unsigned roll = m_random() % 20;
        if (roll < 3) {
            const std::vector<std::u16string>& words = roll < 2 ? second : third;
            std::u16string phrase = Pick(words);
            for (unsigned k = 1 + m_random() % 2; k > 0; --k)
                phrase += u' ' + Pick(words);
            return phrase;
        }
        if (roll == 3)
            return Pick(numbers);
        if (roll == 4)
            return u"(" + Pick(main) + u' ' + Pick(numbers) + u")";
        if (roll == 5)
            return u"[" + Pick(second) + u"]";
        return Pick(main);
    }

    Script m_script;
    std::mt19937 m_random;
};

// `count` paragraphs of `words` words each.
inline std::vector<std::u16string> ScriptParagraphs(Script script, int count, int words, unsigned seed)
{
    WordSource source(script, seed);
    std::vector<std::u16string> result;
    result.reserve(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        std::u16string text;
        for (int w = 0; w < words; ++w) {
            if (w)
                text += u' ';
            text += source.Next();
        }
        result.push_back(std::move(text));
    }
    return result;
}

// The key typed as the `key`th of a run: words of five letters with a blank after each (a word
// of hundreds of letters, shaped again whole at every key, is no one's typing).
inline char16_t TypedAt(int key, char16_t letter) { return key % 6 == 5 ? u' ' : letter; }

// One paragraph of `units` UTF-16 units, cut at a word's end.
inline std::u16string ScriptParagraphOf(Script script, size_t units, unsigned seed)
{
    WordSource source(script, seed);
    std::u16string text;
    while (true) {
        std::u16string word = source.Next();
        if (text.size() + 1 + word.size() > units)
            break;
        if (!text.empty())
            text += u' ';
        text += word;
    }
    return text;
}

}
