// The RTF reader: result codes, text runs and their positions, Unicode fallback skipping, binary
// runs, formatting records, tables of the document and table events, pictures and the hook they
// pass.
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVPictureFile.h"
#include "richtext/io/RVRTF.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <clocale>

#include <string>
#include <vector>

namespace {

// Writes ASCII as it is and each other UTF-16 unit as its decimal number in angle brackets, so
// U+20AC comes out as "<8364>". The expected logs can then be plain ASCII; a surrogate pair would
// give two numbers.
std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            out += "<" + std::to_string(static_cast<unsigned>(c)) + ">";
    }
    return out;
}

// Any position that is neither a new paragraph nor a new line is logged as "C", text that goes on
// in the same paragraph.
const char* PositionName(TRVRTFPosition p) { return p == rtf_ts_NewPara ? "P" : p == rtf_ts_NewLine ? "L" : "C"; }

// Reads RTF and logs every event as a line.
struct EventLog {
    // The handlers set in the constructor capture this object's address, so an EventLog must stay
    // where it was built; a copy would go on logging into the original.
    TRVRTFReader reader;
    // One entry per event in the order of arrival. Nothing clears it, so a second Read on the same
    // object would append to the first one's events.
    std::vector<std::string> log;
    // Stays -1 until Read has run.
    int result = -1;

    // The flags decide which handlers exist at all. With unicode off, no handler for Unicode text
    // is set; with tables off, table events leave no trace in the log.
    explicit EventLog(bool unicode = true, bool tables = true)
    {
        reader.OnNewText = [this](TRVRTFReader&, const std::string& text, TRVRTFPosition pos) {
            log.push_back(std::string(PositionName(pos)) + ":" + text);
        };
        if (unicode)
            reader.OnNewUnicodeText = [this](TRVRTFReader&, const std::u16string& text, TRVRTFPosition pos) {
                log.push_back(std::string(PositionName(pos)) + "u:" + Utf8(text));
            };
        if (tables)
            reader.OnTable = [this](TRVRTFReader&, TRVRTFTableEventKind kind, bool&) {
                // Indexed by the event kind, so the order of the names must follow the order of
                // the enum's values.
                static const char* names[] = {"[start]", "[end]", "[forced]", "[row]", "[cell]"};
                log.push_back(names[kind]);
            };
        reader.OnNewSeq = [this](TRVRTFReader&, TRVRTFPosition, const std::string& name, TRVRTFSeqType type,
                              bool reset, int start) {
            // The type is logged as its number, then "r" or "-" for the reset flag and the start
            // value: SEQ Figure \* ROMAN \r 3 gives "seq:Figure/4/r3", and SEQ Table without
            // switches gives "seq:Table/0/-0".
            log.push_back("seq:" + name + "/" + std::to_string(type) + "/" + (reset ? "r" : "-") + std::to_string(start));
        };
        reader.OnNewPicture = [this](TRVRTFReader&, TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic,
                                  TRVRTFPosition, const std::string& fileName, bool& inserted) {
            // A null picture marks a linked one, which is logged by its file name; an embedded one
            // is logged by its type number. The last part tells whether a graphic could be made
            // from the data.
            log.push_back(std::string("pict:") + (picture ? std::to_string(picture->PicType) : "linked " + fileName) + "/"
                + (graphic ? "graphic" : "none"));
            // Claims the picture as placed in the document. The expected logs then have the text
            // after it as "C", a continuation, where a picture that raises no event leaves the
            // next text as "P".
            inserted = true;
        };
    }
    // Passes the bytes through a memory stream and keeps the result code in the object as well as
    // returning it.
    int Read(const std::string& rtf)
    {
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        // Writing leaves the stream at its end, so without the rewind the reader would find no
        // input.
        stream.SetPosition(0);
        result = reader.ReadFromStream(stream);
        return result;
    }
    // Each event is closed by a bar, the last one too, so an empty log gives an empty string and
    // two events "P:a" and "L:b" give "P:a|L:b|".
    std::string Text() const
    {
        std::string all;
        for (const auto& line : log)
            all += line + "|";
        return all;
    }
};

