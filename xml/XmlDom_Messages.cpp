// The library's message table (Russian, kept in Windows-1251) and its 8-bit character classes.
#include "xml/XmlDomImpl.h"

#include "platform/CodePage.h"

#include <array>

namespace XmlDom {

namespace {

// Order follows XmlMsg.
constexpr const char* MESSAGES_UTF8[] = {
    "Ошибка получения элемента списка: индекс выходит за пределы",
    "Ошибка изменения списка: индекс выходит за пределы",
    "Ошибка: не найден дочерний элемент \"%s\".",
    "Данная возможность не поддерживается библиотекой XML",
    "Ошибка установки значения атрибута: не задано имя.",
    "Не задан атрибут \"%s\"",
    "Не найден атрибут \"%s\"",
    "Неверное значение атрибута \"%s\" элемента \"%s\".\r\nДопустимые значения:\r\n%s",
    "Ошибка вставки узла: узел не может стать потомком самого себя",
    "Имя должно начинаться с буквы или \"_\" (стр. %d, поз. %d)",
    "Не завершено определение элемента",
    "Некорретный символ в имени элемента",
    "Ожидается \"%s\" (стр. %d, поз. %d)",
    "Ожидается значение атрибута (стр. %d, поз. %d)",
    "Ожидается строковая константа (стр. %d, поз. %d)",
    "Символ \"<\" не может использоваться в значениях атрибутов (стр. %d, поз. %d)",
    "Ожидается \"#\" или имя упрамляющего символа (стр. %d, поз. %d)",
    "Некорректное имя управляющего символа (стр. %d, поз. %d)",
    "Ожидается число (стр. %d, поз. %d)",
    "Ожидается шестнадцатеричное число (стр. %d, поз. %d)",
    "Слишком глубокая вложенность элементов (стр. %d, поз. %d)",
    "Ошибка чтения данных.",
    "Ошибка записи двоичного XML: некорректный тип узла",
    "Ошибка чтения двоичного XML: некорректный тип узла",
    "Ошибка записи значения: некорректный тип.",
    "Ошибка чтения значения: некорректный тип.",
    "Ошибка чтения двоичного XML: некорректная таблица имён",
    "Ошибка чтения двоичного XML: слишком глубокая вложенность",
};

constexpr std::size_t MESSAGE_COUNT = sizeof(MESSAGES_UTF8) / sizeof(MESSAGES_UTF8[0]);
// XmlMessage indexes the table by the enum value without a check, so the two must agree in length.
// BinaryTooDeep has to stay the last XmlMsg; the assert catches a missing or extra text, but not
// two texts in the wrong order.
static_assert(MESSAGE_COUNT == static_cast<std::size_t>(XmlMsg::BinaryTooDeep) + 1, "one text per XmlMsg");

// A UTF-16 code unit that the system counts as a letter.
bool IsLetter16(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    if (c == 0xAA || c == 0xB5 || c == 0xBA)
        return true;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented Latin
    // letters.
    if (c >= 0xC0 && c <= 0x2C1)
        return c != 0xD7 && c != 0xF7;
    if (c >= 0x2C6 && c <= 0x2D1)
        return true;
    // 0x387 is a Greek punctuation mark and 0x3F6 a mathematical symbol, so both are left out.
    if (c >= 0x386 && c <= 0x3FF)
        return c != 0x387 && c != 0x3F6;
    // The gap from 0x482 to 0x489 holds the Cyrillic thousands sign and combining marks, which are
    // not letters.
    if ((c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F))
        return true;
    if ((c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A) || (c >= 0x671 && c <= 0x6D3))
        return true;
    if (c >= 0xE01 && c <= 0xE30)
        return true;
    return c >= 0x1E00 && c <= 0x1EFF;
}

// Letter flags for the 256 byte values of one code page. The page is stored with them, so that
// ClassesOfAnsiPage can tell when they no longer apply.
struct CharClasses {
    qv::CodePageId codePage = 0;
    std::array<bool, 256> alpha {};
};

const CharClasses& ClassesOfAnsiPage()
{
    // Each thread has its own table, so filling it needs no lock. The returned reference is to the
    // calling thread's table, whose flags are rewritten when a later call finds another ANSI page.
    thread_local CharClasses classes;
    const qv::CodePageId page = qv::AnsiCodePage();
    if (classes.codePage != page) {
        classes.codePage = page;
        for (int b = 0; b < 256; ++b) {
            if (b < 0x80) {
                classes.alpha[b] = IsLetter16(static_cast<char16_t>(b));
                continue;
            }
            const char byte = static_cast<char>(b);
            const std::u16string wide = qv::CodePageToUtf16(std::string_view(&byte, 1), page);
            // A byte that does not convert to exactly one UTF-16 unit is no letter. In
            // Windows-1251, for example, byte 0xC0 becomes U+0410, which falls in the Cyrillic
            // range and is flagged.
            classes.alpha[b] = wide.size() == 1 && IsLetter16(wide[0]);
        }
    }
    return classes;
}

}

const std::string& XmlMessage(XmlMsg id)
{
    // The texts are converted once, on the first call, and stay until the program ends, so callers
    // may keep the reference. The target is 1251 whatever the ANSI page is.
    static const std::array<std::string, MESSAGE_COUNT> texts = [] {
        std::array<std::string, MESSAGE_COUNT> converted;
        for (std::size_t i = 0; i < MESSAGE_COUNT; ++i)
            converted[i] = qv::Utf8ToCodePage(MESSAGES_UTF8[i], 1251);
        return converted;
    }();
    return texts[static_cast<std::size_t>(id)];
}

// Arguments are already text, so %s and %d are treated alike and take the next one in order.
// Surplus arguments are ignored, and a placeholder without one vanishes: "a %s, %d" with only "x"
// gives "a x, ". Any other percent sign is copied as it stands, and inserted text is not searched
// for placeholders.
std::string XmlFormat(const std::string& pattern, const std::vector<std::string>& args)
{
    std::string result;
    result.reserve(pattern.size() + 32);
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            if (arg != args.end())
                result += *arg++;
            ++i;
            continue;
        }
        result += pattern[i];
    }
    return result;
}

void XmlRaise(XmlMsg id, std::initializer_list<std::string> args)
{
    throw qv::Exception(XmlFormat(XmlMessage(id), std::vector<std::string>(args)));
}

bool IsXmlAlpha(unsigned char c)
{
    // ASCII is the same for every page here, so the common case skips the table.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return ClassesOfAnsiPage().alpha[c];
}

bool IsXmlAlphaNumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || IsXmlAlpha(c);
}

// Works byte by byte, so for bytes from 0x80 up the result depends on the current ANSI page.
// "a:b-1" passes, while "1a" and "-a" fail on their first character.
bool IsSimpleName(std::string_view name)
{
    if (name.empty())
        return false;
    const auto first = static_cast<unsigned char>(name[0]);
    if (first != '_' && !IsXmlAlpha(first))
        return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!IsXmlAlphaNumeric(c) && c != '-' && c != '.' && c != ':' && c != '_')
            return false;
    }
    return true;
}

}
