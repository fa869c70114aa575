// The script engine against Lua 5.4 (Debian: lua5.4) on three loops, each written the same way
// in the four languages and in Lua: the model loop (an Euler step of a predator-prey model
// through a function call, array updates and a growing text), a tight arithmetic loop without
// calls, and a loop of calls to a function of three parameters with a local variable. The four
// languages run in this process; Lua runs as `lua5.4` and times its own loops with os.clock, so
// its start-up is not counted. Both sides count processor time (os.clock and std::clock are the
// same clock), which other programs on a busy machine disturb less than elapsed time. Each loop
// runs several times, Lua and ours in turn; the medians are compared.
//   ./build-bench/bench/qv_script_bench [runs]
// With --one LOOP LANGUAGE PASSES (indices from 0, in the order above and Pascal, C++, JScript,
// Basic) one program runs once without Lua, for counting its instructions under callgrind: the
// difference of two pass counts divided by the difference of passes is the cost of one pass.
//   valgrind --tool=callgrind ./build-bench/bench/qv_script_bench --one 0 0 100000
#include "platform/Rtl.h"
#include "script/fs_iinterpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Loop {
    const char* Name;
    // Passes of the loop (N); the tight loop takes more, so that its time is well above the
    // clock's grain.
    int Iterations;
    const char* Pascal;
    const char* Cpp;
    const char* Js;
    const char* Basic;
    // The loop in Lua: sets `answer` to the value it prints beside its time.
    const char* Lua;
    // The ratio ours / Lua this loop should stay at or under.
    double Target;
};

const Loop kLoops[] = {
    {"model loop (call, arithmetic, array store, text growth)", 1000000,
        R"(var x, y, dt: Extended; i: Integer; s: String; h: array[0..99] of Extended;
function Rate(a, b: Extended): Extended; begin Result := a * (1.1 - 0.4 * b) end;
begin
  x := 10; y := 1; dt := 0.00001; s := '';
  for i := 1 to N do begin
    x := x + dt * Rate(x, y);
    y := y + dt * y * (0.1 * x - 0.4);
    h[i mod 100] := x;
    if i mod 1000 = 0 then s := s + 'x';
  end;
  Answer := Round(x);
end.)",
        R"(float x, y, dt; int i; string s; float h[100];
float Rate(float a, float b) { return a * (1.1 - 0.4 * b); }
{
  x = 10; y = 1; dt = 0.00001; s = "";
  for (i = 1; i <= N; i++) {
    x = x + dt * Rate(x, y);
    y = y + dt * y * (0.1 * x - 0.4);
    h[i % 100] = x;
    if (i % 1000 == 0) s = s + "x";
  }
  Answer = Round(x);
})",
        R"(var x, y, dt, i, s, h[100];
function Rate(a, b) { return a * (1.1 - 0.4 * b); }
x = 10; y = 1; dt = 0.00001; s = "";
for (i = 1; i <= N; i++) {
  x = x + dt * Rate(x, y);
  y = y + dt * y * (0.1 * x - 0.4);
  h[i % 100] = x;
  if (i % 1000 == 0) s = s + "x";
}
Answer = Round(x);)",
        R"(dim x, y, dt, i, s, h[100]
function Rate(a, b)
  return a * (1.1 - 0.4 * b)
end function
x = 10
y = 1
dt = 0.00001
s = ""
for i = 1 to N
  x = x + dt * Rate(x, y)
  y = y + dt * y * (0.1 * x - 0.4)
  h[i mod 100] = x
  if i mod 1000 = 0 then s = s & "x"
next
Answer = Round(x))",
        R"(local function rate(a, b) return a * (1.1 - 0.4 * b) end
local x, y, dt = 10.0, 1.0, 0.00001
local s = ""
local h = {}
for i = 1, N do
  x = x + dt * rate(x, y)
  y = y + dt * y * (0.1 * x - 0.4)
  h[i % 100] = x
  if i % 1000 == 0 then s = s .. "x" end
end
answer = math.floor(x + 0.5))",
        1.0},

    {"tight loop (s := s + i * 0.5, no call)", 10000000,
        R"(var s: Extended; i: Integer;
begin
  s := 0;
  for i := 1 to N do s := s + i * 0.5;
  Answer := Round(s / N);
end.)",
        R"(float s; int i;
{
  s = 0;
  for (i = 1; i <= N; i++) s = s + i * 0.5;
  Answer = Round(s / N);
})",
        R"(var s, i;
s = 0;
for (i = 1; i <= N; i++) s = s + i * 0.5;
Answer = Round(s / N);)",
        R"(dim s, i
s = 0
for i = 1 to N
  s = s + i * 0.5
next
Answer = Round(s / N))",
        R"(local s = 0.0
for i = 1, N do s = s + i * 0.5 end
answer = math.floor(s / N + 0.5))",
        1.25},

    {"call loop (function of three parameters with a local)", 1000000,
        R"(var s: Extended; i: Integer;
function Combine(a, b, c: Extended): Extended; var t: Extended; begin t := a * b; Result := t + c end;
begin
  s := 0;
  for i := 1 to N do s := Combine(i, 0.5, s);
  Answer := Round(s / N);
end.)",
        R"(float s; int i;
float Combine(float a, float b, float c) { float t; t = a * b; return t + c; }
{
  s = 0;
  for (i = 1; i <= N; i++) s = Combine(i, 0.5, s);
  Answer = Round(s / N);
})",
        R"(var s, i;
