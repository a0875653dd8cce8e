#include "files/lzss_encode.h"

#include "files/lzss.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace korva {

namespace {

constexpr int kN = static_cast<int>(kLzssRingSize); // ring size
constexpr int kF = static_cast<int>(kLzssMaxMatch); // longest match
constexpr int kThreshold = 2;                       // a match is coded from 3 bytes on
constexpr int kNil = kN;                            // no node
constexpr int kFirstWrite = kN - kF;                // 0xFEE

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first i in 1..kF-1 where a[i] != b[i], or kF when bytes 1 to 17 all
// agree (byte 0 always does: both strings hang in the tree of that byte).
int FirstDifference(const std::uint8_t* a, const std::uint8_t* b) {
    if constexpr (std::endian::native == std::endian::little) {
        for (int at = 1; at < 17; at += 8) {
            std::uint64_t diff = Load64(a + at) ^ Load64(b + at);
            if (diff != 0)
                return at + std::countr_zero(diff) / 8;
        }
        return a[17] != b[17] ? 17 : kF;
    } else {
        for (int i = 1; i < kF; ++i)
            if (a[i] != b[i])
                return i;
        return kF;
    }
}

// The ring with its search trees. Positions kN to kN + kF - 2 mirror 0 to
// kF - 2, so a comparison of kF bytes never wraps. The trees hold ring
// positions; rson[kN + 1 + c] is the root of the tree of first byte c.
struct Encoder {
    std::array<std::uint8_t, kN + kF - 1> ring;
    std::array<std::uint16_t, kN + 1> lson;
    std::array<std::uint16_t, kN + 257> rson;
    std::array<std::uint16_t, kN + 1> dad;
    int matchPosition = 0;
    int matchLength = 0;

    void Init() {
        const LzssRing& prefill = LzssPrefill();
        std::copy(prefill.begin(), prefill.end(), ring.begin());
        std::copy(prefill.begin(), prefill.begin() + (kF - 1), ring.begin() + kN);
        for (int i = kN + 1; i <= kN + 256; ++i)
            rson[i] = kNil;
        for (int i = 0; i < kN; ++i)
            dad[i] = kNil;
    }

    void Put(int s, std::uint8_t c) {
        ring[s] = c;
        if (s < kF - 1)
            ring[s + kN] = c;
    }

    // Inserts the string at r into its tree and leaves the longest match met
    // on the way (the first of equal length) in matchPosition/matchLength. A
    // full-length match takes the old node's place in the tree.
    void Insert(int r) {
        const std::uint8_t* key = &ring[r];
        int cmp = 1;
        int p = kN + 1 + key[0];
        rson[r] = lson[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] == kNil) {
                    rson[p] = static_cast<std::uint16_t>(r);
                    dad[r] = static_cast<std::uint16_t>(p);
                    return;
                }
                p = rson[p];
            } else {
                if (lson[p] == kNil) {
                    lson[p] = static_cast<std::uint16_t>(r);
                    dad[r] = static_cast<std::uint16_t>(p);
                    return;
                }
                p = lson[p];
            }
            int i = FirstDifference(key, &ring[p]);
            if (i < kF)
                cmp = key[i] - ring[p + i];
            if (i > matchLength) {
                matchPosition = p;
                matchLength = i;
                if (i >= kF)
                    break;
            }
        }
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = static_cast<std::uint16_t>(r);
        dad[rson[p]] = static_cast<std::uint16_t>(r);
        // A root's only child hangs on its right, so lson is never indexed
        // past the ring positions here.
        if (rson[dad[p]] == p)
            rson[dad[p]] = static_cast<std::uint16_t>(r);
        else
            lson[dad[p]] = static_cast<std::uint16_t>(r);
        dad[p] = kNil;
    }

    void Delete(int p) {
        if (dad[p] == kNil)
            return; // not in a tree
        int q;
        if (rson[p] == kNil) {
            q = lson[p];
        } else if (lson[p] == kNil) {
            q = rson[p];
        } else {
            q = lson[p];
            if (rson[q] != kNil) {
                do {
                    q = rson[q];
                } while (rson[q] != kNil);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = static_cast<std::uint16_t>(q);
            }
            rson[q] = rson[p];
            dad[rson[p]] = static_cast<std::uint16_t>(q);
        }
        dad[q] = dad[p];
        if (rson[dad[p]] == p)
            rson[dad[p]] = static_cast<std::uint16_t>(q);
        else
            lson[dad[p]] = static_cast<std::uint16_t>(q);
        dad[p] = kNil;
    }
};

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

std::uint32_t LzssEncode(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest) {
    if (source.size() > 0xFFFFFFFFu || dest.size() < kPackedHeaderSize)
        return 0;
    auto enc = std::make_unique<Encoder>();
    enc->Init();

    const std::uint8_t* in = source.data();
    const std::uint8_t* const inEnd = in + source.size();
    std::size_t out = kPackedHeaderSize;
    const std::size_t limit = dest.size();

    std::array<std::uint8_t, 17> group{}; // flag byte and up to 8 items of 2 bytes
    std::size_t groupLen = 1;
    unsigned mask = 1;
    auto flush = [&]() {
        if (groupLen > limit - out)
            return false;
        std::copy(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(groupLen),
                  dest.begin() + static_cast<std::ptrdiff_t>(out));
        out += groupLen;
        group[0] = 0;
        groupLen = 1;
        mask = 1;
        return true;
    };

    int s = 0;
    int r = kFirstWrite;
    int len = 0;
    for (; len < kF && in != inEnd; ++len)
        enc->Put(r + len, *in++);
    for (int i = 1; i <= kF; ++i)
        enc->Insert(r - i);
    enc->Insert(r);

    do {
        if (enc->matchLength > len)
            enc->matchLength = len;
        if (enc->matchLength <= kThreshold) {
            enc->matchLength = 1;
            group[0] |= static_cast<std::uint8_t>(mask);
            group[groupLen++] = enc->ring[r];
        } else {
            group[groupLen++] = static_cast<std::uint8_t>(enc->matchPosition);
            group[groupLen++] = static_cast<std::uint8_t>(((enc->matchPosition >> 4) & 0xF0) |
                                                          (enc->matchLength - (kThreshold + 1)));
        }
        mask <<= 1;
        if (mask == 0x100 && !flush())
            return 0;
        const int lastMatchLength = enc->matchLength;
        int i = 0;
        for (; i < lastMatchLength && in != inEnd; ++i) {
            enc->Delete(s);
            enc->Put(s, *in++);
            s = (s + 1) & (kN - 1);
            r = (r + 1) & (kN - 1);
            enc->Insert(r);
        }
        // The source has ended: the window slides on over what is left.
        for (; i < lastMatchLength; ++i) {
            enc->Delete(s);
            s = (s + 1) & (kN - 1);
            r = (r + 1) & (kN - 1);
            if (--len > 0)
                enc->Insert(r);
        }
    } while (len > 0);
    if (groupLen > 1 && !flush())
        return 0;

    auto total = static_cast<std::uint32_t>(out);
    PutU32(dest.data(), total);
    PutU32(dest.data() + 4, static_cast<std::uint32_t>(source.size()));
    return total;
}

} // namespace korva
