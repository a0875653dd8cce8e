// The in-memory StateSnapshot: a GameState image that scripts take, read and
// change value by value, and write to a state file.
//
// Snapshot address x is the 32-bit value at image index x - 1000: 1000 to
// 1999 hold the saved variables 0 to 999, 2000 on the saved variables of the
// same numbers, the addresses above them the name bytes. Outside the image,
// or with no snapshot, reads give 0 and writes are dropped.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

constexpr std::int64_t kSnapshotFirstAddress = 1000;

void FreeStateSnapshot(Engine& e);
// Takes the snapshot from the live variables; 0 when there is no memory.
int SetSaveGame2(Engine& e);
// Bare or GameStateFile form, as the live-state writers; 0 without a snapshot.
int SaveSnapshotRaw(Engine& e, const std::string& path, int prompt);
int SaveSnapshot(Engine& e, const std::string& path, int pack, int prompt);

// `count` times (none when it is 0 or below), stepping both indices after
// each copy. Indices step without wrapping: one that has left its table
// stays outside it.
void SnapshotToVars(Engine& e, std::int32_t address, std::int32_t var, std::int32_t count,
                    std::int32_t addressStep, std::int32_t varStep);
void VarsToSnapshot(Engine& e, std::int32_t var, std::int32_t address, std::int32_t count,
                    std::int32_t varStep, std::int32_t addressStep);
void CopyInSnapshot(Engine& e, std::int32_t from, std::int32_t to, std::int32_t count,
                    std::int32_t fromStep, std::int32_t toStep);

// The value at a snapshot address.
std::int32_t SnapshotValue(Engine& e, std::int64_t address);

} // namespace korva
