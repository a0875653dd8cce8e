/*
 * Compresses a text with the engine's encoder, then overwrites the first header word.
 */
#include "asm/pack_script.h"

#include "files/lzss_encode.h"

#include <stdexcept>

namespace korva {

std::vector<std::uint8_t> PackScript(std::span<const std::uint8_t> text) {
    std::vector<std::uint8_t> block(LzssEncodeBound(text.size()));
    std::uint32_t total = LzssEncode(text, block);
    if (total == 0)
        throw std::length_error("PackScript: the text is too large to pack");
    block.resize(total);
    // The length word leaves out the 8 header bytes, so a block of 100 bytes stores 92, low byte
    // first.
    const std::uint32_t streamLength = total - 8;
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(streamLength >> (8 * i));
    return block;
}

} // namespace korva
