// Speed of the interpreter's dispatch: small script loops run through the
// real slice loop (RunSlice) on a headless host whose instructions cost no
// virtual time, so one slice runs the whole loop until its _end. Lua 5.4
// runs the counter loop on a table field and on a local in the same run,
// and the loops' speeds are printed as fractions of Lua's at the end.
#include "asm/assembler.h"
#include "commands/opcode_map.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/program_profile.h"
#include "core/vm_state.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#if KORVA_BENCH_LUA
#include <lua.hpp>
#endif

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace korva;

constexpr int kLoops = 100000;

class LoopRunner {
  public:
    explicit LoopRunner(const std::string& source) {
        HeadlessOptions options;
        options.modulePath = "C:\\GAME\\KORVA.EXE";
        options.instructionCostMicros = 0;
        host_ = std::make_unique<HeadlessHost>(options);
        engine_ = std::make_unique<Engine>(*host_, KorvaProfile());
        Engine& e = *engine_;
        e.scriptVars.assign(4000, 0);
        ResetOpcodeTable(e);
        FillKorvaOpcodeTable(e);
        e.levels[0].text = AssembleOrDie(source);
        SyncCurrentText(e);
    }

    // Runs the script from its start to its _end.
    void Run() {
        Engine& e = *engine_;
        e.app.closingFlag = 0;
        e.scriptIP = 0;
        e.noYieldCount = 0;
        ResetVmState(e);
        if (RunSlice(e) != -1 || !e.debugLog.lines.empty())
            throw std::runtime_error("the loop did not run to its _end cleanly");
    }

  private:
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<Engine> engine_;
};

void RunLoop(benchmark::State& state, const std::string& body, int bodyInstructions) {
    const std::string source = "_let R10, 0\nloop:\n" + body + "_inc R10\n_if_goto loop, R10 < " +
                               std::to_string(kLoops) + "\n_end\n";
    LoopRunner runner(source);
    const std::int64_t perRun = 2 + std::int64_t{kLoops} * (bodyInstructions + 2);
    std::int64_t instructions = 0;
    for (auto _ : state) {
        runner.Run();
        instructions += perRun;
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

// The cheapest loop: an increment and a conditional jump.
void BM_CounterLoop(benchmark::State& state) {
    RunLoop(state, "", 0);
}
BENCHMARK(BM_CounterLoop)->Unit(benchmark::kMillisecond);

// A loop whose body evaluates a longer expression.
void BM_ExpressionLoop(benchmark::State& state) {
    RunLoop(state, "_let R11, R10 * 3 + R12 - (R10 >> 2) & 0xFFFF\n", 1);
}
BENCHMARK(BM_ExpressionLoop)->Unit(benchmark::kMillisecond);

// Library instructions through their dispatcher: a graph lib sub-command
// beyond its table is skipped without a box.
void BM_LibraryDispatchLoop(benchmark::State& state) {
    RunLoop(state, ".op 0x0D1 D:99, V:1, V:2\n", 1);
}
BENCHMARK(BM_LibraryDispatchLoop)->Unit(benchmark::kMillisecond);

#if KORVA_BENCH_LUA
// The counter loop in Lua: `_inc` then `_if_goto loop, R10 < n`, on a field
// of a table (as ScriptVars is an array the engine indexes) or on a local.
constexpr const char* kLuaTableLoop = "local n = ...\n"
                                      "local t = {i = 0}\n"
                                      "repeat t.i = t.i + 1 until not (t.i < n)\n"
                                      "return t.i\n";
constexpr const char* kLuaLocalLoop = "local n = ...\n"
                                      "local i = 0\n"
                                      "repeat i = i + 1 until not (i < n)\n"
                                      "return i\n";

void RunLua(benchmark::State& state, const char* chunk) {
    std::unique_ptr<lua_State, decltype(&lua_close)> owner(luaL_newstate(), &lua_close);
    lua_State* L = owner.get();
    if (!L || luaL_loadstring(L, chunk) != LUA_OK)
        return state.SkipWithError("the Lua chunk did not load");
    for (auto _ : state) {
        lua_pushvalue(L, -1); // the compiled chunk stays below for the next run
        lua_pushinteger(L, kLoops);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK || lua_tointeger(L, -1) != kLoops)
            return state.SkipWithError("the Lua loop failed");
        lua_pop(L, 1);
    }
}

void BM_LuaTableFieldLoop(benchmark::State& state) {
    RunLua(state, kLuaTableLoop);
}
BENCHMARK(BM_LuaTableFieldLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLocalLoop(benchmark::State& state) {
    RunLua(state, kLuaLocalLoop);
}
BENCHMARK(BM_LuaLocalLoop)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // Every loop runs kLoops rounds, so a ratio of loops per second is the
    // inverse ratio of the times.
    const double table = reporter.Seconds("BM_LuaTableFieldLoop");
    const double local = reporter.Seconds("BM_LuaLocalLoop");
    for (const char* name : {"BM_CounterLoop", "BM_ExpressionLoop", "BM_LibraryDispatchLoop"}) {
        const double t = reporter.Seconds(name);
        if (t <= 0)
            continue;
        std::printf("%-24s %6.1f M loops/s", name, kLoops / t / 1e6);
        if (table > 0)
            std::printf(", %.2fx Lua 5.4 table field (%.1f M/s)", table / t, kLoops / table / 1e6);
        if (local > 0)
            std::printf(", %.2fx Lua 5.4 local (%.1f M/s)", local / t, kLoops / local / 1e6);
        std::printf("\n");
    }
    return 0;
}
