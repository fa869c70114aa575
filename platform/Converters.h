// The office text converters registered on the system: where their entries are read from, the
// libraries with the converter entry points, and the memory blocks RTF passes through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One converter entry (one subkey of a converter key) with its values as stored; a value that
// is not there is nullopt.
struct ConverterRegistryEntry {
    std::string KeyName;
    // False when the subkey exists but cannot be opened.
    bool Opens = true;
    std::optional<std::string> Name;
    std::optional<std::string> Path;
    std::optional<std::string> Extensions;
};

// A movable global memory block; its bytes are zero when it is made.
class GlobalMemoryBlock {
public:
    explicit GlobalMemoryBlock(std::size_t size)
        : m_bytes(size, '\0')
    {
    }
    std::size_t Size() const { return m_bytes.size(); }
    // The locked block's bytes.
    char* Data() { return m_bytes.data(); }
    const char* Data() const { return m_bytes.data(); }
    // A converter may move the block to another size; new bytes are zero.
    void ReAlloc(std::size_t size) { m_bytes.resize(size, '\0'); }

private:
    std::string m_bytes;
};

// The callback a converter calls for each block of RTF: (byte count, percent done) -> the
// converter's own meaning (0 to go on on import; the byte count given on export).
using ConverterCallback = std::function<long(long byteCount, long percent)>;

// A loaded converter library.
class ConverterLibrary {
public:
    enum class EntryPoint { InitConverter32, RegisterApp, ForeignToRtf32, RtfToForeign32, UninitConverter };
    virtual ~ConverterLibrary() = default;
    virtual bool Has(EntryPoint entryPoint) const = 0;
    // Non-zero when the converter is ready.
    virtual long InitConverter32(std::intptr_t window, const std::string& oemModuleName) = 0;
    // The block the converter hands back, or none.
    virtual std::unique_ptr<GlobalMemoryBlock> RegisterApp(unsigned long flags, const std::string& registration) = 0;
    // Foreign file to RTF through the transfer block and the callback (no storage, class or
    // subset); 0 for success, else the converter's error.
    virtual std::int16_t ForeignToRtf32(GlobalMemoryBlock& fileName, GlobalMemoryBlock& transfer,
        const ConverterCallback& callback) = 0;
    // RTF to a foreign file: the callback fills the transfer block and returns the byte count
    // (0 at the end of the RTF).
    virtual std::int16_t RtfToForeign32(GlobalMemoryBlock& fileName, GlobalMemoryBlock& transfer,
        const ConverterCallback& callback) = 0;
    virtual void UninitConverter() = 0;
};

// Where the converters come from. This platform has none: no key opens and no library loads.
class ConverterProvider {
public:
    virtual ~ConverterProvider() = default;
    // The subkeys of a key of the machine's settings in enumeration order; nullopt when the key
    // cannot be opened.
    virtual std::optional<std::vector<ConverterRegistryEntry>> ReadKey(const std::string& key);
    virtual std::string EnvironmentVariable(const std::string& name);
    // nullptr when the library cannot be loaded.
    virtual std::unique_ptr<ConverterLibrary> LoadLibrary(const std::string& path);
    // The application's main window for the converters' own dialogs; 0 for none.
    virtual std::intptr_t ApplicationWindow() { return 0; }
};

// The provider in use: the platform's own unless one is set (tests); nullptr restores it.
ConverterProvider& Converters();
void SetConverterProvider(ConverterProvider* provider);

// ANSI text in the OEM code page that goes with the ANSI code page (file names for converters).
std::string AnsiToOem(std::string_view text);

}