// Feeds short inputs to the reader and compares both the numeric result code and the whole event
// log, so an extra, missing or reordered event fails the row as surely as a wrong code.
TEST(RtfReader, ResultCodesAndDeliveredText)
{
    const struct {
        const char* rtf;
        // Zero stands for a complete read; the other numbers are the reader's error codes, such as
        // 3 for input that ends inside a group.
        int result;
        const char* events;
    } cases[] = {
        {"{\\rtf1 abc}more bytes}}}", 0, "P:abc|"},
        // Input that ends inside a group still delivers what was read.
        {"{\\rtf1 abc", 3, "P:abc|"},
        {"}", 1, ""},
        {"{\\rtf1 \\'4g}", 4, ""},
        {"{\\rtf1 a\\", 7, ""},
        {"{\\rtf1 a\\par\\par b}", 0, "P:a|P:|P:b|"},
        {"{\\rtf1 a\\line b}", 0, "P:a|L:b|"},
        {"{\\rtf1\\uc1\\u8364?}", 0, "Pu:<8364>|"},
        {"{\\rtf1\\uc2\\u8364\\'80x}", 0, "Pu:<8364>|"},
        {"{\\rtf1{\\u8364}?}", 0, "Pu:<8364>|C:?|"},
        {"{\\rtf1\\u-3913 }", 0, "Pu:<61623>|"},
        {"{\\rtf1\\u0 }", 0, "Pu:?|"},
        {"{\\rtf1 a{\\*\\unknownword b}c}", 0, "P:ac|"},
        {"{\\rtf1 a\\unknownword b}", 0, "P:ab|"},
        {"{\\rtf1 \\B x}", 0, "P:x|"},
        {"{\\rtf1 \\li-x}", 0, "P:x|"},
        {"{\\rtf1{\\*\\pn\\pnlvl99 x}y}", 0, "P:y|"},
        // \bin0 takes no byte: the brace after it opens a group.
        {"{\\rtf1\\bin0{x}}", 0, "P:x|"},
        {"{\\rtf1 a{\\fonttbl stray text{\\f0 Arial;}}b}", 0, "P:ab|"},
        {"{\\rtf1{\\field{\\*\\fldinst SYMBOL abc \\\\f \"Symbol\"}{\\fldrslt r}}}", 0, "P:r|"},
        {"{\\rtf1{\\field{\\*\\fldinst SEQ Figure \\\\* ROMAN \\\\r 3}{\\fldrslt 9}}}", 0, "seq:Figure/4/r3|"},
        {"{\\rtf1{\\field{\\*\\fldinst SEQ Table}{\\fldrslt 9}}}", 0, "seq:Table/0/-0|"},
        // The instruction gathers the text of its inner groups, as Word writes it.
        {"{\\rtf1{\\field{\\*\\fldinst {SEQ Figure \\\\* ROMAN}}{\\fldrslt 9}}}", 0, "seq:Figure/4/-0|"},
        {"{\\rtf1{\\field{\\*\\fldinst {\\b SEQ}{ Table}}{\\fldrslt 9}}}", 0, "seq:Table/0/-0|"},
        {"{\\rtf1{\\pict\\emfblip 0102}x}", 0, "pict:0/none|C:x|"},
        {"{\\rtf1{\\pict\\macpict 0102}x}", 0, "P:x|"},
        {"{\\rtf1{\\pict{\\pict 00}}}", 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        // A new reader and log for each row, so no state or event of one input reaches the next.
        EventLog run;
        EXPECT_EQ(run.Read(c.rtf), c.result);
        EXPECT_EQ(run.Text(), c.events);
    }
}

// The file on disk has a space in its name while the field instruction spells it %20, so only a
// second try with the decoded name can find it.
TEST(RtfReader, LinkedPictureIsRetriedWithEscapesDecoded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // QFile::copy fails when the source is missing or the target exists; stopping here keeps a
    // setup failure from looking like a reader failure.
    ASSERT_TRUE(QFile::copy(QString(QV_TEST_DATA) + "/platform/qt-gradient-8bit.bmp", dir.filePath("a b.bmp")));
    // The name as written is not found; decoded from its %hh escapes it is. The picture comes
    // from the field instruction and the result text follows it.
    for (const std::string& base : {folder, folder + "/"}) {
        SCOPED_TRACE(base);
        EventLog run;
        run.reader.BasePath = base;
        EXPECT_EQ(run.Read("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"a%20b.bmp\" \\\\* MERGEFORMAT}{\\fldrslt r}}}"), 0);
        // The expected name has a single slash for both spellings of the base folder, so the
        // separator is added only when the base lacks one.
        EXPECT_EQ(run.Text(), "pict:linked " + folder + "/a b.bmp/graphic|C:r|");
        // The same instruction wrapped in an inner group must give the same events as the plain
        // one.
        EventLog nested;
        nested.reader.BasePath = base;
        EXPECT_EQ(nested.Read("{\\rtf1{\\field{\\*\\fldinst {INCLUDEPICTURE \"a%20b.bmp\" \\\\* MERGEFORMAT }}{\\fldrslt r}}}"), 0);
        EXPECT_EQ(nested.Text(), run.Text());
    }
    EventLog missing;
    missing.reader.BasePath = folder;
    EXPECT_EQ(missing.Read("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"none%20here.bmp\"}{\\fldrslt r}}}"), 0);
    // A picture that cannot be found raises no picture event at all, so the field's result text
    // opens the paragraph as "P" and not as "C".
    EXPECT_EQ(missing.Text(), "P:r|");
}

// The hook and the reader's handler write into one log, which makes their order visible: the
// hook's line has to stand before the line of the same picture.
TEST(RtfReader, EachPictureMadeFromTheDataPassesTheAfterImportHookBeforeItIsHandedOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QString(QV_TEST_DATA) + "/platform/qt-gradient-8bit.bmp", dir.filePath("a.bmp")));
    // A 1 x 1 24-bit DIB: header, then one blue pixel padded to four bytes.
    const std::string dib = "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
                            "FF000000";
    const std::string linked = dir.filePath("a.bmp").toStdString();
    EventLog run;
    // The hook is not a member of the reader, so it outlasts it, and it holds a reference to the
    // local log.
    AfterImportGraphicHook = [&run](TRVGraphic& graphic) { run.log.push_back(std::string("hook:") + graphic.ClassName()); };
    struct Unhook {
        // Clears the hook on each way out of the test. The guard is declared after the log and so
        // is destroyed before it, which leaves no moment when the hook refers to a dead object.
        ~Unhook() { AfterImportGraphicHook = nullptr; }
    } unhook;
    // Data that makes no picture reaches the reader's handler alone.
    EXPECT_EQ(run.Read("{\\rtf1{\\pict\\dibitmap " + dib + "}{\\pict\\jpegblip 0102}"
                  "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + linked + "\"}{\\fldrslt r}}}"),
        0);
    // Traced in order: the DIB makes a graphic, so hook then picture of type 6; the two JPEG bytes
    // make none, so type 2 comes without a hook line; the linked file passes the hook like
    // embedded data.
    EXPECT_EQ(run.Text(), "hook:TBitmap|pict:6/graphic|pict:2/none|hook:TBitmap|pict:linked " + linked + "/graphic|C:r|");
}

