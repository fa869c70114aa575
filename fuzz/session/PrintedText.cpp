// The printed text compared with the document's.
#include "fuzz/session/PrintedText.h"

#include <QChar>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

namespace session {

namespace {

std::string Utf8(const std::u32string& text) { return QString::fromStdU32String(text).toStdString(); }

std::string Utf8(char32_t c) { return Utf8(std::u32string(1, c)); }

// Whether the character is a control of the reading direction: an embedding, an override, their
// end, an isolate or its end.
bool IsDirectionControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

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

char32_t Folded(char32_t c) { return QChar::toCaseFolded(c); }

// The direction a character has of its own: 1 left to right (letters, digits), 2 right to left,
// 0 none (a neutral or a mark).
int StrongDirection(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    if (d == QChar::DirR || d == QChar::DirAL)
        return 2;
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN ? 1 : 0;
}

// The pieces one after another, with where reading may leave and enter them.
struct Flat {
    std::u32string Chars;
    std::vector<Shows> How;
    std::vector<char> AnyCase;
    // A place (0 .. size) where a piece has a part (see PrintedPiece::Parts), a piece's start
    // and end included.
    std::vector<char> Part;
    // A place that reading reaches from a part without reading (over characters that may not
    // show): where a character may be read after a jump to a part.
    std::vector<char> AfterPart;
    // For a run of each direction (1, 2): the characters of a piece that pdftotext may have read
    // apart from the run it stands in, those of the other direction with the neutrals and marks
    // after them.
    std::vector<char> Apart[3];
    // The direction a character may take from an embedding before it (see
    // PrintedPiece::AfterEmbedding).
    std::vector<char> TakesDirection;
    // The places of each character (of those in capitals, by their folded case), and those of the
    // characters that show as some character.
    std::unordered_map<char32_t, std::vector<int>> At, AtFolded;
    std::vector<int> Wild;
    // The marks that may be drawn apart from their letter (Shows::Apart, Shows::ApartMayLack).
    std::u32string ApartMarks;
    explicit Flat(const std::vector<PrintedPiece>& pieces)
    {
        std::vector<int> starts;
        for (const PrintedPiece& piece : pieces) {
            starts.push_back(static_cast<int>(Chars.size()));
            Chars += piece.Chars;
            How.insert(How.end(), piece.How.begin(), piece.How.end());
            AnyCase.insert(AnyCase.end(), piece.AnyCase.begin(), piece.AnyCase.end());
            AnyCase.resize(Chars.size(), 0);
            TakesDirection.insert(TakesDirection.end(), piece.TakesDirection.begin(), piece.TakesDirection.end());
            TakesDirection.resize(Chars.size(), 0);
            Part.resize(Chars.size() + 1, 0);
            const std::size_t start = static_cast<std::size_t>(starts.back());
            for (std::size_t k = 0; k < piece.Parts.size() && start + k < Part.size(); ++k)
                Part[start + k] = Part[start + k] || piece.Parts[k];
            Part[start] = 1;
            Part[Chars.size()] = 1;
        }
        Part.resize(Chars.size() + 1, 1);
        AfterPart.assign(Chars.size() + 1, 0);
        for (std::size_t p = 0; p <= Chars.size(); ++p)
            AfterPart[p] = Part[p] || (p > 0 && AfterPart[p - 1] && How[p - 1] != Shows::Always);
        for (std::size_t p = 0; p < Chars.size(); ++p) {
            if ((How[p] == Shows::Apart || How[p] == Shows::ApartMayLack)
                && ApartMarks.find(Chars[p]) == std::u32string::npos)
                ApartMarks += Chars[p];
            if (How[p] == Shows::Unknown || How[p] == Shows::Numeral)
                Wild.push_back(static_cast<int>(p));
            else if (AnyCase[p])
                AtFolded[Folded(Chars[p])].push_back(static_cast<int>(p));
            else
                At[Chars[p]].push_back(static_cast<int>(p));
        }
        for (int direction = 1; direction <= 2; ++direction) {
            Apart[direction].assign(Chars.size(), 0);
            for (std::size_t p = 0; p < Chars.size(); ++p) {
                const int own = StrongDirection(Chars[p]);
                const bool start = std::binary_search(starts.begin(), starts.end(), static_cast<int>(p));
                Apart[direction][p] = own == 3 - direction || (own == 0 && !start && Apart[direction][p - 1])
                    || TakesDirection[p] == 3 - direction;
            }
        }
    }

