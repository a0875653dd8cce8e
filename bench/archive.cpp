// Member lookup in an archive of 10,000 members: through the name index the
// opener builds, and by the linear walk over the directory for comparison.
#include "files/archive.h"
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "files/archive_lookup.h"
#include "fixtures/archive_writer.h"
#include "platform/headless/headless_host.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kMembers = 10000;

std::string MemberName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%07d.DAT", i);
    return name;
}

// A game folder with a three-file archive of kMembers small members, opened
// on a headless host; the folder goes when the benchmark ends.
class ArchiveBench {
  public:
    ArchiveBench()
        : root_(fs::temp_directory_path() / ("korva-bench-" + std::to_string(::getpid()))) {
        std::vector<korva::fixtures::ArchiveMember> members(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            members[static_cast<std::size_t>(i)].name = MemberName(i);
            members[static_cast<std::size_t>(i)].bytes = {static_cast<std::uint8_t>(i)};
        }
        korva::fixtures::ArchiveFiles files = korva::fixtures::BuildArchive(members);
        fs::create_directories(root_ / "GAME");
        Write("KORVA.DAT", files.data);
        Write("KORVA.LST", files.list);
        Write("KORVA.TAG", files.tag);
        host_ = std::make_unique<korva::HeadlessHost>(korva::bench::BenchHostOptions(root_));
        engine_ = std::make_unique<korva::Engine>(*host_, korva::KorvaProfile());
        engine_->paths.exeDir = "C:\\GAME\\";
        ok_ = korva::OpenArchive(*engine_, "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 1) == 1;
    }
    ~ArchiveBench() {
        engine_.reset();
        host_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    bool Ok() const { return ok_; }
    korva::Engine& E() { return *engine_; }

  private:
    void Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(root_ / "GAME" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    fs::path root_;
    std::unique_ptr<korva::HeadlessHost> host_;
    std::unique_ptr<korva::Engine> engine_;
    bool ok_ = false;
};

// Names in lower case, as scripts often write them, spread over the whole
// directory, and one name in eight that is not there.
std::vector<std::string> Queries() {
    std::mt19937 rng(3);
    std::vector<std::string> q(1024);
    for (std::string& name : q) {
        int i = static_cast<int>(rng() % (kMembers + kMembers / 7));
        name = MemberName(i);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return q;
}

void Lookups(benchmark::State& state, bool indexed) {
    ArchiveBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("the archive did not open");
        return;
    }
    if (!indexed)
        bench.E().archive.index.clear(); // the walk over the directory
    const std::vector<std::string> queries = Queries();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const korva::ArchiveEntry* entry =
            korva::FindArchiveMember(bench.E(), queries[i++ & (queries.size() - 1)]);
        found += entry != nullptr;
        benchmark::DoNotOptimize(entry);
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_ArchiveLookupIndexed(benchmark::State& state) {
    Lookups(state, true);
}
BENCHMARK(BM_ArchiveLookupIndexed);

void BM_ArchiveLookupLinear(benchmark::State& state) {
    Lookups(state, false);
}
BENCHMARK(BM_ArchiveLookupLinear);

// Opening the archive: reading both tables and building the index.
void BM_ArchiveOpen(benchmark::State& state) {
    ArchiveBench bench;
    for (auto _ : state) {
        int ok = korva::OpenArchive(bench.E(), "KORVA.DAT", "KORVA.LST", "KORVA.TAG", 1);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ArchiveOpen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
