// The screen's font list: its faces, the sizes of a face and the scripts (Windows character
// sets) a face covers, behind one interface that tests replace with a fixed list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One font of a face as the system's family enumeration reports it.
struct FontFamilyEntry {
    bool TrueType = false;    // a scalable outline font: every size
    int Height = 0;           // bitmap fonts: cell height in screen pixels
    int InternalLeading = 0;  // bitmap fonts: the part of Height above the characters
};

// One script of a face: a Windows character set and its English Windows name.
struct FontScriptEntry {
    int Charset = 0;
    std::string Script;
};

// What the font combo boxes and the dialogs ask about fonts. Face names are ANSI and are
// compared case-insensitively and whole, whatever their length.
class FontList {
public:
    virtual ~FontList() = default;

    // The faces of the screen in the system's order; names beginning with "@" (vertical
    // variants) are not listed. The installed list holds each family once by its own name, also
    // one that several foundries provide, in alphabetical order (AnsiCompareText), and adds the
    // Windows faces of the platform face table ("Arial", "Symbol", "Wingdings", ...), which are
    // drawn on the family that stands for them, when that family is installed.
    virtual std::vector<std::string> Faces() = 0;

    // The fonts of one face: one TrueType entry for a scalable face, one entry per size for a
    // bitmap face. Empty when the face is not installed.
    virtual std::vector<FontFamilyEntry> FamilyFonts(std::string_view face) = 0;

    // The scripts of one face, each character set once (never 77, the Macintosh set); a
    // symbol face has the symbol set 2 only. Empty when the face is not installed.
    virtual std::vector<FontScriptEntry> FaceScripts(std::string_view face) = 0;
};

// The list in use: the installed fonts unless a test installed its own.
FontList& ScreenFonts();

// Installs `list` (not owned) for the lifetime of the guard and restores the previous one.
class ScopedFontList {
public:
    explicit ScopedFontList(FontList& list);
    ~ScopedFontList();
    ScopedFontList(const ScopedFontList&) = delete;
    ScopedFontList& operator=(const ScopedFontList&) = delete;

private:
    FontList* m_previous;
};

// True when the face is in the screen's list, or the Linux family that stands for it
// (MapFaceName: "Tahoma" counts when DejaVu Sans is installed) is.
bool IsFaceInstalled(std::string_view face);

// A family name as Qt lists a family that several foundries provide, "Family [Foundry]", without
// its foundry ("C059 [urw]" gives "C059"); any other name as it stands.
std::string PlainFamilyName(std::string_view family);

// The English Windows name of a character set's script ("Central European" for 238); empty
// for a set without one.
std::string CharsetScriptName(int charset);

}
