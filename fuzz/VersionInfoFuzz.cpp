// Fuzz target for the version-block readers. The input is taken both as a whole program file
// (PE or ELF) whose version block is looked up and parsed, and as a version block itself.
// Every parsed block is walked and queried the way the version dialog and scripts do.
#include "platform/VersionInfo.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

// The key as a path element when it is plain ASCII without a backslash, else empty.
std::string AsciiKey(const std::u16string& key)
{
    std::string result;
    for (char16_t c : key) {
        if (c == 0 || c >= 0x80 || c == u'\\')
            return {};
        result += static_cast<char>(c);
    }
    return result;
}

std::string Folded(std::string key)
{
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

void Exercise(const qv::VersionBlock& block)
{
    block.FixedInfo();
    block.Translations();
    block.QueryString("\\StringFileInfo\\040504e2\\FileVersion");
    if (block.Find("\\") != &block.Root())
        __builtin_trap();
    // A path leads to the first child of each key (keys compare without regard to ASCII case,
    // and a block may hold several children of one key): every node so reached is the node
    // found through its path. Later children of a repeated key are walked and queried too.
    struct Pending {
        const qv::VersionNode* Node;
        std::string Path;
        bool Reachable;
    };
    std::vector<Pending> pending { { &block.Root(), "", true } };
    std::size_t visited = 0;
    while (!pending.empty() && visited < 4096) {
        const Pending current = pending.back();
        pending.pop_back();
        ++visited;
        std::set<std::string> seen;
        for (const qv::VersionNode& child : current.Node->Children) {
            const std::string key = AsciiKey(child.Key);
            if (key.empty())
                continue;
            const bool first = seen.insert(Folded(key)).second;
            const std::string path = current.Path + "\\" + key;
            const bool reachable = current.Reachable && first;
            if (reachable && block.Find(path) != &child)
                __builtin_trap();
            block.QueryString(path);
            pending.push_back({ &child, path, reachable });
        }
    }
}

void ParseAndExercise(std::span<const std::uint8_t> bytes)
{
    try {
        Exercise(qv::VersionBlock::Parse(bytes));
    } catch (const qv::VersionInfoError&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    qv::DetectExecutableKind(input);
    try {
        if (auto block = qv::FindVersionBlock(input)) {
            if (block->size() > 65535)
                __builtin_trap();
            ParseAndExercise(*block);
        }
    } catch (const qv::VersionInfoError&) {
    }
    ParseAndExercise(input);
    return 0;
}
