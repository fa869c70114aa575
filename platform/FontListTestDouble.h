// A font list for tests: the faces, sizes and scripts a test gives, nothing installed.
#pragma once

#include "platform/FontList.h"

#include <map>

namespace qv {

// Faces in the order added, matched case-insensitively and whole. Counts the questions asked,
// so tests see that a refill asks about one face only.
class FakeFontList : public FontList {
public:
    // A scalable face with the given scripts.
    void AddTrueTypeFace(const std::string& name, std::vector<FontScriptEntry> scripts = {});
    // A bitmap face with one font per (height, internal leading) entry.
    void AddBitmapFace(const std::string& name, std::vector<FontFamilyEntry> fonts,
        std::vector<FontScriptEntry> scripts = {});
    // A name as the system would list it, without fonts behind it (an "@" name, an empty one).
    void AddListedName(const std::string& name) { m_order.push_back(name); }

    int FaceListQueries() const { return m_faceListQueries; }
    int FaceQueries() const { return m_faceQueries; }

    std::vector<std::string> Faces() override;
    std::vector<FontFamilyEntry> FamilyFonts(std::string_view face) override;
    std::vector<FontScriptEntry> FaceScripts(std::string_view face) override;

private:
    struct Face {
        std::vector<FontFamilyEntry> Fonts;
        std::vector<FontScriptEntry> Scripts;
    };
    const Face* Find(std::string_view face) const;

    std::vector<std::string> m_order;
    std::map<std::string, Face> m_faces; // by upper-cased name
    int m_faceListQueries = 0;
    int m_faceQueries = 0;
};

}