// Without a loader of the host's, a linked picture is read only from a local regular file of
// bounded size: a pipe, a device, a folder, an address of another scheme or a share gives none,
// and the read goes on at once.
TEST(RtfReader, LinkedPicturesWithoutALoaderComeOnlyFromLocalRegularFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Gives the full path of a name inside the temporary folder, which is removed with its
    // contents when the test ends.
    const auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
    const QString source = QString(QV_TEST_DATA) + "/platform/qt-gradient-8bit.bmp";
    ASSERT_TRUE(QFile::copy(source, dir.filePath("a.bmp")));
    ASSERT_TRUE(QFile::copy(source, dir.filePath("big.bmp")));
    {
        // A valid bitmap stretched to one byte above the limit: the same picture loads as a.bmp,
        // so the size alone is what refuses it.
        QFile big(dir.filePath("big.bmp"));
        ASSERT_TRUE(big.resize(RVMaxPictureFileSize + 1));
    }
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here, so a reader that just opened the name would hang the test.
    ASSERT_EQ(::mkfifo(path("pipe.bmp").c_str(), 0600), 0);
    // A symbolic link with a picture's extension whose target is an endless device: the kind of
    // the target has to count, not the name.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.bmp")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.bmp"));
    // The same existing file spelt with backslashes for slashes, which the reader is expected to
    // find as well.
    std::string backslashed = path("a.bmp");
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const struct {
        std::string name;
        bool loaded;
    } cases[] = {
        {path("a.bmp"), true},
        {backslashed, true},
        {"file://" + path("a.bmp"), true},
        {path("pipe.bmp"), false},
        {path("zero.bmp"), false},
        {path("folder.bmp"), false},
        {path("big.bmp"), false},
        {"//host" + path("a.bmp"), false},
        {"http://example.org/a.bmp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each backslash of the name is doubled in the instruction, and again in RTF.
        std::string quoted;
        // Two layers of escaping are undone on the way in: four backslashes in the RTF become two
        // in the instruction and one in the file name.
        for (char ch : c.name)
            quoted += ch == '\\' ? std::string(4, '\\') : std::string(1, ch);
        EventLog run;
        EXPECT_EQ(run.Read("{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"" + quoted + "\"}{\\fldrslt r}}}"), 0);
        if (c.loaded)
            EXPECT_EQ(run.Text(), "pict:linked " + c.name + "/graphic|C:r|");
        else
            EXPECT_EQ(run.Text(), "P:r|");
    }
}

// Runs the same field under the plain C locale and a Czech one, whose decimal separator is a
// comma, and expects the same size from both.
TEST(RtfReader, SymbolFieldSizeReadsAPointInEveryLocale)
{
    for (const char* locale : {"C", "cs_CZ.UTF-8"}) {
        SCOPED_TRACE(locale);
        // Copied into a string at once, because the buffer setlocale returns may be overwritten by
        // the next call.
        const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, locale);
        TRVRTFReader reader;
        std::string seen;
        // The font and size are taken from the reader's state inside the handler, while it still
        // describes the text being delivered.
        reader.OnNewText = [&](TRVRTFReader& r, const std::string& text, TRVRTFPosition) {
            seen += text + "/" + r.State().CharProps.FontNameOverride + "/" + std::to_string(r.State().CharProps.Size) + "|";
        };
        TRVMemoryStream stream;
        stream.WriteString("{\\rtf1{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Symbol\" \\\\s 10.5}{\\fldrslt r}}}");
        stream.SetPosition(0);
        EXPECT_EQ(reader.ReadFromStream(stream), 0);
        // The locale belongs to the whole process, so it is put back before the loop goes on or
        // other tests run.
        std::setlocale(LC_NUMERIC, saved.c_str());
        // Code 65 arrives as "A" in the Symbol font, with 10.5 kept as 10. The field's result text
        // has no font override and the default size 12, so the symbol's settings do not leak past
        // it.
        EXPECT_EQ(seen, "A/Symbol/10|r//12|");
    }
}

