// Replace All and Bullets in the publication frame on a long styled document, as a user meets
// them: an RTF file of 10^3, 10^4 and 10^5 paragraphs, each of runs in several faces, weights,
// slants and colours and in Czech, Russian, Greek, Hebrew, Arabic and Chinese, is opened in the
// publication; Replace All runs from the Replace dialog's button (with its summary and its
// question whether to go on from the start) and Bullets over the whole text from the frame's
// action. At 10^4 paragraphs the text holds 160,991 matches: Replace All of them must take at
// most 10 s. The peer is QTextDocument given the same runs and formats: a find / insertText
// loop in one edit block and QTextCursor::createList. Both must grow linearly with the
// paragraphs: at 10^5, where createList takes minutes, ours is set against ten times its own
// time at 10^4.
// Replace All of the blank (Match case) by a letter of another script, Hebrew "א" and Czech "á",
// runs on a working document of 1,000, 3,000 and 10,000 paragraphs of Latin, Czech, Hebrew and
// Arabic text, bulleted and numbered list items in both directions and pictures: the Hebrew
// letter makes every left-to-right paragraph mixed-direction, and each replacement of a Czech
// item stores its letter in the item's code page. It must take at most 10 s at 10^4 paragraphs,
// and n times the paragraphs at most about n times as long as the smallest size. The same with
// Numbering applied at one place of the document first, in an editor 260 px wide whose lines are
// as wide as it is (many to a paragraph). The peer is QTextDocument given the same paragraphs,
// lists and pictures, laid out at our lines' width: a find / insertText loop in one edit block
// and the layout after it. Arguments "replace", "bullets", "script" and "numbered" run only
// those measurements; numbers among them are the sizes of the working document to run.
#include "Ratio.h"
#include "app/unitPublic.h"
#include "platform/CodePage.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Search.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& work)
{
    const auto from = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// One run of a paragraph: its text (UTF-8) and its look.
struct Run {
    const char* Text;
    int Font; // 0 Times New Roman, 1 Arial, 2 a face for Chinese
    bool Bold;
    bool Italic;
    bool Underline;
    int Color; // 0 automatic, 1 red, 2 blue
};

// A paragraph of nine runs with 16 matches of "cat"; one paragraph in about ten gets one more
// (at the end), 991 of every 10,000.
const Run kRuns[] = {
    {"Příliš žluťoučký kůň: the cat sat, a cat ran; ", 0, false, false, false, 0},
    {"cat and cat ", 0, true, false, false, 0},
    {"Кошка и cat, кот cat ", 1, false, true, false, 0},
    {"γάτα cat, cat ", 0, false, false, false, 2},
    {"חתול cat ", 1, false, false, true, 0},
    {"cat ", 1, true, false, false, 1},
    {"猫 cat 猫 cat ", 2, false, false, false, 0},
    {"قطة cat ", 1, false, true, false, 0},
    {"cat cat cat", 0, false, false, false, 0},
};
constexpr int kMatchesPerParagraph = 16;

bool HasExtraMatch(int paragraph) { return (paragraph * 991) % 10000 < 991; }

int MatchesIn(int paragraphs)
{
    int matches = 0;
    for (int p = 0; p < paragraphs; ++p)
        matches += kMatchesPerParagraph + (HasExtraMatch(p) ? 1 : 0);
    return matches;
}

// The text as RTF: letters beyond ASCII as \u with a "?" for readers without Unicode.
std::string RtfText(const char* utf8)
{
    std::string out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += std::string("\\") + char(u);
        else if (u < 0x80)
            out += char(u);
        else
            out += "\\u" + std::to_string(int(std::int16_t(u))) + "?";
    }
    return out;
}

