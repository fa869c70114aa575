// Office text converters through a fake converter registry and library.
#include "RtfExportDocuments.h"

#include "platform/Converters.h"
#include "richtext/io/RVOfficeCnv.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using EntryPoint = qv::ConverterLibrary::EntryPoint;

// What the fake library was asked, shared by every library the provider loads.
struct LibraryLog {
    // Records entry points in call order, so one comparison checks both which calls happened and
    // their sequence.
    std::vector<std::string> Calls;
    std::string FileName;
    std::string Registration;
    // Starts at a value that neither test expects (4 and 0), so an expected 0 proves that
    // RegisterApp ran.
    unsigned long RegisterFlags = 99;
    std::string ReceivedRTF;
    std::vector<long> ExportCounts;
};

// A converter library that converts by a script: on import it hands over Blocks, each with the
// byte count it claims; on export it reads until the callback returns 0.
class FakeLibrary : public qv::ConverterLibrary {
public:
    // The log is kept by reference, so it has to outlive the library; the other arguments fix what
    // the scripted calls answer.
    FakeLibrary(LibraryLog& log, std::vector<EntryPoint> missing, long initResult, std::int16_t result)
        : m_log(log)
        , m_missing(std::move(missing))
        , m_initResult(initResult)
        , m_result(result)
    {
    }
    // Each pair is the bytes to hand over and the count to claim for them. The two may differ,
    // which lets a test overstate a block.
    std::vector<std::pair<std::string, long>> Blocks;

    // An entry point counts as present unless the test listed it as missing.
    bool Has(EntryPoint entryPoint) const override
    {
        return std::find(m_missing.begin(), m_missing.end(), entryPoint) == m_missing.end();
    }
    long InitConverter32(std::intptr_t, const std::string&) override
    {
        m_log.Calls.push_back("init");
        return m_initResult;
    }
    std::unique_ptr<qv::GlobalMemoryBlock> RegisterApp(unsigned long flags, const std::string& registration) override
    {
        m_log.Calls.push_back("register");
        m_log.RegisterFlags = flags;
        m_log.Registration = registration;
        return std::make_unique<qv::GlobalMemoryBlock>(16);
    }
    std::int16_t ForeignToRtf32(qv::GlobalMemoryBlock& fileName, qv::GlobalMemoryBlock& transfer,
        const qv::ConverterCallback& callback) override
    {
        m_log.Calls.push_back("import");
        m_log.FileName = fileName.Data();
        int percent = 0;
        for (const auto& [bytes, claimed] : Blocks) {
            // The copy is limited to the transfer block, while the callback below still gets the
            // unlimited claim. For 5000 bytes claimed as 9000, 4096 are copied and 9000 is
            // reported.
            std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), transfer.Size()), transfer.Data());
            // Integer division drops the remainder, so three blocks report 33, 66 and 99. With no
            // blocks the loop body never runs, so there is no division by zero.
            percent += 100 / static_cast<int>(Blocks.size());
            callback(claimed, percent);
        }
        return m_result;
    }
    std::int16_t RtfToForeign32(qv::GlobalMemoryBlock& fileName, qv::GlobalMemoryBlock& transfer,
        const qv::ConverterCallback& callback) override
    {
        m_log.Calls.push_back("export");
        m_log.FileName = fileName.Data();
        // The callback fills the transfer block and returns how many bytes it put there, so the
        // block is read only after the call. Zero or a negative count ends the loop.
        for (long n; (n = callback(0, 0)) > 0;) {
            m_log.ExportCounts.push_back(n);
            m_log.ReceivedRTF.append(transfer.Data(), static_cast<size_t>(n));
        }
        return m_result;
    }
    void UninitConverter() override { m_log.Calls.push_back("uninit"); }

private:
    LibraryLog& m_log;
    std::vector<EntryPoint> m_missing;
    long m_initResult;
    std::int16_t m_result;
};

// A registry of converter keys and the libraries found by path.
class FakeProvider : public qv::ConverterProvider {
public:
    // Installs itself as the global provider for its lifetime and the destructor removes it, so
    // two instances must not overlap.
    FakeProvider() { qv::SetConverterProvider(this); }
    ~FakeProvider() override { qv::SetConverterProvider(nullptr); }

    // A key that is absent here reads as one that does not open, which differs from a key with an
    // empty list.
    std::map<std::string, std::vector<qv::ConverterRegistryEntry>> Keys;
    // Holds factories rather than libraries, because the caller takes ownership of what it loads
    // and each load needs a new object.
    std::map<std::string, std::function<std::unique_ptr<FakeLibrary>()>> Libraries;
    // Gets every requested path, including those for which no library is found.
    std::vector<std::string> Loaded;
    int KeyReads = 0;

