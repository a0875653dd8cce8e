// Text expansion: the escapes in script texts replaced by numbers, character
// codes and the contents of string variables, which are expanded in turn.
//
//   $A n   n in decimal          $N n   n in full-width digits
//   $D n   the character code n  $S n   string variable n
//   $P n.m string n from byte m  `n     as $S n
//   $.     removed (kept in message text)
//   $?     "?" (kept as "$?" in message text)
// where n is digits, R digits (a variable) or VR digits (a variable named by
// a variable); the letters in either case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korva {

struct Engine;

// The shared buffer of expanded texts other than file names, NUL included.
constexpr std::size_t kTextBufferSize = 4096;

// Modes: message text keeps the two escapes the text engine reads itself and
// writes a negative $A number as "#-" and its magnitude; every other use is
// plain.
constexpr int kExpandPlain = 0;
constexpr int kExpandMessage = 1;

// String variables inlined at once; a further inline yields nothing. Bytes
// scanned by one expansion, inlined ones counted; the expansion ends there.
// Together they bound the work on a string variable that inlines itself.
constexpr std::size_t kMaxPendingInlines = 64;
constexpr std::size_t kMaxExpansionScan = std::size_t{1} << 20;

// The expansion of `text` as it would stand in a buffer of `bufferSize`
// bytes: at most bufferSize - 1 bytes, never half a double-byte character,
// and ending where the expansion writes a NUL ($D0 for instance). A cut or a
// refused inline is reported once to the debug log.
std::string ExpandText(Engine& e, std::string_view text, int mode,
                       std::size_t bufferSize = kTextBufferSize);

} // namespace korva