    // Whether the character at place p stands for the printed one.
    bool Matches(std::size_t p, char32_t printed) const
    {
        switch (How[p]) {
        case Shows::Unknown: return true;
        case Shows::Numeral: return IsNumeral(printed);
        default: return AnyCase[p] ? Folded(Chars[p]) == Folded(printed) : Chars[p] == printed;
        }
    }
};

// The ways a printed character reads as a letter with combining marks composed on it (as
// pdftotext's text composes a letter with a mark drawn on it): each a letter and the marks after
// it, from the most marks to the fewest; none for a character without marks.
std::vector<std::pair<char32_t, std::u32string>> LetterAndMarks(char32_t c)
{
    const std::u32string parts
        = QString::fromStdU32String(std::u32string(1, c)).normalized(QString::NormalizationForm_D).toStdU32String();
    std::vector<std::pair<char32_t, std::u32string>> ways;
    if (parts.size() < 2 || QChar::isMark(parts.front()))
        return ways;
    for (std::size_t at = 1; at < parts.size() && QChar::isMark(parts[at]); ++at) {
        // The letter with the marks before `at` composed on it, if they compose into one.
        const std::u32string letter = QString::fromStdU32String(parts.substr(0, at))
                                          .normalized(QString::NormalizationForm_C)
                                          .toStdU32String();
        if (letter.size() == 1)
            ways.emplace_back(letter.front(), parts.substr(at));
    }
    return ways;
}

// A reading of the printed text through the pieces: the places where the next character printed
// may stand (several, as a character may stand in more than one place).
class Reading {
public:
    explicit Reading(const Flat& flat, int direction = 0)
        : m_flat(flat)
        , m_direction(direction)
        , m_left(flat.Chars.size() + 1, 0)
        , m_seen(flat.Chars.size() + 1, 0)
    {
    }

    // The next character may be read anywhere: at the start of a block of pdftotext's, after a
    // line whose order is pdftotext's own.
    void Anywhere()
    {
        m_now.clear();
        m_anywhere = true;
    }

    // Reads the character: false when it follows none of the places and may not be read
    // elsewhere.
    bool Read(char32_t c)
    {
        if (ReadAsItself(c))
            return true;
        // A letter that a mark drawn apart from its own letter was drawn on: read as the letter
        // (the mark is passed over where it stands in the document, as it may not show there).
        for (const auto& [letter, marks] : LetterAndMarks(c))
            if (std::all_of(marks.begin(), marks.end(),
                    [&](char32_t mark) { return m_flat.ApartMarks.find(mark) != std::u32string::npos; })
                && ReadAsItself(letter))
                return true;
        return false;
    }

private:
    bool ReadAsItself(char32_t c)
    {
        const int n = static_cast<int>(m_flat.Chars.size());
        // Places reached without reading: past characters that may not show, and past what a run
        // of one direction may pass over of the other.
        ++m_generation;
        m_reach.clear();
        for (const int p : m_now)
            Add(m_reach, p);
        for (std::size_t k = 0; k < m_reach.size(); ++k) {
            const int p = m_reach[k];
            if (p < n
                && (m_flat.How[static_cast<std::size_t>(p)] != Shows::Always
                    || (m_direction != 0 && m_flat.Apart[m_direction][static_cast<std::size_t>(p)])))
                Add(m_reach, p + 1);
        }
        ++m_generation;
        m_next.clear();
        for (const int p : m_reach)
            if (p < n && m_flat.Matches(static_cast<std::size_t>(p), c))
                Add(m_next, p + 1);
        const std::size_t following = m_next.size();
        // Elsewhere: at a part, where reading left off before, or anywhere where reading may
        // start anew. A character that shows as some character is read there only for a
        // character that the document has nowhere: else every character could be read again and
        // again at one at a part.
        auto elsewhere = [&](const std::vector<int>& places) {
            for (const int p : places)
                if ((m_anywhere || m_flat.AfterPart[static_cast<std::size_t>(p)] || m_left[static_cast<std::size_t>(p)])
                    && m_flat.Matches(static_cast<std::size_t>(p), c))
                    Add(m_next, p + 1);
        };
        bool known = false;
        if (const auto found = m_flat.At.find(c); found != m_flat.At.end()) {
            elsewhere(found->second);
            known = true;
        }
        if (const auto found = m_flat.AtFolded.find(Folded(c)); found != m_flat.AtFolded.end()) {
            elsewhere(found->second);
            known = true;
        }
        if (!known)
            elsewhere(m_flat.Wild);
        if (m_next.empty())
            return false;
        // Reading went on elsewhere only: where it was may be taken up again later (pdftotext
        // reads the lines of cells side by side, or a raised number apart, between a line's
        // parts).
        if (following == 0)
            for (const int p : m_reach)
                LeftAt(p);
        m_now.swap(m_next);
        // pdftotext joins the next line to one that ends with a hyphen-minus.
        m_anywhere = c == U'-';
        return true;
    }

