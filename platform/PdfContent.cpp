// The text drawing of the pages of printed PDF files.
#include "platform/PdfContent.h"

#include "platform/PdfLexer.h"

namespace qv {

// Runs through a content stream whose operators follow their operands: values pile up until a
// keyword comes, which acts on them and then clears the pile. BT opens a new piece, and the
// strings shown up to ET add their two-byte codes to it, each with the font that Tf last chose and
// its place in the stream. Marked content is kept on a stack so that strings under an ActualText
// are left out, and inline images are jumped over because their bytes are no values.
void ReadTextPieces(std::string_view content, size_t stream, const std::map<std::string, int>& fonts,
    std::vector<PdfTextPiece>& pieces)
{
    PdfLexer lexer(content);
    std::vector<PdfValue> operands;
    // Runs in step with operands, so the offset of a shown string is still known when its operator
    // arrives.
    std::vector<size_t> operandStarts;
    // -1 stands for no font chosen yet or a name missing from the map. It is not reset at BT, so a
    // font carries over into the next text object.
    int font = -1;
    bool inText = false;
    // Each open marked-content sequence: whether it gives its own text.
    std::vector<bool> marked;
    int ownText = 0;
    auto codes = [&](const PdfValue& operand, PdfCodePlace place) {
        if (operand.Type != PdfValue::Kind::String)
            return;
        // Outside BT there may be no piece to add to, and pieces.back() needs one.
        if (!inText)
            throw PdfUnreadable {};
        if (ownText > 0)
            return;
        // Two bytes are one code. A string of four bytes holds two codes, so neither is alone.
        place.Alone = place.Alone && operand.Text.size() == 2;
        // High byte first: the bytes 01 2C give 0x012C, code 300. An odd last byte is passed over.
        for (size_t i = 0; i + 1 < operand.Text.size(); i += 2) {
            pieces.back().Codes.emplace_back(
                font, std::uint16_t((std::uint8_t(operand.Text[i]) << 8) | std::uint8_t(operand.Text[i + 1])));
            pieces.back().Places.push_back(place);
        }
    };
    while (!lexer.AtEnd()) {
        // AtEnd has already skipped the blanks, so this is the first byte of the value itself.
        const size_t start = lexer.At();
        PdfValue value = lexer.Read();
        if (value.Type != PdfValue::Kind::Keyword) {
            operands.push_back(std::move(value));
            operandStarts.push_back(start);
            continue;
        }
        const std::string& op = value.Text;
        // The last operand as shown by this operator: where it starts and where the operator ends.
        const PdfCodePlace last {stream, operandStarts.empty() ? start : operandStarts.back(), lexer.At(), op == "Tj"};
        if (op == "BT") {
            inText = true;
            pieces.emplace_back();
        } else if (op == "ET") {
            inText = false;
        } else if (op == "Tf") {
            // The operands are name, then size, so the name is the last but one.
            if (operands.size() >= 2 && operands[operands.size() - 2].Type == PdfValue::Kind::Name) {
                const auto found = fonts.find(operands[operands.size() - 2].Text);
                font = found == fonts.end() ? -1 : found->second;
            }
        } else if (op == "Tj" || op == "'" || op == "\"") {
            if (!operands.empty())
                codes(operands.back(), last);
        } else if (op == "TJ") {
            // The numbers between the strings of the array are spacing, which codes ignores. The
            // strings share the array's start as their place.
            if (!operands.empty() && operands.back().Type == PdfValue::Kind::Array)
                for (const PdfValue& item : operands.back().Items)
                    codes(item, last);
        } else if (op == "BDC" || op == "BMC") {
            // Marked content nests only a few levels in any real file.
            if (marked.size() > 64)
                throw PdfUnreadable {};
            // A property list given by name is no dictionary here, so Find returns nullptr and its
            // text is read as usual.
            const bool own = op == "BDC" && !operands.empty() && operands.back().Find("ActualText");
            marked.push_back(own);
            ownText += own;
        } else if (op == "EMC") {
            if (!marked.empty()) {
                // Takes away 1 or 0, undoing what the matching BDC or BMC added. An EMC with
                // nothing open is ignored.
                ownText -= marked.back();
                marked.pop_back();
            }
        } else if (op == "BI") {
            // The image's entries up to ID, then its data.
            while (!lexer.AtEnd() && !lexer.Read().IsKeyword("ID")) {
            }
            lexer.SkipInlineImage();
        }
        operands.clear();
        operandStarts.clear();
    }
}

}
