// The cost of showing a menu of 8 text choices on a 640 x 480 24-bit surface
// (the three choice surfaces rendered, the choices placed and drawn) beside
// the cost of typing the same texts as one message in the same run; the
// ratio is printed at the end.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "graphics/surface.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"
#include "text/choices.h"
#include "text/glyphs.h"
#include "text/message_text.h"
#include "text/text_records.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kMenuSurface = 1;
constexpr int kChoices = 8;
constexpr int kResultVar = 100;

// Eight answers of eight to twelve full-width characters.
std::array<std::string, kChoices> ChoiceTexts() {
    return {korva::Sjis("北の森へ向かって歩き出す"), korva::Sjis("南の港で船を待つ"),
            korva::Sjis("東の塔に登ってみる"),       korva::Sjis("西の町で宿を探す"),
            korva::Sjis("ここで少し休んでいく"),     korva::Sjis("地図をもう一度確かめる"),
            korva::Sjis("仲間に相談してみる"),       korva::Sjis("何もせずに待ってみる")};
}

struct MenuBench {
    MenuBench()
        : host(korva::bench::BenchHostOptions(
              fs::temp_directory_path() / ("korva-bench-choice-" + std::to_string(::getpid())))),
          e(host, korva::KorvaProfile()) {
        e.scriptVars.assign(3000, 0);
        korva::PresetSystemVars(e);
        for (int i = 0; i < 256; ++i)
            e.palette.baseColorTable[static_cast<std::size_t>(i)] =
                0x010101u * static_cast<std::uint32_t>(i);
        ok = korva::CreateKanjiWindow(e, 1600, 1200) == 1;
        korva::Surface& s = e.surfaces[kMenuSurface];
        s.width = 640;
        s.height = 480;
        ok = ok && korva::CreateDIB(e, kMenuSurface, e.palette.dibColorTable, 24) == 1;
        korva::SetChoiceSurfaceBits(e, 24);
        ok = ok && korva::AllocChoiceSurfaces(e, 640, 480) == 1;
        // Each state boxed in its own colour, bold with a shadow.
        for (int reg = 1005; reg <= 1013; reg += 4) {
            korva::SetVar(e, reg, 255);
            korva::SetVar(e, reg + 1, 0);
            korva::SetVar(e, reg + 2, 16 * (reg - 1000));
            korva::SetVar(e, reg + 3, 7);
        }
        korva::SetVar(e, korva::kVarTextSpeed, 0);
        e.choices.startMode = 1; // no mouse to look at
        korva::SetTextArea(e, kMenuSurface, 0, 0, 640, 480);
        for (const std::string& t : ChoiceTexts()) {
            korva::AddTextChoice(e, static_cast<std::int32_t>(message.size()), t);
            message += t + "/";
        }
    }
    korva::HeadlessHost host;
    korva::Engine e;
    std::string message;
    bool ok = false;
};

void BM_Select8TextChoices(benchmark::State& state) {
    MenuBench b;
    if (!b.ok) {
        state.SkipWithError("no work bitmap or surfaces");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(korva::Select(b.e, kResultVar, 0x11, b.e.palette.dibColorTable,
                                               kMenuSurface, 40, 40, 560, 400));
}
BENCHMARK(BM_Select8TextChoices)->Unit(benchmark::kMicrosecond);

// The same eight texts typed at once, one a line, as a message.
void BM_TypeSameTexts(benchmark::State& state) {
    MenuBench b;
    if (!b.ok) {
        state.SkipWithError("no work bitmap or surfaces");
        return;
    }
    korva::SetVar(b.e, korva::kVarTextStyle, 3);
    for (auto _ : state) {
        korva::TextHome(b.e, kMenuSurface);
        korva::SetMessage(b.e, kMenuSurface, b.message);
        korva::SetTextSpeed(b.e);
        benchmark::DoNotOptimize(korva::TextTick(b.e, kMenuSurface));
    }
}
BENCHMARK(BM_TypeSameTexts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    const double menu = reporter.Seconds("BM_Select8TextChoices");
    const double typed = reporter.Seconds("BM_TypeSameTexts");
    if (menu > 0 && typed > 0)
        std::printf("menu of %d text choices: %.1f us, the same texts typed: %.1f us, ratio %.2f\n",
                    kChoices, menu * 1e6, typed * 1e6, menu / typed);
    return 0;
}
