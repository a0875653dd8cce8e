/*
 * Builds a complete 24-bit BMP in memory, a 54-byte header followed by the pixel rows, and writes
 * it in one go. The bytes go to a temporary file next to the target, which is renamed only if the
 * write reports no error, so a failed write leaves an earlier picture alone.
 */
#include "platform/bmp_file.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace korva {

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

bool WriteFramebufferBmp(const Framebuffer& fb, const std::filesystem::path& path) {
    auto width = static_cast<std::uint32_t>(fb.width);
    auto height = static_cast<std::uint32_t>(fb.height);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
    std::uint32_t stride = (width * 3 + 3) & ~3u;
    std::uint32_t imageSize = stride * height;
    std::vector<std::uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
    // and a zero height writes no rows.
    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint32_t* line = fb.pixels.data() + static_cast<std::size_t>(row) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>(line[x]));
            out.push_back(static_cast<std::uint8_t>(line[x] >> 8));
            out.push_back(static_cast<std::uint8_t>(line[x] >> 16));
        }
        out.resize(out.size() + (stride - width * 3), 0);
    }
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        // The inner block closes the file before it is renamed.
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file.write(reinterpret_cast<const char*>(out.data()),
                        static_cast<std::streamsize>(out.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

} // namespace korva
