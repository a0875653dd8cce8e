// korva-pack-image: a BMP file in, an image file of the engine's own formats
// out. Usage: korva-pack-image FORMAT IN.BMP OUT, FORMAT one of grph256,
// grph16 (paletted BMPs), pt1v0, pt1v1, pt1v2 (any BMP), jpeg.
#include "fixtures/bmp_source.h"
#include "fixtures/jpeg_writer.h"
#include "fixtures/packed_image_writer.h"
#include "fixtures/pt1_writer.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads the whole BMP, encodes it in memory and only then opens the output, so a failed conversion
// leaves an existing OUT untouched. Returns 2 for a wrong command line and 1 when the input, the
// encoding or the output fails.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: korva-pack-image grph256|grph16|pt1v0|pt1v1|pt1v2|jpeg "
                             "IN.BMP OUT\n");
        return 2;
    }
    const std::string format = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    const auto picture = korva::fixtures::ReadBmpPicture(bmp);
    if (!picture) {
        std::fprintf(stderr, "%s: not an uncompressed 1, 4, 8 or 24-bit BMP\n", argv[2]);
        return 1;
    }
    std::vector<std::uint8_t> out;
    try {
        // For the pt1 formats the digit ending the name becomes the first option, so "pt1v2"
        // passes 2.
        if (format == "grph256")
            out = korva::fixtures::EncodeGrph256(*picture);
        else if (format == "grph16")
            out = korva::fixtures::EncodeGrph16(*picture);
        else if (format == "pt1v0" || format == "pt1v1" || format == "pt1v2")
            out = korva::fixtures::EncodePt1(*picture, {format.back() - '0', 0xFFFFFFFF, 0, 0});
        else if (format == "jpeg")
            out = korva::fixtures::EncodeJpeg(*picture);
        else {
            // The name is checked only after the BMP has been read, so an unusable BMP is reported
            // first.
            std::fprintf(stderr, "unknown format %s\n", format.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
        return 1;
    }
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open makes the write fail too, so one test covers both.
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
