// Arabic, Hebrew and Hindi text through RTF as a user meets it: LibreOffice's document opened in
// the publication shows each run with the bold, italic and size LibreOffice gives it (complex
// scripts have formatting of their own there), and the RTF the publication saves gives
// LibreOffice the same formatting for that text as for the rest, and a right-to-left table.
#include "UserWindow.h"

#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"

#include <optional>
#include <sstream>

namespace {

// LibreOffice's RTF of a Hebrew heading, caption and paragraph, Arabic and Hindi in a Latin
// paragraph, and a right-to-left table (tests/data/richtext/rtf/README.md).
const QString Fixture = QString(QV_TEST_DATA) + "/richtext/rtf/lo-complex-script.rtf";

// How a run of text looks.
struct Look {
    bool Bold = false;
    bool Italic = false;
    int Size = 0;
    friend bool operator==(const Look&, const Look&) = default;
};

std::ostream& operator<<(std::ostream& out, const Look& look)
{
    return out << (look.Bold ? "bold " : "") << (look.Italic ? "italic " : "") << look.Size << " pt";
}

struct UserComplexScripts : UserWindow {
    TframePublic& Frame() { return *window.framePublic; }
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // Opens an RTF file through the open dialog.
    void OpenRtf(const QString& path)
    {
        const size_t boxes = dialogs.Boxes().size();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(Frame().rvActionOpen1);
        ASSERT_EQ(dialogs.Boxes().size(), boxes) << dialogs.Boxes().back().text;
    }
    // Opens RTF text written to a file of that name.
    void OpenRtfText(const char* name, const std::string& rtf)
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf.data(), qint64(rtf.size()));
        file.close();
        OpenRtf(PathOf(name));
    }
    // Saves the publication as RTF through Save As; the written bytes.
    std::string SaveAsRtf(const char* name)
    {
        const QString path = PathOf(name);
        dialogs.ChooseNextFile(path.toStdString(), EntryOf(Frame().rvActionSaveAs1->Filter, ffeRTF));
        dialogs.AnswerNext(qv::mrYes); // RTF may lose formatting: save all the same
        ClickToolButtonOf(Frame().rvActionSaveAs1);
        EXPECT_TRUE(dialogs.AllAnswersUsed());
        // The files are left there for LibreOffice to read, by hand.
        if (const QString oracleDir = qEnvironmentVariable("QV_RTF_ORACLE_DIR"); !oracleDir.isEmpty()) {
            QFile::remove(oracleDir + "/" + name);
            QFile::copy(path, oracleDir + "/" + name);
        }
        return FileText(path);
    }

    // The text items of the publication with how each looks, as "text|look".
    std::vector<std::string> Runs()
    {
        std::vector<std::string> runs;
        TRVEditRVData& data = Editor().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (data.GetItem(i)->IsText()) {
                std::ostringstream run;
                run << QString::fromStdU16String(ItemText(data, i)).toStdString() << "|" << LookOf(data, i);
                runs.push_back(run.str());
            }
        return runs;
    }
    // How the publication's text item holding `text` looks; none when no item holds it.
    std::optional<Look> LookOfText(const QString& text)
    {
        TRVEditRVData& data = Editor().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (data.GetItem(i)->IsText() && QString::fromStdU16String(ItemText(data, i)).contains(text))
                return LookOf(data, i);
        return std::nullopt;
    }
    Look LookOf(TCustomRVData& data, int itemNo)
    {
        const TFontInfo& style = data.GetRVStyle()->TextStyles()[data.GetItemStyle(itemNo)];
        return {(style.Style & qv::fsBold) != 0, (style.Style & qv::fsItalic) != 0, style.Size};
    }
    static std::u16string ItemText(TCustomRVData& data, int itemNo)
    {
        const std::string& text = data.GetItemTextRaw(itemNo);
        if (data.GetItem(itemNo)->IsUnicode())
            return RawUnicodeToWideString(text);
        return RawUnicodeToWideString(AnsiToRawUnicode(data.GetStyleCodePage(data.GetItemStyle(itemNo)), text));
    }
    // The first table of the publication; nullptr when it has none.
    TRVTableItemInfo* FirstTable()
    {
        TRVEditRVData& data = Editor().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                return table;
        return nullptr;
    }

    // The formatting keywords written before the text that starts with `escaped` (from its
    // "\plain " on); empty when the file has no such text.
    static std::string FormattingBefore(const std::string& rtf, const std::string& escaped)
    {
        const size_t text = rtf.find(escaped);
        const size_t plain = text == std::string::npos ? text : rtf.rfind("\\plain ", text);
        return plain == std::string::npos ? std::string() : rtf.substr(plain, text - plain);
    }
};