// Five braces more than the limit must end in the stack overflow code and not in the code for
// input that ends inside a group. A hundred balanced groups stay within the limit and still
// deliver their text.
TEST(RtfReader, GroupDepthIsBounded)
{
    EventLog run;
    EXPECT_EQ(run.Read(std::string(RTFMaxGroupDepth + 5, '{')), rtf_ec_StackOverflow);
    EventLog ok;
    EXPECT_EQ(ok.Read(std::string(100, '{') + "x" + std::string(100, '}')), rtf_ec_OK);
    EXPECT_EQ(ok.Text(), "P:x|");
}

// Each table is offered 100 entries more than it may hold. The surplus is dropped while the read
// itself still succeeds, so an overfull table is not an error.
TEST(RtfReader, DocumentTablesAreBounded)
{
    std::string fonts, styles, colors, lists;
    for (int i = 0; i < RTFMaxTableEntries + 100; ++i) {
        fonts += "{\\f" + std::to_string(i) + " F;}";
        styles += "{\\s" + std::to_string(i) + " S;}";
        // A bare semicolon closes a colour entry that names no components, the shortest entry
        // there is.
        colors += ";";
        lists += "{\\list\\listid" + std::to_string(i) + "}";
    }
    TRVRTFReader reader;
    TRVMemoryStream stream;
    stream.WriteString("{\\rtf1{\\fonttbl" + fonts + "}{\\stylesheet" + styles + "}{\\colortbl" + colors
        + "}{\\*\\listtable" + lists + "}x}");
    stream.SetPosition(0);
    EXPECT_EQ(reader.ReadFromStream(stream), 0);
    EXPECT_EQ(reader.Fonts().size(), static_cast<size_t>(RTFMaxTableEntries));
    EXPECT_EQ(reader.StyleSheet().size(), static_cast<size_t>(RTFMaxTableEntries));
    EXPECT_EQ(reader.ListTable().size(), static_cast<size_t>(RTFMaxTableEntries));
    // Only the upper bound is checked for colours, whereas the other three tables must be filled
    // exactly to the limit.
    EXPECT_LE(reader.Colors().size(), static_cast<size_t>(RTFMaxTableEntries));
}

