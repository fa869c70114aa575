// The 22 message tables as data: their form, their agreement with English (US) id for id, the
// Czech texts the program must show, and activation and decoding of every language.
#include "richtext/ui/RVALocalize.h"
#include "RVALTestSupport.h"

#include <QChar>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using qv::CodePageId;

namespace {

// What is expected of one language, held apart from the registry so that the two can be compared.
// The unit finds the source texts, the name finds the registered table, and the rest is checked
// against what was registered.
struct Language {
    // Base name of the embedded text file: "RVAL_Czech" is read from
    // ":/richtext/messages/RVAL_Czech.txt".
    const char* unit;
    const char* name;
    // Cannot be used to work out the code page: Hungarian has charset 0 with code page 1250, while
    // Spanish has charset 0 with 1252.
    std::uint8_t charset;
    CodePageId codePage;
    // Ids whose text may equal the English one: the language really says it so.
    std::set<int> sameAsEnglish;
};

// In the order start-up registers them.
const Language g_languages[] = {
    {"RVAL_Romanian", "Romanian", 238, 1250, {
        162, 208, 253, 269, 307, 311, 312, 314, 340, 350, 351, 359, 361, 365, 367, 442, 468, 483,
        509, 534, 568, 570, 611, 613, 618, 620
    }},
    {"RVAL_ChineseBig5", "Chinese (Big5)", 136, 950, {}},
    {"RVAL_Polish", "Polish", 238, 1250, {64, 208, 367}},
    {"RVAL_Hungarian", "Hungarian", 0, 1250, {208, 367, 405}},
    {"RVAL_ChineseGB", "Chinese (Simplified)", 134, 936, {}},
    {"RVAL_Byelorussian", "Byelorussian", 204, 1251, {}},
    {"RVAL_Turkish", "Turkish", 162, 1254, {340, 367, 405}},
    {"RVAL_Ukrainian", "Ukrainian", 204, 1251, {208}},
    {"RVAL_Spanish", "Spanish", 0, 1252, {
        226, 292, 320, 340, 367, 405, 408, 436, 494, 503, 568, 569, 570, 571, 574
    }},
    {"RVAL_Lithuanian", "Lithuanian", 186, 1257, {253}},
    {"RVAL_Farsi", "Farsi", 178, 1256, {237}},
    {"RVAL_Slovak", "Slovak", 238, 1250, {64, 208, 237, 307, 367, 405}},
    {"RVAL_Dutch", "Dutch (NL)", 0, 1252, {9, 62, 204, 206, 208, 215, 217, 237, 253, 342, 350, 367, 405}},
    {"RVAL_Czech", "Czech", 238, 1250, {208, 237, 307, 367, 405}},
    {"RVAL_PortugueseBr", "Portuguese (Brazilian)", 0, 1252, {
        62, 208, 217, 237, 340, 350, 367, 405, 568, 569, 570, 571
    }},
    {"RVAL_French", "Francais", 0, 1252, {
        3, 208, 217, 237, 253, 256, 269, 275, 367, 382, 405, 463, 469, 532, 533, 595, 604, 605
    }},
    {"RVAL_Italian", "Italian", 0, 1252, {1, 56, 208, 237, 367, 405}},
    {"RVAL_German", "German", 0, 1252, {3, 62, 64, 190, 208, 237, 253, 256, 272, 350, 367, 405}},
    {"RVAL_Norwegian", "Norsk (Bokmål)", 0, 1252, {3, 64, 208, 237, 253, 367}},
    {"RVAL_Swedish", "Svenska", 0, 1252, {3, 64, 208, 237, 253, 256, 307, 310, 367}},
    {"RVAL_Russian", "Russian", 204, 1251, {237}},
    {"RVAL_EngUS", "English (US)", 0, 20127, {}},
};
// Refers to the last row by its position and must stay a reference: the translation test
// recognises English by comparing addresses, which a copy would defeat. Adding or moving rows
// means correcting this index, and those in the decoding test too.
const Language& g_english = g_languages[21];

// The Czech texts that the program's own user interface shows most, exactly as it must show them.
const std::pair<int, const char*> g_czech[] = {
    {1, "Soubor"},
    {2, "Úpravy"},
    {3, "Formát"},
    {4, "Písmo"},
    {5, "Odstavec"},
    {6, "Vložit"},
    {7, "Tabulka"},
    {8, "Okno"},
    {9, "Nápověda"},
    {10, "Konec"},
    {11, "&Zobrazit"},
    {12, "Ná&stroje"},
    {13, "Velikost"},
    {14, "Styl"},
    {15, "Vybra&t"},
    {16, "Zarov&nání buňky"},
    {17, "Ohranič&ení buňky"},
    {18, "Nový"},
    {20, "Otevřít..."},
    {22, "Uložit"},
    {24, "Uložit jako..."},
    {26, "Export..."},
    {28, "Náhled"},
    {30, "Tisk..."},
    {32, "Tisk"},
    {34, "Vzhled stránky..."},
    {36, "Vyjmout"},
    {38, "Kopírovat"},
    {40, "Vložit"},
    {42, "Vložit speciální..."},
    {44, "Vybrat vše"},
    {46, "Zpět"},
    {48, "Znovu"},
    {50, "Najít..."},
    {52, "Najít další"},
    {54, "Nahradit..."},
    {56, "Soubor..."},
    {58, "Obrázek..."},
    {60, "Oddělovač"},
    {62, "Hypertextový odkaz..."},
    {64, "Symbol..."},
    {66, "Odrážky a číslování..."},
    {68, "Odrážky"},
    {70, "Číslování"},
    {72, "Barva pozadí dokumentu..."},
    {74, "Barva pozadí..."},
    {76, "Vložit oddělovač stránky"},
    {78, "Odstranit oddělovač stránky"},
    {80, "Vlastnosti objektu..."},
    {82, "Pozadí dokumentu..."},
    {84, "Odstavec..."},
    {86, "Zvětšit odsazení"},
    {88, "Zmenšit odsazení"},
    {90, "Zalamování řádku"},
    {92, "Zarovnat vlevo"},
    {94, "Zarovnat vpravo"},
    {96, "Zarovnat na střed"},
    {98, "Zarovnat do bloku"},
    {100, "Barva pozadí odstavce..."},
    {102, "Jednoduché řádkování"},
    {104, "Řádkování 1.5 řádku"},
    {106, "Dvojité řádkování"},
    {108, "Ohraničení a pozadí odstavce..."},
    {110, "Vložit tabulku..."},
    {112, "Vložit řádek před"},
    {114, "Vložit řádek za"},
    {116, "Vložit sloupec vlevo"},
    {118, "Vložit sloupec vpravo"},
    {120, "Odstranit řádky"},
    {122, "Odstranit sloupce"},
    {124, "Odstranit tabulku"},
    {126, "Sloučit buňky"},
    {128, "Rozdělit buňku..."},
    {130, "Vybrat tabulku"},
    {132, "Vybrat řádek"},
    {134, "Vybrat sloupec"},
    {136, "Vybrat buňku"},
    {138, "Zarovnat buňku nahoru"},
    {140, "Zarovnat buňku na střed"},
    {142, "Zarovnat buňku dolů"},
    {144, "Standardní zarovnání buňky"},
    {146, "Vlastnosti tabulky..."},
    {148, "Zobrazit mřížku"},
    {150, "Ohraničení vlevo"},
    {152, "Ohraničení vpravo"},
    {154, "Ohraničení nahoře"},
    {156, "Ohraničení dole"},
    {158, "Ohraničení dokola"},
    {160, "Bez ohraničení"},
    {162, "Písmo..."},
    {164, "Tučné"},
    {166, "Kurzíva"},
    {168, "Podtržené"},
    {170, "Přeškrtnuté"},
    {172, "Zvětšit písmo"},
    {174, "Zmenšit písmo"},
    {176, "Zvětšit písmo o 1 bod"},
    {178, "Zmenšit písmo o 1 bod"},
    {180, "Všechna velká"},
    {182, "Nadtržené"},
    {184, "Barva písma..."},
    {186, "Barva pozadí písma..."},
    {188, "Kontrola pravopisu"},
    {190, "Synonyma"},
    {192, "Zleva doprava"},
    {194, "Zprava doleva"},
    {196, "Text zleva doprava"},
    {198, "Text zprava doleva"},
    {200, "Malá / velká písmena"},
    {202, "&Netisknutelné znaky"},
    {204, "Su&bskript"},
    {206, "Superskript"},
    {208, "OK"},
    {209, "Storno"},
    {210, "Zavřít"},
    {211, "Vložit"},
    {212, "Otevřít..."},
    {213, "Uložit..."},
    {214, "Vymazat"},
    {215, "Nápověda"},
    {216, "procenta"},
    {217, "pixely"},
    {218, "Levá strana"},
    {219, "Horní strana"},
    {220, "Pravá strana"},
    {221, "Spodní strana"},
    {222, "Uložit provedené změny do %s?"},
    {223, "Potvrzení"},
    {224, "%s obsažený objekt nebo formátování není podporováno ve vybraném formátu souboru.\rOpravdu chcete pro uložení použít tento formát?"},
    {225, "ZozaRiza Formát"},
    {226, "Chyba"},
    {227, "Chyba při načítání souboru.\r\rMožné příčiny:\r- formát otevíraného souboru není podporován v této aplikaci;\r- soubor je poškozen;\r- soubor je otevřen a uzamknut jinou aplikací."},
    {228, "Chyba při načítání obrázku.\r\rMožné příčiny:\r- formát obrázku není podporován touto aplikací;\r- vybraný soubor neobsahuje obrázek;\r- soubor je poškozen;\r- soubor je otevřen a uzamknut jinou aplikací."},
    {229, "Chyba při ukládání souboru.\r\rMožné příčiny:\r- není místo na disku;\r- disk je chráněn proti zápisu;\r- výměnné médium není vloženo;\r- soubor je otevřen a uzamknut jinou aplikací;\r- výměnné médium je poškozeno."},
    {230, "ZozaRiza soubory (*.rvf)|*.rvf"},
    {231, "RTF soubory (*.rtf)|*.rtf"},
    {232, "XML soubory (*.xml)|*.xml"},
    {233, "Textové soubory (*.txt)|*.txt"},
    {234, "Textové soubory - Unicode (*.txt)|*.txt"},
    {235, "Textové soubory - Autodetect (*.txt)|*.txt"},
    {236, "HTML soubory (*.htm;*.html)|*.htm;*.html"},
    {237, "HTML (*.htm;*.html)|*.htm;*.html"},
    {238, "HTML - zjednodušený (*.htm;*.html)|*.htm;*.html"},
    {239, "Hledání dokončeno"},
    {240, "Hledaný řetězec '%s' nenalezen."},
    {241, "1 řetězec nahrazen."},
    {242, "%d řetězců nahrazeno."},
    {243, "Byl dosažen konec dokumentu, chcete pokračovat od začátku?"},
    {244, "Byl dosažen začátek dokumentu, chcete pokračovat od konce?"},
    {245, "není"},
    {246, "automatická"},
    {247, "Černá"},
    {248, "Hnědá"},
    {249, "Olivově zelená"},
    {250, "Tmavě zelená"},
    {251, "Tmavě šedozelená"},
    {252, "Tmavě modrá"},
    {253, "Indigová modř"},
    {254, "Šedá-80%"},
    {255, "Tmavě červená"},
    {256, "Oranžová"},
    {257, "Tmavě žlutá"},
    {258, "Zelená"},
    {259, "Šedozelená"},
    {260, "Modrá"},
    {261, "Modrošedá"},
    {262, "Šedá-50%"},
    {263, "Červená"},
    {264, "Světle oranžová"},
    {265, "Žlutozelená"},
    {266, "Mořská zeleň"},
    {267, "Akvamarinová"},
    {268, "Světle modrá"},
    {269, "Fialová"},
    {270, "Šedá-40%"},
    {271, "Růžová"},
    {272, "Zlatá"},
    {273, "Žlutá"},
    {274, "Jasně zelená"},
    {275, "Tyrkysová"},
    {276, "Nebeská modř"},
    {277, "Švestková"},
    {278, "Šedá-25%"},
    {279, "Světle růžová"},
    {280, "Žlutooranžová"},
    {281, "Světle žlutá"},
    {282, "Světle zelená"},
    {283, "Světle tyrkysová"},
    {284, "Bledě modrá"},
    {285, "Lavandulová"},
    {286, "Bílá"},
    {627, "Změnit velikost sloupce tabulky"},
    {628, "Změnit velikost řádku tabulky"},
    {629, "Odsazení prvního řádku"},
    {630, "Odsazení zleva"},
    {631, "Předsazení prvního řádku"},
    {632, "Odsazení zprava"},
    {633, "O úroveň výš"},
    {634, "O úroveň níž"},
    {635, "Spodní okraj"},
    {636, "Levý okraj"},
    {637, "Pravý okraj"},
    {638, "Horní okraj"},
    {639, "Levá zarážka"},
    {640, "Pravá zarážka"},
    {641, "Zarážka na střed"},
    {642, "Desetinná zarážka"},
    {643, "&Synonyma"},
    {644, "&Ignorovat vše"},
    {645, "&Přidat do slovníku"},
};

// The source texts of a table as embedded (UTF-8, escapes resolved), one per id.
std::vector<std::u16string> SourceTexts(const char* unit)
{
    // Failure is told by an empty vector, both for a file that cannot be opened and for wrong
    // numbering. Callers therefore compare the size with RVA_MESSAGE_COUNT before they index the
    // result.
    QFile file(QStringLiteral(":/richtext/messages/") + QString::fromLatin1(unit) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read as raw bytes, so lines have to end in '\n' alone; a '\r' before it would become part of
    // the text. A carriage return meant for the message is written as the escape \r.
    const QByteArray data = file.readAll();
    std::vector<std::u16string> texts;
    for (const QByteArray& line : data.split('\n')) {
        // Each entry is an id, a tab and the text. Lines without a tab are passed over, such as
        // the empty piece that split gives after a final newline.
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        // The id must equal the number of texts read so far, so ids run 0, 1, 2 and on. A gap, a
        // repeated id or a swapped pair makes the whole table fail instead of shifting the later
        // texts.
        if (line.left(tab).toInt() != int(texts.size()))
            return {};
        std::string text;
        for (qsizetype i = tab + 1; i < line.size(); ++i) {
            // Working on single bytes is sound because in UTF-8 a byte of a longer character
            // cannot equal a backslash. After a backslash, r gives a carriage return and another
            // character stands for itself, so two backslashes give one. A backslash that ends the
            // line is kept.
            if (line[i] == '\\' && i + 1 < line.size()) {
                text.push_back(line[i + 1] == 'r' ? '\r' : line[i + 1]);
                ++i;
            } else {
                text.push_back(line[i]);
            }
        }
        // Decoded only when the line is complete, since a character may be spread over several of
        // the bytes pushed above.
        texts.push_back(qv::Utf8ToUtf16(text));
    }
    return texts;
}

// Looks the table up by the registered name, spelled exactly as in g_languages, and returns null
// for a name that is not registered. The pointer belongs to the registry, so nothing is to be
// freed.
const TRVAMessageTable* RegisteredTable(const char* name)
{
    for (const TRVALanguageInfo& language : MessageLanguageRegistry())
        if (language.Name == name)
            return language.Messages;
    return nullptr;
}

// The format specifiers in order: "%" [index ":"] ["-"] [width] ["." precision] type, or "%%".
// A "%" that starts none of them (as in "10 %") is a plain character.
std::vector<std::u16string> Specifiers(std::u16string_view text)
{
    // The type letters, with "%" among them so that "%%" is collected as a specifier of its own.
    static const std::u16string types = u"dDuUeEfFgGnNmMpPsSxX%";
    std::vector<std::u16string> result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        std::size_t j = i + 1;
        // Moves j over digits or "*", possibly over none, which makes every numeric part optional.
        // Each use checks the bound, so a text ending in the middle of a specifier is not read
        // past its end.
        auto digits = [&] {
            while (j < text.size() && ((text[j] >= u'0' && text[j] <= u'9') || text[j] == u'*'))
                ++j;
        };
        digits();
        // In "%1:-8.2f" the first run of digits is the 1, and the colon shows that it was an
        // index. Then follow the minus, the width 8, the point with precision 2 and the type f, so
        // the whole piece is collected. In "%d" all these steps pass over nothing.
        if (j < text.size() && text[j] == u':') {
            ++j;
            digits();
        }
        if (j < text.size() && text[j] == u'-')
            ++j;
        digits();
        if (j < text.size() && text[j] == u'.') {
            ++j;
            digits();
        }
        if (j < text.size() && types.find(text[j]) != std::u16string::npos) {
            result.emplace_back(text.substr(i, j - i + 1));
            // Goes on behind the type, so the second sign of "%%" does not start another
            // specifier. When no type was found, i stays at the "%" and the search resumes with
            // the next character, as for the sign ending "Šedá-80%".
            i = j;
        }
    }
    return result;
}

std::size_t Count(std::u16string_view text, char16_t c) { return std::size_t(std::count(text.begin(), text.end(), c)); }

bool EndsWith(std::u16string_view text, std::u16string_view tail)
{
    // The length is compared first because the subtraction is unsigned and would wrap around for a
    // text shorter than the tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Accelerator marks: each "&" either doubles or marks a letter or digit; returns the marks.
std::size_t Accelerators(std::u16string_view text, bool& wellFormed)
{
    std::size_t marks = 0;
    wellFormed = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // A doubled sign stands for the character itself and is no mark. Both are passed over, or
        // the second would be taken for a mark of the letter after it: "&&p" gives 0 marks,
        // "Zarov&nání buňky" gives 1.
        if (i + 1 < text.size() && text[i + 1] == u'&') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || !QChar(text[i + 1]).isLetterOrNumber())
            wellFormed = false;
        // A sign at the end or before something other than a letter or digit is counted too, so
        // the count means little unless wellFormed is read with it.
        ++marks;
    }
    return marks;
}

