// The model file writer: the language, the model text and the graph panels as text lines.
#pragma once

#include "app/ModelText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ModelFile {

// One axis of a graph as the file records it. Texts are 8-bit.
struct Axis {
    std::string title;
    double min = 0;
    double max = 10;
    bool exponent = false;
    bool grid = true;
    bool line0 = false;
};

// One series definition (its points are not stored).
struct Serie {
    std::string name;
    std::string varX;
    std::string varY;
    int line = 0;
    std::int32_t color = 0;
    int point = 0;
    bool lock = false;
};

struct Graph {
    std::string title;
    bool legend = false;
    bool crossHair = false;
    Axis x;
    Axis y;
    std::vector<Serie> series;
};

// One visible panel of the graph workspace; `graph` is written only for the type "g".
struct Panel {
    std::string type = "g";
    int position = 1;
    int width = 0;
    int height = 0;
    Graph graph;
};

// Where the writer takes the panels from: the graph workspace's visible panels in dock order.
class PanelSource {
public:
    virtual ~PanelSource() = default;
    virtual std::vector<Panel> ModelFilePanels() const = 0;
};

// The marker that stands for section line `which` (0-2) in a file; empty outside 0-2.
std::string_view SectionMarker(int which);

// The lines of the model file for language `languageIndex` (-1 when none is selected), the
// editor's lines and the panels. Texts are written as they are, except that a quotation mark,
// "<", "&", CR and LF in an attribute value become references, and a model text holding "]]>"
// is written trimmed and escaped as the element's text instead of a CDATA section; both forms
// read back to the same values.
ModelText::Lines BuildModelFile(int languageIndex, const ModelText::Lines& editorLines, const std::vector<Panel>& panels);

// An attribute value with the characters that the format cannot carry turned into references.
std::string EscapeAttribute(std::string_view value);

// The bytes of the file: every line followed by CR LF.
std::string ModelFileBytes(int languageIndex, const ModelText::Lines& editorLines, const std::vector<Panel>& panels);

// Writes `bytes` to `path` (UTF-8) through a temporary file in the same folder that replaces the
// old file only once it is complete. Throws qv::Exception ("Cannot create file "…". reason")
// and leaves any old file untouched when writing fails.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

}
