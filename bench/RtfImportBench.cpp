// RTF import into a document next to LibreOffice's warm load, pandoc and unrtf, in one run.
//
// Usage: qv_rtf_import_bench [--runs N] [--peer-runs N] [--no-peers] [folder]
//
// The inputs are RTF files written by LibreOffice (bench/make-rtf-bench-input.py; the files
// missing from the folder, build-bench/rtf-bench by default, are made first): 10 MB for the
// comparison and 1, 4, 16 and 64 MB for the scaling. Our import is a document's LoadRTFFile
// (reading the file, building items and styles, joining text items) with the editor's default
// import settings, and again with styles added as needed and Unicode text kept. Times are the
// best of N runs; our peak memory is the most the heap held during an import, counted by the
// replaced operator new and delete at each block's usable size. The peers run as programs:
//   LibreOffice: a running soffice loads the file through python3-uno (bench/lo-warm-load.py),
//                best of N loads past start-up;
//   pandoc:      pandoc -f rtf -t json FILE -o /dev/null (its peak resident memory from wait4);
//   unrtf:       unrtf --text FILE > /dev/null.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVStyle.h"
#include "richtext/io/RVRTFProps.h"

#include <QGuiApplication>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "Ratio.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::int64_t FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

double Megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// A root document with its own style sheet and import settings.
class BenchDoc : public TCustomRVData {
public:
    explicit BenchDoc(TRVStyle& style)
        : m_style(style)
    {
    }
    ~BenchDoc() override { Clear(); }
    TRVStyle* GetRVStyle() override { return &m_style; }
    TRVFlags GetFlags() override { return 0; }
    void SetFlags(TRVFlags) override { }
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
    TRVRTFReaderProperties Props;

private:
    TRVStyle& m_style;
};

enum class Settings { Defaults, StylesAndUnicode };

struct OurRun {
    double seconds = 0;
    std::int64_t peakBytes = 0;
    int items = 0;
    int result = -1;
};

OurRun ImportOnce(const std::string& path, Settings settings)
{
    OurRun run;
    const std::int64_t before = g_counter.current;
    g_counter.peak = before;
    {
        TRVStyle style;
        BenchDoc doc(style);
        if (settings == Settings::StylesAndUnicode) {
            doc.Props.TextStyleMode = rvrsAddIfNeeded;
            doc.Props.ParaStyleMode = rvrsAddIfNeeded;
            doc.Props.UnicodeMode = rvruOnlyUnicode;
        }
        const auto from = Clock::now();
        run.result = doc.LoadRTFFile(path);
        run.seconds = Seconds(from, Clock::now());
        run.items = doc.GetItemCount();
        run.peakBytes = g_counter.peak - before;
    }
    return run;
}

OurRun BestImport(const std::string& path, Settings settings, int runs)
{
    OurRun best;
    for (int i = 0; i < runs; ++i) {
        const OurRun run = ImportOnce(path, settings);
        if (i == 0 || run.seconds < best.seconds)
            best = run;
        best.peakBytes = std::max(best.peakBytes, run.peakBytes);
    }
    return best;
}

struct PeerRun {
    double seconds = -1; // below 0: the peer could not run
    long maxResidentKb = 0;
};

// Runs a program with its output sent to /dev/null; the wall time and its peak resident size.
PeerRun RunProgram(const std::vector<std::string>& argv)
{
    PeerRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto from = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = Seconds(from, Clock::now());
    run.maxResidentKb = usage.ru_maxrss;
    return run;
}