    // Reading left the place p: it may come back there, and past what may not show after it.
    void LeftAt(int p)
    {
        const int n = static_cast<int>(m_flat.Chars.size());
        for (; p <= n && !m_left[static_cast<std::size_t>(p)]; ++p) {
            m_left[static_cast<std::size_t>(p)] = 1;
            if (p == n || m_flat.How[static_cast<std::size_t>(p)] == Shows::Always)
                break;
        }
    }

    void Add(std::vector<int>& set, int p)
    {
        if (m_seen[static_cast<std::size_t>(p)] != m_generation) {
            m_seen[static_cast<std::size_t>(p)] = m_generation;
            set.push_back(p);
        }
    }

    const Flat& m_flat;
    const int m_direction;
    std::vector<int> m_now, m_reach, m_next;
    bool m_anywhere = true;
    // The places reading left off at and may come back to.
    std::vector<char> m_left;
    std::vector<int> m_seen;
    int m_generation = 0;
};

// The direction of the script a combining mark belongs to (1 left to right, 2 right to left), 0
// for a mark that any script takes (an accent, the Arabic vowel marks Unicode gives to every
// script): it reads with the letter it follows.
int MarkDirection(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Inherited:
    case QChar::Script_Common:
    case QChar::Script_Unknown: return 0;
    case QChar::Script_Arabic:
    case QChar::Script_Hebrew:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Samaritan:
    case QChar::Script_Mandaic:
    case QChar::Script_Adlam:
    case QChar::Script_HanifiRohingya: return 2;
    default: return 1;
    }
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
            const int own = MarkDirection(c);
            if (own == 0 || own == direction) {
                run += c;
                continue;
            }
            // The mark of a letter of the other direction, that ended the run before this one
            // ("े" of "नमस्ते" before "مرحب"): pdftotext may read it on either side of the two
            // runs' border. It stands alone.
            runs.push_back(run);
            runs.push_back(std::u32string(1, c));
            run.clear();
            direction = 0;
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

// The class of a character in text whose runs the layout orders: 1 a letter, mark or digit that
// reads left to right, 2 one that reads right to left, 0 anything else (each alone).
int RunClass(char32_t c, int before)
{
    if (QChar::isMark(c) && QChar::direction(c) == QChar::DirNSM)
        return before;
    if (!QChar::isLetterOrNumber(c) && !QChar::isMark(c))
        return 0;
    return StrongDirection(c);
}

// A network of whole capacities and its greatest flow from a source to a sink, found along the
// shortest paths that still have room (the count of printed characters against the places of
// the document's that each may stand for).
class Network {
public:
    int AddNode()
    {
        m_edges.emplace_back();
        return static_cast<int>(m_edges.size()) - 1;
    }
    // An edge and its way back; its index in the node's edges.
    std::size_t AddEdge(int from, int to, int capacity)
    {
        m_edges[static_cast<std::size_t>(from)].push_back({to, m_edges[static_cast<std::size_t>(to)].size(), capacity});
        m_edges[static_cast<std::size_t>(to)].push_back({from, m_edges[static_cast<std::size_t>(from)].size() - 1, 0});
        return m_edges[static_cast<std::size_t>(from)].size() - 1;
    }
    int& Room(int from, std::size_t edge) { return m_edges[static_cast<std::size_t>(from)][edge].Room; }
    // Raises the flow to the greatest the capacities allow. The flow into the sink along each of
    // its edges never falls on the way: a path that makes room reaches the sink once, at its end.
    void Fill(int source, int sink)
    {
        for (;;) {
            std::vector<std::pair<int, std::size_t>> from(m_edges.size(), {-1, 0});
            std::vector<int> queue {source};
            from[static_cast<std::size_t>(source)] = {source, 0};
            for (std::size_t k = 0; k < queue.size() && from[static_cast<std::size_t>(sink)].first < 0; ++k) {
                const int node = queue[k];
                for (std::size_t e = 0; e < m_edges[static_cast<std::size_t>(node)].size(); ++e) {
                    const Edge& edge = m_edges[static_cast<std::size_t>(node)][e];
                    if (edge.Room > 0 && from[static_cast<std::size_t>(edge.To)].first < 0) {
                        from[static_cast<std::size_t>(edge.To)] = {node, e};
                        queue.push_back(edge.To);
                    }
                }
            }
            if (from[static_cast<std::size_t>(sink)].first < 0)
                return;
            int least = std::numeric_limits<int>::max();
            for (int node = sink; node != source; node = from[static_cast<std::size_t>(node)].first)
                least = std::min(least, Room(from[static_cast<std::size_t>(node)].first, from[static_cast<std::size_t>(node)].second));
            for (int node = sink; node != source; node = from[static_cast<std::size_t>(node)].first) {
                const auto [before, e] = from[static_cast<std::size_t>(node)];
                Edge& edge = m_edges[static_cast<std::size_t>(before)][e];
                edge.Room -= least;
                m_edges[static_cast<std::size_t>(node)][edge.Back].Room += least;
            }
        }
    }

private:
    struct Edge {
        int To;
        std::size_t Back;
        int Room;
    };
    std::vector<std::vector<Edge>> m_edges;
};

} // namespace

std::u32string ReadableCharacters(const QString& text)
{
    std::u32string out;
    for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Format || category == QChar::Other_Control
            || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
            continue;
        out += c;
    }
    return out;
}

