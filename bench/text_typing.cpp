// Speed of typing: characters per second typed into a 24-bit 640 x 480
// surface (plain, bold and shadow, anti-aliased), each beside the raw
// FreeType render rate of the same characters in the same run; the ratios
// are printed at the end. Also the cost of a full-page flush of 400
// full-width characters.
#include "bench_host.h"
#include "core/engine.h"
#include "core/program_profile.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "graphics/surface.h"
#include "platform/glyph_fonts.h"
#include "platform/headless/headless_host.h"
#include "ratio_reporter.h"
#include "text/glyphs.h"
#include "text/message_text.h"
#include "text/text_records.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kChars = 400;
constexpr int kSurface = 1;

// 400 full-width characters of a Japanese text, its 50 distinct ones
// repeated.
std::string PageText() {
    // The text is turned into Shift-JIS, where a full-width character takes two bytes, so the byte
    // counts below are twice the character counts.
    const std::string base =
        korva::Sjis("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当が"
                    "つかぬ。何でも薄暗いじめじめした所でニャーニャー泣");
    std::string out;
    while (out.size() < 2 * kChars)
        out += base;
    // The last copy of the base overshoots and is cut at byte 800. That offset is even, so the cut
    // falls between two characters and never leaves half of one at the end.
    return out.substr(0, 2 * kChars);
}

enum class Style { Plain, BoldShadow, AntiAlias };

// The engine keeps a reference to the headless host, so `host` is declared before `e`: members are
// built in that order and destroyed in reverse. The constructor does not throw on a failed step
// but records it in `ok`, which a benchmark has to test before its loop.
struct TypingBench {
    explicit TypingBench(Style style)
        : host(korva::bench::BenchHostOptions(fs::temp_directory_path() /
                                              ("korva-bench-text-" + std::to_string(::getpid())))),
          e(host, korva::KorvaProfile()) {
        e.scriptVars.assign(3000, 0);
        korva::PresetSystemVars(e);
        // A grey ramp: entry i gets the value i in its three low bytes, for example 128 gives
        // 0x808080.
        for (int i = 0; i < 256; ++i)
            e.palette.baseColorTable[static_cast<std::size_t>(i)] =
                0x010101u * static_cast<std::uint32_t>(i);
        ok = korva::CreateKanjiWindow(e, 1600, 1200) == 1;
        korva::Surface& s = e.surfaces[kSurface];
        s.width = 640;
        s.height = 480;
        ok = ok && korva::CreateDIB(e, kSurface, e.palette.dibColorTable, 24) == 1;
        // The style goes in through the script variable, after PresetSystemVars, so that the
        // preset does not overwrite it. Only BoldShadow sets 3; the anti-aliased style types with
        // 0, like the plain one.
        korva::SetVar(e, korva::kVarTextStyle, style == Style::BoldShadow ? 3 : 0);
        korva::SetVar(e, korva::kVarTextSpeed, 0);
        // This style replaces the font with one asked for at 32 pixels, which is why its row in
        // main is compared with the 32-pixel raw render and not with the 16-pixel one.
        if (style == Style::AntiAlias) {
            e.text.antiAlias = 1;
            e.text.font = host.Fonts().CreateFont(korva::FontRequest{-32, 128, 0x30, ""});
        }
        korva::SetTextArea(e, kSurface, 0, 0, 640, 480);
        text = PageText();
    }
    korva::HeadlessHost host;
    korva::Engine e;
    std::string text;
    bool ok = false;
};

// Each iteration goes back to the home position and sets the message again, since the tick before
// has used it up. Each one is credited with all 400 characters, so the rate holds only while a
// single TextTick types the whole page; the text speed of 0 set by TypingBench belongs to that.
void Typing(benchmark::State& state, Style style) {
    TypingBench b(style);
    if (!b.ok) {
        state.SkipWithError("no work bitmap, surface or face");
        return;
    }
    for (auto _ : state) {
        korva::TextHome(b.e, kSurface);
        korva::SetMessage(b.e, kSurface, b.text);
        korva::SetTextSpeed(b.e);
        benchmark::DoNotOptimize(korva::TextTick(b.e, kSurface));
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}

// The same characters straight from FreeType at the same size, no cache.
void RawRender(benchmark::State& state, int pixelSize) {
    // The source is made outside the loop, so opening the face is not part of the measured time.
    auto source = korva::MakeFreeTypeSource(korva::FontOptions{});
    if (!source->HasFace()) {
        state.SkipWithError("no face");
        return;
    }
    const std::string text = PageText();
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            // The lead byte becomes the high half of the code: 0x82 and 0xA0 give 0x82A0. Both go
            // through uint8_t first because char may be signed, and a sign-extended trail byte
            // would set all the high bits.
            const auto code = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) << 8 |
                                                         static_cast<std::uint8_t>(text[i + 1]));
            benchmark::DoNotOptimize(source->Render(korva::FaceKind::Gothic, pixelSize, code));
        }
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}

void BM_TypePlain(benchmark::State& s) {
    Typing(s, Style::Plain);
}
void BM_TypeBoldShadow(benchmark::State& s) {
    Typing(s, Style::BoldShadow);
}
void BM_TypeAntiAlias(benchmark::State& s) {
    Typing(s, Style::AntiAlias);
}
void BM_RawRender16(benchmark::State& s) {
    RawRender(s, 16);
}
void BM_RawRender32(benchmark::State& s) {
    RawRender(s, 32);
}
BENCHMARK(BM_TypePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeBoldShadow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAntiAlias)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRender16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRender32)->Unit(benchmark::kMicrosecond);

// A whole page at once, as the message flush draws it (preset style).
void BM_FlushPage(benchmark::State& state) {
    TypingBench b(Style::BoldShadow);
    if (!b.ok) {
        state.SkipWithError("no work bitmap, surface or face");
        return;
    }
    // The same steps as in Typing, but TextFlush draws the page and no text speed is applied.
    for (auto _ : state) {
        korva::TextHome(b.e, kSurface);
        korva::SetMessage(b.e, kSurface, b.text);
        korva::TextFlush(b.e, kSurface);
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_FlushPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    korva::bench::RatioReporter reporter;
    if (!korva::bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // Characters per second from the seconds of one page: 0.002 s gives 400 / 0.002 = 200000. A
    // benchmark that did not run has 0 seconds and gets the rate 0, which avoids a division by
    // zero.
    auto rate = [&](const char* name) {
        const double s = reporter.Seconds(name);
        return s > 0 ? kChars / s : 0.0;
    };
    const struct {
        const char* typed;
        const char* raw;
        const char* label;
    } rows[] = {{"BM_TypePlain", "BM_RawRender16", "plain"},
                {"BM_TypeBoldShadow", "BM_RawRender16", "bold+shadow"},
                {"BM_TypeAntiAlias", "BM_RawRender32", "anti-alias"}};
    // A row needs both of its benchmarks, so a command-line filter that leaves out either one
    // drops the row.
    for (const auto& r : rows)
        if (rate(r.typed) > 0 && rate(r.raw) > 0)
            std::printf("%-12s typed %10.0f chars/s, raw FreeType %10.0f chars/s, ratio %.2f\n",
                        r.label, rate(r.typed), rate(r.raw), rate(r.typed) / rate(r.raw));
    if (const double flush = reporter.Seconds("BM_FlushPage"); flush > 0)
        std::printf("full-page flush of %d full-width characters: %.1f us\n", kChars, flush * 1e6);
    return 0;
}
