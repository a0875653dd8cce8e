// Speed of the LZSS encoder on script-like and on incompressible data, with
// the decoder on the encoder's own blocks beside it; MB = 10^6 source bytes
// per second.
#include "files/lzss_encode.h"
#include "asm/assembler.h"
#include "files/lzss.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An assembled script the way a game's read: message boxes with Japanese
// lines, waits and variable arithmetic, the same phrases coming back.
Bytes ScriptText(std::size_t size) {
    static const char* const kLines[] = {
        "こんにちは、世界。", "今日はいい天気だね。", "「それでも、行くよ」", "私は知らない。",
        "BG_01.PT1",          "VOICE_0123.WAV"};
    // Fixed, so that speeds and ratios from different runs refer to the same bytes.
    std::mt19937 rng(7);
    std::string source;
    Bytes text;
    while (text.size() < size) {
        source.clear();
        // One batch is 2000 groups of a message, a wait and an addition. Batches are assembled and
        // appended until there is enough, so the source string never has to hold the whole script.
        for (int i = 0; i < 2000; ++i) {
            source += ".op 0x033 R:R" + std::to_string(100 + rng() % 20) +
                      ", V:" + std::to_string(rng() % 4) + ", T:\"" + kLines[rng() % 6] + "\"\n";
            // The remainder is taken first, so the waits are 0, 100 and so on up to 900.
            source += "_wait " + std::to_string(rng() % 10 * 100) + "\n";
            source += "_let R" + std::to_string(rng() % 1000) + ", R10 + " +
                      std::to_string(rng() % 50) + "\n";
        }
        Bytes part = korva::AssembleOrDie(source);
        text.insert(text.end(), part.begin(), part.end());
    }
    // Cuts the last batch to the exact size, possibly in the middle of an instruction; the encoder
    // only sees bytes.
    text.resize(size);
    return text;
}

Bytes Noise(std::size_t size) {
    std::mt19937 rng(11);
    Bytes b(size);
    for (auto& c : b)
        c = static_cast<std::uint8_t>(rng());
    return b;
}

// Holds a source and its encoded block. plain must stay declared before block: the block's size is
// computed from plain, because data has already been moved from by then.
struct Input {
    Bytes plain;
    Bytes block;
    explicit Input(Bytes data)
        : plain(std::move(data)), block(korva::LzssEncodeBound(plain.size())) {
        // The buffer starts at the worst-case size and is cut to the length the encoder returns.
        block.resize(korva::LzssEncode(plain, block));
        Bytes check(plain.size());
        // An empty block counts as a failure, just like a block that doesn't decode back to the
        // source. Stopping here keeps a speed from being reported for wrong output.
        if (block.empty() || !korva::LzssDecode(block, check) || check != plain) {
            std::fprintf(stderr, "encoder and decoder disagree\n");
            std::abort();
        }
    }
};

// The first call builds both inputs, 1 MiB each, whichever kind it asks for. Callers do this
// before their timed loop.
const Input& TheInput(int kind) {
    static const Input script(ScriptText(1 << 20));
    static const Input noise(Noise(1 << 20));
    return kind == 0 ? script : noise;
}

void Report(benchmark::State& state, const Input& in) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.plain.size()));
    // The counter is given for one iteration and the library scales it by the iteration count and
    // divides by time. A pass over 1,048,576 bytes adds 1.048576 MB.
    state.counters["MB"] = benchmark::Counter(static_cast<double>(in.plain.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = static_cast<double>(in.block.size()) / in.plain.size();
    state.SetLabel(state.range(0) == 0 ? "script" : "incompressible");
}

void BM_LzssEncode(benchmark::State& state) {
    const Input& in = TheInput(static_cast<int>(state.range(0)));
    // Room for the worst case, allocated once, so noise that grows when encoded still fits.
    Bytes out(korva::LzssEncodeBound(in.plain.size()));
    for (auto _ : state) {
        std::uint32_t n = korva::LzssEncode(in.plain, out);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in);
}
BENCHMARK(BM_LzssEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same blocks decoded, for the two speeds side by side.
void BM_LzssDecodeEncoderBlocks(benchmark::State& state) {
    const Input& in = TheInput(static_cast<int>(state.range(0)));
    Bytes out(in.plain.size());
    for (auto _ : state) {
        bool ok = korva::LzssDecode(in.block, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in);
}
BENCHMARK(BM_LzssDecodeEncoderBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