void PrintedPiece::Part()
{
    Parts.resize(Chars.size() + 1, 0);
    Parts[Chars.size()] = 1;
}

void PrintedPiece::Add(const QString& text, Shows how, bool capitals)
{
    if (Overridden) {
        AddCharacters(ReadableCharacters(text), how, capitals, Order::EachAlone);
        if (!text.isEmpty())
            AfterBlank = text.back().isSpace();
        return;
    }
    qsizetype control = 0;
    while (control < text.size() && !IsDirectionControl(text[control].unicode()))
        ++control;
    AddText(text.left(control), how, capitals, Order::Together);
    if (control == text.size())
        return;
    const QString rest = text.mid(control);
    Overridden = rest.contains(QChar(0x202D)) || rest.contains(QChar(0x202E));
    AddText(rest, how, capitals, Overridden ? Order::EachAlone : Order::InRuns);
}

void PrintedPiece::AddInRuns(const QString& text, Shows how, bool capitals)
{
    if (Overridden) {
        AddText(text, how, capitals, Order::EachAlone);
        return;
    }
    // An override inside the text draws what follows it in the order it says, as in Add.
    qsizetype control = 0;
    while (control < text.size() && text[control] != QChar(0x202D) && text[control] != QChar(0x202E))
        ++control;
    AddText(text.left(control), how, capitals, Order::InRuns);
    if (control == text.size())
        return;
    Overridden = true;
    AddText(text.mid(control), how, capitals, Order::EachAlone);
}