    std::optional<std::vector<qv::ConverterRegistryEntry>> ReadKey(const std::string& key) override
    {
        ++KeyReads;
        auto it = Keys.find(key);
        if (it == Keys.end())
            return std::nullopt;
        return it->second;
    }
    std::string EnvironmentVariable(const std::string& name) override
    {
        // The comparison is case-sensitive. ListsAndFilters writes the variable in mixed case, so
        // its path expands only if the name is asked for in upper case.
        return name == "COMMONPROGRAMFILES" ? "C:\\Program Files\\Common Files" : "";
    }
    std::unique_ptr<qv::ConverterLibrary> LoadLibrary(const std::string& path) override
    {
        Loaded.push_back(path);
        auto it = Libraries.find(path);
        // An unknown path gives a null pointer, which stands for a library that fails to load.
        return it == Libraries.end() ? nullptr : it->second();
    }
};

const std::string ImportKey = "SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Import";
const std::string ExportKey = "SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Export";

qv::ConverterRegistryEntry Entry(std::string name, std::string path, std::string extensions)
{
    qv::ConverterRegistryEntry entry;
    // Copies the name before the next line moves from it; swapping the two would leave KeyName
    // without the text.
    entry.KeyName = name;
    entry.Name = std::move(name);
    entry.Path = std::move(path);
    entry.Extensions = std::move(extensions);
    return entry;
}

struct OfficeCnv : ::testing::Test {
    // Members are destroyed in reverse order, so the converter goes before the log and the
    // provider.
    FakeProvider provider;
    LibraryLog log;
    TRVOfficeConverter converter;

    // Entries are appended, so the order of calls under one key sets the index that a test passes
    // to import or export. The defaults describe a converter that starts and succeeds.
    void AddConverter(const std::string& key, const std::string& path, std::vector<EntryPoint> missing = {},
        long initResult = 1, std::int16_t result = 0, std::vector<std::pair<std::string, long>> blocks = {})
    {
        provider.Keys[key].push_back(Entry("Converter " + path, path, "doc"));
        // The script is captured by value because the factory runs after this function has
        // returned; only the log is reached through the fixture.
        provider.Libraries[path] = [this, missing, initResult, result, blocks] {
            auto library = std::make_unique<FakeLibrary>(log, missing, initResult, result);
            library->Blocks = blocks;
            return library;
        };
    }
};

} // namespace

TEST_F(OfficeCnv, ListsAndFilters)
{
    // Only the first entry is expected to survive. The double space in its extensions must not
    // produce an empty pattern, and the mixed-case ending of the HTML path must not hide it from
    // the exclusion.
    provider.Keys[ImportKey] = {Entry("Word 97", "%CommonProgramFiles%\\Conv\\mswrd8.cnv", "doc  dot"),
        Entry("Web page", "C:\\x\\html32.cNv", "htm html"), Entry("Missing path", "", "txt"),
        Entry("Long", std::string(260, 'p'), "x"), Entry("Closed", "c.cnv", "c")};
    // Entry always sets a path, so the case of no value at all has to be made afterwards.
    provider.Keys[ImportKey][2].Path.reset();
    provider.Keys[ImportKey][4].Opens = false;
    converter.ExcludeHTMLImportConverter = true;
    TRVOfficeCnvList& list = converter.ImportConverters();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->Path, "C:\\Program Files\\Common Files\\Conv\\mswrd8.cnv");
    EXPECT_EQ(list[0]->Filter, "*.doc;*.dot");
    EXPECT_EQ(converter.GetImportFilter(), "Word 97|*.doc;*.dot");
    converter.ExtensionsInFilter = true;
    EXPECT_EQ(converter.GetImportFilter(), "Word 97 (*.doc;*.dot)|*.doc;*.dot");
    // The list is read once: a later change of the exclusion does not read it again.
    converter.ExcludeHTMLImportConverter = false;
    EXPECT_EQ(converter.ImportConverters().Count(), 1);
    // Checked before the separate list below is built, since that one reads the key again.
    EXPECT_EQ(provider.KeyReads, 1);
    // Without the exclusion the HTML converter stays; a key that does not open gives no list.
    TRVOfficeCnvList all(ImportKey, false, &converter);
    EXPECT_EQ(all.GetFilter(false), "Word 97|*.doc;*.dot|Web page|*.htm;*.html");
    EXPECT_EQ(converter.ExportConverters().Count(), 0);
    EXPECT_EQ(converter.GetExportFilter(), "");
}

TEST_F(OfficeCnv, ImportCollectsTheConvertersBlocksAndCleansUp)
{
    const std::string big(5000, 'x');
    // The first two claims match their text, 7 and 6 bytes; the third exceeds both its 5000 bytes
    // and the transfer block.
    AddConverter(ImportKey, "imp.cnv", {}, 1, 0, {{"{\\rtf1 ", 7}, {"hello}", 6}, {big, 9000}});
    converter.PreviewMode = true;
    std::vector<int> progress;
    converter.OnConverting = [&](TRVOfficeConverter& sender, int percent) {
        EXPECT_EQ(&sender, &converter);
        progress.push_back(percent);
    };
    ASSERT_TRUE(converter.ImportFileToRTF("in.doc", 0));
    EXPECT_EQ(converter.ErrorCode, 0);
    // A claimed count beyond the 4096-byte block takes no more than the block.
    EXPECT_EQ(std::string(converter.Stream.Bytes()), "{\\rtf1 hello}" + std::string(4096, 'x'));
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 99}));
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"init", "register", "import", "uninit"}));
    EXPECT_EQ(log.RegisterFlags, 4u);
    // The explicit length is needed because the data contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(log.Registration, std::string("\x0B\x00\x06\x01\x14\x00\x00\x00\x03\x03\x01", 11));
    EXPECT_EQ(log.FileName, "in.doc");
}

