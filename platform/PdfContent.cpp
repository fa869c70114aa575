// The text drawing of the pages of printed PDF files.
#include "platform/PdfContent.h"

#include "platform/PdfLexer.h"

namespace qv {

// Appends the pieces of a page's text drawing, in drawing order. Codes are read two bytes each,
// as the fonts of the file (Type0, Identity-H) have them.
void ReadTextPieces(std::string_view content, const std::map<std::string, int>& fonts,
    std::vector<PdfTextPiece>& pieces)
{
    PdfLexer lexer(content);
    std::vector<PdfValue> operands;
    int font = -1;
    bool inText = false;
    auto codes = [&](const PdfValue& operand) {
        if (operand.Type != PdfValue::Kind::String)
            return;
        if (!inText)
            throw PdfUnreadable {};
        for (size_t i = 0; i + 1 < operand.Text.size(); i += 2)
            pieces.back().Codes.emplace_back(
                font, std::uint16_t((std::uint8_t(operand.Text[i]) << 8) | std::uint8_t(operand.Text[i + 1])));
    };
    while (!lexer.AtEnd()) {
        PdfValue value = lexer.Read();
        if (value.Type != PdfValue::Kind::Keyword) {
            operands.push_back(std::move(value));
            continue;
        }
        const std::string& op = value.Text;
        if (op == "BT") {
            inText = true;
            pieces.emplace_back();
        } else if (op == "ET") {
            inText = false;
        } else if (op == "Tf") {
            if (operands.size() >= 2 && operands[operands.size() - 2].Type == PdfValue::Kind::Name) {
                const auto found = fonts.find(operands[operands.size() - 2].Text);
                font = found == fonts.end() ? -1 : found->second;
            }
        } else if (op == "Tj" || op == "'") {
            if (!operands.empty())
                codes(operands.back());
        } else if (op == "\"") {
            if (!operands.empty())
                codes(operands.back());
        } else if (op == "TJ") {
            if (!operands.empty() && operands.back().Type == PdfValue::Kind::Array)
                for (const PdfValue& item : operands.back().Items)
                    codes(item);
        } else if (op == "BI") {
            // The image's entries up to ID, then its data.
            while (!lexer.AtEnd() && !lexer.Read().IsKeyword("ID")) {
            }
            lexer.SkipInlineImage();
        }
        operands.clear();
    }
}

}