// Captions have the even ids 18 to 206 and the hint of a caption is the next id, so 19 belongs to
// 18 and 207 to 206. Odd ids outside that range are other messages.
bool IsHint(int id) { return id >= 19 && id <= 207 && id % 2 == 1; }

}

TEST(RVALMessages, StartUpRegistersEveryLanguageInOrder)
{
    const std::vector<TRVALanguageInfo>& registry = MessageLanguageRegistry();
    // Asserted because the loop indexes both lists with one counter; a registry of another length
    // would read past the shorter one.
    ASSERT_EQ(registry.size(), std::size(g_languages));
    for (std::size_t i = 0; i < registry.size(); ++i) {
        SCOPED_TRACE(g_languages[i].name);
        EXPECT_EQ(registry[i].Name, g_languages[i].name);
        EXPECT_EQ(registry[i].Charset, g_languages[i].charset);
        EXPECT_EQ(registry[i].HelpFile, "");
        ASSERT_NE(registry[i].Messages, nullptr);
        EXPECT_EQ(registry[i].Messages->CodePage, g_languages[i].codePage);
    }
}

// Compares the registered bytes with the embedded source, then the translation with the English
// text of the same id. Words are free to differ; whatever a program relies on, such as specifiers,
// separators, patterns and codes, is not.
TEST(RVALMessages, EveryTableTranslatesEnglishIdForId)
{
    const std::vector<std::u16string> english = SourceTexts(g_english.unit);
    ASSERT_EQ(english.size(), std::size_t(RVA_MESSAGE_COUNT));
    for (const Language& language : g_languages) {
        SCOPED_TRACE(language.unit);
        const std::vector<std::u16string> source = SourceTexts(language.unit);
        // Guards the indexing by id below, and catches a source file that SourceTexts refused.
        ASSERT_EQ(source.size(), std::size_t(RVA_MESSAGE_COUNT));
        const TRVAMessageTable* table = RegisteredTable(language.name);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(source[0], u"");
        for (int id = 0; id < RVA_MESSAGE_COUNT; ++id) {
            SCOPED_TRACE(id);
            const std::u16string& text = source[id];
            const std::string& bytes = table->Texts[id];
            // Decoding the stored bytes has to give back the source text. A letter that the code
            // page cannot hold would return as something else, so it shows up here.
            EXPECT_EQ(qv::CodePageToUtf16(bytes, language.codePage), text) << "does not survive its code page";
            // The remaining checks compare with English and would say nothing about English
            // itself.
            if (&language == &g_english)
                continue;
            // Compares the specifiers as text and in order. The arguments are supplied by
            // position, so a missing, added or exchanged one would put a value in the wrong place.
            EXPECT_EQ(Specifiers(text), Specifiers(english[id]));
            // The bar separates the two halves of a hint and the description of a file filter from
            // its pattern, so a lost or extra one would shift the parts.
            EXPECT_EQ(Count(text, u'|'), Count(english[id], u'|'));
            EXPECT_EQ(Count(text, u'\r'), Count(english[id], u'\r'));
            // Id 0 is left out because it is empty in all the tables and would always equal the
            // English text.
            if (id != 0 && text == english[id]) {
                EXPECT_TRUE(language.sameAsEnglish.count(id)) << "left in English";
            }
            if (IsHint(id)) {
                const std::size_t bar = text.find(u'|');
                // The bar may be neither first nor last: a hint needs text on both sides, as in
                // "Insert Column Left|Insert a new column to the left of selected cells".
                EXPECT_TRUE(bar != 0 && bar != std::u16string::npos && bar + 1 < text.size()) << "hint without both parts";
            }
            // These ids are the file filters. The description is translated, but from the bar on
            // they must match English: "HTML soubory (*.htm;*.html)|*.htm;*.html" keeps
            // "|*.htm;*.html".
            if (id >= 230 && id <= 238) {
                const std::string& englishBytes = RegisteredTable(g_english.name)->Texts[id];
                EXPECT_EQ(bytes.substr(bytes.find('|')), englishBytes.substr(englishBytes.find('|')));
            }
            if (english[id].find(u"ZozaRiza") != std::u16string::npos) {
                EXPECT_NE(text.find(u"ZozaRiza"), std::u16string::npos);
            }
            if (EndsWith(english[id], u"...")) {
                EXPECT_TRUE(EndsWith(text, u"...")) << "the three dots are gone";
            }
            bool wellFormed = true;
            bool englishWellFormed = true;
            const std::size_t marks = Accelerators(text, wellFormed);
            EXPECT_TRUE(wellFormed) << "an \"&\" marks no letter";
            // The texts listed in g_czech are fixed letter for letter, so a missing accelerator is
            // accepted in them. Their signs still have to pass the check for well-formed marks
            // above.
            const bool givenCzech = language.name == std::string("Czech")
                && std::any_of(std::begin(g_czech), std::end(g_czech), [&](const auto& c) { return c.first == id; });
            if (Accelerators(english[id], englishWellFormed) > 0 && !givenCzech) {
                EXPECT_GT(marks, 0u) << "no accelerator";
            }
        }
        std::size_t from = 0;
        for (std::u16string_view code : {u"&&p", u"&&P", u"&&d", u"&&t"}) {
            // Each search starts where the previous code was found, so the codes must come in the
            // order p, P, d, t, and the capital is told from the small letter. Once one is
            // missing, from is npos and the later searches fail as well.
            from = source[626].find(code, from);
            EXPECT_NE(from, std::u16string::npos) << "626 lost a code";
        }
    }
}

