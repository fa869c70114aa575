// What lives with a viewer's document: the page set-up and the property strings through RVF and
// RTF, the load and save entry points of the control (RTF with a header and a footer, HTML and its
// picture state), the document's answers from the control's events, and the events a second
// control takes over with AssignEvents.
#include "ShownViewer.h"

#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVStyle.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/layout/ZozaRiza.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

using Viewer = ShownViewer;

// An A5 sheet across in millimetres, with its own margins, header and footer distances, zoom and
// mirrored margins: every field away from its default.
void SetA5Landscape(TRVDocParameters& p)
{
    p.Units = rvuMillimeters;
    p.Orientation = poLandscape;
    p.PageWidth = 210;
    p.PageHeight = 148;
    p.LeftMargin = 15;
    p.RightMargin = 20;
    // The half millimetre shows whether fractions survive the trip as well as whole numbers.
    p.TopMargin = 12.5;
    p.BottomMargin = 18;
    p.HeaderY = 8;
    p.FooterY = 9;
    p.ZoomPercent = 75;
    p.ZoomMode = rvzmCustom;
    p.MirrorMargins = true;
}

// The fields, the lengths within `tolerance` of each other.
void ExpectSamePageSetup(const TRVDocParameters& a, const TRVDocParameters& b, double tolerance)
{
    // Enumerations, the zoom percentage and the flag must match exactly; the tolerance is for
    // lengths alone, which a format may round to its own unit.
    EXPECT_EQ(a.Units, b.Units);
    EXPECT_EQ(a.Orientation, b.Orientation);
    EXPECT_NEAR(a.PageWidth, b.PageWidth, tolerance);
    EXPECT_NEAR(a.PageHeight, b.PageHeight, tolerance);
    EXPECT_NEAR(a.LeftMargin, b.LeftMargin, tolerance);
    EXPECT_NEAR(a.RightMargin, b.RightMargin, tolerance);
    EXPECT_NEAR(a.TopMargin, b.TopMargin, tolerance);
    EXPECT_NEAR(a.BottomMargin, b.BottomMargin, tolerance);
    EXPECT_NEAR(a.HeaderY, b.HeaderY, tolerance);
    EXPECT_NEAR(a.FooterY, b.FooterY, tolerance);
    EXPECT_EQ(a.ZoomPercent, b.ZoomPercent);
    EXPECT_EQ(a.ZoomMode, b.ZoomMode);
    EXPECT_EQ(a.MirrorMargins, b.MirrorMargins);
}

std::string FileBytes(const QString& path)
{
    // Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an
    // empty string, so a search in the result fails instead of the helper.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string DocumentText(TCustomRVData& data)
{
    std::string text;
    // Joins the text items without separators and passes over the other kinds. A comparison with
    // the whole string therefore also notices text that should not be there.
    for (int i = 0; i < data.GetItemCount(); ++i)
        if (data.GetItem(i)->IsText())
            text += data.GetItemTextA(i);
    return text;
}

} // namespace

