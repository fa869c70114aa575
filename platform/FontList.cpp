// The installed fonts through Qt's font database and fontconfig's coverage, and the switch that
// lets tests use a fixed list.
#include "platform/FontList.h"
#include "platform/FontListTestDouble.h"

#include "platform/Graphics.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QFontDatabase>
#include <QRawFont>

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

// The scripts a face can have, each with characters that a face covering the script has.
// ORDER: the order in which a face's scripts are reported.
struct ScriptProbe {
    int Charset;
    const char* Name;
    char32_t Probes[3];
};
constexpr ScriptProbe kScripts[] = {
    {ANSI_CHARSET, "Western", {U'A', U'\u00E9', U'\u00DF'}},
    {EASTEUROPE_CHARSET, "Central European", {U'\u0150', U'\u0159', U'\u013E'}},
    {RUSSIAN_CHARSET, "Cyrillic", {U'\u0416', U'\u044F', 0}},
    {GREEK_CHARSET, "Greek", {U'\u03A9', U'\u03B1', 0}},
    {TURKISH_CHARSET, "Turkish", {U'\u011F', U'\u0130', U'\u015F'}},
    {HEBREW_CHARSET, "Hebrew", {U'\u05D0', U'\u05E9', 0}},
    {ARABIC_CHARSET, "Arabic", {U'\u0639', U'\u0628', 0}},
    {BALTIC_CHARSET, "Baltic", {U'\u0173', U'\u0117', U'\u012B'}},
    {VIETNAMESE_CHARSET, "Vietnamese", {U'\u01A1', U'\u01B0', U'\u20AB'}},
    {THAI_CHARSET, "Thai", {U'\u0E01', U'\u0E32', 0}},
    {SHIFTJIS_CHARSET, "Japanese", {U'\u3042', U'\u30A2', 0}},
    {HANGEUL_CHARSET, "Hangul", {U'\uAC00', U'\uB098', 0}},
    {GB2312_CHARSET, "CHINESE_GB2312", {U'\u4E2D', U'\u56FD', 0}},
    {CHINESEBIG5_CHARSET, "CHINESE_BIG5", {U'\u4E2D', U'\u570B', 0}},
};
constexpr const char* kSymbolScript = "Symbol";

std::string FoldCase(std::string_view text)
{
    return UpperCase(text);
}