// Holds some English texts to their exact wording, odd spellings and double spaces included, so
// tidying up the table makes this test fail. Id 464 may end in its bar because it lies outside the
// ids of the hints.
TEST(RVALMessages, EnglishKeepsItsOddities)
{
    const TRVAMessageTable* english = RegisteredTable("English (US)");
    ASSERT_NE(english, nullptr);
    const std::pair<int, const char*> oddities[] = {
        {75, "Fill Color|Changes background color of  text, paragraph, cell, table or document"},
        {89, "Decrease Indent|Dereases left indent of the selected paragraphs"},
        {109, "Paragraph Borders and Background|Sets borders and backround for the selected paragraphs"},
        {117, "Insert Column Left|Insert a new column to the left of selected cells"},
        {354, "Cannot navigate to \"%s\""},
        {414, "&Cell &spacing:"},
        {464, "Insert Number|"},
        {626, "Special character combinations:\r&&p - page number; &&P - count of pages; &&d - current date; &&t - current time."},
    };
    for (const auto& [id, text] : oddities) {
        SCOPED_TRACE(id);
        EXPECT_EQ(english->Texts[id], text);
    }
}

TEST(RVALMessages, CzechShowsTheGivenTextsByteForByte)
{
    const TRVAMessageTable* czech = RegisteredTable("Czech");
    ASSERT_NE(czech, nullptr);
    // Notices a row dropped from or added to the list; a missing row would otherwise just go
    // unchecked.
    ASSERT_EQ(std::size(g_czech), 210u);
    for (const auto& [id, text] : g_czech) {
        SCOPED_TRACE(id);
        // The list is written in UTF-8 and the table holds code page 1250, so the expected text is
        // converted before the bytes are compared. For example, "ž" takes two bytes in the list
        // and one in the table.
        EXPECT_EQ(czech->Texts[id], qv::Utf8ToCodePage(text, 1250));
    }
}