TEST(ZozaRizaDocument, PageSetupAndPropertiesTravelThroughRvf)
{
    Viewer source;
    // These two checks have to come before the call with true, which makes the object. Asked with
    // false, the document answers null and makes nothing.
    EXPECT_FALSE(source.viewer.HasDocParameters());
    EXPECT_EQ(source.viewer.RVData().GetDocParameters(false), nullptr);
    // The document asks its control; the object is made on first use.
    TRVDocParameters* parameters = source.viewer.RVData().GetDocParameters(true);
    ASSERT_NE(parameters, nullptr);
    EXPECT_TRUE(source.viewer.HasDocParameters());
    // Document and control hand out the same object, so values set through the pointer are those
    // the control saves.
    EXPECT_EQ(parameters, &source.viewer.DocParameters());
    SetA5Landscape(*parameters);
    ASSERT_EQ(source.viewer.RVData().GetDocProperties(), &source.viewer.DocProperties());
    source.viewer.DocProperties().Add("Title=Zpráva");
    // A line break inside a property must not split it into two entries when it is read back.
    source.viewer.DocProperties().Add("Note=two\r\nlines");
    source.viewer.AddText("text", 0, 0);
    TRVMemoryStream stream;
    ASSERT_TRUE(source.viewer.SaveRVFToStream(stream, false));

    Viewer target;
    // This entry is there to be replaced: if the load added to the list instead, the comparison
    // with the source's properties would fail.
    target.viewer.DocProperties().Add("stale");
    stream.SetPosition(0);
    ASSERT_TRUE(target.viewer.LoadRVFFromStream(stream));
    ASSERT_TRUE(target.viewer.HasDocParameters());
    ExpectSamePageSetup(target.viewer.DocParameters(), *parameters, 1e-9);
    EXPECT_TRUE(target.viewer.DocProperties() == source.viewer.DocProperties());

    // Without rvfoLoadDocProperties the reader keeps the target's own set-up and properties.
    Viewer keeper;
    keeper.viewer.RVFOptions &= ~rvfoLoadDocProperties;
    keeper.viewer.DocProperties().Add("own");
    stream.SetPosition(0);
    ASSERT_TRUE(keeper.viewer.LoadRVFFromStream(stream));
    EXPECT_FALSE(keeper.viewer.HasDocParameters());
    // The count is 0, not 1 or 3: the load empties the list, so "own" goes, and the two strings in
    // the stream are not read in.
    ASSERT_EQ(keeper.viewer.DocProperties().Count(), 0);

    // Clearing the document clears its properties; a cell of it has none.
    target.viewer.Clear();
    EXPECT_EQ(target.viewer.DocProperties().Count(), 0);
    // The page set-up, unlike the properties, outlives Clear.
    EXPECT_TRUE(target.viewer.HasDocParameters());
}