function Combine(a, b, c) { var t; t = a * b; return t + c; }
s = 0;
for (i = 1; i <= N; i++) s = Combine(i, 0.5, s);
Answer = Round(s / N);)",
        R"(dim s, i
function Combine(a, b, c)
  dim t
  t = a * b
  return t + c
end function
s = 0
for i = 1 to N
  s = Combine(i, 0.5, s)
next
Answer = Round(s / N))",
        R"(local function step(a, b, c) local t = a * b; return t + c end
local s = 0.0
for i = 1, N do s = step(i, 0.5, s) end
answer = math.floor(s / N + 0.5))",
        1.25},
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One language's program of a loop, compiled once, with N and Answer declared by the host.
class OurProgram {
public:
    OurProgram(const char* language, const char* text, int iterations)
    {
        m_library.AttachLibraryModules();
        m_library.DeclareVariable("N", "Integer", qv::Variant(iterations));
        m_library.DeclareVariable("Answer", "Integer", qv::Variant(0));
        m_script.ParentScript = &m_library;
        m_script.SyntaxType = language;
        m_script.Lines.SetText(text);
        m_compiled = m_script.CompileScript();
        if (!m_compiled)
            std::cerr << language << ": " << m_script.ErrorMessage << " at " << m_script.ErrorPosition << "\n";
    }
    bool Compiled() const { return m_compiled; }
    // Seconds of processor time for one run.
    double Run()
    {
        std::clock_t start = std::clock();
        m_script.RunScript();
        std::clock_t end = std::clock();
        return static_cast<double>(end - start) / CLOCKS_PER_SEC;
    }
    int Answer() { return m_library.ReadVariable("Answer").AsInteger(); }

private:
    fs::TfsScript m_library;
    fs::TfsScript m_script;
    bool m_compiled = false;
};

// Seconds Lua reports for one run of its loop; -1 when lua5.4 cannot be run.
double RunLua(const char* loop, int iterations, int& answer)
{
    std::string program = "local N = " + std::to_string(iterations) + "\nlocal answer = 0\nlocal t0 = os.clock()\ndo\n" + loop
        + "\nend\nio.write(string.format(\"%.6f %d\\n\", os.clock() - t0, answer))\n";
    std::string path = "/tmp/qv_script_bench.lua";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(program.c_str(), f);
        std::fclose(f);
    } else {
        return -1;
    }
    FILE* pipe = popen(("lua5.4 " + path + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf %d", &seconds, &answer) != 2)
        seconds = -1;
    pclose(pipe);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const char* const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    if (argc == 5 && std::string(argv[1]) == "--one") {
        const int loopIndex = std::atoi(argv[2]);
        const int language = std::atoi(argv[3]);
        if (loopIndex < 0 || loopIndex >= static_cast<int>(std::size(kLoops)) || language < 0 || language >= 4)
            return 2;
        const Loop& loop = kLoops[loopIndex];
        const char* const texts[] = {loop.Pascal, loop.Cpp, loop.Js, loop.Basic};
        OurProgram program(languages[language], texts[language], std::max(1, std::atoi(argv[4])));
        if (!program.Compiled())
            return 1;
        program.Run();
        std::printf("%s, %s: answer %d\n", loop.Name, languages[language], program.Answer());
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("medians of %d runs; each run of a language follows a run of Lua, and the ratio is the\n"
                "median of the ratios of these pairs, so that a busy machine weighs on both sides alike\n", runs);
    for (const Loop& loop : kLoops) {
        std::printf("\n%s, %d passes\n", loop.Name, loop.Iterations);
        const char* const texts[] = {loop.Pascal, loop.Cpp, loop.Js, loop.Basic};
        std::vector<std::unique_ptr<OurProgram>> programs;
        for (int i = 0; i < 4; ++i)
            programs.push_back(std::make_unique<OurProgram>(languages[i], texts[i], loop.Iterations));
        std::vector<double> luaTimes;
        std::vector<std::vector<double>> ourTimes(4);
        std::vector<std::vector<double>> ratios(4);
        int luaAnswer = 0;
        for (int run = 0; run < runs; ++run) {
            for (int i = 0; i < 4; ++i) {
                if (!programs[i]->Compiled())
                    continue;
                const double lua = RunLua(loop.Lua, loop.Iterations, luaAnswer);
                const double ours = programs[i]->Run();
                ourTimes[i].push_back(ours);
                if (lua > 0) {
                    luaTimes.push_back(lua);
                    ratios[i].push_back(ours / lua);
                }
            }
        }
        if (!luaTimes.empty())
            std::printf("  Lua 5.4       %8.3f s  (answer %d)\n", Median(luaTimes), luaAnswer);
        else
            std::printf("  Lua 5.4 not found (Debian package lua5.4): no ratio\n");
        for (int i = 0; i < 4; ++i) {
            if (!programs[i]->Compiled())
                continue;
            const int answer = programs[i]->Answer();
            if (!ratios[i].empty())
                std::printf("  %-13s %8.3f s  (answer %d)  ours / Lua = %.2f  (target <= %.2f)\n", languages[i], Median(ourTimes[i]),
                    answer, Median(ratios[i]), loop.Target);
            else
                std::printf("  %-13s %8.3f s  (answer %d)\n", languages[i], Median(ourTimes[i]), answer);
        }
    }
    return 0;
}
