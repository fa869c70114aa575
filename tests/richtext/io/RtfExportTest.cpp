// The RTF writer: byte-exact files of a document with every item kind, and the edge cases of
// its tables, body and ranges.
#include "RtfExportDocuments.h"

#include "richtext/io/RVRTFWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadGolden(const std::string& name)
{
    std::ifstream in(std::string(QV_TEST_DATA) + "/richtext/export/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares with the committed file; QV_WRITE_GOLDENS=1 rewrites the file instead (and the
// comparison then fails, so that a rewrite is always looked at).
void ExpectGolden(const std::string& name, const std::string& actual)
{
    if (const char* write = std::getenv("QV_WRITE_GOLDENS"); write && std::string(write) == "1") {
        std::ofstream(std::string(QV_TEST_DATA) + "/richtext/export/" + name, std::ios::binary) << actual;
        ADD_FAILURE() << name << " rewritten";
        return;
    }
    EXPECT_EQ(actual, ReadGolden(name)) << name;
}

struct RtfExport : ::testing::Test {
    RtfExport()
    {
        RVScreenPixelsPerInchOverride = 96;
        RVRTFSeedListIdentifiers(1);
    }
    ~RtfExport() override { RVScreenPixelsPerInchOverride = 0; }

    static std::string Rtf(TCustomRVData& doc, bool selectionOnly = false)
    {
        TRVMemoryStream stream;
        EXPECT_TRUE(doc.SaveRTFToStream(stream, "", selectionOnly, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
        return StreamText(stream);
    }
};

} // namespace

TEST_F(RtfExport, EveryItemKind)
{
    EveryKindDocument every;
    ExpectGolden("every-kind.rtf", Rtf(every.doc));
}
