// The language registry, its lookups, the loader of the embedded tables and the start-up of the
// 22 language units.
#include "richtext/ui/RVALocalize.h"

#include "platform/Exception.h"
#include "richtext/core/RVUni.h"
#include "richtext/ui/RVAL_Byelorussian.h"
#include "richtext/ui/RVAL_ChineseBig5.h"
#include "richtext/ui/RVAL_ChineseGB.h"
#include "richtext/ui/RVAL_Czech.h"
#include "richtext/ui/RVAL_Dutch.h"
#include "richtext/ui/RVAL_EngUS.h"
#include "richtext/ui/RVAL_Farsi.h"
#include "richtext/ui/RVAL_French.h"
#include "richtext/ui/RVAL_German.h"
#include "richtext/ui/RVAL_Hungarian.h"
#include "richtext/ui/RVAL_Italian.h"
#include "richtext/ui/RVAL_Lithuanian.h"
#include "richtext/ui/RVAL_Norwegian.h"
#include "richtext/ui/RVAL_Polish.h"
#include "richtext/ui/RVAL_PortugueseBr.h"
#include "richtext/ui/RVAL_Romanian.h"
#include "richtext/ui/RVAL_Russian.h"
#include "richtext/ui/RVAL_Slovak.h"
#include "richtext/ui/RVAL_Spanish.h"
#include "richtext/ui/RVAL_Swedish.h"
#include "richtext/ui/RVAL_Turkish.h"
#include "richtext/ui/RVAL_Ukrainian.h"

#include <QFile>

#include <utility>

// The tables are embedded in the static rich-text library; its resources must be registered
// by a call (outside any namespace) before the first read.
static void RegisterMessageResources()
{
    // Without this call the linker may drop the resource data from the static library, and opening
    // a ":/" path would then fail.
    Q_INIT_RESOURCE(richtext_messages);
}

namespace {

// Stands in as the code page wherever no language with a table is active.
constexpr qv::CodePageId CP_ASCII = 20127;
// Counted in bytes, not characters, and without the two added spaces, so a padded text has at most
// 257 bytes.
constexpr std::size_t PADDED_TEXT_LIMIT = 255;

// Entries keep the order of registration. Each holds a bare pointer to its message table, which
// the language unit owns.
constinit std::vector<TRVALanguageInfo> g_registry;
// Index into g_registry; 0 until the first registration, -1 after finalisation.
constinit int g_activeIndex = 0;

using qv::RGB;

// The names stay empty until ActivateMessageLanguage fills them; the colours themselves do not
// change with the language.
constinit std::array<TRVAColorName, 40> g_colorNames = {{
    {"", RGB(0, 0, 0)}, {"", RGB(153, 51, 0)}, {"", RGB(51, 51, 0)}, {"", RGB(0, 51, 0)},
    {"", RGB(0, 51, 102)}, {"", RGB(0, 0, 128)}, {"", RGB(51, 51, 153)}, {"", RGB(51, 51, 51)},
    {"", RGB(128, 0, 0)}, {"", RGB(255, 102, 0)}, {"", RGB(128, 128, 0)}, {"", RGB(0, 128, 0)},
    {"", RGB(0, 128, 128)}, {"", RGB(0, 0, 255)}, {"", RGB(102, 102, 153)}, {"", RGB(128, 128, 128)},
    {"", RGB(255, 0, 0)}, {"", RGB(255, 153, 0)}, {"", RGB(153, 204, 0)}, {"", RGB(51, 153, 102)},
    {"", RGB(51, 204, 204)}, {"", RGB(51, 102, 255)}, {"", RGB(128, 0, 128)}, {"", RGB(150, 150, 150)},
    {"", RGB(255, 0, 255)}, {"", RGB(255, 204, 0)}, {"", RGB(255, 255, 0)}, {"", RGB(0, 255, 0)},
    {"", RGB(0, 255, 255)}, {"", RGB(0, 204, 255)}, {"", RGB(153, 51, 102)}, {"", RGB(192, 192, 192)},
    {"", RGB(255, 153, 204)}, {"", RGB(255, 204, 153)}, {"", RGB(255, 255, 153)}, {"", RGB(204, 255, 204)},
    {"", RGB(204, 255, 255)}, {"", RGB(153, 204, 255)}, {"", RGB(204, 153, 255)}, {"", RGB(255, 255, 255)},
}};
// Colour i takes message 247 + i, so the 40 entries use 247 to 286 and their order must match the
// message tables.
constexpr TRVAMessageID FIRST_COLOR_NAME = 247;

// Gives nullptr both before the first registration (index 0, empty registry) and after
// finalisation (index -1). The pointer goes into a vector, so a later registration can invalidate
// it; use it at once and don't keep it.
const TRVALanguageInfo* ActiveLanguage()
{
    if (g_activeIndex < 0 || std::size_t(g_activeIndex) >= g_registry.size())
        return nullptr;
    return &g_registry[std::size_t(g_activeIndex)];
}

[[noreturn]] void TableError(std::string_view source, std::size_t line, const std::string& what)
{
    throw qv::Exception("Message table " + std::string(source) + ", line " + std::to_string(line) + ": " + what);
}

// The text of one data line with its escapes resolved.
std::string Unescape(std::string_view text, std::string_view source, std::size_t line)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Lines are split at the line feed alone, so a table saved with CR LF line ends stops here
        // instead of carrying a stray character into each text.
        if (c == '\r')
            TableError(source, line, "a carriage return must be written \\r");
        if (c != '\\') {
            result.push_back(c);
            continue;
        }
        // A backslash at the very end of the text yields a zero here and so ends in the error
        // below.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 'r')
            result.push_back('\r');
        else if (next == '\\')
            result.push_back('\\');
        else
            TableError(source, line, "a backslash must be followed by r or another backslash");
        // Steps over the second character of the escape, so that the second backslash of a pair
        // does not start a new escape.
        ++i;
    }
    return result;
}

