/*
 * Holds one in-memory copy of the game image and lets it be used as an array of 32-bit
 * little-endian words, the first at kSnapshotFirstAddress. SetSaveGame2 has to succeed first;
 * until then reads give 0, writes are dropped and saves return 0. The three block copies share
 * CopyLoop, which works out beforehand which copies hit the destination table and passes only
 * those to the single-word accessors. Saving hands the stored image, with any words changed since,
 * to the state file writers.
 */
#include "core/game_state_snapshot.h"

#include "core/engine.h"
#include "core/game_state.h"
#include "core/log_kinds.h"
#include "core/script_vars.h"

#include <algorithm>
#include <new>

namespace korva {

namespace {

// Whole words in the image: with no second variable block, 4260 bytes give 1065, the last 65 lying
// over the name buffer. Without a snapshot the count is 0, so the range checks built on it reject
// every index before the image is dereferenced.
std::int64_t SnapshotValueCount(const Engine& e) {
    return e.stateSnapshot.image ? static_cast<std::int64_t>(e.stateSnapshot.image->size() / 4) : 0;
}

void ReportOutside(Engine& e, std::int64_t address) {
    ReportOnce(e, kLogSnapshotRange,
               e.stateSnapshot.image
                   ? "snapshot address outside the image: " + std::to_string(address)
                   : std::string("snapshot used before one was taken"));
}

void SetSnapshotValue(Engine& e, std::int64_t address, std::int32_t value) {
    std::int64_t index = address - kSnapshotFirstAddress;
    if (index < 0 || index >= SnapshotValueCount(e)) {
        ReportOutside(e, address);
        return;
    }
    auto v = static_cast<std::uint32_t>(value);
    std::uint8_t* p = e.stateSnapshot.image->data() + 4 * index;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds towards minus infinity, where plain division would round towards zero: -7 by 3 gives -((7
// + 2) / 3) = -3, not -2.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { // b > 0
    return -FloorDiv(-a, b);
}

// The copies k of [0, count) that land: those whose destination index
// first + k * step lies in [0, size). The others would only be dropped.
struct Landing {
    std::int64_t first = 0, last = -1; // inclusive
};
Landing LandingCopies(std::int64_t count, std::int64_t first, std::int64_t step,
                      std::int64_t size) {
    if (count <= 0 || size <= 0)
        return {};
    if (step == 0) {
        if (first < 0 || first >= size)
            return {};
        // Every copy overwrites the same value, so only the last one stays;
        // the one before it matters when the last copy reads that value back.
        return {std::max<std::int64_t>(0, count - 2), count - 1};
    }
    // Solves 0 <= first + k * step < size for k. With first -4, step 3 and size 10, lo is 2 and hi
    // is 4, landing on 2, 5 and 8. A negative step swaps which end of the table bounds which side.
    std::int64_t lo = 0, hi = 0;
    if (step > 0) {
        lo = CeilDiv(-first, step);
        hi = FloorDiv(size - 1 - first, step);
    } else {
        lo = CeilDiv(first - (size - 1), -step);
        hi = FloorDiv(first, -step);
    }
    // When nothing lands, last comes out below first, which callers must treat as empty.
    return {std::max<std::int64_t>(lo, 0), std::min(hi, count - 1)};
}

// Runs copy(from index, to index) for every landing copy of a loop that
// steps both indices. The destination table has `toSize` entries, the first
// addressed as `toBase`; dropped(to index) reports copies that fall outside.
template <class Copy, class Dropped>
void CopyLoop(std::int64_t from, std::int64_t to, std::int64_t count, std::int64_t fromStep,
              std::int64_t toStep, std::int64_t toBase, std::int64_t toSize, Copy copy,
              Dropped dropped) {
    if (count <= 0)
        return;
    // The parameters are 64-bit so that the callers' 32-bit steps times k cannot overflow.
    Landing l = LandingCopies(count, to - toBase, toStep, toSize);
    // Reports at most one destination, that of the earliest dropped copy. For 1000 variables, to
    // 996, step 2 and count 5, copies 0 and 1 land and 996 + 2 * 2 = 1000 is reported.
    bool allLand = toStep == 0 ? l.first <= l.last : l.last - l.first + 1 == count;
    if (!allLand)
        dropped(l.first == 0 && l.first <= l.last ? to + (l.last + 1) * toStep : to);
    // Runs in ascending k, so where source and destination overlap, later copies read what earlier
    // ones wrote.
    for (std::int64_t k = l.first; k <= l.last; ++k)
        copy(from + k * fromStep, to + k * toStep);
}

} // namespace

std::int32_t SnapshotValue(Engine& e, std::int64_t address) {
    std::int64_t index = address - kSnapshotFirstAddress;
    if (index < 0 || index >= SnapshotValueCount(e)) {
        ReportOutside(e, address);
        return 0;
    }
    const std::uint8_t* p = e.stateSnapshot.image->data() + 4 * index;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void FreeStateSnapshot(Engine& e) {
    e.stateSnapshot.image.reset();
}

int SetSaveGame2(Engine& e) {
    // The old image is released before the new one is built, so a failed capture leaves no
    // snapshot at all.
    FreeStateSnapshot(e);
    try {
        e.stateSnapshot.image = CaptureGameState(e);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int SaveSnapshotRaw(Engine& e, const std::string& path, int prompt) {
    if (!e.stateSnapshot.image) {
        // The address is ignored here, as the message without an image does not use it.
        ReportOutside(e, 0);
        return 0; // nothing to write; a previous file stays
    }
    return WriteBareStateFile(e, path, *e.stateSnapshot.image, prompt);
}

int SaveSnapshot(Engine& e, const std::string& path, int pack, int prompt) {
    if (!e.stateSnapshot.image) {
        ReportOutside(e, 0);
        return 0;
    }
    return WriteStateImage(e, path, *e.stateSnapshot.image, pack, prompt);
}

void SnapshotToVars(Engine& e, std::int32_t address, std::int32_t var, std::int32_t count,
                    std::int32_t addressStep, std::int32_t varStep) {
    // A source address outside the image still writes its variable, with 0.
    CopyLoop(
        address, var, count, addressStep, varStep, 0,
        static_cast<std::int64_t>(e.scriptVars.size()),
        [&](std::int64_t a, std::int64_t v) { SetVar(e, v, SnapshotValue(e, a)); },
        [&](std::int64_t v) { SetVar(e, v, 0); }); // logs the index
}

void VarsToSnapshot(Engine& e, std::int32_t var, std::int32_t address, std::int32_t count,
                    std::int32_t varStep, std::int32_t addressStep) {
    CopyLoop(
        var, address, count, varStep, addressStep, kSnapshotFirstAddress, SnapshotValueCount(e),
        [&](std::int64_t v, std::int64_t a) { SetSnapshotValue(e, a, GetVar(e, v)); },
        [&](std::int64_t a) { ReportOutside(e, a); });
}

void CopyInSnapshot(Engine& e, std::int32_t from, std::int32_t to, std::int32_t count,
                    std::int32_t fromStep, std::int32_t toStep) {
    CopyLoop(
        from, to, count, fromStep, toStep, kSnapshotFirstAddress, SnapshotValueCount(e),
        [&](std::int64_t a, std::int64_t b) { SetSnapshotValue(e, b, SnapshotValue(e, a)); },
        [&](std::int64_t b) { ReportOutside(e, b); });
}

} // namespace korva