TEST(RtfReader, KeywordTableIsSortedAndCaseSensitive)
{
    // Adding or removing a keyword changes this count, so the number has to be updated together
    // with the table.
    ASSERT_EQ(RTFKeywordCount(), 391);
    for (int i = 1; i < RTFKeywordCount(); ++i)
        EXPECT_LE(std::string(RTFKeyword(i - 1).Keyword), std::string(RTFKeyword(i).Keyword));
    const struct {
        const char* word;
        int def;
        bool useDef;
        TRVRTFKeywordKind kind;
        TRVRTFAffect affect;
    } rows[] = {{"b", 1, false, rtf_kwd_Prop, rtf_af_CharProp}, {"ulnone", 0, true, rtf_kwd_Prop, rtf_af_CharProp},
        {"fs", 24, false, rtf_kwd_Prop, rtf_af_CharProp}, {"pard", 0, false, rtf_kwd_Prop, rtf_af_ParaProp},
        {"ldblquote", 8220, false, rtf_kwd_WideChar, rtf_af_None}, {"nestcell", 1, true, rtf_kwd_Prop, rtf_af_None},
        {"brdrengrave", 24, true, rtf_kwd_Prop, rtf_af_ParaProp}, {"pict", 0, false, rtf_kwd_Dest, rtf_af_None},
        {"rtlpar", 1, true, rtf_kwd_Prop, rtf_af_ParaProp}, {"'", 0, false, rtf_kwd_Spec, rtf_af_None}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.word);
        // The lookup gives a negative index for an unknown word, so it is checked before the index
        // is used on the table.
        const int index = FindRTFKeyword(r.word);
        ASSERT_GE(index, 0);
        const TRVRTFsymbol& s = RTFKeyword(index);
        EXPECT_EQ(s.DefParam, r.def);
        EXPECT_EQ(s.UseDefParam, r.useDef);
        EXPECT_EQ(s.Kind, r.kind);
        EXPECT_EQ(s.Affect, r.affect);
    }
    // "b" is in the table and "B" is not, so a lookup that ignored case would fail here.
    EXPECT_EQ(FindRTFKeyword("B"), -1);
    EXPECT_EQ(FindRTFKeyword("zzz"), -1);
}

// The state the reader holds when the text "X" arrives.
struct StateAtX {
    // Copies taken while the text arrives, since the reader that owns the state is a local of
    // ReadState and gone when the caller looks at them.
    TRVRTFCharProperties chr;
    TRVRTFParaProperties para;
    // Shared with the reader's state, which keeps the row alive after the reader is destroyed. The
    // callers that dereference it put \trowd in their input first.
    std::shared_ptr<TRVRTFRowProperties> row;
    int headerY = 0;
};

// Wraps the body in a document with two fonts and a colour table, reads it and returns the state
// found at the text "X". The X must come as a run of its own, as in "{\b bold}X"; if none does,
// the result keeps its default values, and with several the last one counts.
StateAtX ReadState(const std::string& body, TRVRTFHighlightConvert highlight = rtf_hl_FixedColors,
    std::vector<qv::TColor>* colors = nullptr, std::vector<TRVRTFFont>* fonts = nullptr)
{
    StateAtX at;
    TRVRTFReader reader;
    reader.ConvertHighlight = highlight;
    reader.OnNewText = [&](TRVRTFReader& r, const std::string& text, TRVRTFPosition) {
        if (text == "X") {
            at.chr = r.State().CharProps;
            at.para = r.State().ParaProps;
            at.row = r.State().RowProps;
            at.headerY = r.HeaderYTw();
            // The reader's tables are copied only for callers that pass a place for them.
            if (colors)
                *colors = r.Colors();
            if (fonts)
                *fonts = r.Fonts();
        }
    };
    TRVMemoryStream stream;
    // The colour table opens with an empty entry, so the numbers count from it: \cf1 is red, \cf2
    // blue and \cf3 the colour 1, 2, 3.
    stream.WriteString("{\\rtf1{\\fonttbl{\\f0\\fcharset238 Arial CE;}{\\f1\\fcharset254 Term;}}"
                       "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red1\\green2\\blue3;}"
                       + body + "}");
    stream.SetPosition(0);
    EXPECT_EQ(reader.ReadFromStream(stream), 0);
    return at;
}