// Returns the largest size_t for anything but one to four digits. That value never equals an
// expected id, so the caller needs just one comparison. Leading zeros pass: "0012" gives 12.
std::size_t ParseId(std::string_view digits)
{
    if (digits.empty() || digits.size() > 4)
        return std::size_t(-1);
    std::size_t id = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::size_t(-1);
        id = id * 10 + std::size_t(c - '0');
    }
    return id;
}

}

void RegisterMessageLanguage(const TRVALanguageName& name, std::uint8_t charset, const TRVAMessageTable* messages,
    const std::string& helpFile)
{
    g_registry.push_back(TRVALanguageInfo{name, charset, messages, helpFile});
    // After finalisation the index is -1, so the first language registered again becomes active.
    // At program start the index is already 0 and selects the first entry without this step.
    if (g_activeIndex < 0)
        g_activeIndex = int(g_registry.size()) - 1;
}

void ActivateMessageLanguage(const TRVALanguageName& name)
{
    // The name must match exactly, and the first of several equal names wins. An unknown name
    // throws and leaves the active language as it was.
    for (std::size_t i = 0; i < g_registry.size(); ++i) {
        if (g_registry[i].Name != name)
            continue;
        // Must come before the colour loop, because MessageTextPtr reads from the language this
        // index selects.
        g_activeIndex = int(i);
        for (std::size_t c = 0; c < g_colorNames.size(); ++c)
            g_colorNames[c].Name = MessageTextPtr(TRVAMessageID(FIRST_COLOR_NAME + c));
        return;
    }
    throw qv::Exception("Invalid language: " + name);
}

const std::vector<TRVALanguageInfo>& MessageLanguageRegistry() { return g_registry; }

const char* MessageTextPtr(TRVAMessageID id)
{
    const TRVALanguageInfo* language = ActiveLanguage();
    // No language, no table or an id past the end all give an empty text, so callers never get a
    // null pointer.
    if (!language || !language->Messages || id >= RVA_MESSAGE_COUNT)
        return "";
    return language->Messages->Texts[id].c_str();
}

std::string MessageText(TRVAMessageID id) { return MessageTextPtr(id); }

