// The metered copy (one chunk per tick, run back to back here) and the copy
// that unpacks a packed source, on a 64 MiB file, beside the system's cp of
// the same file in the same run. Times are wall-clock: copies are I/O.
#include "commands/file_copy.h"
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "files/lzss_encode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves it to the program to declare environ; BM_Cp passes it on so that cp gets this
// process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korva;

// 64 * 1,048,576 = 67,108,864 bytes, so with 1 MiB chunks a metered copy takes 64 of them.
constexpr std::size_t kFileBytes = 64u << 20;
constexpr std::int32_t kChunk = 1 << 20;

struct Setup {
    fs::path root;
    Setup() {
        // Only the folder name is random from run to run. The data below uses a fixed seed, so
        // each run copies the same bytes.
        std::random_device rd;
        root = fs::temp_directory_path() / ("korva-bench-copy-" + std::to_string(rd()));
        fs::create_directories(root / "GAME");
        // Data that packs a little, as game files do: runs and noise.
        std::vector<std::uint8_t> data(kFileBytes);
        std::mt19937 rng(11);
        // In every 192 bytes the first 64 are noise and the other 128 repeat one value, which
        // steps up every 4096 bytes. Bytes 0 to 63 are noise, 64 to 191 are 0, and 192 to 255 are
        // noise again.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = (i / 64) % 3 == 0 ? static_cast<std::uint8_t>(rng())
                                        : static_cast<std::uint8_t>(i / 4096);
        std::ofstream(root / "SRC.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        // The buffer starts at the encoder's bound for this input size and is then cut to the
        // length LzssEncode returns, so SRC.PAK has no unused tail.
        std::vector<std::uint8_t> packed(LzssEncodeBound(data.size()));
        packed.resize(LzssEncode(data, packed));
        std::ofstream(root / "SRC.PAK", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()),
                   static_cast<std::streamsize>(packed.size()));
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The files are made on the first call and removed by Setup's destructor when the program exits
// normally, after main has returned.
Setup& Files() {
    static Setup setup;
    return setup;
}

std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Keeps the smallest time per name: 0.20, 0.15 and 0.18 s leave 0.15. The summary in main
// therefore shows the best copy, while the library's own table averages the iterations.
void Keep(const std::string& name, double seconds) {
    auto [it, added] = Seconds().try_emplace(name, seconds);
    if (!added && seconds < it->second)
        it->second = seconds;
}

// Only copy() lies between the two clock readings. SetIterationTime takes effect because the
// benchmarks are registered with UseManualTime. The byte count is the unpacked size in all three
// cases, so the unpacking copy is rated by what it writes.
template <typename F> void Timed(benchmark::State& state, const char* name, F copy) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        copy();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        Keep(name, s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileBytes);
}

void BM_CopyFileMeter(benchmark::State& state) {
    // The host maps drive C: to the setup folder, so C:\SRC.BIN below is the SRC.BIN that Setup
    // wrote.
    HeadlessHost host(bench::BenchHostOptions(Files().root));
    Engine e(host, KorvaProfile());
    Timed(state, "meter", [&] {
        if (!InitCopyFileMeter(e, "C:\\SRC.BIN", "C:\\METER.BIN", kChunk, 0, 0, 0, 0, 0, 0, 0, 0,
                               0))
            state.SkipWithError("the metered copy did not start");
        // A result of -1 means the copy has more to do; any other value ends the loop. Calling
        // again without a pause leaves the wait between ticks out of the time.
        while (CopyFileMeter(e, 0) == -1) {
        }
    });
}
BENCHMARK(BM_CopyFileMeter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFileExp(benchmark::State& state) {
    HeadlessHost host(bench::BenchHostOptions(Files().root));
    Engine e(host, KorvaProfile());
    Timed(state, "unpack", [&] {
        if (!CopyFileExp(e, "C:\\SRC.PAK", "C:\\UNPACKED.BIN", 0))
            state.SkipWithError("the unpacking copy failed");
    });
}
BENCHMARK(BM_CopyFileExp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Cp(benchmark::State& state) {
    std::string src = (Files().root / "SRC.BIN").string();
    std::string dst = (Files().root / "CP.BIN").string();
    Timed(state, "cp", [&] {
        const char* argv[] = {"cp", src.c_str(), dst.c_str(), nullptr};
        pid_t pid = 0;
        // posix_spawnp looks cp up in PATH and returns an error number, 0 for success. The
        // argument list must end in a null pointer, and the cast is there because the parameter
        // type lacks the const.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cp did not start");
            return;
        }
        int status = 0;
        // Waiting keeps the clock running until cp has exited, and also reaps the child. The
        // measured time thus includes starting the process.
        waitpid(pid, &status, 0);
    });
}
BENCHMARK(BM_Cp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Creates the files before any benchmark runs, and only once the arguments have been accepted.
    Files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = static_cast<double>(kFileBytes) / (1 << 20);
    // Indexing the map adds 0 for a name that never ran, for example one left out by a filter; the
    // tests for s > 0 and cp > 0 below rely on that.
    double cp = Seconds()["cp"];
    for (const char* name : {"meter", "unpack", "cp"}) {
        double s = Seconds()[name];
        if (s > 0)
            std::printf("%-6s %8.1f MB/s%s", name, mb / s, cp > 0 && s > 0 ? "" : "\n");
        // Sizes are equal, so the inverse ratio of times is the ratio of speeds. If cp takes 0.05
        // s and the metered copy 0.10 s, the line shows 640.0 MB/s and 0.50x.
        if (s > 0 && cp > 0)
            std::printf("  (%.2fx cp's speed)\n", cp / s);
    }
    return 0;
}
