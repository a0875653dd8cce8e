// Speed of the LZSS decoder and of whole-file loading through the file layer.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "files/file_layer.h"
#include "files/lzss.h"
#include "platform/headless/headless_host.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Script-like data: instruction headers, small operands and Shift-JIS text
// that repeats the way a game's message lines do.
Bytes ScriptLikeData(std::size_t size) {
    // The Japanese lines are spelled as bytes, so the source file's encoding has no influence on
    // the data.
    static const char* const kLines[] = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45",
        "\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93\x56\x8b\x43\x82\xbe\x82\xcb",
        "\x81\x75\x82\xbb\x82\xea\x82\xc5\x82\xe0\x81\x41\x8d\x73\x82\xad\x82\xe6\x81\x76",
        "BG_01.PT1",
        "VOICE_0123.WAV",
        "\x8e\x84\x82\xcd\x92\x6d\x82\xe7\x82\xc8\x82\xa2"};
    // A fixed seed makes the data, and with it the compression ratio, the same on every run.
    std::mt19937 rng(7);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        std::uint16_t opcode = static_cast<std::uint16_t>(0x100 + rng() % 64);
        const char* text = kLines[rng() % 6];
        std::size_t len = std::char_traits<char>::length(text);
        // Record length: 4 header bytes, 6 operand bytes and the text. BG_01.PT1 has 9 characters,
        // so its record is 19 long and the length is stored low byte first as 13 00.
        std::uint16_t total = static_cast<std::uint16_t>(4 + 6 + len);
        for (std::uint8_t b : {std::uint8_t(opcode), std::uint8_t(opcode >> 8), std::uint8_t(total),
                               std::uint8_t(total >> 8)})
            out.push_back(b);
        // The first operand byte can take any value, the other five only 0 to 3, which gives the
        // packer small repeating operands.
        for (int i = 0; i < 6; ++i)
            out.push_back(static_cast<std::uint8_t>(i == 0 ? rng() % 1000 : rng() % 4));
        out.insert(out.end(), text, text + len);
    }
    // The last record usually overshoots; the cut gives the exact size and may fall inside a
    // record.
    out.resize(size);
    return out;
}

// A greedy LZSS encoder over the output positions (hash chains), enough to
// give the decoder realistic references; the engine's own encoder is separate.
Bytes Pack(const Bytes& in) {
    // The limits follow from the two-byte reference: 12 bits of position and 4 bits of length,
    // where 0 to 15 stand for 3 to 18. Trying at most 16 candidates bounds the search on
    // repetitive input.
    constexpr std::size_t kWindow = 4095, kMaxLen = 18, kMinLen = 3, kDepth = 16;
    // head holds the newest position for each hash value and prev links a position to the one
    // before it with the same hash; -1 ends a chain.
    std::vector<std::int64_t> head(1 << 16, -1), prev(in.size(), -1);
    auto hash = [&](std::size_t i) {
        // Reads three bytes, so callers first check that i + 2 is inside the input. Different
        // triples may share a hash, which is harmless because the match loop compares the bytes
        // themselves.
        return ((in[i] << 8) ^ (in[i + 1] << 4) ^ in[i + 2]) & 0xFFFF;
    };
    // Leaves room for the two size fields, filled in at the end when the packed size is known.
    Bytes out(8);
    std::size_t flagPos = 0;
    // Starts as if a group were full, so the first pass opens a flag byte.
    int bit = 8;
    std::size_t i = 0;
    auto insert = [&](std::size_t pos) {
        if (pos + 2 < in.size()) {
            auto h = static_cast<std::size_t>(hash(pos));
            prev[pos] = head[h];
            head[h] = static_cast<std::int64_t>(pos);
        }
    };
    while (i < in.size()) {
        if (bit == 8) {
            // Remembered as an index because out may move in memory as it grows. The flag byte
            // stands ahead of its eight items and is completed as they are added.
            flagPos = out.size();
            out.push_back(0);
            bit = 0;
        }
        std::size_t bestLen = 0, bestPos = 0;
        if (i + kMinLen <= in.size()) {
            std::int64_t cand = head[static_cast<std::size_t>(hash(i))];
            for (std::size_t depth = 0; cand >= 0 && depth < kDepth; ++depth) {
                auto c = static_cast<std::size_t>(cand);
                // A chain runs from newest to oldest, so once one candidate is too far back, all
                // later ones are too.
                if (i - c > kWindow)
                    break;
                std::size_t len = 0;
                // The match may run past i into the bytes it is itself producing. In a long run of
                // one byte, a candidate at distance 1 still matches the full 18.
                while (len < kMaxLen && i + len < in.size() && in[c + len] == in[i + len])
                    ++len;
                // Only a longer match replaces the current one, so the nearest wins a tie.
                if (len > bestLen) {
                    bestLen = len;
                    bestPos = c;
                }
                cand = prev[c];
            }
        }
        if (bestLen >= kMinLen) {
            // The reference holds a slot in the decoder's 4096-byte ring, not a distance. The low
            // 8 bits go in the first byte, the top 4 in the second byte's high half, with the
            // length less 3 below them: slot 0xABC and length 5 give BC A2.
            std::uint32_t p = static_cast<std::uint32_t>((korva::kLzssRingStart + bestPos) & 0xFFF);
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>((p >> 4 & 0xF0) | (bestLen - kMinLen)));
            // Positions inside the match are entered as well, so later matches can begin there.
            for (std::size_t k = 0; k < bestLen; ++k)
                insert(i + k);
            i += bestLen;
        } else {
            // A set bit marks a literal, a clear one a reference; the lowest bit belongs to the
            // group's first item.
            out[flagPos] |= static_cast<std::uint8_t>(1 << bit);
            out.push_back(in[i]);
            insert(i);
            ++i;
        }
        ++bit;
    }
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    // Header, both fields little-endian: the packed size without these 8 bytes, then the unpacked
    // size.
    put(0, static_cast<std::uint32_t>(out.size() - 8));
    put(4, static_cast<std::uint32_t>(in.size()));
    return out;
}