TEST(ZozaRizaDocument, PageSetupHeaderAndFooterTravelThroughRtf)
{
    // The override is a global that other tests would see. The guard below puts it back to 0
    // however this test ends, since a failed ASSERT returns from the function early.
    RVScreenPixelsPerInchOverride = 96;
    struct Restore {
        ~Restore() { RVScreenPixelsPerInchOverride = 0; }
    } restore;
    QTemporaryDir folder;
    const std::string file = folder.filePath("page.rtf").toStdString();

    Viewer source;
    SetA5Landscape(source.viewer.DocParameters());
    source.viewer.RTFOptions |= rvrtfSaveDocParameters | rvrtfSaveHeaderFooter;
    source.viewer.AddText("body", 0, 0);
    // The header's document has a style sheet of its own, whose style the file takes for the
    // header; the control's style sheet is as it was afterwards.
    Viewer header;
    // The test gives this font to the header's sheet alone, so finding its name in the file shows
    // that the header was written with its own style.
    header.style->TextStyles()[0].FontName = "Courier New";
    header.style->TextStyles()[0].Size = 14;
    header.viewer.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
    header.viewer.AddText("header text", 0, 0);
    Viewer footer;
    // The footer shares the source's style sheet, so its style number 1 means the same style in
    // both. The source is declared first and is destroyed last, which keeps the shared sheet alive
    // for the footer.
    footer.viewer.SetStyle(source.style.get());
    footer.viewer.AddText("footer text", 1, 0);
    // The reader's properties name the header and footer documents for saving too, not just for
    // loading.
    source.viewer.RTFReadProperties().HeaderDocument = &header.viewer.RVData();
    source.viewer.RTFReadProperties().FooterDocument = &footer.viewer.RVData();
    // Taken before the save: a header style left behind in the control's sheet would raise the
    // count.
    const int textStyles = source.style->TextStyles().Count();
    // Selection only counts for nothing when the header and footer are written.
    ASSERT_TRUE(source.viewer.SaveRTF(file, true));
    EXPECT_EQ(source.style->TextStyles().Count(), textStyles);
    const std::string rtf = FileBytes(QString::fromStdString(file));
    // RTF measures in twips, 1440 to the inch: 210 / 25.4 * 1440 = 11905.5, written as 11906, and
    // 148 / 25.4 * 1440 = 8390.6, written as 8391.
    EXPECT_NE(rtf.find("\\landscape\\paperw11906\\paperh8391"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("Courier New"), std::string::npos);

    Viewer target;
    Viewer headerBack;
    Viewer footerBack;
    // Lengths in RTF are twips whatever unit the source used, so the unit wanted is chosen before
    // the load. The comparison below then sets millimetres against millimetres.
    target.viewer.DocParameters().Units = rvuMillimeters;
    // A reference to the viewer's own properties, so ErrorCode shows the outcome of whichever load
    // ran last.
    TRVRTFReaderProperties& read = target.viewer.RTFReadProperties();
    read.ReadDocParameters = true;
    read.HeaderDocument = &headerBack.viewer.RVData();
    read.FooterDocument = &footerBack.viewer.RVData();
    ASSERT_TRUE(target.viewer.LoadRTF(file));
    EXPECT_EQ(read.ErrorCode, 0);
    // Lengths come back to the twip (1/56.7 mm).
    ExpectSamePageSetup(target.viewer.DocParameters(), source.viewer.DocParameters(), 0.02);
    // An exact match: header or footer text that leaked into the body would show here, as body
    // text would in the other two.
    EXPECT_EQ(DocumentText(target.viewer.RVData()), "body");
    EXPECT_EQ(DocumentText(headerBack.viewer.RVData()), "header text");
    EXPECT_EQ(DocumentText(footerBack.viewer.RVData()), "footer text");

    // A file that cannot be read answers false with the reader's code kept.
    EXPECT_FALSE(target.viewer.LoadRTF(folder.filePath("missing.rtf").toStdString()));
    // The code was 0 after the load before, so this value comes from the missing file.
    EXPECT_NE(read.ErrorCode, 0);

    // For the LibreOffice check of the page set-up (scripts/page-setup-oracle.sh).
    if (const char* copy = std::getenv("QV_PAGE_SETUP_RTF"))
        std::ofstream(copy, std::ios::binary) << rtf;
}

TEST(ZozaRizaDocument, HtmlSaveStateNumbersThePicturesOfEachPage)
{
    QTemporaryDir folder;
    // The trailing slash matters, because file names are appended to this string directly.
    const std::string path = folder.path().toStdString() + "/";
    Viewer v;
    v.viewer.AddText("text", 0, 0);
    qv::Bitmap bitmap(2, 2);
    bitmap.Fill(qv::clRed);
    const TRVBitmapGraphic picture(bitmap);
    // The second pass saves with the same prefix into the same folder, where pic1.bmp and pic2.bmp
    // now exist. The names must still begin at 1, so each save starts the count afresh and
    // existing picture files do not push it on.
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(v.viewer.SaveHTML(path + "page.html", "Title", "pic", rvsoOverrideImages));
        EXPECT_EQ(v.viewer.HTMLImagePrefix(), "pic");
        // The document holds only text, so saving the page used up no number. SavePicture then
        // continues from this state: 0 becomes 1 for "pic1.bmp", then 2.
        EXPECT_EQ(v.viewer.HTMLImageCounter(), 0);
        // The pictures of the page are numbered from 1 with the page's prefix.
        EXPECT_EQ(v.viewer.SavePicture(rvsfHTML, path, picture), "pic1.bmp");
        EXPECT_EQ(v.viewer.SavePicture(rvsfHTML, path, picture), "pic2.bmp");
        EXPECT_TRUE(QFile::exists(folder.filePath("pic2.bmp")));
    }
    ASSERT_TRUE(v.viewer.SaveHTMLEx(path + "css.html", "Title", "css", "", "", "", 0));
    // The other save call sets the state as well: the prefix changes to "css" and the count, which
    // stood at 2, starts over.
    EXPECT_EQ(v.viewer.SavePicture(rvsfHTML, path, picture), "css1.bmp");
    EXPECT_NE(FileBytes(folder.filePath("css.html")).find("text"), std::string::npos);
}

