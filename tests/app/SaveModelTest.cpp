/*
 * Saves models through the main window and builds model files directly from lines and panels, then
 * compares the result with stored or written-out text. The window tests follow SaveModel from the
 * editor and the panel source to a file in the fixture's temporary folder, and check that file
 * name, edited flag and status text change only when the save succeeds. The other tests call
 * ModelFile without saving, to pin down tags, indents, escapes and section markers, and one reads
 * the bytes back through the XML library.
 */
#include "app/ModelEditor.h"
#include "app/ModelFile.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/zorGraph.h"

#include "platform/CodePage.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"
#include "xml/XmlDom.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ModelText::Lines;

// Opened without text translation, so CR LF pairs arrive as they are on disk. The marker text for
// an unreadable file names the cause when a comparison fails.
std::string ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The graph that a new model's workspace holds: panel 1 at the left, Graf 1, default axes.
ModelFile::Panel NewModelPanel()
{
    ModelFile::Panel panel;
    panel.type = "g";
    panel.position = 1;
    panel.width = 792;
    panel.height = 497;
    panel.graph.title = "Graf 1";
    return panel;
}

class FixedPanels : public ModelFile::PanelSource {
public:
    std::vector<ModelFile::Panel> panels;
    std::vector<ModelFile::Panel> ModelFilePanels() const override { return panels; }
};

// The window is declared last and so destroyed first, while the panel source it may point to and
// the dialog provider still exist.
class SaveModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
    }
    QString PathOf(const char* name) const { return folder.filePath(name); }

    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    QTemporaryDir folder;
    FixedPanels source;
    TformModel window;
};

TEST_F(SaveModelTest, NewPascalModelGivesThe23LineFile)
{
    // The new model's one graph, from the graph workspace itself.
    window.resize(800, 601);
    window.show();
    ASSERT_EQ(window.GraphFrame->Panels().size(), 1u);
    const TmyPanel* panel = window.GraphFrame->Panels()[0];
    window.MarkModelEdited();
    window.SaveModel(PathOf("new.qvm"));

    std::string expected = ReadBytes(QString(QV_TEST_DATA) + "/app/model-new.qvm");
    // The count also catches a missing reference file, whose marker text would not give 23 lines.
    ASSERT_EQ(ModelText::SplitLines(expected).size(), 23u);
    // The panel's size follows from the window's layout, so the real one takes the place of 792 by
    // 497 in the reference.
    expected = ModelText::ReplaceFirst(expected, "width=\"792\" height=\"497\"",
        "width=\"" + std::to_string(panel->width()) + "\" height=\"" + std::to_string(panel->height()) + "\"");
    EXPECT_EQ(ReadBytes(PathOf("new.qvm")), expected);
    EXPECT_EQ(window.ModelFileName, PathOf("new.qvm"));
    EXPECT_FALSE(window.ModelModified);
    EXPECT_EQ(window.StatusPanelText(1), " Model: new.qvm");
}

TEST_F(SaveModelTest, PanelsComeFromTheSetSource)
{
    source.panels = {NewModelPanel()};
    window.SetPanelSource(&source);
    window.SaveModel(PathOf("fixed.qvm"));
    EXPECT_EQ(ReadBytes(PathOf("fixed.qvm")), ReadBytes(QString(QV_TEST_DATA) + "/app/model-new.qvm"));

    // Hidden panels are not written; an empty workspace writes the panels tags only.
    window.SetPanelSource(nullptr);
    // With the source set back to null the window saves the panels of its own workspace again. The
    // hidden second graph adds nothing, so the file keeps 23 lines.
    window.GraphFrame->AddGraph(2);
    window.GraphFrame->Panels().back()->setVisible(false);
    window.SaveModel(PathOf("hidden.qvm"));
    EXPECT_EQ(ModelText::SplitLines(ReadBytes(PathOf("hidden.qvm"))).size(), 23u);
    window.GraphFrame->DeleteAllGraphs();
    window.SaveModel(PathOf("empty.qvm"));
    // One panel without series takes 8 lines: the opening and closing tags of panel, graph and
    // series, and the two axes. Without it 23 - 8 = 15 remain.
    EXPECT_EQ(ModelText::SplitLines(ReadBytes(PathOf("empty.qvm"))).size(), 15u);
}

TEST_F(SaveModelTest, EmptyWorkspaceWritesPanelsTagsOnly)
{
    std::string bytes = ModelFile::ModelFileBytes(-1, {"a"}, {});
    EXPECT_EQ(bytes, "<data>\r\n<model lang=\"-1\">\r\n<![CDATA[\r\na\r\n]]>\r\n</model>\r\n<panels>\r\n</panels>\r\n</data>\r\n");
}

