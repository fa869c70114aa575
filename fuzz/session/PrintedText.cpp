// The printed text compared with the document's.
#include "fuzz/session/PrintedText.h"

#include <QChar>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace session {

namespace {

std::string Utf8(const std::u32string& text) { return QString::fromStdU32String(text).toStdString(); }

std::string Utf8(char32_t c) { return Utf8(std::u32string(1, c)); }

// Whether pdftotext read the line in an order of its own: it holds a character of a
// right-to-left script (a right-to-left mark included) or an embedding mark that pdftotext puts
// around a run it reordered.
bool Reordered(const QString& line)
{
    for (const char32_t c : line.toUcs4()) {
        if (c >= 0x202A && c <= 0x202E)
            return true;
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

bool IsNumeral(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z'); }

// Whether the character of the pieces stands for the printed one.
bool Matches(Shows how, char32_t expected, char32_t printed)
{
    return how == Shows::Unknown || (how == Shows::Numeral ? IsNumeral(printed) : expected == printed);
}

// The direction a character has of its own: 1 left to right (letters, digits), 2 right to left,
// 0 none (a neutral or a mark).
int StrongDirection(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    if (d == QChar::DirR || d == QChar::DirAL)
        return 2;
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN ? 1 : 0;
}

// The pieces one after another, with where each starts and ends.
struct Flat {
    std::u32string Chars;
    std::vector<Shows> How;
    std::vector<int> Starts; // of each piece
    std::vector<char> IsEnd; // a position (0 .. size) where a piece ends
    // For a run of each direction (1, 2): the characters of a piece that pdftotext may have read
    // apart from the run it stands in, those of the other direction with the neutrals and marks
    // after them.
    std::vector<char> Apart[3];
    // The places of each character, and those of the characters that show as some character.
    std::unordered_map<char32_t, std::vector<int>> At;
    std::vector<int> Wild;
    // A place's last reading in InOrder.
    mutable std::vector<int> Seen;
    mutable int Generation = 0;
    explicit Flat(const std::vector<PrintedPiece>& pieces)
    {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            Starts.push_back(static_cast<int>(Chars.size()));
            Chars += pieces[k].Chars;
            How.insert(How.end(), pieces[k].How.begin(), pieces[k].How.end());
        }
        IsEnd.assign(Chars.size() + 1, 0);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            IsEnd[static_cast<std::size_t>(Starts[k]) + pieces[k].Chars.size()] = 1;
        for (std::size_t p = 0; p < Chars.size(); ++p) {
            if (How[p] == Shows::Unknown || How[p] == Shows::Numeral)
                Wild.push_back(static_cast<int>(p));
            else
                At[Chars[p]].push_back(static_cast<int>(p));
        }
        Seen.assign(Chars.size() + 1, 0);
        for (int direction = 1; direction <= 2; ++direction) {
            Apart[direction].assign(Chars.size(), 0);
            for (std::size_t p = 0; p < Chars.size(); ++p) {
                const int own = StrongDirection(Chars[p]);
                const bool start = std::binary_search(Starts.begin(), Starts.end(), static_cast<int>(p));
                Apart[direction][p] = own == 3 - direction || (own == 0 && !start && Apart[direction][p - 1]);
            }
        }
    }
};

// Whether the word's characters follow one another in the pieces (see ComparePrinted); when
// not, `at` is the index of the first character that follows none. A run of one direction
// (`direction` 1 or 2) of a line that pdftotext reordered may pass over what the pieces hold of
// the other direction.
bool InOrder(const Flat& flat, const std::u32string& word, std::size_t& at, int direction = 0)
{
    const int n = static_cast<int>(flat.Chars.size());
    std::vector<int>& seen = flat.Seen;
    int& generation = flat.Generation;
    std::vector<int> now, next;
    auto add = [&](std::vector<int>& set, int p) {
        if (seen[static_cast<std::size_t>(p)] != generation) {
            seen[static_cast<std::size_t>(p)] = generation;
            set.push_back(p);
        }
    };
    ++generation;
    for (at = 0; at < word.size(); ++at) {
        // Places reached without reading: past characters that may not show; from a piece's end
        // so reached into the start of any piece; from right before a hyphen-minus that the
        // word's last character read reached (a line pdftotext joined to the next) anywhere, as
        // at the word's start; then past what a run may pass over of the other direction.
        bool anywhere = at == 0, toStarts = false;
        for (const int p : now)
            if (p < n && flat.Chars[static_cast<std::size_t>(p)] == U'-')
                anywhere = true;
        auto pass = [&](bool overTheOtherDirection) {
            for (std::size_t k = 0; k < now.size(); ++k) {
                const int p = now[k];
                if (flat.IsEnd[static_cast<std::size_t>(p)])
                    toStarts = true;
                if (p < n
                    && (flat.How[static_cast<std::size_t>(p)] != Shows::Always
                        || (overTheOtherDirection && flat.Apart[direction][static_cast<std::size_t>(p)])))
                    add(now, p + 1);
            }
        };
        pass(false);
        if (toStarts) {
            for (const int p : flat.Starts)
                add(now, p);
            pass(false);
        }
        if (direction != 0)
            pass(true);
        ++generation;
        next.clear();
        for (const int p : now)
            if (p < n
                && Matches(flat.How[static_cast<std::size_t>(p)], flat.Chars[static_cast<std::size_t>(p)], word[at]))
                add(next, p + 1);
        // Anywhere: every place of the character, and of those that show as some character.
        if (anywhere) {
            if (const auto found = flat.At.find(word[at]); found != flat.At.end())
                for (const int p : found->second)
                    add(next, p + 1);
            for (const int p : flat.Wild)
                if (Matches(flat.How[static_cast<std::size_t>(p)], flat.Chars[static_cast<std::size_t>(p)], word[at]))
                    add(next, p + 1);
        }
        if (next.empty())
            return false;
        now.swap(next);
    }
    return true;
}

// The runs of one direction in a word of a line that pdftotext reordered, each in the order
// pdftotext reads it: right-to-left letters with their marks (pdftotext reads them from the right,
// as they were typed), or left-to-right letters with theirs. Left out, and only counted, are the
// digits, punctuation and symbols (emoji) between and beside them, which pdftotext reads with the
// run before or after them, or backwards with a right-to-left run, as the layout has it, and the
// order of the runs, which follows the line's layout. A run may also be read without a run of the
// other direction that stood inside it (pdftotext read "tem漢字かな" and then "مرحبا" of a
// left-to-right "temمرحبا漢字かな" in three faces).
std::vector<std::u32string> DirectionRuns(const std::u32string& word)
{
    std::vector<std::u32string> runs;
    std::u32string run;
    int direction = 0; // of the run
    for (const char32_t c : word) {
        const int strong = QChar::isLetter(c) || QChar::isMark(c) ? StrongDirection(c) : 0;
        if (strong == 0 && QChar::direction(c) == QChar::DirNSM && !run.empty()) {
            run += c;
            continue;
        }
        if (strong != direction || strong == 0) {
            if (!run.empty())
                runs.push_back(run);
            run.clear();
            direction = strong;
        }
        if (strong != 0)
            run += c;
    }
    if (!run.empty())
        runs.push_back(run);
    return runs;
}

} // namespace

std::u32string ReadableCharacters(const QString& text)
{
    std::u32string out;
    for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toCaseFolded().toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Format || category == QChar::Other_Control
            || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
            continue;
        out += c;
    }
    return out;
}

void PrintedPiece::Add(const QString& text, Shows how)
{
    std::u32string chars = ReadableCharacters(text);
    // Marks at the start of the text (an accent typed in another style than its letter) print on
    // the letter before them and are composed with it, as they would be in one text.
    std::size_t fromLetter = 0;
    if (!Chars.empty() && !chars.empty() && QChar::isMark(chars.front())) {
        const Shows letterShows = How.back();
        std::u32string joined(1, Chars.back());
        joined += chars;
        Chars.pop_back();
        How.pop_back();
        chars = ReadableCharacters(QString::fromStdU32String(joined));
        if (!chars.empty()) {
            Chars += chars.front();
            How.push_back(letterShows);
            fromLetter = 1;
        }
    }
    for (std::size_t k = fromLetter; k < chars.size(); ++k) {
        Chars += chars[k];
        How.push_back(how == Shows::Always && chars[k] == U'-' ? Shows::MayLack : how);
    }
}

std::string ComparePrinted(std::vector<PrintedPiece> pieces, const QString& printed,
    const std::function<bool(char32_t)>& drawn)
{
    const QStringList lines = printed.split(QChar('\n'));
    // Where a character of the printed text stands, shown with its line.
    auto where = [&](int line, std::size_t at) {
        const std::u32string chars = ReadableCharacters(lines[line]);
        const std::size_t from = at > 12 ? at - 12 : 0;
        return "printed line " + std::to_string(line + 1) + " \"" + Utf8(chars.substr(from, at - from)) + "[" +
            Utf8(chars.substr(at, 1)) + "]" + Utf8(chars.substr(at + 1, 12)) + "\"";
    };

    // The count: what is printed against what shows always, then what may lack, then what
    // shows as some character.
    std::map<char32_t, int> always, mayLack;
    int unknown = 0, numerals = 0;
    for (const PrintedPiece& piece : pieces)
        for (std::size_t k = 0; k < piece.Chars.size(); ++k) {
            if (piece.How[k] == Shows::Always)
                ++always[piece.Chars[k]];
            else if (piece.How[k] == Shows::MayLack)
                ++mayLack[piece.Chars[k]];
            else if (piece.How[k] == Shows::Numeral)
                ++numerals;
            else
                ++unknown;
        }
    struct Surplus {
        char32_t C;
        int Line;
        std::size_t At;
    };
    std::vector<Surplus> surplus;
    for (int line = 0; line < lines.size(); ++line) {
        const std::u32string chars = ReadableCharacters(lines[line]);
        for (std::size_t k = 0; k < chars.size(); ++k) {
            if (auto found = always.find(chars[k]); found != always.end() && found->second > 0)
                --found->second;
            else if (auto lack = mayLack.find(chars[k]); lack != mayLack.end() && lack->second > 0)
                --lack->second;
            else if (numerals > 0 && IsNumeral(chars[k]))
                --numerals;
            else if (unknown > 0)
                --unknown;
            else
                surplus.push_back({chars[k], line, k});
        }
    }
    // What no face draws lacks without a fault, and is passed over when the order is read.
    std::erase_if(always, [&](const auto& entry) {
        if (entry.second == 0)
            return true;
        if (drawn(entry.first))
            return false;
        for (PrintedPiece& piece : pieces)
            for (std::size_t k = 0; k < piece.Chars.size(); ++k)
                if (piece.Chars[k] == entry.first && piece.How[k] == Shows::Always)
                    piece.How[k] = Shows::MayLack;
        return true;
    });
    if (!surplus.empty() || !always.empty()) {
        std::string what;
        if (!surplus.empty()) {
            std::u32string extra;
            for (const Surplus& s : surplus)
                extra += s.C;
            what += "the printed text has " + std::to_string(surplus.size()) + " character(s) the document has not (\""
                + Utf8(extra) + "\"), the first in " + where(surplus.front().Line, surplus.front().At);
        }
        if (!always.empty()) {
            // The first place of a missing character in the pieces (which of its places lacks it
            // the count does not tell).
            std::u32string lacking;
            for (const auto& [c, count] : always)
                for (int k = 0; k < count; ++k)
                    lacking += c;
            std::string first;
            for (const PrintedPiece& piece : pieces) {
                const std::size_t at = piece.Chars.find_first_of(lacking);
                if (at == std::u32string::npos)
                    continue;
                const std::size_t from = at > 12 ? at - 12 : 0;
                first = piece.Name + " \"" + Utf8(piece.Chars.substr(from, at - from)) + "[" +
                    Utf8(piece.Chars[at]) + "]" + Utf8(piece.Chars.substr(at + 1, 12)) + "\"";
                break;
            }
            if (!what.empty())
                what += "; ";
            // Each apart, so that a mark is not shown on the one before it.
            std::string shown;
            for (const char32_t c : lacking)
                shown += (shown.empty() ? "" : " ") + Utf8(c);
            what += "the printed text lacks " + std::to_string(lacking.size()) + " character(s) of the document (\""
                + shown + "\"), the first in " + first;
        }
        if (!surplus.empty() && !always.empty())
            what = "substituted characters: " + what;
        return what;
    }

    const Flat flat(pieces);
    for (int line = 0; line < lines.size(); ++line) {
        const bool reordered = Reordered(lines[line]);
        std::size_t offset = 0;
        for (const QString& word : lines[line].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            const std::u32string chars = ReadableCharacters(word);
            // A mark of direction that the program or pdftotext put into the word parts runs: the
            // text on its two sides may come from two places (a note's number read beside the
            // start of the right-to-left line it ends).
            std::vector<std::u32string> runs;
            if (reordered)
                for (const QString& part : word.split(QRegularExpression("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")))
                    for (const std::u32string& run : DirectionRuns(ReadableCharacters(part)))
                        runs.push_back(run);
            else
                runs.push_back(chars);
            for (const std::u32string& run : runs) {
                std::size_t at = 0;
                if (!InOrder(flat, run, at, reordered ? StrongDirection(run.front()) : 0))
                    return "the printed "
                        + std::string(reordered ? "run \"" + Utf8(run) + "\" of the word \"" : "word \"") + Utf8(chars)
                        + "\" is in no piece of the document in this order, from \"" + Utf8(run[at]) + "\" on, in "
                        + where(line, offset + chars.find(run) + at);
            }
            offset += chars.size();
        }
    }
    return {};
}

} // namespace session