// The installed fonts. The family index is built once: the installed fonts do not change while
// the program runs, and a lookup must not cost a walk over every family.
class InstalledFonts : public FontList {
public:
    std::vector<std::string> Faces() override
    {
        // Each family once by its own name, whatever foundries provide it.
        std::vector<std::string> faces;
        std::unordered_set<std::string> listed;
        const auto add = [&](const std::string& face) {
            if (!face.empty() && face.front() != '@' && listed.insert(FoldCase(face)).second)
                faces.push_back(face);
        };
        for (const QString& family : QFontDatabase::families())
            add(PlainFamilyName(QStringToAnsi(family)));
        // The Windows faces of the platform face table (Arial, the symbol faces drawn through
        // their Unicode tables, ...) are drawn on the family that stands for them, so they can
        // be chosen wherever that family is installed: documents name them.
        for (const std::string& mapped : MappedFaceNames()) {
            if (Resolve(mapped))
                add(mapped);
        }
        // In alphabetical order, as the system's font list is.
        std::stable_sort(faces.begin(), faces.end(),
            [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
        return faces;
    }

    std::vector<FontFamilyEntry> FamilyFonts(std::string_view face) override
    {
        const QString* family = Resolve(face);
        if (!family)
            return {};
        if (QFontDatabase::isScalable(*family))
            return {FontFamilyEntry{true, 0, 0}};
        std::vector<FontFamilyEntry> fonts;
        for (int points : QFontDatabase::pointSizes(*family))
            fonts.push_back(FontFamilyEntry{false, MulDiv(points, ScreenPixelsPerInch, 72), 0});
        return fonts;
    }

    std::vector<FontScriptEntry> FaceScripts(std::string_view face) override
    {
        const QString* family = Resolve(face);
        if (!family)
            return {};
        // Symbol and Wingdings stand on an ordinary family, but they are symbol faces.
        if (SymbolFaceOf(face) != SymbolFace::None)
            return {FontScriptEntry{SYMBOL_CHARSET, kSymbolScript}};
        std::lock_guard lock(m_mutex);
        auto cached = m_scripts.find(*family);
        if (cached != m_scripts.end())
            return cached->second;
        std::vector<FontScriptEntry> scripts = Coverage(*family);
        m_scripts.emplace(*family, scripts);
        return scripts;
    }

private:
    // The family that stands for a face name: the family of that name, else the one the
    // platform face table maps it to; nullptr when neither is installed.
    const QString* Resolve(std::string_view face)
    {
        std::lock_guard lock(m_mutex);
        if (m_index.empty()) {
            // A family by its own name and, as Qt lists it, with its foundry.
            for (const QString& family : QFontDatabase::families()) {
                const std::string name = QStringToAnsi(family);
                const std::string plain = PlainFamilyName(name);
                m_index.emplace(FoldCase(plain), plain == name ? family : AnsiToQString(plain));
                m_index.emplace(FoldCase(name), family);
            }
        }
        auto found = m_index.find(FoldCase(face));
        if (found == m_index.end())
            found = m_index.find(FoldCase(MapFaceName(face)));
        return found == m_index.end() ? nullptr : &found->second;
    }

    static std::vector<FontScriptEntry> Coverage(const QString& family)
    {
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        if (systems.contains(QFontDatabase::Symbol) && !systems.contains(QFontDatabase::Latin))
            return {FontScriptEntry{SYMBOL_CHARSET, kSymbolScript}};
        QFont font(family);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
        const QRawFont raw = QRawFont::fromFont(font);
        std::vector<FontScriptEntry> scripts;
        if (!raw.isValid())
            return scripts;
        for (const ScriptProbe& script : kScripts) {
            bool covered = true;
            for (char32_t probe : script.Probes) {
                if (probe != 0 && !raw.supportsCharacter(uint(probe)))
                    covered = false;
            }
            if (covered)
                scripts.push_back(FontScriptEntry{script.Charset, script.Name});
        }
        return scripts;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, QString> m_index;
    std::map<QString, std::vector<FontScriptEntry>> m_scripts;
};

InstalledFonts& Installed()
{
    static InstalledFonts fonts;
    return fonts;
}

FontList* g_list = nullptr;

}

FontList& ScreenFonts()
{
    return g_list ? *g_list : Installed();
}

ScopedFontList::ScopedFontList(FontList& list)
    : m_previous(g_list)
{
    g_list = &list;
}

ScopedFontList::~ScopedFontList()
{
    g_list = m_previous;
}

bool IsFaceInstalled(std::string_view face)
{
    if (face.empty())
        return false;
    FontList& fonts = ScreenFonts();
    if (!fonts.FamilyFonts(face).empty())
        return true;
    const std::string mapped = MapFaceName(face);
    return mapped != face && !fonts.FamilyFonts(mapped).empty();
}

std::string PlainFamilyName(std::string_view family)
{
    if (family.empty() || family.back() != ']')
        return std::string(family);
    const size_t open = family.rfind(" [");
    if (open == std::string_view::npos || open == 0)
        return std::string(family);
    return std::string(family.substr(0, open));
}

std::string CharsetScriptName(int charset)
{
    if (charset == SYMBOL_CHARSET)
        return kSymbolScript;
    for (const ScriptProbe& script : kScripts) {
        if (script.Charset == charset)
            return script.Name;
    }
    return {};
}

}

namespace qv {

void FakeFontList::AddTrueTypeFace(const std::string& name, std::vector<FontScriptEntry> scripts)
{
    m_order.push_back(name);
    m_faces[FoldCase(name)] = Face{{FontFamilyEntry{true, 0, 0}}, std::move(scripts)};
}

void FakeFontList::AddBitmapFace(const std::string& name, std::vector<FontFamilyEntry> fonts,
    std::vector<FontScriptEntry> scripts)
{
    m_order.push_back(name);
    m_faces[FoldCase(name)] = Face{std::move(fonts), std::move(scripts)};
}

std::vector<std::string> FakeFontList::Faces()
{
    ++m_faceListQueries;
    return m_order;
}

const FakeFontList::Face* FakeFontList::Find(std::string_view face) const
{
    auto found = m_faces.find(FoldCase(face));
    return found == m_faces.end() ? nullptr : &found->second;
}

std::vector<FontFamilyEntry> FakeFontList::FamilyFonts(std::string_view face)
{
    ++m_faceQueries;
    const Face* found = Find(face);
    return found ? found->Fonts : std::vector<FontFamilyEntry>{};
}

std::vector<FontScriptEntry> FakeFontList::FaceScripts(std::string_view face)
{
    ++m_faceQueries;
    const Face* found = Find(face);
    return found ? found->Scripts : std::vector<FontScriptEntry>{};
}

}
