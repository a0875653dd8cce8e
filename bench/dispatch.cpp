// Speed of the interpreter's dispatch: small script loops run through the
// real slice loop (RunSlice) on a headless host whose instructions cost no
// virtual time, so one slice runs the whole loop until its _end.
#include "asm/assembler.h"
#include "commands/opcode_map.h"
#include "core/engine.h"
#include "core/interpreter.h"
#include "core/program_profile.h"
#include "core/vm_state.h"
#include "platform/headless/headless_host.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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

} // namespace

BENCHMARK_MAIN();
