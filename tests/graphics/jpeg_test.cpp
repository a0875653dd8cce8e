// The JPEG decoder on files from libjpeg's encoder: its arithmetic pinned on
// DC-only and single-coefficient blocks, every supported sampling layout
// near the source picture and the same from run to run, restart markers,
// the refused layouts with their codes, files cut short or made hostile, and
// the load through the 24-bit image loader.
#include "fixtures/jpeg_writer.h"
#include "graphics/fill_copy_support.h"
#include "graphics/image_load.h"
#include "graphics/jpeg_decode.h"
#include "graphics/window_blit.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace korva::test {
namespace {

using fixtures::BmpPicture;
using fixtures::EncodeJpeg;
using fixtures::EncodeJpegCoefficients;
using fixtures::JpegCoefficients;
using fixtures::JpegLayout;
using fixtures::JpegOptions;
using Bytes = std::vector<std::uint8_t>;

// Result of one decode: the return code and the DIB bytes, a 40-byte header followed by the pixel
// rows. The accessors index straight into dib, and a refused file leaves it empty, so check code
// before calling them.
struct Decoded {
    int code = -1;
    Bytes dib;
    // Width and height come from the little-endian fields at header offsets 4 and 8. Only the low
    // 16 bits are read, enough for the small pictures used here.
    int Width() const { return static_cast<int>(dib[4] | dib[5] << 8); }
    int Height() const { return static_cast<int>(dib[8] | dib[9] << 8); }
    // Image pixel (x, y) from the top, as 0x00RRGGBB.
    std::uint32_t At(int x, int y) const {
        // DIB rows are padded to a multiple of 4 bytes: 37 pixels take 111 bytes, stored as 112.
        const int rowBytes = (3 * Width() + 3) / 4 * 4;
        // Rows are stored bottom-up, so y = 0 is the last row in the buffer.
        const std::uint8_t* p = dib.data() + 40 + (Height() - 1 - y) * rowBytes + 3 * x;
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }
};

Decoded Decode(const Bytes& file) {
    Decoded d;
    d.code = JpegDecode(file, d.dib);
    return d;
}

// A smooth picture with a few edges, the kind JPEG keeps well.
BmpPicture Smooth(int w, int h) {
    BmpPicture b;
    b.width = w;
    b.height = h;
    b.bitCount = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red rises from 40 to 220 across the picture and green falls from 200 to 50 down it.
            // The max keeps the divisor at 1 for a picture one pixel wide or high.
            const int r = 40 + 180 * x / std::max(1, w - 1);
            const int g = 200 - 150 * y / std::max(1, h - 1);
            // Blue supplies the edges: a checkerboard of 12-pixel squares, which do not line up
            // with the 8-pixel JPEG blocks.
            const int bl = (x / 12 + y / 12) % 2 ? 60 : 190;
            b.pixels.push_back(static_cast<std::uint32_t>(r << 16 | g << 8 | bl));
        }
    return b;
}

// Builds a coefficient image with zeroed blocks and a quantiser of 1 everywhere but the DC entry,
// so a test controls exactly what reaches the IDCT. Sizes round up to whole blocks: 40 x 16 gives
// 5 x 2 = 10.
JpegCoefficients Blocks(int w, int h, std::uint16_t q0) {
    JpegCoefficients c;
    c.width = w;
    c.height = h;
    c.blocks.assign(static_cast<std::size_t>(((w + 7) / 8) * ((h + 7) / 8)), {});
    c.quant.fill(1);
    c.quant[0] = q0;
    return c;
}