PeerRun BestProgram(const std::vector<std::string>& argv, int runs)
{
    PeerRun best;
    for (int i = 0; i < runs; ++i) {
        const PeerRun run = RunProgram(argv);
        if (run.seconds < 0)
            return run;
        if (best.seconds < 0 || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

// LibreOffice's best warm load, as bench/lo-warm-load.py prints it ("best SECONDS").
double LibreOfficeWarmLoad(const std::string& script, const std::string& path, int runs)
{
    // python3-uno belongs to the system's python.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' " + std::to_string(runs) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        std::sscanf(line, "best %lf", &seconds);
    if (pclose(pipe) != 0)
        return -1;
    return seconds;
}

// The folder of this source, where the LibreOffice scripts lie. __FILE__ may be relative to the
// build folder (the compiler cache rewrites it), so the build gives the absolute folder.
std::string SourceDir()
{
#ifdef QV_BENCH_SOURCE_DIR
    return QV_BENCH_SOURCE_DIR;
#else
    std::string file = __FILE__;
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
#endif
}

bool EnsureInput(const std::string& folder, int megabytes, std::string& path)
{
    path = folder + "/lo-" + std::to_string(megabytes) + "mb.rtf";
    if (FileSize(path) > 0)
        return true;
    std::printf("making %s with LibreOffice ...\n", path.c_str());
    std::fflush(stdout);
    const std::string command = "mkdir -p '" + folder + "' && python3 '" + SourceDir()
        + "/make-rtf-bench-input.py' " + std::to_string(megabytes) + " '" + path + "'";
    return std::system(command.c_str()) == 0 && FileSize(path) > 0;
}

void PrintRatio(const char* peer, double peerSeconds, double ourSeconds, const char* extra = "")
{
    if (peerSeconds < 0)
        std::printf("  %-34s not available\n", peer);
    else
        std::printf("  %-34s %8.3f s   ours/peer %s%s\n", peer, peerSeconds, Ratio(ourSeconds, peerSeconds).c_str(), extra);
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int runs = 5;
    int peerRuns = 3;
    bool peers = true;
    std::string folder = "build-bench/rtf-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--peer-runs" && i + 1 < argc)
            peerRuns = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-peers")
            peers = false;
        else
            folder = arg;
    }
    // Freed memory stays with the process, so that later runs do not pay for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);

    std::string main10;
    if (!EnsureInput(folder, 10, main10)) {
        std::fprintf(stderr, "cannot make the 10 MB input (LibreOffice and python3 are needed)\n");
        return 1;
    }
    const std::int64_t size = FileSize(main10);
    std::printf("RTF import of %s (%.1f MB, written by LibreOffice)\n", main10.c_str(), Megabytes(size));
    for (Settings settings : {Settings::Defaults, Settings::StylesAndUnicode}) {
        const OurRun ours = BestImport(main10, settings, runs);
        std::printf("\n%s:\n", settings == Settings::Defaults ? "default import settings (closest styles, 8-bit text)"
                                                              : "styles added as needed, all text as Unicode");
        std::printf("  %-34s %8.3f s   %.1f MB/s, %d items, result %d\n", "ours (best of runs)", ours.seconds,
            Megabytes(size) / ours.seconds, ours.items, ours.result);
        std::printf("  %-34s %8.1f MB = %.2f x the file\n", "ours: peak heap during the import",
            Megabytes(ours.peakBytes), static_cast<double>(ours.peakBytes) / static_cast<double>(size));
        if (!peers || settings != Settings::Defaults)
            continue;
        const double lo = LibreOfficeWarmLoad(SourceDir() + "/lo-warm-load.py", main10, peerRuns);
        PrintRatio("LibreOffice warm load (best)", lo, ours.seconds);
        const PeerRun pandoc = BestProgram({"pandoc", "-f", "rtf", "-t", "json", main10, "-o", "/dev/null"}, peerRuns);
        char memory[64];
        std::snprintf(memory, sizeof memory, ", pandoc %.0f MB resident", pandoc.maxResidentKb / 1024.0);
        PrintRatio("pandoc -f rtf -t json (best)", pandoc.seconds, ours.seconds, pandoc.seconds < 0 ? "" : memory);
        const PeerRun unrtf = BestProgram({"unrtf", "--text", main10}, peerRuns);
        PrintRatio("unrtf --text (best)", unrtf.seconds, ours.seconds);
    }

    std::printf("\nscaling (default settings, best of runs):\n");
    double firstRate = 0;
    for (int megabytes : {1, 4, 16, 64}) {
        std::string path;
        if (!EnsureInput(folder, megabytes, path)) {
            std::printf("  %2d MB: cannot make the input\n", megabytes);
            continue;
        }
        const std::int64_t bytes = FileSize(path);
        const OurRun run = BestImport(path, Settings::Defaults, megabytes >= 64 ? std::min(runs, 2) : runs);
        const double rate = Megabytes(bytes) / run.seconds;
        if (firstRate == 0)
            firstRate = rate;
        std::printf("  %5.1f MB: %8.3f s  %6.1f MB/s (%.2f of the 1 MB rate, target >= 0.9)  peak heap %.2f x the file\n",
            Megabytes(bytes), run.seconds, rate, rate / firstRate,
            static_cast<double>(run.peakBytes) / static_cast<double>(bytes));
    }
    return 0;
}
