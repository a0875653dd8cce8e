#include "asm/pack_script.h"

#include "asm/source_text.h"

#include <algorithm>

namespace korva {

std::vector<std::uint8_t> PackScript(std::span<const std::uint8_t> text) {
    std::vector<std::uint8_t> stream;
    stream.reserve(text.size() + text.size() / 8 + 1);
    for (std::size_t at = 0; at < text.size(); at += 8) {
        const std::size_t count = std::min<std::size_t>(8, text.size() - at);
        // One flag bit per item, lowest bit first; a set bit is a literal.
        stream.push_back(static_cast<std::uint8_t>((1u << count) - 1));
        stream.insert(stream.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                      text.begin() + static_cast<std::ptrdiff_t>(at + count));
    }
    std::vector<std::uint8_t> block;
    block.reserve(stream.size() + 8);
    kas::PutU32(block, static_cast<std::uint32_t>(stream.size()));
    kas::PutU32(block, static_cast<std::uint32_t>(text.size()));
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

} // namespace korva