TEST(JpegDecodeTest, DcOnlyBlocksFollowTheLevelShiftThroughThePredictor) {
    struct Case {
        std::uint16_t q0;
        std::int16_t dc;
        std::uint32_t grey;
    };
    // The Y predictor starts at 1024 / q0, exact only when q0 divides 1024.
    const Case cases[] = {{16, 0, 128},  {10, 0, 127},  {200, 0, 125}, {16, 5, 138},
                          {3, -200, 52}, {1, -1024, 0}, {1, 1023, 255}};
    // The expected grey is ((1024 / q0 + dc) * q0) / 8 with truncating division. For q0 = 10, dc =
    // 0: 102 * 10 = 1020, giving 127. For q0 = 3, dc = -200: (341 - 200) * 3 = 423, giving 52.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "q0 " << c.q0 << " dc " << c.dc);
        JpegCoefficients img = Blocks(8, 8, c.q0);
        img.blocks[0][0] = c.dc;
        const Decoded d = Decode(EncodeJpegCoefficients(img));
        // Must be an ASSERT: At would read from an empty buffer if the decode had failed.
        ASSERT_EQ(d.code, kJpegDecoded);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(d.At(x, y), c.grey * 0x010101u);
    }
}

TEST(JpegDecodeTest, SingleCoefficientBlocksFollowTheIntegerIdct) {
    // A horizontal (natural index 1) or vertical (index 8) first harmonic
    // over a DC of 128: the columns or rows take ((32768 + k a) >> 5) >> 3
    // with k the integer cosines 44, 38, 25, 9, -9, -25, -38, -44.
    const int k[8] = {44, 38, 25, 9, -9, -25, -38, -44};
    for (const int index : {1, 8}) {
        for (const int a : {100, -100, 37, -250}) {
            SCOPED_TRACE(testing::Message() << "index " << index << " a " << a);
            // A q0 of 16 divides 1024 exactly, so the untouched DC stands for grey 128 and only
            // the chosen coefficient moves the pixels.
            JpegCoefficients img = Blocks(8, 8, 16);
            img.blocks[0][static_cast<std::size_t>(index)] = static_cast<std::int16_t>(a);
            const Decoded d = Decode(EncodeJpegCoefficients(img));
            ASSERT_EQ(d.code, kJpegDecoded);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int j = index == 1 ? x : y;
                    // With a = 100 at j = 0: 32768 + 4400 = 37168, >> 5 is 1161, >> 3 is 145.
                    const int v = std::clamp(((32768 + k[j] * a) >> 5) >> 3, 0, 255);
                    EXPECT_EQ(d.At(x, y), static_cast<std::uint32_t>(v) * 0x010101u)
                        << x << "," << y;
                }
        }
    }
    // 1200 (600 by a quantiser of 2): the copy 32 x 1200 wraps in 16 bits,
    // so the columns are not the clamped 255 a wider product would give.
    JpegCoefficients img = Blocks(8, 8, 16);
    // 32 x 1200 = 38400 becomes -27136 in 16 bits. A wide product would give 32768 + 44 x 1200 =
    // 85568 in the first column, which shifts down to 334 and clamps to 255; the expected value
    // there is 78.
    img.quant[1] = 2;
    img.blocks[0][1] = 600;
    const Decoded d = Decode(EncodeJpegCoefficients(img));
    const std::uint32_t want[8] = {78, 50, 245, 170, 85, 10, 205, 177};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(d.At(x, y), want[x] * 0x010101u) << x << "," << y;
}