TEST_F(SaveModelTest, OnlyFirstCopyOfEachSectionLineBecomesItsMarker)
{
    const std::string& s1 = ModelText::SectionLine(0);
    const std::string& s3 = ModelText::SectionLine(2);
    // The second copy of the first section line stays as model text, and the third section gets
    // its marker although the second is absent. The whole model text forms one entry of the
    // result, with CR LF inside it, which is why file[3] holds all four lines.
    Lines lines = {s1, "x", s1, s3};
    Lines file = ModelFile::BuildModelFile(2, lines, {});
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[1], "<model lang=\"2\">");
    EXPECT_EQ(file[3], "{0007B8F0-3435-46BB-BF59-1D3652E6B7A2}\r\nx\r\n" + s1 + "\r\n{0407F754-C199-403e-B89B-1D8E1FF3DC79}");
}

TEST_F(SaveModelTest, SeriesAndAxesAreWrittenWithTheirIndents)
{
    ModelFile::Panel panel = NewModelPanel();
    panel.position = 4;
    panel.graph.legend = true;
    panel.graph.crossHair = true;
    panel.graph.x = {"t", -5, 250, true, false, true};
    ModelFile::Serie serie;
    serie.name = "x(t)";
    serie.varX = "t";
    serie.varY = "x";
    serie.line = 5;
    serie.color = -16777208; // a system colour: 0xFF000008
    serie.point = 3;
    serie.lock = true;
    panel.graph.series = {serie, ModelFile::Serie {}};
    // A panel of type a is written without a graph element. It comes second despite its lower
    // position, because panels keep the order of the list.
    ModelFile::Panel other;
    other.type = "a";
    other.position = 2;
    other.width = 10;
    other.height = 20;

    Lines file = ModelFile::BuildModelFile(0, {}, {panel, other});
    // The first six entries are the data tag, the model tag, the CDATA opening, the empty model
    // text, the CDATA end and the closing model tag.
    Lines tail(file.begin() + 6, file.end());
    Lines expected = {
        "<panels>",
        "    <panel type=\"g\" position=\"4\" width=\"792\" height=\"497\">",
        "          <graph title=\"Graf 1\" legend=\"True\" crossHair=\"True\">",
        "               <axisX title=\"t\" min=\"-5\" max=\"250\" eFormat=\"True\" grid=\"False\" line0=\"True\"/>",
        "               <axisY title=\"\" min=\"0\" max=\"10\" eFormat=\"False\" grid=\"True\" line0=\"False\"/>",
        "               <series>",
        "                   <serie name=\"x(t)\" varX=\"t\" varY=\"x\" line=\"5\" color=\"-16777208\" point=\"3\" lock=\"True\"/>",
        "                   <serie name=\"\" varX=\"\" varY=\"\" line=\"0\" color=\"0\" point=\"0\" lock=\"False\"/>",
        "               </series>",
        "          </graph>",
        "     </panel>",
        "    <panel type=\"a\" position=\"2\" width=\"10\" height=\"20\">",
        "     </panel>",
        "</panels>",
        "</data>",
    };
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(file[3], "");
}