// Each run of LibreOffice's document, as LibreOffice shows it: complex-script text takes the
// bold, italic and size given after \rtlch (the heading is bold and large through them alone,
// the caption style is italic and small only for Latin), the rest of the text its own.
const struct {
    const char* text;
    Look look;
} LibreOfficesRuns[] = {
    {"כותרת ראשית", {true, false, 16}},
    {"איור", {false, false, 12}},
    {"Figure one", {false, true, 10}},
    {"טקסט", {false, false, 12}},
    {"מודגש", {false, true, 20}},
    {"Latin", {true, false, 12}},
    {"Arabic", {false, false, 12}},
    {"مرحبا بالعالم", {true, false, 20}},
    {"नमस्ते दुनिया", {true, false, 20}},
    {"end", {false, false, 12}},
};

} // namespace

// LibreOffice's Hebrew, Arabic and Hindi runs show with their own formatting, and keep it through
// our RTF: what we write gives LibreOffice the formatting of complex-script text after \rtlch,
// as its own files do, and the right-to-left table reads right to left there again.
TEST_F(UserComplexScripts, LibreOfficesComplexScriptRunsKeepTheirOwnFormatting)
{
    OpenPublication();
    OpenRtf(Fixture);
    for (const auto& run : LibreOfficesRuns) {
        SCOPED_TRACE(run.text);
        EXPECT_EQ(LookOfText(QString::fromUtf8(run.text)), run.look);
    }
    TRVTableItemInfo* table = FirstTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Editor().GetStyle()->ParaStyles()[table->ParaNo].BiDiMode, rvbdRightToLeft);

    const std::string rtf = SaveAsRtf("complex.rtf");
    // What LibreOffice reads as the formatting of complex-script text (checked by hand with
    // LibreOffice 7.4: \b, \i and \fs alone give it only to other text).
    const struct {
        const char* escaped;
        const char* complex;
        const char* other;
    } written[] = {
        {"\\u1499 \\u1493 ", "\\rtlch\\ab\\afs32\\ltrch", "\\b\\fs32"}, // the heading
        {"\\u1488 \\u1497 ", "\\rtlch\\afs24\\ltrch", "\\fs24"},        // the caption's Hebrew
        {"1: Figure one", "\\rtlch\\ai\\afs20\\ltrch", "\\i\\fs20"},
        {"\\u1502 \\u1493 ", "\\rtlch\\ai\\afs40\\ltrch", "\\i\\fs40"},
        {"\\u1605 \\u1585 ", "\\rtlch\\ab\\afs40\\ltrch", "\\b\\fs40"}, // Arabic
        {"\\u2344 \\u2350 ", "\\rtlch\\ab\\afs40\\ltrch", "\\b\\fs40"}, // Hindi
    };
    for (const auto& run : written) {
        SCOPED_TRACE(run.escaped);
        const std::string formatting = FormattingBefore(rtf, run.escaped);
        EXPECT_NE(formatting.find(run.complex), std::string::npos) << formatting;
        EXPECT_NE(formatting.find(run.other), std::string::npos) << formatting;
    }
    // The table's row definition.
    const size_t row = rtf.find("\\trowd");
    ASSERT_NE(row, std::string::npos) << rtf;
    EXPECT_NE(rtf.substr(row, rtf.find("\\cellx", row) - row).find("\\rtlrow"), std::string::npos) << rtf;

    ClickToolButtonOf(Frame().rvActionNew1);
    OpenRtf(PathOf("complex.rtf"));
    for (const auto& run : LibreOfficesRuns) {
        SCOPED_TRACE(run.text);
        EXPECT_EQ(LookOfText(QString::fromUtf8(run.text)), run.look);
    }
    table = FirstTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Editor().GetStyle()->ParaStyles()[table->ParaNo].BiDiMode, rvbdRightToLeft);
}