TEST(RtfReader, CharacterAndParagraphProperties)
{
    // \fs counts half points, and a half goes to the even neighbour: 21 is 10.5 and gives 10,
    // while 23 is 11.5 and gives 12.
    EXPECT_EQ(ReadState("\\fs21 X").chr.Size, 10);
    EXPECT_EQ(ReadState("\\fs23 X").chr.Size, 12);
    EXPECT_EQ(ReadState("\\fs0 X").chr.Size, 0);
    // A parameter that does not fit 32 bits counts as 0.
    EXPECT_EQ(ReadState("\\fs99999999999 X").chr.Size, 0);
    // This is 2 to the power 32 plus 48: cut to 32 bits it would pass as \fs48, size 24, so the
    // zero shows that the overflow is noticed.
    EXPECT_EQ(ReadState("\\fs4294967344 X").chr.Size, 0);
    EXPECT_EQ(ReadState("\\cf1 X").chr.Color, qv::clRed);
    // The table ends at entry 3, and a number beyond it falls back to the window text colour.
    EXPECT_EQ(ReadState("\\cf5 X").chr.Color, qv::clWindowText);
    // The closing brace restores the character state, so bold does not reach the X.
    EXPECT_EQ(ReadState("{\\b bold}X").chr.FontStyles, 0);
    // Unlike bold, the header distance is not undone by the closing brace: it belongs to the
    // document and not to the group.
    EXPECT_EQ(ReadState("{\\headery500}X").headerY, 500);
    // The same index 3 is resolved in two ways: in a fixed set of highlight colours, or in the
    // document's own colour table, where it is 1, 2, 3.
    EXPECT_EQ(ReadState("\\highlight3 X").chr.BackColor, 0xFFFF00);
    EXPECT_EQ(ReadState("\\highlight3 X", rtf_hl_ColorTable).chr.BackColor, qv::RGB(1, 2, 3));
    std::vector<qv::TColor> colors;
    std::vector<TRVRTFFont> fonts;
    ReadState("X", rtf_hl_FixedColors, &colors, &fonts);
    EXPECT_EQ(colors, (std::vector<qv::TColor>{qv::clWindowText, qv::clRed, qv::clBlue, qv::RGB(1, 2, 3)}));
    ASSERT_EQ(fonts.size(), 2u);
    // The font was declared as "Arial CE" with a charset of its own; the name is kept without the
    // suffix.
    EXPECT_EQ(fonts[0].Name, "Arial");
    EXPECT_EQ(fonts[1].Name, "Term");

    const TRVRTFParaProperties para = ReadState("\\brdrt\\brdrs\\brdrdb\\brdrl\\brdrs\\brdrw30 X").para;
    ASSERT_TRUE(para.Border.has_value());
    EXPECT_EQ(para.Border->StyleOf(1), 1);
    // Side 1 is the top and side 0 the left. \brdrw30 comes after \brdrl and so reaches the left
    // side alone, while the top keeps the width 10.
    EXPECT_EQ(para.Border->Sides[1]->Width, 10);
    EXPECT_EQ(para.Border->Sides[0]->Width, 30);

    const TRVRTFParaProperties tabs = ReadState("\\tqc\\tx720\\tx1440 X").para;
    ASSERT_EQ(tabs.TabCount(), 2);
    EXPECT_EQ((*tabs.Tabs)[0].Position, 720);
    // \tqc is spent on the stop at 720, so the next one at 1440 is back to kind 0.
    EXPECT_EQ((*tabs.Tabs)[0].Kind, 2);
    EXPECT_EQ((*tabs.Tabs)[1].Position, 1440);
    EXPECT_EQ((*tabs.Tabs)[1].Kind, 0);

    // A modifier belongs to the tab whose position follows it; the list tab leaves the stops.
    const TRVRTFParaProperties listTab = ReadState("\\tx500\\jclisttab\\tldot\\tx1000\\tqr\\tx1500 X").para;
    ASSERT_EQ(listTab.TabCount(), 2);
    EXPECT_EQ((*listTab.Tabs)[0].Position, 500);
    EXPECT_EQ((*listTab.Tabs)[1].Position, 1500);
    EXPECT_EQ((*listTab.Tabs)[1].Kind, 1);
    // \tldot stands before \tx1000 and is used up by the list tab, so the stop at 1500 has no
    // leader and takes only the \tqr that precedes it.
    EXPECT_EQ((*listTab.Tabs)[1].Leader, 0);
    EXPECT_EQ(listTab.ListTabPosition, 1000);

    // Shading mixes the pattern colour into the background by hundredths of a percent.
    EXPECT_EQ(ReadState("\\cbpat1\\cfpat2\\shading2500 X").para.Color, qv::RGB(191, 0, 63));

    // With unit 2 the width is stored negated. The two keywords may come in either order, so the
    // sign cannot be settled when the width alone has been read.
    EXPECT_EQ(ReadState("\\trowd\\trftsWidth2\\trwWidth2500 X").row->BestWidth, -2500);
    EXPECT_EQ(ReadState("\\trowd\\trwWidth2500\\trftsWidth2 X").row->BestWidth, -2500);
}