TEST_F(SaveModelTest, ValuesTheFormatCannotCarryAreEscaped)
{
    struct Case {
        const char* value;
        const char* written;
    };
    // Only what would break a double-quoted attribute is replaced: > and the apostrophe may stand
    // as they are, while CR and LF become character references because an XML parser turns plain
    // line breaks in attributes into spaces.
    const Case cases[] = {
        {"plain > text", "plain > text"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"a<b & c", "a&lt;b &amp; c"},
        {"two\r\nlines", "two&#13;&#10;lines"},
        {"it's", "it's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ModelFile::EscapeAttribute(c.value), c.written);
    }

    // A model text holding the CDATA terminator is written as escaped element text, trimmed as a
    // CDATA text would be read back.
    Lines file = ModelFile::BuildModelFile(1, {"", "s = \"]]>\";", "if (a < b && c) {}", ""}, {});
    // Data tag, the model element as one entry, two panels tags and the closing data tag make 5;
    // the CDATA lines are gone.
    ASSERT_EQ(file.size(), 5u);
    EXPECT_EQ(file[1], "<model lang=\"1\">s = \"]]&gt;\";\r\nif (a &lt; b &amp;&amp; c) {}</model>");
}

TEST_F(SaveModelTest, WrittenValuesReadBackThroughTheXmlLibrary)
{
    using namespace XmlDom;
    const std::string& s1 = ModelText::SectionLine(0);
    const std::string awkward = "a \"quoted\" <tag> & 'more'\r\nnext";
    struct Case {
        const char* what;
        Lines text;
        std::string expected; // the element text as the reader gets it
    };
    // Both texts start and end with a blank line, and the second one's first line is a space:
    // neither comes back, so trimming takes spaces as well as line breaks.
    const Case cases[] = {
        {"plain text in CDATA", {"", s1, "x := 1;", ""}, "{0007B8F0-3435-46BB-BF59-1D3652E6B7A2}\r\nx := 1;"},
        {"text holding the CDATA terminator", {" ", s1, "s := ']]>' + '<&>';", ""},
            "{0007B8F0-3435-46BB-BF59-1D3652E6B7A2}\r\ns := ']]>' + '<&>';"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile::Panel panel = NewModelPanel();
        panel.graph.title = awkward;
        panel.graph.x.title = "x < y";
        ModelFile::Serie serie;
        serie.name = "\"&\"";
        serie.varX = "a&b";
        panel.graph.series = {serie};

        XmlRef<IXmlDocument> document = MakeXmlDocument("", "1.0", "");
        document->LoadFromText(ModelFile::ModelFileBytes(3, c.text, {panel}));
        XmlRef<IXmlElement> root = document->GetDocumentElement();
        ASSERT_TRUE(root);
        XmlRef<IXmlNode> model = root->FindChildElement("model");
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetText(), c.expected);

        XmlRef<IXmlNode> panels = root->FindChildElement("panels");
        ASSERT_TRUE(panels);
        // The children are taken by position: the first panel, then its graph, and in the graph
        // axisX at 0, axisY at 1 and series at 2.
        XmlRef<IXmlNode> graph = panels->GetChildNodes()->Item(0)->GetChildNodes()->Item(0);
        EXPECT_EQ(graph->GetAttribute("title", ""), awkward);
        XmlRef<IXmlNode> axisX = graph->GetChildNodes()->Item(0);
        EXPECT_EQ(axisX->GetAttribute("title", ""), "x < y");
        XmlRef<IXmlNode> written = graph->GetChildNodes()->Item(2)->GetChildNodes()->Item(0);
        EXPECT_EQ(written->GetAttribute("name", ""), "\"&\"");
        EXPECT_EQ(written->GetAttribute("varX", ""), "a&b");
    }
}

TEST_F(SaveModelTest, SavingReplacesTheOldFileAndLeavesNoTemporaryFile)
{
    QString path = PathOf("model.qvm");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than nothing");
    }
    window.SaveModel(path);
    EXPECT_EQ(ReadBytes(path).substr(0, 8), "<data>\r\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"model.qvm"});
}

TEST_F(SaveModelTest, TargetThatCannotBeReplacedStaysAsItWas)
{
    // The new file is written beside the target first; the target (here a folder with a file
    // in it) is only replaced by a complete file, and here it cannot be, so it stays.
    QString path = PathOf("taken.qvm");
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.qvm"));
    {
        QFile inside(path + "/keep.txt");
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    EXPECT_THROW(window.SaveModel(path), qv::Exception);
    EXPECT_EQ(ReadBytes(path + "/keep.txt"), "kept");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {"taken.qvm"});
}

TEST_F(SaveModelTest, FailedSaveRaisesAndChangesNothing)
{
    window.SaveModel(PathOf("first.qvm"));
    // The first save cleared the edited flag; setting it again makes visible that the failed save
    // leaves it alone.
    window.MarkModelEdited();
    QString bad = PathOf("missing-folder/model.qvm");
    try {
        window.SaveModel(bad);
        FAIL() << "no exception";
    } catch (const qv::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot create file"), std::string::npos);
    }
    EXPECT_EQ(window.ModelFileName, PathOf("first.qvm"));
    EXPECT_TRUE(window.ModelModified);
    EXPECT_EQ(window.StatusPanelText(1), " Model: first.qvm");
}

TEST_F(SaveModelTest, ModelTextIsWrittenInWindows1250)
{
    std::string ansi = qv::Utf8ToCodePage("š = 1; // žluťoučký", 1250);
    // The editor holds the text in code page 1250 bytes, where each accented letter takes one
    // byte, and the save must pass them on without converting. Finding the CDATA end right after
    // them shows that nothing follows the last line.
    window.codeEditor->SetModelLines({ModelText::SectionLine(0), ansi});
    window.SaveModel(PathOf("cz.qvm"));
    EXPECT_NE(ReadBytes(PathOf("cz.qvm")).find(ansi + "\r\n]]>"), std::string::npos);
}

}
