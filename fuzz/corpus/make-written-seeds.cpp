// Writes the fuzz seeds made by our own writers (BMP, JPEG, version blocks) into fuzz/corpus.
// Built as a libFuzzer program only so that it links against the instrumented libraries of
// build-fuzz; everything happens in LLVMFuzzerInitialize (see fuzz/README.md).
#include "platform/Bitmap.h"
#include "platform/VersionBlockWriter.h"
#include "platform/VersionInfo.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace qv;

// The stream is a temporary, so the file is flushed and closed when the statement ends, well
// before std::exit, which does not destroy the locals of the function that calls it.
static void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}
// A file that cannot be opened gives an empty string.
static std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The colours depend only on the position, so every run draws the same picture: the pixel at (1,
// 2) is 40, 120 and 75 from the low byte up, or 0x4B7828.
static Bitmap Picture(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, TColor((x * 40) | ((y * 60) << 8) | (((x + y) * 25) << 16)));
    return b;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string c = "fuzz/corpus/"; // run from the repository root
    Bitmap b24 = Picture(5, 3);
    Write(c + "BitmapFuzz/written-24bit-5x3.bmp", b24.SaveToBytes());
    // A 32-bit row of 3 pixels takes 12 bytes and needs no padding, while a 24-bit row of 5 takes
    // 15 and is padded to 16.
    Bitmap b32 = Picture(3, 2);
    b32.SetPixelFormat(pf32bit);
    Write(c + "BitmapFuzz/written-32bit-3x2.bmp", b32.SaveToBytes());

    JpegImage colour;
    colour.Assign(Picture(16, 8));
    Write(c + "JpegImageFuzz/baseline-16x8.jpg", colour.Bytes());
    JpegImage grey;
    grey.Grayscale = true;
    grey.CompressionQuality = 50;
    // JPEG codes blocks of 8 by 8 pixels. 16 by 8 fills them exactly, but 9 by 7 and 17 by 9 leave
    // partly filled blocks at the right and bottom edges.
    grey.Assign(Picture(9, 7));
    Write(c + "JpegImageFuzz/grey-9x7.jpg", grey.Bytes());
    JpegImage progressive;
    progressive.ProgressiveEncoding = true;
    progressive.Assign(Picture(17, 9));
    Write(c + "JpegImageFuzz/progressive-17x9.jpg", progressive.Bytes());

    const VersionString strings[] = { { u"CompanyName", u"Quorvix" }, { u"FileVersion", u"2.5.1.7" },
        { u"FileDescription", u"Modelovací nástroj" } };
    VersionBlockSpec spec;
    spec.FileVersion = { 2, 5, 1, 7 };
    spec.ProductVersion = { 2, 5, 0, 0 };
    spec.Strings = strings;
    auto block = BuildVersionBlock(spec);
    Write(c + "VersionInfoFuzz/block-full.bin", std::string(block.begin(), block.end()));
    Write("build-fuzz/block-full.bin", std::string(block.begin(), block.end()));
    VersionBlockSpec bare;
    bare.WithFixedInfo = false;
    bare.WithTranslation = false;
    auto bareBlock = BuildVersionBlock(bare);
    Write(c + "VersionInfoFuzz/block-bare.bin", std::string(bareBlock.begin(), bareBlock.end()));
    const std::string pe = Read("tests/data/platform/version/version-pe32.exe");
    auto found = FindVersionBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pe.data()), pe.size()));
    // Without a version block in the executable this seed is left out and the run still ends with
    // 0.
    if (found)
        Write(c + "VersionInfoFuzz/block-from-pe32.bin", std::string(found->begin(), found->end()));
    // Leaving here keeps libFuzzer from starting its loop.
    std::exit(0);
}

// libFuzzer needs this function to link, though it is never called.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
