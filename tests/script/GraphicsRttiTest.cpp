// The graphics module: colour and style constants, drawing on a bitmap's canvas and reading
// pixels back, saving and loading pictures, and the messages of failed operations, nil objects
// and wrong handles.
#include "tests/script/ScriptHost.h"

#include "platform/Bitmap.h"
#include "script/fs_igraphicsrtti.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

namespace fs {
namespace {

// Registers the graphics module for the fixture's script host only.
class GraphicsRtti : public ::testing::Test {
protected:
    static std::unique_ptr<test::ScriptHost> MakeHost()
    {
        RegisterGraphicsRtti();
        // The host has to be made between the two calls, while the module is registered. It goes
        // on using the module after the unregistering, which the tests of this fixture depend on.
        auto host = std::make_unique<test::ScriptHost>();
        UnregisterGraphicsRtti();
        return host;
    }
    std::string Run(const std::string& text) { return host->Run("PascalScript", text); }
    std::string Path(const char* name) { return QDir(dir.path()).filePath(name).toStdString(); }

    std::unique_ptr<test::ScriptHost> host = MakeHost();
    // GoogleTest builds a new fixture for each test, so file names cannot collide between tests.
    // The directory and its files are removed with the fixture.
    QTemporaryDir dir;
};

// Colours hold blue in the high byte and red in the low one, so clRed is 255 and clSkyBlue is
// 15780518, or F0CAA6 in hex. System colours are negative: clBtnFace is FF00000F in hex, which
// reads as -16777201 in a signed 32-bit integer. The style constants print as their ordinals.
TEST_F(GraphicsRtti, ColourAndStyleConstants)
{
    EXPECT_EQ(Run(R"(begin
  Print(clRed); Print(clBtnFace); Print(clBtnFace = -16777201); Print(clNone); Print(clDefault);
  Print(clSkyBlue); Print(cl3DDkShadow); Print(clWindowText);
  Print(fsStrikeout); Print(psInsideFrame); Print(pmNotXor); Print(bsDiagCross); Print(fpFixed);
end.)"),
        "255\n-16777201\nTrue\n536870911\n536870912\n15780518\n-16777195\n-16777208\n8\n6\n15\n7\n2\n");
}

TEST_F(GraphicsRtti, DrawsOnABitmapReadsPixelsAndSavesIt)
{
    std::string file = Path("drawn.bmp");
    // The style set prints as a bit mask, 1 for bold plus 2 for italic. Assigning the font copies
    // it: f is freed at once, yet the canvas still reports Arial, 20 and style 0, joined as
    // Arial200. StretchDraw doubles the 2 by 2 bitmap, so its yellow corner also covers pixel (1,
    // 7). LineTo leaves out its end point: (4, 9) is red, while (5, 9) keeps the white background.
    EXPECT_EQ(Run(R"(var b, b2: TBitmap; p: TPicture; f: TFont;
begin
  b := TBitmap.Create;
  b.Width := 20; b.Height := 10;
  Print(b.Width * 100 + b.Height);
  b.Canvas.Pixels[3, 4] := clRed;
  Print(b.Canvas.Pixels[3, 4]);
  b.Canvas.Brush.Color := clBlue;
  b.Canvas.Pen.Color := clLime;
  b.Canvas.Rectangle(10, 0, 15, 5);
  Print(b.Canvas.Pixels[12, 2]);
  Print(b.Canvas.Pixels[10, 0]);
  b.Canvas.Font.Style := [fsBold, fsItalic];
  Print(b.Canvas.Font.Style);
  f := TFont.Create; f.Size := 20; f.Name := 'Arial';
  b.Canvas.Font := f; f.Free;
  Print(b.Canvas.Font.Name + IntToStr(b.Canvas.Font.Size) + IntToStr(b.Canvas.Font.Style));
  Print(b.Canvas.TextWidth('Hello') > 0);
  b2 := TBitmap.Create; b2.Width := 2; b2.Height := 2; b2.Canvas.Pixels[0, 0] := clYellow;
  b.Canvas.Draw(16, 6, b2);
  b.Canvas.StretchDraw(0, 6, 4, 10, b2);
  Print(b.Canvas.Pixels[16, 6]); Print(b.Canvas.Pixels[1, 7]);
  b.Canvas.Pen.Color := clRed; b.Canvas.MoveTo(0, 9); b.Canvas.LineTo(5, 9);
  Print(b.Canvas.Pixels[4, 9]); Print(b.Canvas.Pixels[5, 9]);
  b2.Free;
  b.SaveToFile(')" + file + R"(');
  b.Free;
  p := TPicture.Create;
  p.LoadFromFile(')" + file + R"(');
  Print(p.Width);
  p.Free;
end.)"),
        "2010\n255\n16711680\n65280\n3\nArial200\nTrue\n65535\n65535\n255\n16777215\n20\n");
    // Reads the file back through the bitmap class itself, so the saved pixels are checked without
    // the script in between.
    qv::Bitmap saved;
    saved.LoadFromFile(file);
    EXPECT_EQ(saved.GetPixel(3, 4), qv::clRed);
    EXPECT_EQ(saved.GetPixel(12, 2), qv::clBlue);

    // A picture takes the kind of graphic its file's extension names, and saves that kind.
    qv::JpegImage jpeg;
    // The JPEG takes over the 20 by 10 size of the bitmap, which the height printed by the script
    // and the width of the copy are checked against. JPEG is lossy, so pixels are not compared.
    jpeg.Assign(saved);
    jpeg.SaveToFile(Path("photo.jpg"));
    EXPECT_EQ(Run("var p: TPicture; begin p := TPicture.Create; p.LoadFromFile('" + Path("photo.jpg") + "'); Print(p.Height); p.SaveToFile('"
                  + Path("copy.jpg") + "'); p.Free end."),
        "10\n");
    qv::JpegImage copy;
    copy.LoadFromFile(Path("copy.jpg"));
    EXPECT_EQ(copy.Width(), 20);
}

TEST_F(GraphicsRtti, MetafilesDrawOnACanvas)
{
    // Drawn by LibreOffice from an SVG: the left half red, the right half blue.
    const std::string wmf = std::string(QV_TEST_DATA) + "/platform/metafile/two-colours.wmf";
    // Stretched to 40 by 20, the picture changes from red to blue at x = 20, so x = 5 is red, x =
    // 25 is blue and x = 50 lies outside on white. Draw keeps the metafile's own size: shifted
    // left by 80, its column 85 lands on x = 5 and turns that pixel from red to blue.
    EXPECT_EQ(Run(R"(var b: TBitmap; m: TMetafile;
begin
  b := TBitmap.Create; b.Width := 60; b.Height := 20;
  m := TMetafile.Create; m.LoadFromFile(')" + wmf + R"(');
  b.Canvas.StretchDraw(0, 0, 40, 20, m);
  Print(b.Canvas.Pixels[5, 10]); Print(b.Canvas.Pixels[25, 2]); Print(b.Canvas.Pixels[50, 10]);
  b.Canvas.Draw(-80, 0, m);
  Print(b.Canvas.Pixels[5, 5]);
  m.Free; b.Free;
end.)"),
        "255\n16711680\n16777215\n16711680\n");
}

TEST_F(GraphicsRtti, AMetafileCanvasRecordsIntoItsMetafileUntilItIsFreed)
{
    const std::string file = Path("recorded.emf");
    // The width stays 0 until freeing the canvas hands the recording over, and then the size comes
    // from what was drawn, 40 by 20. Stretched to 80 wide, blue starts at x = 40, so (30, 15) is
    // red at first. The reloaded metafile, drawn at its own size from y = 10, has blue from x = 20
    // and repaints that pixel, which shows that the file kept the drawing.
    EXPECT_EQ(Run(R"(var m, m2: TMetafile; c: TMetafileCanvas; b: TBitmap;
begin
  m := TMetafile.Create;
  c := TMetafileCanvas.Create(m, 0);
  c.Pen.Color := clRed; c.Brush.Color := clRed; c.Rectangle(0, 0, 20, 20);
  c.Pen.Color := clBlue; c.Brush.Color := clBlue; c.Rectangle(20, 0, 40, 20);
  Print(m.Width);
  c.Free;
  Print(IntToStr(m.Width) + 'x' + IntToStr(m.Height));
  b := TBitmap.Create; b.Width := 80; b.Height := 30;
  b.Canvas.StretchDraw(0, 0, 80, 20, m);
  Print(b.Canvas.Pixels[10, 10]); Print(b.Canvas.Pixels[70, 10]); Print(b.Canvas.Pixels[70, 25]);
  m.SaveToFile(')" + file + R"(');
  m2 := TMetafile.Create; m2.LoadFromFile(')" + file + R"(');
  b.Canvas.Draw(0, 10, m2);
  Print(IntToStr(m2.Width) + ' ' + IntToStr(b.Canvas.Pixels[5, 15]) + ' ' + IntToStr(b.Canvas.Pixels[30, 15]));
  m.Free; m2.Free; b.Free;
end.)"),
        "0\n40x20\n255\n16711680\n16777215\n40 255 16711680\n");

    // A metafile keeps its size; one freed before its canvas leaves the canvas recording for
    // no one.
    EXPECT_EQ(Run(R"(var m: TMetafile; c: TMetafileCanvas;
begin
  m := TMetafile.Create; m.Width := 10; m.Height := 5;
  c := TMetafileCanvas.Create(m, 0);
  c.Rectangle(0, 0, 100, 100);
  c.Free;
  Print(IntToStr(m.Width) + 'x' + IntToStr(m.Height));
  c := TMetafileCanvas.Create(m, 0);
  m.Free;
  c.LineTo(3, 3);
  c.Free;
  Print('done');
end.)"),
        "10x5\ndone\n");
}

TEST_F(GraphicsRtti, FailuresNilObjectsAndWrongHandles)
{
    std::string text = Path("text.bmp");
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // script loads it. The missing file is never created, which keeps bad content and a failed
    // open apart.
    std::ofstream(text) << "not a bitmap";
    std::string missing = Path("missing.bmp");
    struct Case {
        // Owns its text, because some programs and messages are put together from paths at run
        // time and a plain pointer into them would dangle.
        std::string Program;
        std::string Expected;
    };
    // Casting a number or another object to TFont succeeds by itself; the failure comes when a
    // member is used. Messages about nil objects and wrong classes name that member in capitals,
    // and a nil metafile is reported under CREATE.
    const Case cases[] = {
        {"var c: TCanvas; begin c := TCanvas.Create; c.Pen.Width := 2; c.LineTo(1, 1) end.", "error: Canvas does not allow drawing"},
        {"var p: TPicture; begin p := TPicture.Create; p.LoadFromFile('a.xyz') end.", "error: Unknown picture file extension (.xyz)"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.LoadFromFile('" + text + "') end.", "error: Bitmap image is not valid"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.LoadFromFile('" + missing + "') end.",
            "error: Cannot open file \"" + missing + "\". No such file or directory"},
        {"var f: TFont; begin f.Size := 3 end.", "error: Cannot use a nil object (SIZE)"},
        {"var b: TBitmap; begin Print(b.Canvas.Pixels[0, 0]) end.", "error: Cannot use a nil object (CANVAS)"},
        {"var f: TFont; begin f := TFont(123456); f.Size := 3 end.", "error: Invalid object reference: 123456"},
        {"var f: TFont; b: TBitmap; begin b := TBitmap.Create; f := TFont(b); f.Size := 3 end.", "error: Object is not a TFont (SIZE)"},
        {"var b: TBitmap; begin b := TBitmap.Create; b.Canvas.Font.Free end.", "error: Cannot free TFont: it belongs to another object"},
        {"var g: TGraphic; begin g := TGraphic.Create end.", "error: Cannot create an instance of TGraphic"},
        {"var c: TMetafileCanvas; begin c := TMetafileCanvas.Create(nil, 0) end.", "error: Cannot use a nil object (CREATE)"},
    };
    // All programs run on the same host, so a failed one must leave it fit to run the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program);
        EXPECT_EQ(Run(c.Program), c.Expected);
    }
    // A freed object's handle stays invalid.
    std::string freed = Run("var f: TFont; begin f := TFont.Create; f.Free; f.Size := 3 end.");
    // The handle's number is not known beforehand, so only the start of the message is compared.
    // With position 0, rfind can match nowhere but at the beginning.
    EXPECT_EQ(freed.rfind("error: Invalid object reference: ", 0), 0u) << freed;
    // A picture's width is read-only, and this is found at compile time. Column 31 is the place
    // right after Width.
    EXPECT_EQ(host->Compile("PascalScript", "var p: TPicture; begin p.Width := 3 end."), "Left side cannot be assigned to at 1:31");
}

}
}