struct Corpus {
    Bytes plain;
    // Initialised from plain, which must therefore stay declared above it.
    Bytes packed = Pack(plain);
    explicit Corpus(Bytes data) : plain(std::move(data)) {
        Bytes check(plain.size());
        // The round trip is checked before any timing, so a packer that breaks the format stops
        // the program and no speed is reported for wrong data.
        if (!korva::LzssDecode(packed, check) || check != plain) {
            std::fprintf(stderr, "bench packer and decoder disagree\n");
            std::abort();
        }
    }
};

const Corpus& TheCorpus() {
    // 4 MiB, packed and checked on the first call only; the benchmarks make that call ahead of
    // their timed loop.
    static Corpus corpus(ScriptLikeData(4 << 20));
    return corpus;
}

// Random bytes do not compress: nearly every group is eight literals.
const Corpus& TheLiteralCorpus() {
    static Corpus corpus = [] {
        std::mt19937 rng(11);
        Bytes data(4 << 20);
        for (std::uint8_t& b : data)
            b = static_cast<std::uint8_t>(rng());
        return Corpus(std::move(data));
    }();
    return corpus;
}

void DecodeCorpus(benchmark::State& state, const Corpus& c) {
    Bytes out(c.plain.size());
    for (auto _ : state) {
        bool ok = korva::LzssDecode(c.packed, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.plain.size()));
    // Packed size over plain size. A block of literals alone comes to about 1.125, since each 8
    // bytes need a flag byte.
    state.counters["ratio"] = static_cast<double>(c.packed.size()) / c.plain.size();
}

void BM_LzssDecode(benchmark::State& state) {
    DecodeCorpus(state, TheCorpus());
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);

void BM_LzssDecodeLiterals(benchmark::State& state) {
    DecodeCorpus(state, TheLiteralCorpus());
}
BENCHMARK(BM_LzssDecodeLiterals)->Unit(benchmark::kMillisecond);

// LoadFile from a temporary game folder on the headless host: mode 0 unpacks,
// mode 2 reads the stored bytes.
void BM_LoadFile(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    const int mode = static_cast<int>(state.range(0));
    fs::path root = fs::temp_directory_path() / ("korva-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "GAME");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the host is created.
    std::ofstream(root / "GAME" / "MAIN.SO4", std::ios::binary)
        .write(reinterpret_cast<const char*>(c.packed.data()), static_cast<long>(c.packed.size()));
    {
        // This inner scope destroys the engine and the host before the folder is removed.
        korva::HeadlessHost host(korva::bench::BenchHostOptions(root));
        korva::Engine e(host, korva::KorvaProfile());
        e.paths.exeDir = "C:\\GAME\\";
        korva::TextBuffer slot;
        for (auto _ : state) {
            // The file on disk is MAIN.SO4, so this load relies on the file layer finding names
            // regardless of case.
            if (korva::LoadFile(e, "main.so4", slot, mode) != 1)
                state.SkipWithError("LoadFile failed");
            benchmark::DoNotOptimize(slot->data());
        }
        // Counts the bytes left in the slot: the unpacked size in mode 0 and the stored size in
        // mode 2, so the two rates measure different amounts per load.
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * slot->size()));
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_LoadFile)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