TEST_F(MessageLanguagesTest, EveryLanguageActivatesByItsName)
{
    for (const Language& language : g_languages) {
        SCOPED_TRACE(language.name);
        ActivateMessageLanguage(language.name);
        EXPECT_EQ(ActiveLanguageName(), language.name);
        EXPECT_EQ(ActiveLanguageCharset(), language.charset);
        const TRVAMessageTable* table = RegisteredTable(language.name);
        ASSERT_NE(table, nullptr);
        // Compares addresses and not letters: the active text has to be the registered table's own
        // string, not a copy of it.
        EXPECT_EQ(MessageTextPtr(18), table->Texts[18].c_str());
        EXPECT_EQ(ColorPaletteNames()[0].Name, table->Texts[247].c_str());
        // The 40 palette names take the ids from 247 on in order, so entry 39 is 247 + 39 = 286.
        // Checking both ends catches a shifted range.
        EXPECT_EQ(ColorPaletteNames()[39].Name, table->Texts[286].c_str());
    }
}

TEST_F(MessageLanguagesTest, CaptionsAndToolTipsDecodeInTheirCodePage)
{
    // By position these are Russian, both Chinese tables and Farsi: a Cyrillic code page, two with
    // double-byte characters and an Arabic one. Decoding with the wrong page would garble such
    // texts visibly.
    for (const Language* language : {&g_languages[20], &g_languages[1], &g_languages[4], &g_languages[10]}) {
        SCOPED_TRACE(language->name);
        const std::vector<std::u16string> source = SourceTexts(language->unit);
        ASSERT_EQ(source.size(), std::size_t(RVA_MESSAGE_COUNT));
        ActivateMessageLanguage(language->name);
        // Steps through the captions by twos, 95 pairs in all, and takes the hint of each from the
        // next id. The range matches the one in IsHint.
        for (int caption = 18; caption <= 206; caption += 2) {
            SCOPED_TRACE(caption);
            EXPECT_EQ(MessageTextToUnicode(MessageTextPtr(TRVAMessageID(caption))), source[caption]);
            const std::u16string hint = MessageTextToUnicode(MessageTextPtr(TRVAMessageID(caption + 1)));
            const std::u16string& expected = source[caption + 1];
            // The hint is split only after decoding. In code pages 936 and 950 the second byte of
            // a character can have the value of the bar, so a search in the raw bytes might cut a
            // character in two.
            EXPECT_EQ(hint.substr(0, hint.find(u'|')), expected.substr(0, expected.find(u'|')));
            // Compares the long half. Without a bar, npos + 1 wraps to 0 and the whole text is
            // compared, so a bar lost on one side only still shows as a difference.
            EXPECT_EQ(hint.substr(hint.find(u'|') + 1), expected.substr(expected.find(u'|') + 1));
        }
    }
}