std::string Rtf(int paragraphs)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0"
                      "{\\fonttbl{\\f0\\froman\\fcharset238 Times New Roman;}{\\f1\\fswiss\\fcharset238 Arial;}"
                      "{\\f2\\fnil\\fcharset134 Noto Sans CJK SC;}}"
                      "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\n";
    for (int p = 0; p < paragraphs; ++p) {
        rtf += "\\pard\\plain ";
        for (const Run& run : kRuns) {
            rtf += "{\\f" + std::to_string(run.Font) + "\\fs22";
            if (run.Bold)
                rtf += "\\b";
            if (run.Italic)
                rtf += "\\i";
            if (run.Underline)
                rtf += "\\ul";
            if (run.Color)
                rtf += "\\cf" + std::to_string(run.Color);
            rtf += " " + RtfText(run.Text) + "}";
        }
        if (HasExtraMatch(p))
            rtf += "{\\f0\\fs22  cat}";
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

// The same runs in a QTextDocument.
std::unique_ptr<QTextDocument> Peer(int paragraphs)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    const char* faces[] = {"Times New Roman", "Arial", "Noto Sans CJK SC"};
    const QColor colors[] = {QColor(), QColor(200, 0, 0), QColor(0, 0, 200)};
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        for (const Run& run : kRuns) {
            QTextCharFormat format;
            format.setFontFamilies({QString::fromLatin1(faces[run.Font])});
            format.setFontPointSize(11);
            format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Italic);
            format.setFontUnderline(run.Underline);
            if (run.Color)
                format.setForeground(colors[run.Color]);
            cursor.insertText(QString::fromUtf8(run.Text), format);
        }
        if (HasExtraMatch(p))
            cursor.insertText(" cat", QTextCharFormat());
    }
    cursor.endEditBlock();
    return document;
}

// The publication frame with the document opened from its RTF file.
struct Publication {
    // The frame 1000 px wide; with editorWidth, the editor that many pixels wide in it (the
    // frame's tool bars keep it wider than a narrow window), its lines as wide as it is.
    explicit Publication(const QString& path, int editorWidth = 0)
    {
        frame.RVStyle1->UseSound = false;
        frame.resize(1000, 760);
        if (editorWidth > 0) {
            frame.rvePublic->MinTextWidth = 0;
            frame.rvePublic->MaxTextWidth = 0;
            frame.rvePublic->setFixedWidth(editorWidth);
        }
        frame.show();
        frame.rvePublic->setFocus();
        QApplication::processEvents();
        frame.rvActionOpen1->OpenFile(*frame.rvePublic, path.toStdString(), 0, ffiRTF);
        QApplication::processEvents();
    }
    TZozaRizaEdit& Editor() { return *frame.rvePublic; }
    void CaretToStart()
    {
        TRVEditRVData& data = Editor().EditData();
        data.SetSelectionBounds(0, data.GetOffsBeforeItem(0), 0, data.GetOffsBeforeItem(0));
    }
    TframePublic frame;
};

// ---- The working document in four scripts ----

// A paragraph of it: its text (UTF-8; "*" turns bold on or off, "@" is the picture), its
// direction, its list (0 none, 1 the bullets, 2 the numbers) and how its file stores it: 0 the
// letters beyond ASCII as \u (in a font of code page 1250), else the bytes of that code page in a
// font of it, as 8-bit text.
struct ScriptParagraph {
    const char* Text;
    bool RightToLeft;
    int List;
    int CodePage;
};

const ScriptParagraph kScriptParagraphs[] = {
    {"The model runs for *ten minutes* and then stops at the last step of the plan.", false, 0, 1250},
    {"Příliš *žluťoučký* kůň úpěl ďábelské ódy a běžel přes louku k řece.", false, 0, 1250},
    {"המודל רץ *עשר דקות* ואז נעצר בצעד האחרון של התוכנית.", true, 0, 0},
    {"يعمل النموذج عشر دقائق ثم يتوقف عند الخطوة الأخيرة من الخطة.", true, 0, 0},
    {"the first point of the list, in plain words", false, 1, 1250},
    {"druhý bod seznamu s *háčky* a čárkami", false, 1, 1250},
    {"פריט ממוספר ברשימה של המסמך", true, 2, 1255},
    {"البند الثاني في القائمة المرقمة", true, 2, 1256},
    {"Obrázek 1: @ the picture of the model and its caption", false, 0, 1250},
    {"The word שלום means peace, and 1,000 steps make a run.", false, 0, 0},
    {"שלום עולם, זה *משפט* בעברית עם המספר 42 בתוכו.", true, 0, 1255},
    {"مرحبا بالعالم، هذه *جملة* عربية مع الرقم 42 فيها.", true, 0, 1256},
};

const ScriptParagraph& ScriptParagraphAt(int paragraph)
{
    return kScriptParagraphs[size_t(paragraph) % std::size(kScriptParagraphs)];
}

// The blanks of the document of that many paragraphs: the matches of the blank.
int BlanksIn(int paragraphs)
{
    int blanks = 0;
    for (int p = 0; p < paragraphs; ++p)
        blanks += int(QString::fromUtf8(ScriptParagraphAt(p).Text).count(' '));
    return blanks;
}

// A piece of a paragraph: text in one weight, or the picture (an empty text).
struct ScriptPiece {
    QString Text;
    bool Bold;
    bool Picture;
};

