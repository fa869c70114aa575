// Texts of several scripts for the layout and typing benchmarks: English, Hebrew, Arabic, Hindi
// and Thai paragraphs (Thai as it is written, its words run together and a blank only between
// phrases), Czech and Vietnamese words whose accents are combining marks after their letters,
// Arabic with a vocabulary of 30,000 words (real text repeats few words in a page but many in a
// book), and mixed paragraphs (Latin words with Hebrew and Arabic phrases, numbers and brackets,
// read left to right and right to left, and with phrases of all four other scripts). Each text
// can be set in bold or italic (Face). The same seed gives the same text.
#pragma once

#include <random>
#include <set>
#include <string>
#include <vector>

namespace bench {

// The reading order a paragraph of the text is given: none, or set.
enum class Direction { Unspecified, LeftToRight, RightToLeft };

enum class Script {
    English,
    Hebrew,
    Arabic,
    ArabicBook,
    Hindi,
    Thai,
    CombiningAccents,
    MixedLatin,
    MixedRightToLeft,
    MixedEveryScript
};

// The style a text is set in.
enum class Face { Regular, Bold, Italic };

inline const std::vector<Face>& Faces()
{
    static const std::vector<Face> faces = {Face::Regular, Face::Bold, Face::Italic};
    return faces;
}

// ", bold" and ", italic", added to a text's name.
inline const char* FaceSuffix(Face face)
{
    return face == Face::Bold ? ", bold" : face == Face::Italic ? ", italic" : "";
}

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
        {"Hindi", Script::Hindi, Direction::Unspecified, u'\u0915'},
        {"Thai", Script::Thai, Direction::Unspecified, u'\u0E01'},
        {"combining accents", Script::CombiningAccents, Direction::Unspecified, u'e'},
        {"mixed, left to right", Script::MixedLatin, Direction::LeftToRight, u'x'},
        {"mixed, right to left", Script::MixedRightToLeft, Direction::RightToLeft, u'\u05E9'},
        {"mixed, every script", Script::MixedEveryScript, Direction::LeftToRight, u'x'},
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

inline const std::vector<std::u16string>& HindiWords()
{
    static const std::vector<std::u16string> words = {u"का", u"के", u"की", u"में", u"है", u"और", u"से", u"को",
        u"यह", u"एक", u"पर", u"भी", u"नहीं", u"लिए", u"मॉडल", u"ग्राफ", u"पाठ", u"संपादक", u"अनुच्छेद", u"पंक्ति",
        u"शब्द", u"चर", u"श्रृंखला", u"तालिका", u"चित्र", u"प्रकाशन", u"दस्तावेज़", u"समय", u"प्रदर्शन", u"अक्षर"};
    return words;
}

// Thai words; Thai text runs them together (ThaiPhrase).
inline const std::vector<std::u16string>& ThaiWords()
{
    static const std::vector<std::u16string> words = {u"การ", u"ของ", u"ที่", u"และ", u"ใน", u"เป็น", u"มี", u"ได้",
        u"ไม่", u"ให้", u"แบบจำลอง", u"กราฟ", u"ข้อความ", u"ตัวแก้ไข", u"ย่อหน้า", u"บรรทัด", u"คำ", u"ตัวแปร",
        u"ชุดข้อมูล", u"ตาราง", u"รูปภาพ", u"การพิมพ์", u"เอกสาร", u"เวลา", u"การแสดงผล", u"ตัวอักษร", u"หน้า",
        u"ความกว้าง", u"จัดวาง", u"วัด"};
    return words;
}

// Czech words and two Vietnamese ones, decomposed: each accent a combining mark after its letter.
inline const std::vector<std::u16string>& CombiningAccentWords()
{
    static const std::vector<std::u16string> words = {u"pr\u030Ci\u0301lis\u030C",
        u"z\u030Clut\u030Couc\u030Cky\u0301", u"ku\u030An\u030C", u"u\u0301pe\u030Cl",
        u"d\u030Ca\u0301belske\u0301", u"o\u0301dy", u"ve\u030Cta", u"r\u030Ca\u0301dek", u"slovo",
        u"pi\u0301smo", u"s\u030Ci\u0301r\u030Cka", u"u\u0301prava", u"obra\u0301zek", u"tabulka",
        u"bun\u030Cka", u"r\u030Cada", u"stra\u0301nka", u"dokument", u"prome\u030Cnna\u0301", u"graf",
        u"model", u"iterace", u"vyda\u0301ni\u0301", u"tisk", u"na\u0301hled", u"zarovna\u0301ni\u0301",
        u"c\u030Ca\u0301ra", u"vy\u0301s\u030Cka", u"str\u030Ced", u"Tie\u0302\u0301ng", u"Vie\u0323\u0302t"};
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
        case Script::Hindi: return Pick(HindiWords());
        case Script::Thai: return ThaiPhrase();
        case Script::CombiningAccents: return Pick(CombiningAccentWords());
        case Script::MixedLatin: return Mixed(EnglishWords(), HebrewWords(), ArabicWords());
        case Script::MixedRightToLeft:
            return Mixed(m_random() % 2 ? HebrewWords() : ArabicWords(), EnglishWords(), HebrewWords());
        case Script::MixedEveryScript: {
            // Each call picks its scripts first, so that the text does not hang on the order
            // the arguments are evaluated in.
            const std::vector<std::u16string>& second = m_random() % 2 ? HindiWords() : ThaiWords();
            const std::vector<std::u16string>& third = m_random() % 2 ? HebrewWords() : ArabicWords();
            return Mixed(EnglishWords(), second, third);
        }
        }
        return {};
    }

private:
    std::u16string Pick(const std::vector<std::u16string>& words) { return words[m_random() % words.size()]; }

    // One to four Thai words run together, as Thai is written between two blanks.
    std::u16string ThaiPhrase()
    {
        std::u16string phrase;
        for (unsigned k = 1 + m_random() % 4; k > 0; --k)
            phrase += Pick(ThaiWords());
        return phrase;
    }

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