std::string MessageTextPadded(TRVAMessageID id)
{
    const std::string_view text = MessageTextPtr(id);
    const TRVALanguageInfo* language = ActiveLanguage();
    const qv::CodePageId codePage = language && language->Messages ? language->Messages->CodePage : CP_ASCII;
    // Whole characters only: a double-byte character is kept or dropped as one.
    std::size_t cut = 0;
    // With 254 single bytes followed by a double-byte character, 254 + 2 exceeds 255, so the cut
    // stays at 254. A lead byte with nothing after it counts as one byte.
    while (cut < text.size()) {
        std::size_t length = qv::IsDBCSLeadByte(static_cast<unsigned char>(text[cut]), codePage) && cut + 1 < text.size() ? 2 : 1;
        if (cut + length > PADDED_TEXT_LIMIT)
            break;
        cut += length;
    }
    std::string result;
    result.reserve(cut + 2);
    result.push_back(' ');
    result.append(text.substr(0, cut));
    result.push_back(' ');
    return result;
}

std::uint8_t ActiveLanguageCharset()
{
    const TRVALanguageInfo* language = ActiveLanguage();
    // 1 is the Windows default character set.
    return language ? language->Charset : 1;
}

std::uint8_t ActiveLanguageTextCharset()
{
    const TRVALanguageInfo* language = ActiveLanguage();
    if (!language || !language->Messages)
        return ActiveLanguageCharset();
    const qv::CodePageId codePage = language->Messages->CodePage;
    // The registered set is kept when it already fits the table's code page. Hungarian registers
    // set 0 with code page 1250, so it goes on to the list and gets 238.
    if (CharsetToCodePage(language->Charset) == static_cast<TRVCodePage>(codePage))
        return language->Charset;
    // The sets of the code pages message tables are written in.
    static constexpr std::pair<qv::CodePageId, std::uint8_t> kSets[] = {{1250, 238}, {1251, 204}, {1252, 0},
        {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {936, 134}, {950, 136}};
    for (const auto& [page, set] : kSets)
        if (page == codePage)
            return set;
    // Code pages outside the list keep the registered set; English (US), with 20127, returns 0
    // this way.
    return language->Charset;
}

TRVALanguageName ActiveLanguageName()
{
    const TRVALanguageInfo* language = ActiveLanguage();
    return language ? language->Name : TRVALanguageName();
}

std::string ActiveLanguageHelpFile()
{
    const TRVALanguageInfo* language = ActiveLanguage();
    return language ? language->HelpFile : std::string();
}

// Decodes with the code page of the language active now, so pass texts read from that same
// language. Bytes fetched before a language switch could be decoded with the wrong code page.
std::u16string MessageTextToUnicode(std::string_view text)
{
    const TRVALanguageInfo* language = ActiveLanguage();
    return qv::CodePageToUtf16(text, language && language->Messages ? language->Messages->CodePage : CP_ASCII);
}

const std::array<TRVAColorName, 40>& ColorPaletteNames() { return g_colorNames; }

// Reads lines of the form id, tab, text, whose ids must run from 0 without gaps or repeats. Any
// deviation throws, so a returned table is always complete.
std::unique_ptr<TRVAMessageTable> ParseMessageTable(std::string_view data, qv::CodePageId codePage,
    std::string_view source)
{
    auto table = std::make_unique<TRVAMessageTable>();
    table->CodePage = codePage;
    std::size_t id = 0;
    std::size_t position = 0;
    while (position < data.size()) {
        const std::size_t lineNumber = id + 1;
        std::size_t end = data.find('\n', position);
        if (end == std::string_view::npos)
            end = data.size();
        const std::string_view line = data.substr(position, end - position);
        // Moves past the line feed. A final line without one puts position beyond the data, which
        // ends the loop just the same.
        position = end + 1;

        // Checked before the text is stored, as id is the index into Texts.
        if (id >= RVA_MESSAGE_COUNT)
            TableError(source, lineNumber, "more than " + std::to_string(RVA_MESSAGE_COUNT) + " texts");
        // Only the first tab separates; later tabs belong to the text.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            TableError(source, lineNumber, "no tab after the id");
        const std::string_view idText = line.substr(0, tab);
        if (ParseId(idText) != id)
            TableError(source, lineNumber, "expected id " + std::to_string(id) + ", found \"" + std::string(idText) + "\"");

        const std::string utf8 = Unescape(line.substr(tab + 1), source, lineNumber);
        std::optional<std::string> bytes = qv::Utf8ToCodePageExact(utf8, codePage);
        // A code page that maps a character to a look-alike would change the text unseen.
        if (!bytes || qv::CodePageToUtf16(*bytes, codePage) != qv::Utf8ToUtf16(utf8))
            TableError(source, lineNumber,
                "id " + std::to_string(id) + " is malformed UTF-8 or has a character that code page "
                    + std::to_string(codePage) + " cannot carry");
        table->Texts[id] = std::move(*bytes);
        ++id;
    }
    if (id < RVA_MESSAGE_COUNT)
        TableError(source, id + 1, "id " + std::to_string(id) + " is missing");
    return table;
}

// Returns true only for the start that registers the language; RVAL_EngUS relies on this to
// activate English just then. The count rises last, so a failed load throws with the unit still
// unstarted and a later call tries again.
bool TRVALanguageUnit::Initialize()
{
    if (m_startCount > 0) {
        ++m_startCount;
        return false;
    }
    // The parsed table outlives Finalize, so a unit started again registers it without reading the
    // resource a second time.
    if (!m_messages) {
        // A function-level static runs once for the whole program, so all units share one resource
        // registration.
        static const bool registered = (RegisterMessageResources(), true);
        (void)registered;
        const QString path = QStringLiteral(":/richtext/messages/") + QString::fromLatin1(m_unitName) + QStringLiteral(".txt");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw qv::Exception("Message table " + std::string(m_unitName) + " is not embedded in the program");
        const QByteArray data = file.readAll();
        m_messages = ParseMessageTable(std::string_view(data.constData(), std::size_t(data.size())), m_codePage, m_unitName);
    }
    // The registry gets a plain pointer while the unit keeps ownership. The help file name is left
    // empty.
    RegisterMessageLanguage(m_languageName, m_charset, m_messages.get(), std::string());
    ++m_startCount;
    return true;
}

// Lowers the count but keeps both the table and the registry entry; FinalizeMessageLanguages
// clears the entries. A call on an unstarted unit does nothing.
void TRVALanguageUnit::Finalize()
{
    if (m_startCount > 0)
        --m_startCount;
}

// The call order becomes the registry order: from an empty registry Romanian gets index 0 and
// English (US) index 21. An exception from one unit leaves those after it unstarted.
void InitializeMessageLanguages()
{
    RVAL_Romanian::Initialize();
    RVAL_ChineseBig5::Initialize();
    RVAL_Polish::Initialize();
    RVAL_Hungarian::Initialize();
    RVAL_ChineseGB::Initialize();
    RVAL_Byelorussian::Initialize();
    RVAL_Turkish::Initialize();
    RVAL_Ukrainian::Initialize();
    RVAL_Spanish::Initialize();
    RVAL_Lithuanian::Initialize();
    RVAL_Farsi::Initialize();
    RVAL_Slovak::Initialize();
    RVAL_Dutch::Initialize();
    RVAL_Czech::Initialize();
    RVAL_PortugueseBr::Initialize();
    RVAL_French::Initialize();
    RVAL_Italian::Initialize();
    RVAL_German::Initialize();
    RVAL_Norwegian::Initialize();
    RVAL_Swedish::Initialize();
    RVAL_Russian::Initialize();
    // Activating English here also fills the colour names, which registration alone does not do.
    RVAL_EngUS::Initialize();
}

void FinalizeMessageLanguages()
{
    RVAL_EngUS::Finalize();
    RVAL_Russian::Finalize();
    RVAL_Swedish::Finalize();
    RVAL_Norwegian::Finalize();
    RVAL_German::Finalize();
    RVAL_Italian::Finalize();
    RVAL_French::Finalize();
    RVAL_PortugueseBr::Finalize();
    RVAL_Czech::Finalize();
    RVAL_Dutch::Finalize();
    RVAL_Slovak::Finalize();
    RVAL_Farsi::Finalize();
    RVAL_Lithuanian::Finalize();
    RVAL_Spanish::Finalize();
    RVAL_Ukrainian::Finalize();
    RVAL_Turkish::Finalize();
    RVAL_Byelorussian::Finalize();
    RVAL_ChineseGB::Finalize();
    RVAL_Hungarian::Finalize();
    RVAL_Polish::Finalize();
    RVAL_ChineseBig5::Finalize();
    RVAL_Romanian::Finalize();
    // Follows the countdown of all units, so those whose count reached zero can register afresh in
    // an empty registry.
    g_registry.clear();
    g_registry.shrink_to_fit();
    // Lookups now return empty texts, and the next language registered becomes the active one.
    g_activeIndex = -1;
}