void PrintedPiece::AddText(const QString& text, Shows how, bool capitals, Order order)
{
    if (!AfterTab) {
        AddCharacters(ReadableCharacters(text), how, capitals, order);
        if (!text.isEmpty())
            AfterBlank = text.back().isSpace();
        return;
    }
    // The words apart, each after a part; a word that starts with a combining mark stays with
    // the one before it, whose letter the mark is drawn on.
    QStringList words;
    for (const QString& word : text.split(QRegularExpression("\\s+"))) {
        if (!words.isEmpty() && !word.isEmpty() && QChar::isMark(word.toUcs4().front()))
            words.back() += ' ' + word;
        else
            words << word;
    }
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (k > 0)
            Part();
        AddCharacters(ReadableCharacters(words[k]), how, capitals, order);
    }
    if (!text.isEmpty())
        AfterBlank = text.back().isSpace();
}

void PrintedPiece::AddCharacters(std::u32string chars, Shows how, bool capitals, Order order)
{
    if (chars.empty())
        return;
    AnyCase.resize(Chars.size(), 0);
    TakesDirection.resize(Chars.size(), 0);
    if (order != Order::Together)
        Part();
    // Marks at the start of the text (an accent typed in another style than its letter) print on
    // the letter before them and are composed with it, as they would be in one text. In text of
    // a reading direction of its own, or after a control of the reading direction, they resolve
    // inside that text instead: the line may draw them apart from the letter before them.
    std::size_t fromLetter = 0;
    if (order != Order::Together) {
        for (; fromLetter < chars.size() && QChar::isMark(chars[fromLetter]); ++fromLetter) {
            Chars += chars[fromLetter];
            How.push_back(how == Shows::Always ? Shows::Apart : how == Shows::MayLack ? Shows::ApartMayLack : how);
            AnyCase.push_back(0);
        }
        if (fromLetter > 0)
            Part();
    } else if (!Chars.empty() && !AfterBlank && QChar::isMark(chars.front())) {
        const Shows letterShows = How.back();
        const char letterCase = AnyCase.back();
        std::u32string joined(1, Chars.back());
        joined += chars;
        const char letterTakes = TakesDirection.back();
        Chars.pop_back();
        How.pop_back();
        AnyCase.pop_back();
        TakesDirection.pop_back();
        chars = ReadableCharacters(QString::fromStdU32String(joined));
        if (!chars.empty()) {
            Chars += chars.front();
            How.push_back(letterShows);
            AnyCase.push_back(static_cast<char>(letterCase || capitals));
            TakesDirection.push_back(letterTakes);
            fromLetter = 1;
        }
    }
    int before = fromLetter > 0 ? RunClass(Chars.back(), -1) : -1;
    for (std::size_t k = fromLetter; k < chars.size(); ++k) {
        const char32_t c = chars[k];
        const bool mark = QChar::isMark(c) && QChar::direction(c) == QChar::DirNSM;
        if (order == Order::EachAlone && !(mark && !Chars.empty())) {
            Part();
        } else if (order == Order::InRuns) {
            const int run = RunClass(c, before);
            if (run != before || run == 0)
                Part();
            before = run;
        }
        Chars += c;
        How.push_back(how == Shows::Always && c == U'-' ? Shows::MayLack : how);
        AnyCase.push_back(capitals ? 1 : 0);
        // A letter has a direction of its own, and so has what follows it.
        if (QChar::isLetter(c) && StrongDirection(c) != 0)
            AfterEmbedding = 0;
        TakesDirection.push_back(static_cast<char>(AfterEmbedding));
    }
    Parts.resize(Chars.size() + 1, 0);
    if (order != Order::Together)
        Part();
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
    // shows as some character. Characters in capitals count by their folded case.
    std::map<char32_t, int> always, mayLack, alwaysFolded, mayLackFolded, apart, apartMayLack;
    int unknown = 0, numerals = 0;
    for (const PrintedPiece& piece : pieces)
        for (std::size_t k = 0; k < piece.Chars.size(); ++k) {
            const bool folded = k < piece.AnyCase.size() && piece.AnyCase[k];
            const char32_t c = folded ? Folded(piece.Chars[k]) : piece.Chars[k];
            if (piece.How[k] == Shows::Apart)
                ++apart[piece.Chars[k]];
            else if (piece.How[k] == Shows::ApartMayLack)
                ++apartMayLack[piece.Chars[k]];
            else if (piece.How[k] == Shows::Always)
                ++(folded ? alwaysFolded : always)[c];
            else if (piece.How[k] == Shows::MayLack)
                ++(folded ? mayLackFolded : mayLack)[c];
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
    std::vector<Surplus> printedChars, surplus;
    for (int line = 0; line < lines.size(); ++line) {
        const std::u32string chars = ReadableCharacters(lines[line]);
        for (std::size_t k = 0; k < chars.size(); ++k)
            printedChars.push_back({chars[k], line, k});
    }
    // Which printed character stands for which of the document's: a character printed as itself,
    // one in capitals as itself in either case, a digit or small letter as a number that only
    // the page tells, any as a character of a symbol face. The places that show always are
    // filled first, as many as can be; then, keeping them filled, as many printed characters as
    // can be are placed, in the places that may lack, then as numbers, then as characters of a
    // symbol face (so that these stand for what is printed nowhere else); what is left of either
    // is lacking or surplus. (Taking the printed characters one by one in their order misplaces
    // some: an endnote's number "i" read before a word in capitals would take the place of the
    // word's "I", and a letter of a line that may lack that of one in capitals.)
    // Marks drawn apart from their letter (see Shows::Apart) print alone, or composed by pdftotext
    // with the letter they were drawn beside: a printed letter with such marks on it, beyond the
    // document's places of that character (as itself, then in capitals, those printed in capitals
    // first), reads as the letter and the marks.
    if (!apart.empty() || !apartMayLack.empty()) {
        std::map<char32_t, int> marksLeft = apart, exact, folded;
        for (const auto& [c, count] : apartMayLack)
            marksLeft[c] += count;
        for (const auto* counts : {&always, &mayLack})
            for (const auto& [c, count] : *counts)
                exact[c] += count;
        for (const auto* counts : {&alwaysFolded, &mayLackFolded})
            for (const auto& [c, count] : *counts)
                folded[c] += count;
        std::vector<char> placed(printedChars.size(), 0);
        auto place = [&](std::map<char32_t, int>& budget, bool inFoldedCase, auto which) {
            for (std::size_t k = 0; k < printedChars.size(); ++k) {
                const char32_t c = inFoldedCase ? Folded(printedChars[k].C) : printedChars[k].C;
                if (!placed[k] && which(printedChars[k].C) && budget[c] > 0) {
                    --budget[c];
                    placed[k] = 1;
                }
            }
        };
        place(exact, false, [](char32_t) { return true; });
        place(marksLeft, false, [](char32_t) { return true; });
        place(folded, true, [](char32_t c) { return Folded(c) != c; });
        place(folded, true, [](char32_t c) { return Folded(c) == c; });
        std::vector<Surplus> split;
        for (std::size_t k = 0; k < printedChars.size(); ++k) {
            const Surplus& printedChar = printedChars[k];
            bool apartRead = false;
            if (!placed[k])
                for (const auto& [letter, marks] : LetterAndMarks(printedChar.C)) {
                    std::map<char32_t, int> needed;
                    for (const char32_t mark : marks)
                        ++needed[mark];
                    if (!std::all_of(needed.begin(), needed.end(),
                            [&](const auto& mark) { return marksLeft[mark.first] >= mark.second; }))
                        continue;
                    split.push_back({letter, printedChar.Line, printedChar.At});
                    for (const char32_t mark : marks) {
                        --marksLeft[mark];
                        split.push_back({mark, printedChar.Line, printedChar.At});
                    }
                    apartRead = true;
                    break;
                }
            if (!apartRead)
                split.push_back(printedChar);
        }
        printedChars.swap(split);
    }
    Network network;
    const int source = network.AddNode(), sink = network.AddNode();
    std::map<char32_t, int> printedCount;
    for (const Surplus& printedChar : printedChars)
        ++printedCount[printedChar.C];
    // The node of each printed character and its edge from the source. Of characters that may
    // share a place, the one whose node comes first takes it: one that cannot be a number (the
    // capital "I" rather than an "i" that may be a number), else the first printed.
    std::map<char32_t, std::pair<int, std::size_t>> printedNodes;
    for (const bool numeral : {false, true})
        for (const Surplus& printedChar : printedChars)
            if (IsNumeral(printedChar.C) == numeral && !printedNodes.contains(printedChar.C)) {
                const int node = network.AddNode();
                printedNodes[printedChar.C] = {node, network.AddEdge(source, node, printedCount[printedChar.C])};
            }
    // The places of a kind, each a node with an edge to the sink of the places' count. Those of
    // a later phase (1 the places that may lack, 2 numbers, 3 characters of a symbol face) get
    // the room of that edge once those before them are filled.
    struct Places {
        int Node;
        std::size_t ToSink;
        int Count;
    };
    std::vector<Places> later[3];
    auto places = [&](int count, int phase) {
        Places kind {network.AddNode(), 0, count};
        kind.ToSink = network.AddEdge(kind.Node, sink, phase == 0 ? count : 0);
        if (phase > 0)
            later[phase - 1].push_back(kind);
        return kind;
    };
    std::map<char32_t, Places> alwaysPlaces, alwaysFoldedPlaces, apartPlaces;
    auto link = [&](const std::map<char32_t, int>& counts, bool folded, int phase, std::map<char32_t, Places>* kept) {
        for (const auto& [c, count] : counts) {
            const Places kind = places(count, phase);
            if (kept)
                (*kept)[c] = kind;
            for (const auto& [printed, times] : printedCount)
                if ((folded ? Folded(printed) : printed) == c)
                    network.AddEdge(printedNodes[printed].first, kind.Node, times);
        }
    };
    link(always, false, 0, &alwaysPlaces);
    link(alwaysFolded, true, 0, &alwaysFoldedPlaces);
    link(apart, false, 0, &apartPlaces);
    link(mayLack, false, 1, nullptr);
    link(mayLackFolded, true, 1, nullptr);
    link(apartMayLack, false, 1, nullptr);
    const Places numeralPlaces = places(numerals, 2), unknownPlaces = places(unknown, 3);
    for (const auto& [printed, count] : printedCount) {
        if (IsNumeral(printed))
            network.AddEdge(printedNodes[printed].first, numeralPlaces.Node, count);
        network.AddEdge(printedNodes[printed].first, unknownPlaces.Node, count);
    }
    network.Fill(source, sink);
    for (const std::vector<Places>& phase : later) {
        for (const Places& kind : phase)
            network.Room(kind.Node, kind.ToSink) = kind.Count;
        network.Fill(source, sink);
    }
    // The places left empty, and the printed characters left over: of each character, those
    // printed last.
    for (auto& [c, count] : always)
        count = network.Room(alwaysPlaces[c].Node, alwaysPlaces[c].ToSink);
    for (auto& [c, count] : alwaysFolded)
        count = network.Room(alwaysFoldedPlaces[c].Node, alwaysFoldedPlaces[c].ToSink);
    for (auto& [c, count] : apart)
        count = network.Room(apartPlaces[c].Node, apartPlaces[c].ToSink);
    std::map<char32_t, int> placed;
    for (const auto& [c, node] : printedNodes)
        placed[c] = printedCount[c] - network.Room(source, node.second);
    for (const Surplus& printedChar : printedChars)
        if (placed[printedChar.C]-- <= 0)
            surplus.push_back(printedChar);
    // What no face draws lacks without a fault, and is passed over when the order is read.
    auto undrawn = [&](std::map<char32_t, int>& counts, bool folded) {
        std::erase_if(counts, [&](const auto& entry) {
            if (entry.second == 0)
                return true;
            if (drawn(entry.first))
                return false;
            for (PrintedPiece& piece : pieces)
                for (std::size_t k = 0; k < piece.Chars.size(); ++k) {
                    const bool inCapitals = k < piece.AnyCase.size() && piece.AnyCase[k];
                    if (inCapitals == folded && (folded ? Folded(piece.Chars[k]) : piece.Chars[k]) == entry.first
                        && piece.How[k] == Shows::Always)
                        piece.How[k] = Shows::MayLack;
                }
            return true;
        });
    };
    undrawn(always, false);
    undrawn(alwaysFolded, true);
    std::erase_if(apart, [&](const auto& entry) { return entry.second == 0; });
    for (const auto& [c, count] : apart)
        always[c] += count;
    if (!surplus.empty() || !always.empty() || !alwaysFolded.empty()) {
        std::string what;
        if (!surplus.empty()) {
            std::u32string extra;
            for (const Surplus& s : surplus)
                extra += s.C;
            what += "the printed text has " + std::to_string(surplus.size()) + " character(s) the document has not (\""
                + Utf8(extra) + "\"), the first in " + where(surplus.front().Line, surplus.front().At);
        }
        if (!always.empty() || !alwaysFolded.empty()) {
            // The first place of a missing character in the pieces (which of its places lacks it
            // the count does not tell).
            std::u32string lacking;
            for (const auto* counts : {&always, &alwaysFolded})
                for (const auto& [c, count] : *counts)
                    for (int k = 0; k < count; ++k)
                        lacking += c;
            std::string first;
            for (const PrintedPiece& piece : pieces) {
                std::size_t at = 0;
                while (at < piece.Chars.size()) {
                    const bool inCapitals = at < piece.AnyCase.size() && piece.AnyCase[at];
                    const char32_t c = inCapitals ? Folded(piece.Chars[at]) : piece.Chars[at];
                    if ((piece.How[at] == Shows::Always || piece.How[at] == Shows::Apart)
                        && (inCapitals ? alwaysFolded : always).contains(c))
                        break;
                    ++at;
                }
                if (at == piece.Chars.size())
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
        if (!surplus.empty() && (!always.empty() || !alwaysFolded.empty()))
            what = "substituted characters: " + what;
        return what;
    }

    // The order, through the lines of each block of pdftotext's.
    const Flat flat(pieces);
    Reading reading(flat);
    std::u32string before; // the last word read in order
    for (int line = 0; line < lines.size(); ++line) {
        // A page ends with a form feed, at the start of the next page's first line.
        if (lines[line].contains(QChar('\f')) || lines[line].trimmed().isEmpty())
            reading.Anywhere();
        if (Reordered(lines[line])) {
            std::size_t offset = 0;
            for (const QString& word : lines[line].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
                const std::u32string chars = ReadableCharacters(word);
                // A mark of direction that the program or pdftotext put into the word parts runs:
                // the text on its two sides may come from two places (a note's number read beside
                // the start of the right-to-left line it ends).
                for (const QString& part : word.split(QRegularExpression("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")))
                    for (const std::u32string& run : DirectionRuns(ReadableCharacters(part))) {
                        Reading runReading(flat, StrongDirection(run.front()));
                        for (std::size_t at = 0; at < run.size(); ++at)
                            if (!runReading.Read(run[at]))
                                return "the printed run \"" + Utf8(run) + "\" of the word \"" + Utf8(chars)
                                    + "\" is in no piece of the document in this order, from \"" + Utf8(run[at])
                                    + "\" on, in " + where(line, offset + chars.find(run) + at);
                    }
                offset += chars.size();
            }
            reading.Anywhere();
            before.clear();
            continue;
        }
        std::size_t offset = 0;
        for (const QString& word : lines[line].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            const std::u32string chars = ReadableCharacters(word);
            for (std::size_t at = 0; at < chars.size(); ++at) {
                if (reading.Read(chars[at]))
                    continue;
                if (at > 0)
                    return "the printed word \"" + Utf8(chars) + "\" is in no piece of the document in this order, from \""
                        + Utf8(chars[at]) + "\" on, in " + where(line, offset + at);
                return "the printed word \"" + Utf8(chars) + "\" does not follow \"" + Utf8(before)
                    + "\" printed before it in the document's order, in " + where(line, offset + at);
            }
            if (!chars.empty())
                before = chars;
            offset += chars.size();
        }
    }
    return {};
}

} // namespace session