TEST(JpegDecodeTest, RestartMarkersResetThePredictorsAndChangeNothing) {
    JpegCoefficients img = Blocks(40, 16, 12);
    const std::int16_t dcs[] = {5, -3, 7, 0, 40, -60, 2, 9, -1, 11};
    // DC values are coded as differences from the previous block, so varied ones expose a
    // predictor that is not reset at a marker. Index 9 adds a growing AC term, so the blocks carry
    // more than a DC value.
    for (std::size_t i = 0; i < img.blocks.size(); ++i) {
        img.blocks[i][0] = dcs[i % std::size(dcs)];
        img.blocks[i][9] = static_cast<std::int16_t>(i * 3);
    }
    const Decoded plain = Decode(EncodeJpegCoefficients(img));
    ASSERT_EQ(plain.code, kJpegDecoded);
    // With one block per MCU, an interval of 1 restarts between all the blocks, while 3 leaves a
    // short last interval of one block out of ten.
    for (const int interval : {1, 3}) {
        img.restartInterval = interval;
        const Decoded restarted = Decode(EncodeJpegCoefficients(img));
        EXPECT_EQ(restarted.code, kJpegDecoded);
        EXPECT_EQ(restarted.dib, plain.dib) << interval;
    }
    const BmpPicture b = Smooth(64, 40);
    const Decoded photo = Decode(EncodeJpeg(b));
    // At 64 x 40 with 2 x 2 sampling there are 4 x 3 MCUs of 16 x 16. An interval of 7 therefore
    // puts its restart in the middle of a row, and all three predictors must reset there.
    EXPECT_EQ(Decode(EncodeJpeg(b, {JpegLayout::Color2x2, 90, 2})).dib, photo.dib);
    EXPECT_EQ(Decode(EncodeJpeg(b, {JpegLayout::Color2x2, 90, 7})).dib, photo.dib);
}

struct LayoutCase {
    // Becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char* what;
    JpegLayout layout;
    int w, h;
};

class JpegLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(JpegLayoutTest, DecodesNearTheSourceAndTheSameEveryTime) {
    const LayoutCase& c = GetParam();
    const BmpPicture b = Smooth(c.w, c.h);
    const Bytes file = EncodeJpeg(b, {c.layout, 95});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.code, kJpegDecoded);
    EXPECT_EQ(d.Width(), c.w);
    EXPECT_EQ(d.Height(), c.h);
    // Compares the whole buffer, header and row padding included, so bytes left unset or state
    // kept from the previous decode would show up.
    EXPECT_EQ(Decode(file).dib, d.dib);
    const bool grey = c.layout == JpegLayout::Grey;
    long total = 0, worst = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const std::uint32_t got = d.At(x, y);
            std::uint32_t want = b.pixels[static_cast<std::size_t>(y * c.w + x)];
            // A grey file keeps only luminance, so the source colour is reduced to it first. The
            // weights 77, 150 and 29 add up to 256, which makes >> 8 the matching division and
            // keeps white at 255.
            if (grey) {
                const std::uint32_t v =
                    ((want >> 16 & 0xFF) * 77 + (want >> 8 & 0xFF) * 150 + (want & 0xFF) * 29) >> 8;
                want = v * 0x010101u;
                EXPECT_EQ(got & 0xFF, got >> 16); // B = G = R
            }
            // Compares blue, green and red separately, so an error in one channel cannot cancel
            // one in another.
            for (int shift = 0; shift <= 16; shift += 8) {
                const long diff = std::labs(static_cast<long>(got >> shift & 0xFF) -
                                            static_cast<long>(want >> shift & 0xFF));
                total += diff;
                worst = std::max(worst, diff);
            }
        }
    // The colour conversion's coefficients are short (1.25, 0.5625, 0.75,
    // 1.5), so colour pictures land a few levels further off than grey ones;
    // a wrong sampling layout or a channel mix-up lands far further.
    const double mean = static_cast<double>(total) / (3.0 * c.w * c.h);
    EXPECT_LT(mean, grey ? 3.0 : 10.0);
    EXPECT_LT(worst, grey ? 40 : 96);
}

