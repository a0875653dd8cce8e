// A bit reader over a bounded memory view, least significant bit of each
// byte first, bytes in order: the coding of the packed 16- and 256-colour
// images and of version 2 pt1 images. Past the end of the view it yields
// zero bits and says so, so a decoder can stop where its data stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korva {

class LsbBitReader {
  public:
    explicit LsbBitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // n (0 to 32) bits as a number, the first bit read the lowest.
    std::uint32_t Bits(int n) {
        if (count_ < n)
            Refill();
        const std::uint32_t v = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
        Skip(n);
        return v;
    }
    std::uint32_t Bit() {
        if (count_ == 0)
            Refill();
        const auto v = static_cast<std::uint32_t>(buffer_ & 1);
        Skip(1);
        return v;
    }
    // The next n (0 to 32) bits without taking them.
    std::uint32_t Peek(int n) {
        if (count_ < n)
            Refill();
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
    }
    void Skip(int n) {
        buffer_ >>= n;
        count_ -= n;
        consumed_ += static_cast<std::uint64_t>(n);
    }
    // A bit beyond the view has been taken: what was read since is zeros.
    bool Exhausted() const { return consumed_ > 8 * static_cast<std::uint64_t>(bytes_.size()); }
    // Bytes of the view taken, the last one partly.
    std::uint64_t BitsTaken() const { return consumed_; }

  private:
    void Refill() {
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
            buffer_ |= byte << count_;
            count_ += 8;
            ++next_;
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t buffer_ = 0;
    int count_ = 0;        // bits held in buffer_
    std::size_t next_ = 0; // next byte to load
    std::uint64_t consumed_ = 0;
};

} // namespace korva