// Formatting given to complex-script text after \rtlch applies to the letters of complex
// scripts, with the digits, blanks and marks among them; a run that mixes them with Latin parts
// in two. A file that gives only \b, \i and \fs (the publication's own files before) reads as it
// always did, and text without letters follows the run's direction.
TEST_F(UserComplexScripts, AssociatedFormattingTakesTheComplexScriptLettersOfARun)
{
    OpenPublication();
    const std::string head = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain ";
    const struct {
        const char* body;
        std::vector<std::string> runs;
    } cases[] = {
        {"{\\b\\i\\fs32 \\u1513?\\u1500?\\u1493?\\u1501? abc}", {"שלום abc|bold italic 16 pt"}},
        {"{\\rtlch\\ab0\\ai0\\afs20 \\ltrch\\b\\i\\fs32 \\u1513?\\u1500?\\u1493?\\u1501? 12 abc 3}",
            {"שלום 12 |10 pt", "abc 3|bold italic 16 pt"}},
        {"{\\rtlch\\ab\\afs40 \\ltrch\\fs24 abc \\u1605?\\u1585?\\u1581?\\u1576?\\u1575?.}",
            {"abc |12 pt", "مرحبا.|bold 20 pt"}},
        {"{\\rtlch\\afs40\\ab \\ltrch \\u2344?\\u2350?\\u2360?\\u2381?\\u2340?\\u2375? x}",
            {"नमस्ते |bold 20 pt", "x|12 pt"}},
        {"{\\ltrch\\fs32 \\rtlch\\afs20 (12)}", {"(12)|10 pt"}},
        {"{\\rtlch\\afs20 \\ltrch\\fs32 (12)}", {"(12)|16 pt"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string name = "case" + std::to_string(++n) + ".rtf";
        OpenRtfText(name.c_str(), head + c.body + "\\par}");
        EXPECT_EQ(Runs(), c.runs);
    }
}

// A heading the user types in Hebrew and Arabic, made bold, italic and large with the tool bar,
// is saved with that formatting for its letters as LibreOffice reads them (after \rtlch), not
// only for Latin text.
TEST_F(UserComplexScripts, TypedHebrewAndArabicKeepTheirBoldItalicAndSizeForOtherPrograms)
{
    OpenPublication();
    Type(QString::fromUtf8("שלום مرحبا"));
    Press(Qt::Key_Home, Qt::ShiftModifier);
    ClickToolButtonOf(Frame().rvActionFontBold1);
    ClickToolButtonOf(Frame().rvActionFontItalic1);
    Click(Frame().cmbFontSize);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("20");
    Press(Qt::Key_Return);
    ASSERT_EQ(LookOfText(QString::fromUtf8("שלום مرحبا")), (Look {true, true, 20}));

    const std::string formatting = FormattingBefore(SaveAsRtf("heading.rtf"), "\\u1513 ");
    EXPECT_NE(formatting.find("\\rtlch\\ab\\ai\\afs40\\ltrch"), std::string::npos) << formatting;
    EXPECT_NE(formatting.find("\\b\\i"), std::string::npos) << formatting;
    EXPECT_NE(formatting.find("\\fs40"), std::string::npos) << formatting;
}