TEST(RtfReader, TextWithoutAFontOfTheTableTakesTheDefaultFont)
{
    // The default font is the one \deff names (font 0 without it); a number the table lacks
    // stands for it, and without it the text has no font of the table (its first entry is no
    // better a guess than any other).
    const struct {
        const char* rtf;
        const char* font; // the font of "X"; empty for none
    } cases[] = {
        {"{\\fonttbl{\\f1 Symbol;}}X", ""},
        {"{\\fonttbl{\\f1 Courier;}{\\f2 Symbol;}}\\f5 X", ""},
        {"{\\fonttbl{\\f1 Courier;}{\\f2 Symbol;}}\\f2\\plain X", ""},
        {"{\\fonttbl{\\f1 Courier;}{\\f0 Arial;}}X", "Arial"},
        {"\\deff2{\\fonttbl{\\f1 Courier;}{\\f2 Mono;}}X", "Mono"},
        {"\\deff2{\\fonttbl{\\f1 Courier;}{\\f2 Mono;}}\\f1\\plain X", "Mono"},
        {"\\deff2{\\fonttbl{\\f1 Courier;}{\\f2 Mono;}}\\f7 X", "Mono"},
        {"{\\fonttbl{\\f1 Courier;}{\\f2 Mono;}}\\deff1 X", "Courier"},
        {"\\deff1{\\fonttbl{\\f1 Courier;}{\\f2 Mono;}}\\f2 X", "Mono"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        TRVRTFReader reader;
        // A starting value that no row expects, so an X that never arrives is not mistaken for
        // text without a font.
        std::string font = "(no text)";
        reader.OnNewText = [&](TRVRTFReader& r, const std::string& text, TRVRTFPosition) {
            // CurrentFont gives null when neither the font asked for nor the default one is in the
            // table; that is recorded as an empty name, which the first three rows expect.
            if (text == "X")
                font = r.CurrentFont() ? r.CurrentFont()->Name : std::string();
        };
        TRVMemoryStream stream;
        stream.WriteString(std::string("{\\rtf1") + c.rtf + "}");
        stream.SetPosition(0);
        EXPECT_EQ(reader.ReadFromStream(stream), 0);
        EXPECT_EQ(font, c.font);
    }
}

TEST(RtfReader, UnicodeEscapesInListAndNumberingTexts)
{
    TRVRTFReader reader;
    std::vector<std::string> before;
    reader.OnNewText = [&](TRVRTFReader& r, const std::string& text, TRVRTFPosition) {
        // The marker is absent for paragraphs without numbering, so it is tested before its text
        // is read.
        if (text == "X" && r.State().ParaProps.Marker)
            before.push_back(r.State().ParaProps.Marker->TextBefore);
    };
    TRVMemoryStream stream;
    // The list table exercises the level text, and the two \pn groups give each X a marker in
    // another font: first Symbol, then Arial.
    stream.WriteString("{\\rtf1\\ansicpg1252{\\fonttbl{\\f0 Symbol;}{\\f1 Arial;}}"
                       "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\uc2\\'01\\u8226 ??;}}\\listid1}}"
                       "{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\u61623 ?}}X\\par"
                       "{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\u8364 ?}}X}");
    stream.SetPosition(0);
    EXPECT_EQ(reader.ReadFromStream(stream), 0);
    ASSERT_EQ(reader.ListTable().size(), 1u);
    ASSERT_EQ(reader.ListTable()[0].Levels.size(), 1u);
    // The level text keeps its length byte; \uc2 inside the level text drops both fallbacks.
    EXPECT_EQ(reader.ListTable()[0].Levels[0].TextW, std::u16string(u"\x01\u2022"));
    // The byte form of the same level text: the bullet U+2022 is byte 95 hex in code page 1252,
    // which the document declares.
    EXPECT_EQ(reader.ListTable()[0].Levels[0].Text, "\x01\x95");
    // A Symbol marker font keeps the low byte; another font the character in the code page.
    EXPECT_EQ(before, (std::vector<std::string>{"\xB7", "\x80"}));
}

TEST(RtfReader, CharsetTablesTranslateBytes)
{
    EventLog run;
    // The same byte 80 hex under two charsets: in the first font it is a C with cedilla, C7 hex in
    // code page 1252, and in the Macintosh one an A with diaeresis, C4 hex.
    run.Read("{\\rtf1{\\fonttbl{\\f0\\fcharset254 T;}{\\f1\\fcharset77 M;}}\\f0 \\'80\\f1 \\'80}");
    EXPECT_EQ(run.Text(), "P:\xC7|C:\xC4|");
}

TEST(RtfReader, TableEventsFollowTheParagraphLevels)
{
    // In the first row \pard without \intbl closes the table before "c" is delivered. In the
    // second, \itap2 opens an inner table while the outer one is still open, so when the input
    // ends both are closed, one [forced] event each.
    const struct {
        const char* rtf;
        int result;
        const char* events;
    } cases[] = {
        {"{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\\pard c\\par}", 0,
            "[start]|P:a|[cell]|P:b|[cell]|[row]|[end]|P:c|"},
        {"{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard\\intbl\\itap2 n\\nestcell\\nestrow x", 3,
            "[start]|P:a|[cell]|[row]|[start]|P:n|[cell]|[row]|P:x|[forced]|[forced]|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EventLog run;
        EXPECT_EQ(run.Read(c.rtf), c.result);
        EXPECT_EQ(run.Text(), c.events);
    }
}

TEST(RtfReader, ProgressOnlyAboveTheThreshold)
{
    // 20480 bytes are exactly five blocks of 4096 and raise no progress. One byte more passes the
    // threshold and needs a sixth block, which gives 1 + 6 + 1 = 8 events.
    for (int size : {20480, 20481}) {
        SCOPED_TRACE(size);
        TRVRTFReader reader;
        std::vector<std::string> stages;
        reader.OnProgress = [&](TRVRTFReader&, TRVRTFProgressStage stage, int percent) {
            stages.push_back(std::to_string(stage) + ":" + std::to_string(percent));
        };
        std::string rtf = "{\\rtf1 ";
        // Fills up to the exact size: 7 bytes of header, 20472 letters and the closing brace make
        // 20480.
        rtf += std::string(size - rtf.size() - 1, 'a') + "}";
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        EXPECT_EQ(reader.ReadFromStream(stream), 0);
        if (size == 20480)
            EXPECT_TRUE(stages.empty());
        else {
            ASSERT_EQ(stages.size(), 8u); // starting, one per 4096-byte block, ending
            EXPECT_EQ(stages.front(), "0:0");
            EXPECT_EQ(stages[1], "1:0");
            EXPECT_EQ(stages.back(), "2:0");
        }
    }
}


// A file is read in blocks as it is parsed: a file of many blocks, with binary runs and
// pictures across their borders, gives the events and progress its bytes give from memory; a
// name of no regular file gives the open error.
TEST(RtfReader, FilesReadInBlocksAsFromMemory)
{
    std::string rtf = "{\\rtf1\\ansi ";
    // Growing i shifts the length of each paragraph, picture and binary run, so that they meet the
    // block borders at many different offsets.
    for (int i = 0; rtf.size() < 150000; ++i) {
        rtf += "para " + std::to_string(i) + " \\'e8\\u8364?{\\b bold}\\par ";
        // Twice the count keeps the number of hex digits even, so each picture consists of whole
        // bytes; the first, at i = 0, has none.
        if (i % 97 == 0)
            rtf += "{\\pict\\pngblip " + std::string(2 * (i % 500), 'a') + "}";
        if (i % 131 == 0)
            rtf += "{\\*\\bin" + std::to_string(i % 300) + " " + std::string(size_t(i % 300), '{') + "}";
    }
    rtf += "}";
    QTemporaryDir dir;
    const std::string path = dir.filePath("big.rtf").toStdString();
    {
        // The inner scope closes the file before it is read, so all of its bytes have been written
        // out by then.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf.data(), qint64(rtf.size()));
    }
    // Records stages as "stage:percent". The list is held by reference and has to exist for as
    // long as the reads run.
    auto progressOf = [](EventLog& run, std::vector<std::string>& stages) {
        run.reader.OnProgress = [&stages](TRVRTFReader&, TRVRTFProgressStage stage, int percent) {
            stages.push_back(std::to_string(stage) + ":" + std::to_string(percent));
        };
    };
    EventLog fromMemory, fromFile;
    std::vector<std::string> memoryStages, fileStages;
    progressOf(fromMemory, memoryStages);
    progressOf(fromFile, fileStages);
    EXPECT_EQ(fromMemory.Read(rtf), 0);
    EXPECT_EQ(fromFile.reader.ReadFromFile(path), 0);
    EXPECT_EQ(fromFile.Text(), fromMemory.Text());
    EXPECT_EQ(fileStages, memoryStages);
    // Guards the comparisons above, which two equally empty logs would pass as well.
    EXPECT_GT(fromMemory.log.size(), 3000u);

    TRVRTFReader reader;
    EXPECT_EQ(reader.ReadFromFile(dir.filePath("missing.rtf").toStdString()), rtf_ec_FileOpenError);
    // A folder exists and yet gives the open error, the same as a missing file.
    EXPECT_EQ(reader.ReadFromFile(dir.path().toStdString()), rtf_ec_FileOpenError);
    const std::string fifo = dir.filePath("fifo.rtf").toStdString();
    // As nothing writes to this pipe, an ordinary open for reading would wait without end; the
    // error has to come back at once.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(reader.ReadFromFile(fifo), rtf_ec_FileOpenError);
}
}