std::vector<ScriptPiece> PiecesOf(const ScriptParagraph& paragraph)
{
    std::vector<ScriptPiece> pieces;
    bool bold = false;
    QString text;
    auto flush = [&] {
        if (!text.isEmpty())
            pieces.push_back({text, bold, false});
        text.clear();
    };
    for (const QChar c : QString::fromUtf8(paragraph.Text)) {
        if (c == '*') {
            flush();
            bold = !bold;
        } else if (c == '@') {
            flush();
            pieces.push_back({QString(), false, true});
        } else {
            text += c;
        }
    }
    flush();
    return pieces;
}

// The picture of the document, 32 x 24 pixels.
QImage Picture()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Text as RTF in the given code page: its bytes beyond ASCII as \'xx.
std::string RtfBytes(const QString& text, int codePage)
{
    std::string out;
    for (const unsigned char b : qv::Utf16ToCodePage(text.toStdU16String(), unsigned(codePage))) {
        if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += char(b);
        } else if (b < 0x80) {
            out += char(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", b);
            out += hex;
        }
    }
    return out;
}

std::string ScriptRtf(int paragraphs)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture().save(&buffer, "PNG");
    }
    const std::string picture = "{\\pict\\pngblip\\picw32\\pich24\\picwgoal480\\pichgoal360 " + png.toHex().toStdString() + "}";
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0"
                      "{\\fonttbl{\\f0\\froman\\fcharset238 Times New Roman;}{\\f1\\fswiss\\fcharset238 Arial;}"
                      "{\\f2\\fswiss\\fcharset177 Arial;}{\\f3\\fswiss\\fcharset178 Arial;}}\n"
                      "{\\*\\listtable"
                      "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}"
                      "{\\levelnumbers;}\\fi-360\\li720}\\listid1}"
                      "{\\list\\listtemplateid2\\listsimple{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
                      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}\n"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                      "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\n";
    for (int p = 0; p < paragraphs; ++p) {
        const ScriptParagraph& kind = ScriptParagraphAt(p);
        rtf += "\\pard\\plain";
        rtf += kind.RightToLeft ? "\\rtlpar" : "\\ltrpar";
        if (kind.List)
            rtf += "\\ls" + std::to_string(kind.List) + "\\ilvl0\\fi-360\\li720";
        rtf += " ";
        const char* font = kind.CodePage == 1255 ? "\\f2" : kind.CodePage == 1256 ? "\\f3" : kind.RightToLeft ? "\\f1" : "\\f0";
        for (const ScriptPiece& piece : PiecesOf(kind)) {
            if (piece.Picture) {
                rtf += picture;
                continue;
            }
            rtf += std::string("{") + font + "\\fs22" + (piece.Bold ? "\\b" : "") + (kind.RightToLeft ? "\\rtlch" : "") + " "
                + (kind.CodePage ? RtfBytes(piece.Text, kind.CodePage) : RtfText(piece.Text.toUtf8().constData())) + "}";
        }
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

// The same paragraphs in a QTextDocument laid out at the given width: every bulleted item in one
// list and every numbered item in another, as the RTF's two lists hold them.
std::unique_ptr<QTextDocument> ScriptPeer(int paragraphs, int width)
{
    auto document = std::make_unique<QTextDocument>();
    document->addResource(QTextDocument::ImageResource, QUrl("picture.png"), Picture());
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    QTextList* lists[2] = {nullptr, nullptr};
    for (int p = 0; p < paragraphs; ++p) {
        const ScriptParagraph& kind = ScriptParagraphAt(p);
        if (p > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        block.setLayoutDirection(kind.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        cursor.setBlockFormat(block);
        if (kind.List) {
            QTextList*& list = lists[kind.List - 1];
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(kind.List == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
        }
        for (const ScriptPiece& piece : PiecesOf(kind)) {
            if (piece.Picture) {
                QTextImageFormat image;
                image.setName("picture.png");
                cursor.insertImage(image);
                continue;
            }
            QTextCharFormat format;
            format.setFontFamilies({QString::fromLatin1(kind.RightToLeft || kind.CodePage > 1250 ? "Arial" : "Times New Roman")});
            format.setFontPointSize(11);
            format.setFontWeight(piece.Bold ? QFont::Bold : QFont::Normal);
            cursor.insertText(piece.Text, format);
        }
    }
    cursor.endEditBlock();
    document->setTextWidth(width);
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    return document;
}

// Replaces every blank of the peer by the letter and lays it out again; the number replaced.
int PeerReplaceBlanks(QTextDocument& document, const QString& letter)
{
    int replaced = 0;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextCursor found(&document);
    while (!(found = document.find(" ", found, QTextDocument::FindCaseSensitively)).isNull()) {
        found.insertText(letter);
        ++replaced;
    }
    cursor.endEditBlock();
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    return replaced;
}

// The number the summary of Replace All shows, alone or before its question whether to go on
// from the start ("160991 řetězců nahrazeno.").
int Replaced(const qv::ScriptedDialogs& dialogs)
{
    return dialogs.Boxes().empty() ? -1 : std::atoi(dialogs.Boxes().back().text.c_str());
}

void Report(const char* what, int size, double ours, double peer, const char* target)
{
    std::printf("%-16s %7d  ours %9.2f ms  peer %9.2f ms  ratio %5.2f  (target %s)\n", what, size, ours, peer,
        ours / peer, target);
}

void AgainstTenTimes(const char* what, int size, double ours, double atTenThousand)
{
    std::printf("%-16s %7d  ours %9.2f ms  against 10 x 10^4: %s\n", what, size, ours,
        RatioOf(ours / (10 * atTenThousand), 1.5).c_str());
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeMessageLanguages();
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs(dialogs);
    // Names of measurements, and sizes of the working document (1,000, 3,000 and 10,000
    // paragraphs when none is given).
    std::vector<std::string> wanted;
    std::vector<int> scriptSizes;
    for (int k = 1; k < argc; ++k) {
        if (const int size = std::atoi(argv[k]); size > 0)
            scriptSizes.push_back(size);
        else
            wanted.push_back(argv[k]);
    }
    if (scriptSizes.empty())
        scriptSizes = {1000, 3000, 10000};
    auto runs = [&wanted](const char* name) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    };
    QTemporaryDir folder;
    double replaceAtTenThousand = 1, bulletsAtTenThousand = 1;
    for (int count : {1000, 10000, 100000}) {
        if (!runs("replace") && !runs("bullets"))
            break;
        const QString path = folder.filePath(QString("document-%1.rtf").arg(count));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(Rtf(count))) < 0) {
                std::printf("cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        const int matches = MatchesIn(count);
        if (runs("replace")) {
            Publication ours(path);
            TrvActionReplace& replace = *ours.frame.rvActionReplace1;
            replace.ExecuteTarget(ours.frame.rvePublic);
            qv::TReplaceDialog& dialog = *replace.Dialog();
            auto document = Peer(count);
            // Each run replaces the word of the run before: "cat" by "dog", then "dog" by "cat".
            // Ours from the start of the text, answering No to going on from the start.
            std::vector<double> mine, theirs;
            bool allReplaced = true;
            for (int run = 0; run < (count >= 100000 ? 1 : 3); ++run) {
                const bool forth = run % 2 == 0;
                dialog.SetFindText(forth ? "cat" : "dog");
                dialog.SetReplaceText(forth ? "dog" : "cat");
                ours.CaretToStart();
                dialogs.AnswerNext(qv::mrNo);
                mine.push_back(Millis([&] { dialog.ReplaceAllButton()->click(); }));
                allReplaced = allReplaced && Replaced(dialogs) == matches && dialogs.AllAnswersUsed();
                int replaced = 0;
                theirs.push_back(Millis([&] {
                    QTextCursor cursor(document.get());
                    cursor.beginEditBlock();
                    QTextCursor found(document.get());
                    while (!(found = document->find(forth ? "cat" : "dog", found)).isNull()) {
                        found.insertText(forth ? "dog" : "cat");
                        ++replaced;
                    }
                    cursor.endEditBlock();
                }));
                allReplaced = allReplaced && replaced == matches;
            }
            if (!allReplaced)
                std::printf("a run replaced other than %d\n", matches);
            std::sort(mine.begin(), mine.end());
            std::sort(theirs.begin(), theirs.end());
            const double median = mine[mine.size() / 2];
            Report("Replace All", count, median, theirs[theirs.size() / 2], "<= 1");
            std::printf("%-16s %7d  %d replacements in %.2f s (target <= 10 s at 10^4)\n", "", count, matches,
                median / 1000);
            if (count == 10000)
                replaceAtTenThousand = median;
            if (count == 100000)
                AgainstTenTimes("Replace All", count, median, replaceAtTenThousand);
        }
        if (runs("bullets")) {
            Publication ours(path);
            TrvActionParaBullets& bullets = *ours.frame.rvActionParaBullets1;
            ours.Editor().SelectAll();
            bullets.SetControl(ours.frame.rvePublic);
            const double mine = Millis([&] { bullets.Execute(); });
            if (count >= 100000) {
                AgainstTenTimes("Bullets", count, mine, bulletsAtTenThousand);
                continue;
            }
            auto document = Peer(count);
            const double peer = Millis([&] {
                QTextCursor cursor(document.get());
                cursor.select(QTextCursor::Document);
                cursor.createList(QTextListFormat::ListDisc);
            });
            Report("Bullets", count, mine, peer, "<= 1");
            if (count == 10000)
                bulletsAtTenThousand = mine;
        }
    }
    // Replace All of the blank by a letter of another script in the working document, and with
    // Numbering applied at one place of it in a narrow editor.
    struct ScriptCase {
        const char* Name;
        const char* Argument;
        const char* Letter;
        int EditorWidth; // 0: the frame's own
    };
    const ScriptCase scriptCases[] = {
        {"Replace ' ' by א", "script", "\u05D0", 0},
        {"Replace ' ' by á", "script", "\u00E1", 0},
        {"Numbered, by á", "numbered", "\u00E1", 260},
        {"Numbered, by א", "numbered", "\u05D0", 260},
    };
    for (const ScriptCase& c : scriptCases) {
        if (!runs(c.Argument))
            continue;
        // The time at the first size: each larger one takes at most about as many times as long.
        double atFirst = 0;
        for (int count : scriptSizes) {
            const QString path = folder.filePath(QString("script-%1.rtf").arg(count));
            {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(ScriptRtf(count))) < 0) {
                    std::printf("cannot write %s\n", qPrintable(path));
                    return 1;
                }
            }
            Publication ours(path, c.EditorWidth);
            const int width = ours.Editor().RVData().TextWidth;
            const int blanks = BlanksIn(count);
            if (c.EditorWidth > 0) {
                // Numbering at the start of a Latin paragraph in the middle of the text.
                TRVEditRVData& data = ours.Editor().EditData();
                const int target = count / 2 - count / 2 % int(std::size(kScriptParagraphs));
                int itemNo = 0;
                for (int paragraph = -1; itemNo < data.GetItemCount(); ++itemNo)
                    if (data.IsParaStart(itemNo) && ++paragraph == target)
                        break;
                data.SetSelectionBounds(itemNo, data.GetOffsBeforeItem(itemNo), itemNo, data.GetOffsBeforeItem(itemNo));
                ours.frame.rvActionParaNumbering1->SetControl(ours.frame.rvePublic);
                ours.frame.rvActionParaNumbering1->Execute();
                QApplication::processEvents();
            }
            TrvActionReplace& replace = *ours.frame.rvActionReplace1;
            replace.ExecuteTarget(ours.frame.rvePublic);
            qv::TReplaceDialog& dialog = *replace.Dialog();
            dialog.SetMatchCase(true);
            dialog.SetFindText(" ");
            dialog.SetReplaceText(c.Letter);
            ours.CaretToStart();
            dialogs.AnswerNext(qv::mrNo);
            const double mine = Millis([&] { dialog.ReplaceAllButton()->click(); });
            const bool allReplaced = Replaced(dialogs) == blanks && dialogs.AllAnswersUsed();
            const double undo = Millis([&] { ours.Editor().Undo(); });
            auto document = ScriptPeer(count, width);
            int peerReplaced = 0;
            const double peer = Millis([&] { peerReplaced = PeerReplaceBlanks(*document, QString::fromUtf8(c.Letter)); });
            const double peerUndo = Millis([&] {
                document->undo();
                document->documentLayout()->blockBoundingRect(document->lastBlock());
            });
            if (!allReplaced || peerReplaced != blanks)
                std::printf("replaced %d and %d, not %d\n", Replaced(dialogs), peerReplaced, blanks);
            Report(c.Name, count, mine, peer, "<= 1");
            std::printf("%-16s %7d  %d replacements in %.2f s, lines %d px wide (target <= 10 s at 10^4)\n", "", count, blanks,
                mine / 1000, width);
            Report("  its Undo", count, undo, peerUndo, "<= 1");
            if (count == scriptSizes.front())
                atFirst = mine;
            else if (atFirst > 0)
                std::printf("%-16s %7d  against %.3g x %d: %s\n", "", count, double(count) / scriptSizes.front(),
                    scriptSizes.front(), RatioOf(mine * scriptSizes.front() / (double(count) * atFirst), 1.5).c_str());
        }
    }
    return 0;
}
