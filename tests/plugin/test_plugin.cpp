// A small image plug-in for the tests, built as a shared module named
// "*.spi". Its format: "KTP" and a kind byte, u16 width, u16 height
// (little-endian), then width x height pixels of three bytes R, G, B, top
// row first. It hands back a 24-bit bottom-up DIB. Kind '1' is a sound
// picture; kind 'S' hands back fewer bits than the header needs; kind 'N'
// hands back nothing. Built without GetPicture (KORVA_TEST_INCOMPLETE) it is
// a module a scan must skip.
#include "graphics/image_plugin_abi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifndef KORVA_TEST_INCOMPLETE
namespace {

std::uint32_t Le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

void* Copy(const void* from, std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p && n)
        std::memcpy(p, from, n);
    return p;
}

} // namespace
#endif

extern "C" {

__attribute__((visibility("default"))) int GetPluginInfo(int, char* buffer, int length) {
    const char text[] = "KTP test pictures";
    if (length <= 0)
        return 0;
    std::strncpy(buffer, text, static_cast<std::size_t>(length));
    buffer[length - 1] = 0;
    return static_cast<int>(std::strlen(buffer));
}

__attribute__((visibility("default"))) int IsSupported(const char*, const unsigned char* head) {
    return std::memcmp(head, "KTP", 3) == 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int GetPictureInfo(const unsigned char*, long, unsigned int,
                                                          void*) {
    return 0;
}

#ifndef KORVA_TEST_INCOMPLETE
__attribute__((visibility("default"))) int GetPicture(const unsigned char* file, long size,
                                                      unsigned int, SpiMemory* info,
                                                      SpiMemory* bits, void*, long) {
    if (size < 8 || file[3] == 'N')
        return 1;
    const std::uint32_t w = Le16(file + 4), h = Le16(file + 6);
    if (static_cast<std::uint64_t>(size) < 8 + 3ull * w * h)
        return 1;
    const std::uint32_t rowBytes = (3 * w + 3) / 4 * 4;
    unsigned char header[40] = {};
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, w);
    put32(8, h);
    header[12] = 1;
    header[14] = 24;
    unsigned char* rows = static_cast<unsigned char*>(std::calloc(rowBytes * h + 1, 1));
    if (!rows)
        return 1;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned char* p = file + 8 + 3 * (y * w + x);
            unsigned char* q = rows + (h - 1 - y) * rowBytes + 3 * x;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    info->data = Copy(header, sizeof header);
    info->size = sizeof header;
    bits->data = rows;
    bits->size = file[3] == 'S' ? rowBytes * h / 2 : rowBytes * h;
    return 0;
}
#endif
}