// 37 x 23 is a multiple of neither 8 nor 16, so these cases end in partial MCUs on the right and
// at the bottom; 64 x 48 fills its MCUs exactly.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegLayoutTest,
    ::testing::Values(LayoutCase{"grey", JpegLayout::Grey, 37, 23},
                      LayoutCase{"c444", JpegLayout::Color1x1, 37, 23},
                      LayoutCase{"c422", JpegLayout::Color2x1, 37, 23},
                      LayoutCase{"c440", JpegLayout::Color1x2, 37, 23},
                      LayoutCase{"c420", JpegLayout::Color2x2, 37, 23},
                      // No full MCU row: one MCU written 16 wide, one 1 wide, 9 high.
                      LayoutCase{"c420_17x9", JpegLayout::Color2x2, 17, 9},
                      LayoutCase{"c420_exact", JpegLayout::Color2x2, 64, 48}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JpegDecodeTest, OtherProcessesAndLayoutsAreRefusedWithTheirCodes) {
    const BmpPicture b = Smooth(24, 16);
    struct Case {
        const char* what;
        JpegOptions options;
        int code;
    };
    // The options are positional: layout, quality, restart interval, progressive, arithmetic.
    const Case cases[] = {
        {"progressive", {JpegLayout::Color2x2, 90, 0, true, false}, kJpegOtherProcess},
        {"arithmetic", {JpegLayout::Color2x2, 90, 0, false, true}, kJpegOtherProcess},
        {"CMYK", {JpegLayout::Cmyk, 90}, kJpegMalformed},
        {"Cb 2 x 1", {JpegLayout::ChromaWide, 90}, kJpegMalformed},
        {"Y 4 x 1", {JpegLayout::Color4x1, 90}, kJpegMalformed},
    };
    for (const Case& c : cases) {
        // The output starts with old bytes, so the emptiness check proves that a refusal clears
        // it.
        Bytes dib = {1, 2, 3};
        EXPECT_EQ(JpegDecode(EncodeJpeg(b, c.options), dib), c.code) << c.what;
        EXPECT_TRUE(dib.empty()) << c.what;
    }
}

// The offset of the first marker 0xFF m in the file.
std::size_t MarkerAt(const Bytes& f, std::uint8_t m) {
    for (std::size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == m)
            return i;
    // The file's size stands for "not found"; it is not an offset that can be patched.
    return f.size();
}

TEST(JpegDecodeTest, CutAndHostileFilesEndCleanly) {
    const BmpPicture b = Smooth(48, 64);
    const Bytes file = EncodeJpeg(b, {JpegLayout::Color1x1, 90});
    const Decoded full = Decode(file);
    ASSERT_EQ(full.code, kJpegDecoded);

    // Scan data stopping half way: the rows decoded are right, the rest 0.
    const std::size_t scan = MarkerAt(file, 0xDA);
    const Decoded cut = Decode(Bytes(
        file.begin(), file.begin() + static_cast<std::ptrdiff_t>(scan + (file.size() - scan) / 2)));
    ASSERT_EQ(cut.code, kJpegDecoded);
    // Checks just the first and last pixel rows: the first lies well before the cut, and the last
    // belongs to the eighth and final MCU row, which the data no longer reaches.
    for (int x = 0; x < 48; ++x) {
        EXPECT_EQ(cut.At(x, 0), full.At(x, 0));
        EXPECT_EQ(cut.At(x, 63), 0u);
    }

    // Overwrites bytes in place without growing the file, so the range from at onwards must lie
    // inside it.
    auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes f = file;
        std::size_t i = at;
        for (std::uint8_t v : bytes)
            f[i++] = v;
        return f;
    };
    auto inserted = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes f = file;
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(at), bytes);
        return f;
    };
    // Patches count from a segment's 0xFF: the length is at +2 and the contents start at +4. In
    // the frame header, +5 holds height and width and +9 the component count. In a Huffman table,
    // +4 is class and number and +5 starts the counts per code length, so a 3 there asks for three
    // 1-bit codes where two exist.
    const std::size_t sof = MarkerAt(file, 0xC0), dht = MarkerAt(file, 0xC4),
                      dqt = MarkerAt(file, 0xDB);
    struct Case {
        const char* what;
        Bytes f;
        int code;
    };
    const Case cases[] = {
        {"no SOI", Bytes(file.begin() + 2, file.end()), kJpegMalformed},
        {"headers only", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(scan)),
         kJpegMalformed},
        {"EOI before the scan", patched(sof, {0xFF, 0xD9}), kJpegMalformed},
        {"segment longer than the file", patched(dqt + 2, {0xFF, 0xFF}), kJpegMalformed},
        {"segment length 0", patched(dqt + 2, {0x00, 0x00}), kJpegMalformed},
        {"five components", patched(sof + 9, {5}), kJpegMalformed},
        {"frame of 65535 x 65535", patched(sof + 5, {0xFF, 0xFF, 0xFF, 0xFF}), kJpegNoMemory},
        {"Huffman class 2", patched(dht + 4, {0x20}), kJpegMalformed},
        {"Huffman counts past the segment", patched(dht + 5, {0xFF, 0xFF}), kJpegMalformed},
        {"Huffman codes overflowing their length", patched(dht + 5, {3}), kJpegMalformed},
        {"quantiser precision 2", patched(dqt + 4, {0x20}), kJpegMalformed},
        {"quantiser number 4", patched(dqt + 4, {0x04}), kJpegMalformed},
        {"fill bytes before a marker", inserted(dqt, {0xFF, 0xFF}), kJpegDecoded},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(c.f);
        EXPECT_EQ(d.code, c.code) << c.what;
        if (c.code == kJpegDecoded) {
            EXPECT_EQ(d.dib, full.dib) << c.what;
        }
    }
    // Garbage after the headers decodes to something, and stops.
    Bytes noise = Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(scan + 14));
    // The copied 14 bytes are the whole scan header for three components, so the noise begins
    // exactly where the entropy-coded data would. The formula gives the same bytes on each run.
    for (int i = 0; i < 5000; ++i)
        noise.push_back(static_cast<std::uint8_t>(i * 7919 >> 3));
    EXPECT_EQ(Decode(noise).code, kJpegDecoded);
}