TEST_F(OfficeCnv, FailuresGiveTheirErrorCodes)
{
    AddConverter(ImportKey, "noinit.cnv", {EntryPoint::InitConverter32});
    AddConverter(ImportKey, "refuses.cnv", {}, 0);
    AddConverter(ImportKey, "noimport.cnv", {EntryPoint::ForeignToRtf32, EntryPoint::RegisterApp});
    AddConverter(ImportKey, "fails.cnv", {}, 1, -7);
    provider.Keys[ImportKey].push_back(Entry("Gone", "gone.cnv", "x"));
    // Uninit is expected only after a successful init: index 1 refuses and gets none, while index
    // 2 starts, lacks the import function and is still closed. Index 3 passes the converter's own
    // result through. Index 4 has an entry but no library, and index 5 is past the end of the
    // list; both give 1.
    const struct {
        int index;
        int errorCode;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 2, {}},
        {1, 3, {"init"}},
        {2, 2, {"init", "uninit"}},
        {3, -7, {"init", "register", "import", "uninit"}},
        {4, 1, {}},
        {5, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The log is shared by all cases, so calls from the previous one must be dropped.
        log.Calls.clear();
        EXPECT_FALSE(converter.ImportFileToRTF("in.doc", c.index));
        EXPECT_EQ(converter.ErrorCode, c.errorCode);
        EXPECT_EQ(log.Calls, c.calls);
    }
}

TEST_F(OfficeCnv, ExportFeedsTheRTFInBlocks)
{
    AddConverter(ExportKey, "exp.cnv");
    const std::string rtf = "{\\rtf1 " + std::string(9000, 'a') + "}";
    converter.Stream.WriteString("skipped" + rtf);
    // Skips the 7 characters of "skipped"; export starts at the stream position, not at the
    // beginning.
    converter.Stream.SetPosition(7);
    std::vector<int> progress;
    converter.OnConverting = [&](TRVOfficeConverter&, int percent) { progress.push_back(percent); };
    ASSERT_TRUE(converter.ExportRTFToFile("out.doc", 0));
    EXPECT_EQ(log.ReceivedRTF, rtf);
    // The text is 7 + 9000 + 1 = 9008 bytes, which makes two full blocks of 4096 and a rest of
    // 816.
    EXPECT_EQ(log.ExportCounts, (std::vector<long>{4096, 4096, 816}));
    // Percentages are rounded down: 4096 of 9008 bytes is 45 and 8192 is 90. The closing 100 is
    // reported twice.
    EXPECT_EQ(progress, (std::vector<int>{0, 45, 90, 100, 100}));
    EXPECT_EQ(log.RegisterFlags, 0u);
    // Nothing to export: success without loading the converter.
    converter.Stream.Clear();
    ASSERT_TRUE(converter.ExportRTFToFile("out.doc", 0));
    // The count is still 1 from the first export, so the second one loaded nothing.
    EXPECT_EQ(provider.Loaded.size(), 1u);
}

TEST_F(OfficeCnv, ExportDocumentWritesItsRTF)
{
    AddConverter(ExportKey, "exp.cnv");
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    doc.AddText("converted", 0, 0);
    ASSERT_TRUE(converter.ExportDocumentToFile("out.doc", doc, 0));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.ReceivedRTF.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(log.ReceivedRTF.find("converted\\par}"), std::string::npos);
    // The RTF made for the document must not stay behind in the converter's stream.
    EXPECT_EQ(converter.Stream.GetSize(), 0);
    // A document whose RTF cannot be made does not reach the converter.
    ExportDoc bare(nullptr);
    bare.AddText("x", 0, 0);
    // Removes the calls of the successful export, so that an empty log speaks for the second
    // document alone.
    log.Calls.clear();
    EXPECT_FALSE(converter.ExportDocumentToFile("out.doc", bare, 0));
    EXPECT_TRUE(log.Calls.empty());
}

TEST(Converters, ThisPlatformHasNone)
{
    // Uses no fixture, so no fake is installed; with a null provider, Converters() must still
    // return an object that can be asked.
    qv::SetConverterProvider(nullptr);
    EXPECT_FALSE(qv::Converters().ReadKey(ImportKey));
    EXPECT_EQ(qv::Converters().LoadLibrary("any.cnv"), nullptr);
    TRVOfficeConverter converter;
    EXPECT_EQ(converter.ImportConverters().Count(), 0);
    EXPECT_FALSE(converter.ImportFileToRTF("a.doc", 0));
    // With an empty list even index 0 is out of range, giving the same code as a library that does
    // not load.
    EXPECT_EQ(converter.ErrorCode, 1);
}