// A page takes the viewer's effective colour: its own, else its style sheet's, else the window
// colour; in both dialects.
TEST(ZozaRizaDocument, HtmlPagesTakeTheEffectiveColour)
{
    QTemporaryDir folder;
    const std::string page = folder.filePath("page.html").toStdString();
    Viewer v;
    v.viewer.AddText("text", 0, 0);
    const struct {
        // clNone stands for no colour of its own. The sheet's colour has three different bytes, so
        // red and blue swapped would show as #d0e0f0.
        qv::TColor viewer, sheet;
        const char* html;
    } cases[] = {
        {qv::clNone, qv::RGB(0xF0, 0xE0, 0xD0), "#f0e0d0"},
        {qv::clYellow, qv::RGB(0xF0, 0xE0, 0xD0), "#ffff00"},
        {qv::clNone, qv::clNone, "#ffffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        // One viewer serves all the cases, so both colours are set in each pass; otherwise the
        // yellow of the second case would carry over to the third.
        v.viewer.SetColor(c.viewer);
        v.style->Color = c.sheet;
        ASSERT_TRUE(v.viewer.SaveHTML(page, "T", "img", 0));
        // SaveHTML puts the colour in an attribute of the body tag, and SaveHTMLEx below in a CSS
        // rule. Both write to the same file, so each check has to read it before the next save.
        EXPECT_NE(FileBytes(QString::fromStdString(page)).find("<body bgcolor=\"" + std::string(c.html) + "\""),
            std::string::npos);
        ASSERT_TRUE(v.viewer.SaveHTMLEx(page, "T", "img", "", "", "", 0));
        EXPECT_NE(FileBytes(QString::fromStdString(page)).find("background-color: " + std::string(c.html) + ";"),
            std::string::npos);
    }
}

// Every event the document answers from, with a handler that records its call, on the control
// itself and on a second control that took the events over.
TEST(ZozaRizaDocument, DocumentAnswersComeFromTheControlsEvents)
{
    // Counts handler calls by event name. It is declared outside the loop that makes the viewers,
    // so a handler raised while a viewer is being destroyed still has a map to write to.
    std::map<std::string, int> calls;
    // The document as an HTML page.
    auto Html = [](TCustomZozaRiza& c) {
        TRVMemoryStream stream;
        int number = 0;
        // Goes straight to the document, so the page comes with whatever the control's events add
        // to it. The rows for HTML events search the returned text for their own marks.
        c.RVData().SaveHTMLToStream(stream, "", "t", "img", 0, qv::clWhite, number, 0, 0, 0, 0, nullptr, nullptr);
        return std::string(stream.Bytes());
    };
    struct Row {
        // Also the key under which the handler counts its calls; a handler that counts under
        // another string would look as if it was never raised.
        const char* name;
        // AssignEvents hands the event over.
        bool handedOver;
        std::function<void(TCustomZozaRiza&)> install;
        // Makes the document ask; true when its answer is the handler's (always true where the
        // answer shows nothing).
        std::function<bool(TCustomZozaRiza&)> ask;
    };
    const Row rows[] = {
        {"OnSaveItemToFile", true,
            [&](TCustomZozaRiza& c) {
                c.OnSaveItemToFile = [&](TCustomZozaRiza&, const std::string&, TCustomRVData*, int, TRVSaveFormat,
                                         bool, std::string& out, bool& doDefault) {
                    ++calls["OnSaveItemToFile"];
                    out = "[item]";
                    // Turning the default off makes the handler's text stand in for the item's.
                    // The document has one item, so the whole output is "[item]".
                    doDefault = false;
                };
            },
            [](TCustomZozaRiza& c) {
                TRVMemoryStream stream;
                c.SaveTextToStream("", stream, 80, false, false);
                return std::string(stream.Bytes()) == "[item]";
            }},
        {"OnSaveComponentToFile", true,
            [&](TCustomZozaRiza& c) {
                c.OnSaveComponentToFile = [&](TCustomZozaRiza&, const std::string&, TRVControl*, TRVSaveFormat,
                                              std::string& out) {
                    ++calls["OnSaveComponentToFile"];
                    out = "control";
                };
            },
            [](TCustomZozaRiza& c) {
                std::string text = "old";
                // The handler does not touch the control it is given, so null will do here. The
                // text starts as "old" to show that it was replaced.
                return c.RVData().SaveComponentToFile("", nullptr, rvsfHTML, text) && text == "control";
            }},
        {"OnURLNeeded", true,
            [&](TCustomZozaRiza& c) {
                c.OnURLNeeded = [&](TCustomZozaRiza&, int id, std::string& url) {
                    ++calls["OnURLNeeded"];
                    url = "https://example.org/" + std::to_string(id);
                };
            },
            [](TCustomZozaRiza& c) {
                std::string target, extras;
                // The id 7 has to reach the handler unchanged, as it comes back at the end of the
                // target.
                c.RVData().WriteHyperlink(7, &c.RVData(), 0, rvsfHTML, target, extras);
                return target == "https://example.org/7";
            }},
        {"OnControlAction", true,
            [&](TCustomZozaRiza& c) {
                c.OnControlAction = [&](TCustomZozaRiza&, TRVControlAction, int, TCustomRVItemInfo*) {
                    ++calls["OnControlAction"];
                };
            },
            [](TCustomZozaRiza& c) {
                // This event returns nothing to the document, so the answer is simply true and the
                // call count carries the check.
                c.RVData().ControlAction(rvcaAfterRVFLoad, 0, nullptr);
                return true;
            }},
        {"OnItemAction", true,
            [&](TCustomZozaRiza& c) {
                c.OnItemAction = [&](TCustomZozaRiza&, TRVItemAction action, TCustomRVItemInfo*, std::string& text,
                                     TCustomRVData*) {
                    // Counts just the destruction of the item "text", so other actions on items,
                    // such as those raised while one is added, cannot satisfy the row.
                    if (action == rviaDestroying && text == "text")
                        ++calls["OnItemAction"];
                };
            },
            [](TCustomZozaRiza& c) {
                // Clear destroys the item and raises the event. The text is added again because
                // later rows need an item 0, for example the one that sets a hint on it.
                c.Clear();
                c.AddText("text", 0, 0);
                return true;
            }},
        {"OnRVFPictureNeeded", true,
            [&](TCustomZozaRiza& c) {
                c.OnRVFPictureNeeded = [&](TCustomZozaRiza&, const std::string& name, const TRVTag&,
                                           std::unique_ptr<TRVGraphic>& graphic) {
                    ++calls["OnRVFPictureNeeded"];
                    if (name == "logo")
                        graphic = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(1, 1));
                };
            },
            [](TCustomZozaRiza& c) { return c.RVData().RVFPictureNeeded("logo", {}) != nullptr; }},
        {"OnRVFControlNeeded", true,
            [&](TCustomZozaRiza& c) {
                // Leaves the control empty, so the document answers null, as it could without a
                // handler; the count is what shows that the event was raised.
                c.OnRVFControlNeeded = [&](TCustomZozaRiza&, const std::string&, const TRVTag&,
                                           std::unique_ptr<TRVControl>&) { ++calls["OnRVFControlNeeded"]; };
            },
            [](TCustomZozaRiza& c) { return c.RVData().RVFControlNeeded("button", {}) == nullptr; }},
        {"OnRVFImageListNeeded", true,
            [&](TCustomZozaRiza& c) {
                c.OnRVFImageListNeeded = [&](TCustomZozaRiza&, int tag, TCustomImageList*& list) {
                    ++calls["OnRVFImageListNeeded"];
                    // The handler passes out a bare pointer, so the list is static to stay alive
                    // after the handler returns.
                    static TCustomImageList images(8, 8);
                    list = tag == 3 ? &images : nullptr;
                };
            },
            [](TCustomZozaRiza& c) { return c.RVData().RVFImageListNeeded(3) != nullptr; }},
        {"OnAddStyle", false,
            [&](TCustomZozaRiza& c) {
                // One of the events AssignEvents leaves behind: asked on the second control, this
                // handler must not run.
                c.OnAddStyle = [&](TCustomZozaRiza&, TCustomRVInfo&) { ++calls["OnAddStyle"]; };
            },
            [](TCustomZozaRiza& c) {
                c.RVData().DoAddStyle(c.GetStyle()->TextStyles()[0]);
                return true;
            }},
        {"OnHTMLSaveImage", true,
            [&](TCustomZozaRiza& c) {
                c.OnHTMLSaveImage = [&](TCustomZozaRiza&, TCustomRVData*, int itemNo, const std::string&, qv::TColor,
                                        std::string& location, bool& doDefault) {
                    ++calls["OnHTMLSaveImage"];
                    // The row passes -1, which is no item's index, and expects "back-1.png". The
                    // handler therefore uses the number for the name and does not look up an item
                    // with it.
                    location = "back" + std::to_string(itemNo) + ".png";
                    doDefault = false;
                };
            },
            [](TCustomZozaRiza& c) {
                std::string location;
                return c.RVData().HTMLSaveImage(&c.RVData(), -1, "", qv::clWhite, location)
                    && location == "back-1.png";
            }},
        {"OnSaveImage2", true,
            [&](TCustomZozaRiza& c) {
                c.OnSaveImage2 = [&](TCustomZozaRiza&, const TRVGraphic&, TRVSaveFormat, const std::string&,
                                     const std::string& prefix, int& number, std::string& location, bool& doDefault) {
                    ++calls["OnSaveImage2"];
                    // The number is passed by reference and raised before use: the row starts it
                    // at 4 and expects "img5.png".
                    location = prefix + std::to_string(++number) + ".png";
                    doDefault = false;
                };
            },
            [](TCustomZozaRiza& c) {
                const TRVBitmapGraphic picture(qv::Bitmap(1, 1));
                int number = 4;
                std::string location;
                bool doDefault = true;
                c.RVData().SaveImage2(picture, rvsfHTML, "", "img", number, location, doDefault);
                return !doDefault && location == "img5.png";
            }},
        {"OnSaveRTFExtra", false,
            [&](TCustomZozaRiza& c) {
                c.OnSaveRTFExtra = [&](TCustomZozaRiza&, TRVRTFSaveArea area, const TCustomRVInfo*,
                                       const TCustomRVItemInfo*, int, int, bool, std::string& code) {
                    // The event has an area argument and may come for several parts of the file.
                    // Code is added for the document area alone, and calls for other areas are not
                    // counted.
                    if (area == rv_rtfs_Doc) {
                        ++calls["OnSaveRTFExtra"];
                        code = "\\qvextra";
                    }
                };
            },
            [](TCustomZozaRiza& c) {
                TRVMemoryStream stream;
                c.SaveRTFToStream(stream, false);
                return std::string(stream.Bytes()).find("\\qvextra") != std::string::npos;
            }},
        {"OnSaveHTMLExtra", false,
            [&](TCustomZozaRiza& c) {
                c.OnSaveHTMLExtra = [&](TCustomZozaRiza&, TRVHTMLSaveArea area, bool, std::string& code) {
                    if (area == rv_thms_Head) {
                        ++calls["OnSaveHTMLExtra"];
                        code = "<meta name=\"qv\">";
                    }
                };
            },
            [&](TCustomZozaRiza& c) { return Html(c).find("<meta name=\"qv\">") != std::string::npos; }},
        {"OnSaveParaToHTML", true,
            [&](TCustomZozaRiza& c) {
                c.OnSaveParaToHTML = [&](TCustomZozaRiza&, TCustomRVData*, int, bool, bool opening, std::string& code) {
                    ++calls["OnSaveParaToHTML"];
                    // The argument tells the call before a paragraph from the one after it; the
                    // mark is written just for the opening one.
                    code = opening ? "<!--open-->" : "";
                };
            },
            [&](TCustomZozaRiza& c) { return Html(c).find("<!--open-->") != std::string::npos; }},
        {"OnItemHint", true,
            [&](TCustomZozaRiza& c) {
                c.OnItemHint = [&](TCustomZozaRiza&, TCustomRVData*, int, std::string& hint) {
                    ++calls["OnItemHint"];
                    // Appends instead of replacing, which reveals the order: "default" gives way
                    // to the item's own "hint" first, then the handler makes it "hint!".
                    hint += "!";
                };
            },
            [](TCustomZozaRiza& c) {
                c.GetItem(0)->Hint = "hint";
                std::string hint = "default";
                c.RVData().GetItemHint(&c.RVData(), 0, hint);
                return hint == "hint!";
            }},
    };
    // The first pass asks the control that has the handlers, the second a control that got them
    // through AssignEvents. Both viewers hold the same single text item, so the same rows work on
    // either.
    for (const bool takenOver : {false, true}) {
        Viewer source;
        Viewer other;
        source.viewer.AddText("text", 0, 0);
        other.viewer.AddText("text", 0, 0);
        // The handlers go in before AssignEvents is called, since it can hand over only what the
        // source already has.
        for (const Row& row : rows)
            row.install(source.viewer);
        TCustomZozaRiza& asked = takenOver ? other.viewer : source.viewer;
        if (takenOver)
            other.viewer.AssignEvents(source.viewer);
        // Drops the counts of the first pass and of the set-up. Left in, they would make the
        // events that are not handed over look raised on the second control.
        calls.clear();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (takenOver ? " taken over" : ""));
            // On the source every event is raised; on the second control just those marked as
            // handed over. OnAddStyle, for instance, is expected in the first pass and not in the
            // second.
            const bool raised = !takenOver || row.handedOver;
            const bool answered = row.ask(asked);
            // Without its handler a row such as OnSaveRTFExtra answers false, so the answer counts
            // only where the event should be raised.
            if (raised) {
                EXPECT_TRUE(answered);
            }
            // Tests for more than zero, not for one call, because one question can raise several
            // events: an HTML save for one row may also run the handlers of others.
            EXPECT_EQ(calls[row.name] > 0, raised);
        }
    }
    // Without handlers the document keeps its own answers.
    Viewer plain;
    plain.viewer.AddText("text", 0, 0);
    std::string text;
    EXPECT_FALSE(plain.viewer.RVData().SaveItemToFile("", &plain.viewer.RVData(), 0, rvsfText, false, text));
    std::string hint = "default";
    plain.viewer.RVData().GetItemHint(&plain.viewer.RVData(), 0, hint);
    // The item has no hint of its own and no handler steps in, so the caller's default comes back
    // untouched.
    EXPECT_EQ(hint, "default");
}

