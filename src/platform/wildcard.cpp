// File-name wildcards with the rules of the system's folder listings.
#include "platform/file_namespace.h"
#include "platform/sjis.h"

#include <cstdint>
#include <vector>

namespace korva {

namespace {

// Characters as units: a single byte (ASCII upper-cased) or a lead and trail
// byte pair; wildcard tokens lie above every character.
constexpr std::uint32_t kDoubleByte = 0x10000;
constexpr std::uint32_t kStar = 0x20000;    // any run of characters
constexpr std::uint32_t kDosStar = 0x20001; // "*" before a dot: never takes the name's last dot
constexpr std::uint32_t kDosQm = 0x20002;   // "?": one character, or none before a dot or the end
constexpr std::uint32_t kDosDot = 0x20003;  // a dot followed only by wildcards: a dot or the end
constexpr std::uint32_t kDot = '.';

// Splits Shift-JIS text into units so that a trail byte is never folded or compared by itself:
// bytes 83 61 become 0x18361, where folding 61 as an "a" would change the character. A lead byte
// that ends the string stays a single unit.
std::vector<std::uint32_t> Characters(std::string_view s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<std::uint8_t>(s[i]);
        if (IsSjisLead(c) && i + 1 < s.size()) {
            out.push_back(kDoubleByte | c << 8 | static_cast<std::uint8_t>(s[i + 1]));
            ++i;
        } else {
            out.push_back((c >= 'a' && c <= 'z') ? c - 32u : c);
        }
    }
    return out;
}

std::vector<std::uint32_t> PatternTokens(std::string_view pattern) {
    // Only a shortcut: the loop below would give kDosStar, kDosDot, kStar, which also accept every
    // name, with or without a dot.
    if (pattern == "*.*")
        return {kStar};
    std::vector<std::uint32_t> chars = Characters(pattern);
    std::vector<std::uint32_t> out;
    out.reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        std::uint32_t c = chars[i];
        bool nextIsDot = i + 1 < chars.size() && chars[i + 1] == kDot;
        if (c == '*') {
            out.push_back(nextIsDot ? kDosStar : kStar);
        } else if (c == '?') {
            out.push_back(kDosQm);
        } else if (c == kDot) {
            // A dot with nothing after it counts too. "a.*" and "a." therefore match the name "a",
            // while "a.t*" keeps a plain dot and does not.
            bool onlyWildcardsAfter = true;
            for (std::size_t j = i + 1; j < chars.size(); ++j)
                if (chars[j] != '*' && chars[j] != '?' && chars[j] != kDot)
                    onlyWildcardsAfter = false;
            out.push_back(onlyWildcardsAfter ? kDosDot : kDot);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

class Matcher {
  public:
    // One memo cell for each pair of positions, both ends included, hence the + 1. The sizes come
    // from p_ and n_, so these must stay declared before memo_.
    Matcher(std::vector<std::uint32_t> pattern, std::vector<std::uint32_t> name)
        : p_(std::move(pattern)), n_(std::move(name)),
          memo_((p_.size() + 1) * (n_.size() + 1), kUnknown) {
        for (std::size_t i = 0; i < n_.size(); ++i)
            if (n_[i] == kDot)
                lastDot_ = i;
    }

    bool Match(std::size_t pi, std::size_t ni) {
        // The reference survives the recursion because memo_ is never resized. Each pair is
        // computed once, which keeps patterns with several stars from taking exponential time.
        std::int8_t& m = memo_[pi * (n_.size() + 1) + ni];
        if (m == kUnknown)
            m = Compute(pi, ni) ? 1 : 0;
        return m == 1;
    }

  private:
    static constexpr std::int8_t kUnknown = -1;

    bool Compute(std::size_t pi, std::size_t ni) {
        bool atEnd = ni == n_.size();
        if (pi == p_.size())
            return atEnd;
        switch (std::uint32_t t = p_[pi]; t) {
        case kStar:
            return Match(pi + 1, ni) || (!atEnd && Match(pi, ni + 1));
        case kDosStar:
            // With "*.", the star stops at the dot of "a.txt", kDosDot takes that dot and "txt" is
            // left over, so only names without an extension match.
            return Match(pi + 1, ni) || (!atEnd && ni != lastDot_ && Match(pi, ni + 1));
        case kDosQm:
            if (atEnd || n_[ni] == kDot)
                return Match(pi + 1, ni);
            return Match(pi + 1, ni + 1);
        case kDosDot:
            if (atEnd)
                return Match(pi + 1, ni);
            return n_[ni] == kDot && Match(pi + 1, ni + 1);
        default:
            return !atEnd && n_[ni] == t && Match(pi + 1, ni + 1);
        }
    }

    std::vector<std::uint32_t> p_, n_;
    std::vector<std::int8_t> memo_;
    // Stays at the largest value when the name has no dot; no position equals it, so kDosStar may
    // then run to the end.
    std::size_t lastDot_ = static_cast<std::size_t>(-1);
};

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    Matcher m(PatternTokens(pattern), Characters(name));
    return m.Match(0, 0);
}

} // namespace korva