class JpegLoadTest : public FillCopyTest {};

TEST_F(JpegLoadTest, TheTwentyFourBitLoaderDrawsJpegsAndLogsRefusals) {
    const BmpPicture b = Smooth(20, 12);
    // The name has no extension, so the loader has to recognise this JPEG by something other than
    // its name.
    WriteGameFile("PHOTO", EncodeJpeg(b, {JpegLayout::Color2x1, 95}));
    WriteGameFile("PROG.JPG", EncodeJpeg(b, {JpegLayout::Color2x2, 90, 0, true, false}));
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 3, 24, 24, 16, 1);
        Paint(s, 0x777777);
        // Shows the plain background across the whole window before the load, since the picture
        // covers just 20 x 12 of the 24 x 16 checked afterwards.
        RefreshWindowRect(e, 3, 0, 0, 24, 16);
        e.images.placement = {3, 2, 0, 0};
        EXPECT_EQ(LoadGrph24(e, "PHOTO", 3, -1, 0), 1);
        EXPECT_EQ(e.images.placement.w, 20);
        EXPECT_EQ(e.images.placement.h, 12);
        // JPEG is lossy, so the surface is compared with a direct decode of the same file and not
        // with the source picture.
        const Decoded d = Decode(EncodeJpeg(b, {JpegLayout::Color2x1, 95}));
        // At returns red in the high byte while surface pixels have blue there, hence SwapRB. A
        // failed ASSERT leaves the probe body only; the box and log checks below still run.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(Px(s, 3 + x, 2 + y), SwapRB(d.At(x, y)));
        EXPECT_EQ(Px(s, 2, 2), 0x777777u);
        EXPECT_TRUE(WindowShows(e, 3, 0, 0, 24, 16));
        EXPECT_EQ(LoadGrph24(e, "PROG.JPG", 3, -1, 0), 0);
    });
    // A refused JPEG makes the load return 0 and writes a log line, but shows the player no
    // message box.
    EXPECT_THAT(BoxTexts(), ::testing::ElementsAre());
    EXPECT_THAT(DebugLines(), ::testing::Contains("JPEG not decoded (code 106): PROG.JPG"));
}

} // namespace
} // namespace korva::test