TEST(ZozaRizaDocument, TextDirectionHookOnlyOnARootControl)
{
    Viewer v;
    int changes = 0;
    v.viewer.OnBiDiModeChange = [&](TCustomZozaRiza&) { ++changes; };
    v.viewer.SetBiDiMode(rvbdRightToLeft);
    v.viewer.SetBiDiMode(rvbdRightToLeft);
    // The second call sets the direction already in force and raises nothing, so two calls make
    // one change.
    EXPECT_EQ(changes, 1);
    v.viewer.DocFlags &= ~rvflRoot;
    v.viewer.SetBiDiMode(rvbdLeftToRight);
    // The direction does change here, but with the root flag cleared the control no longer raises
    // the event, and the count stays at 1.
    EXPECT_EQ(changes, 1);
}

TEST(ZozaRizaDocument, DocumentOperationsAndTheCopyActionOfTheControl)
{
    Viewer v;
    // SetListMarker below refers to list 0 and level 0, so both must exist first.
    v.style->ListStyles().Add().Levels.Add();
    v.viewer.AddParaText("alpha beta", 0, 0);
    v.viewer.AddTextToLastPara(" end", 1);
    // While new paragraphs are not allowed, a paragraph's text starts a line of the last one.
    v.viewer.SetAllowNewParagraphs(false);
    v.viewer.AddParaText("line", 0, 1);
    v.viewer.SetAllowNewParagraphs(true);
    const int marker = v.viewer.SetListMarker(-1, 0, 0, 1, 0, false);
    // The text calls made items 0 to 2, so the marker added at the end is item 3 and the count
    // becomes 4.
    EXPECT_EQ(marker, 3);
    // These start with values other than the expected ones, so the checks on listNo and
    // useStartFrom show that the call filled them in.
    int listNo = -1, level = -1, startFrom = 0;
    bool useStartFrom = true;
    EXPECT_EQ(v.viewer.GetListMarker(marker, listNo, level, startFrom, useStartFrom), marker);
    EXPECT_EQ(listNo, 0);
    EXPECT_FALSE(useStartFrom);
    ASSERT_EQ(v.viewer.GetItemCount(), 4);
    EXPECT_TRUE(v.viewer.GetItem(1)->GetSameAsPrev());
    // Item 2 begins a line but not a paragraph, which is the effect of adding it while new
    // paragraphs were not allowed.
    EXPECT_TRUE(v.viewer.RVData().IsFromNewLine(2));
    EXPECT_FALSE(v.viewer.RVData().IsParaStart(2));
    // Item coordinates come from the layout, so the document is formatted before they are asked
    // for.
    v.viewer.Format();
    int left = 0, top = 0;
    EXPECT_TRUE(v.viewer.GetItemCoords(0, left, top));
    EXPECT_EQ(left, v.viewer.LeftMargin);

    // Offsets count from 1 and stand before a character: 7 in "alpha beta" is before the b, and 5
    // in " end" is past its four characters. The selection is thus "beta" and " end" joined.
    v.viewer.RVData().SetSelectionBounds(0, 7, 1, 5);
    EXPECT_EQ(v.viewer.GetSelText(), "beta end");
    EXPECT_EQ(v.viewer.GetSelTextW(), u"beta end");

    // The copy action: enabled by a selection while the control has the focus.
    int copies = 0;
    v.viewer.OnCopy = [&](TCustomZozaRiza&) { ++copies; };
    bool enabled = false;
    v.viewer.activateWindow();
    v.viewer.setFocus();
    QApplication::processEvents();
    // The result says whether the control handles the action at all, and the flag whether it is
    // available now. Copy is handled; Paste and Cut are not handled by a viewer.
    EXPECT_TRUE(v.viewer.UpdateAction(TRVEditAction::Copy, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(v.viewer.UpdateAction(TRVEditAction::Paste, enabled));
    EXPECT_TRUE(v.viewer.ExecuteAction(TRVEditAction::Copy));
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(v.viewer.ExecuteAction(TRVEditAction::Cut));
    v.viewer.Deselect();
    // Copy is still handled without a selection, but the flag, true until now, has to be turned
    // off.
    EXPECT_TRUE(v.viewer.UpdateAction(TRVEditAction::Copy, enabled));
    EXPECT_FALSE(enabled);
}
