// The message tables of the editor's user interface: the registry of languages, activation,
// lookups by message id, and the names of the 40 standard colours.
#pragma once

#include "platform/CodePage.h"
#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A message id names one text of the active table.
using TRVAMessageID = std::uint16_t;
constexpr int RVA_MESSAGE_COUNT = 646;

// One language's 646 texts, indexed by message id, as 8-bit text in the table's own code page.
struct TRVAMessageTable {
    qv::CodePageId CodePage = 0;
    std::array<std::string, RVA_MESSAGE_COUNT> Texts;
};

// The name by which a language is activated (UTF-8, compared exactly).
using TRVALanguageName = std::string;

// One registered language. Does not own its table.
struct TRVALanguageInfo {
    TRVALanguageName Name;
    std::uint8_t Charset = 0; // the font character set of the dialogs and menus
    const TRVAMessageTable* Messages = nullptr;
    std::string HelpFile; // beside the program; empty for none
};

// Appends a language (names are not checked for duplicates); the first one registered, or the
// first after the registry was finalised, becomes active.
void RegisterMessageLanguage(const TRVALanguageName& name, std::uint8_t charset, const TRVAMessageTable* messages,
    const std::string& helpFile);

// Activates the first registered language of that name and points the colour names at its
// texts. Raises qv::Exception "Invalid language: <name>" when none has it; nothing changes then.
void ActivateMessageLanguage(const TRVALanguageName& name);

// The registered languages in registration order; empty before the first registration and
// after finalisation.
const std::vector<TRVALanguageInfo>& MessageLanguageRegistry();

// The text of a message in the active language, in its code page. An id of 646 or more, or no
// active language, gives the empty text.
std::string MessageText(TRVAMessageID id);
// The same text inside the table (a static empty text in the same cases); valid while the
// program runs, across activations.
const char* MessageTextPtr(TRVAMessageID id);
// One blank, the text cut to at most 255 bytes without splitting a double-byte character, one
// blank.
std::string MessageTextPadded(TRVAMessageID id);

// The active language's character set; 1 (the default set) when none is active.
std::uint8_t ActiveLanguageCharset();
// The character set whose code page the active table's texts are in: the registered set when it
// names that code page, else the set of the table's code page (Hungarian is registered with the
// default set 0 while its texts are in 1250, so its texts take 238). Text of the table added to a
// document in an 8-bit style is decoded by the style's set: such a style takes this one.
std::uint8_t ActiveLanguageTextCharset();
// The active language's name and help file; empty when none is active.
TRVALanguageName ActiveLanguageName();
std::string ActiveLanguageHelpFile();

// The one way from table bytes to what a widget shows: 8-bit text of the active table (a
// message, a part of one, a padded message) decoded through the table's code page. Split texts
// on "|" and look for "&" only after this: a double-byte trail byte can be 0x7C. ASCII when no
// language is active.
std::u16string MessageTextToUnicode(std::string_view text);

// The 40 standard colours in the order of messages 247 to 286. Their names point at the active
// table's texts; activation re-points them.
struct TRVAColorName {
    const char* Name;
    qv::TColor Color;
};
const std::array<TRVAColorName, 40>& ColorPaletteNames();

// Reads a table in its data form: UTF-8, one line "<id><TAB><text>" for each id 0 to 645 in
// order, "\r" for a carriage return and "\\" for a backslash. Every text is converted to
// `codePage`. Raises qv::Exception naming `source` and the line for a missing, doubled or
// misplaced id, a bad escape, malformed UTF-8, or a character the code page cannot carry.
std::unique_ptr<TRVAMessageTable> ParseMessageTable(std::string_view data, qv::CodePageId codePage,
    std::string_view source);

// A language unit: the table embedded under the unit's name, loaded on the first start and
// kept for the rest of the run (so text pointers stay valid), registered on every first start.
class TRVALanguageUnit {
public:
    constexpr TRVALanguageUnit(const char* unitName, const char* languageName, std::uint8_t charset,
        qv::CodePageId codePage)
        : m_unitName(unitName)
        , m_languageName(languageName)
        , m_charset(charset)
        , m_codePage(codePage)
    {
    }
    // Counts a start; the first registers the language and returns true. Raises qv::Exception
    // when the embedded table is missing or broken, and then counts nothing.
    bool Initialize();
    // Counts a start down; the registry itself is freed by FinalizeMessageLanguages.
    void Finalize();

private:
    const char* m_unitName;
    const char* m_languageName;
    std::uint8_t m_charset;
    qv::CodePageId m_codePage;
    int m_startCount = 0;
    std::unique_ptr<TRVAMessageTable> m_messages;
};

// Start-up: starts the 22 language units in order (Romanian first, English (US) last), which
// leaves "English (US)" active. A second call only counts starts. Raises qv::Exception when a
// table is missing or broken.
void InitializeMessageLanguages();
// Shutdown: counts the language units down, frees the registry and leaves no language active.
void FinalizeMessageLanguages();
