// A plain driver for one fuzz target, without libFuzzer: feeds every given file, and every
// regular file of every given folder, to the target's LLVMFuzzerTestOneInput once. It is
// linked with each target so that the tests replay the seeds and the kept findings.
//
//   <Target>Replay [--prefix=NAME] PATH...
//
// --prefix applies to the folders named after it: only their files whose names begin with
// NAME are fed (fuzz/crashes holds the findings of every target). A missing path is an
// error; so is a run that feeds nothing at all. When an input makes the target fail (a trap,
// a sanitizer report, an exception that escapes), the name of that input is printed first.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present when a sanitizer runtime is linked in: called before a sanitizer ends the program.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

// The input being run, for the failure report; a fixed buffer, so that the report needs no
// allocation inside a signal handler.
char g_current[4096];

void ReportCurrent()
{
    if (!g_current[0])
        return;
    const char prefix[] = "\nFuzz replay failed on input: ";
    [[maybe_unused]] auto ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDERR_FILENO, g_current, std::strlen(g_current));
    ignored = write(STDERR_FILENO, "\n", 1);
}

void OnFatalSignal(int signal)
{
    ReportCurrent();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool ReadAll(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (int s : { SIGILL, SIGABRT, SIGSEGV, SIGBUS, SIGFPE })
        std::signal(s, OnFatalSignal);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(ReportCurrent);

    std::vector<std::filesystem::path> inputs;
    std::string prefix;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--prefix=", 0) == 0) {
            prefix = argument.substr(9);
            continue;
        }
        std::error_code error;
        const std::filesystem::path path(argument);
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
                if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0)
                    found.push_back(entry.path());
            if (error) {
                std::fprintf(stderr, "%s: cannot list %s: %s\n", argv[0], argument.c_str(), error.message().c_str());
                return 2;
            }
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "%s: no such file or folder: %s\n", argv[0], argument.c_str());
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs to replay\n", argv[0]);
        return 2;
    }

    std::vector<std::uint8_t> bytes;
    for (const auto& path : inputs) {
        if (!ReadAll(path, bytes)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 2;
        }
        std::snprintf(g_current, sizeof g_current, "%s", path.c_str());
        // libFuzzer hands the target a buffer of exactly the input's size; so does this
        // driver, so that a read past the end is caught here too.
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    }
    g_current[0] = 0;
    std::printf("%s: %zu inputs replayed\n", argv[0], inputs.size());
    return 0;
}
