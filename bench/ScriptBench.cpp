// The script engine against Lua 5.4 (Debian: lua5.4) on the same model-like loop: an Euler step
// of a predator-prey model through a function call, array updates and a growing text. The four
// languages run in this process; Lua runs as `lua5.4` and times its own loop with os.clock, so
// its start-up is not counted. Prints each time and our time over Lua's.
#include "platform/Rtl.h"
#include "script/fs_iinterpreter.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int Iterations = 1000000;

const char* const kPascal = R"(var x, y, dt: Extended; i: Integer; s: String; h: array[0..99] of Extended;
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
end.)";

const char* const kCpp = R"(float x, y, dt; int i; string s; float h[100];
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
})";

const char* const kJs = R"(var x, y, dt, i, s, h[100];
function Rate(a, b) { return a * (1.1 - 0.4 * b); }
x = 10; y = 1; dt = 0.00001; s = "";
for (i = 1; i <= N; i++) {
  x = x + dt * Rate(x, y);
  y = y + dt * y * (0.1 * x - 0.4);
  h[i % 100] = x;
  if (i % 1000 == 0) s = s + "x";
}
Answer = Round(x);)";

const char* const kBasic = R"(dim x, y, dt, i, s, h[100]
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
Answer = Round(x))";

const char* const kLua = R"(local function rate(a, b) return a * (1.1 - 0.4 * b) end
local t0 = os.clock()
local x, y, dt = 10.0, 1.0, 0.00001
local s = ""
local h = {}
for i = 1, N do
  x = x + dt * rate(x, y)
  y = y + dt * y * (0.1 * x - 0.4)
  h[i % 100] = x
  if i % 1000 == 0 then s = s .. "x" end
end
io.write(string.format("%.6f %d\n", os.clock() - t0, math.floor(x + 0.5))))";

// Seconds for one run of `text`, with N and Answer declared by the host.
double RunOurs(const char* language, const char* text, int& answer)
{
    fs::TfsScript library;
    library.AttachLibraryModules();
    library.DeclareVariable("N", "Integer", qv::Variant(Iterations));
    library.DeclareVariable("Answer", "Integer", qv::Variant(0));
    fs::TfsScript script;
    script.ParentScript = &library;
    script.SyntaxType = language;
    script.Lines.SetText(text);
    if (!script.CompileScript()) {
        std::cerr << language << ": " << script.ErrorMessage << " at " << script.ErrorPosition << "\n";
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    script.RunScript();
    auto end = std::chrono::steady_clock::now();
    answer = library.ReadVariable("Answer").AsInteger();
    return std::chrono::duration<double>(end - start).count();
}

// Seconds Lua reports for its loop; -1 when lua5.4 cannot be run.
double RunLua(int& answer)
{
    std::string program = "local N = " + std::to_string(Iterations) + "\n" + kLua;
    std::string path = "/tmp/qv_script_bench.lua";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(program.c_str(), f);
        std::fclose(f);
    } else {
        return -1;
    }
    FILE* pipe = popen(("lua5.4 " + path).c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf %d", &seconds, &answer) != 2)
        seconds = -1;
    pclose(pipe);
    return seconds;
}

} // namespace

int main()
{
    int luaAnswer = 0;
    double lua = RunLua(luaAnswer);
    if (lua > 0)
        std::printf("Lua 5.4       %8.3f s  (x = %d)\n", lua, luaAnswer);
    else
        std::printf("Lua 5.4 not found (Debian package lua5.4): no ratio\n");
    const std::pair<const char*, const char*> programs[] = {
        {"PascalScript", kPascal}, {"C++Script", kCpp}, {"JScript", kJs}, {"BasicScript", kBasic}};
    for (const auto& [language, text] : programs) {
        int answer = 0;
        double ours = RunOurs(language, text, answer);
        if (ours < 0)
            continue;
        if (lua > 0)
            std::printf("%-13s %8.3f s  (x = %d)  ours / Lua = %.1f\n", language, ours, answer, ours / lua);
        else
            std::printf("%-13s %8.3f s  (x = %d)\n", language, ours, answer);
    }
    return 0;
}
