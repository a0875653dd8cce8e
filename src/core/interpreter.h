// The time-sliced interpreter that runs in the main window's timer message.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

constexpr std::uint16_t kFirstSkippedOpcode = 0x1000;
constexpr std::uint32_t kSliceMs = 55;

// One timer message: the current wait mode decides what the tick does.
void OnEngineTimer(Engine& e);

// Tick counts wrap after 49.7 days; times compare by difference so a wait
// that spans the wrap still ends on time.
bool TimeReached(std::uint32_t now, std::uint32_t t);

// Per-tick engine work; 0 when an event entry failed and the program ends.
int EngineTick(Engine& e);

// Runs instructions for up to one slice; 0 slice over, 1 yield, -1 ending.
int RunSlice(Engine& e);

// The handler preset in every opcode slot.
int UndefinedCommand(Engine& e);

// Every slot to UndefinedCommand.
void ResetOpcodeTable(Engine& e);

// Clears the release history and pushes a release wait (mode 13 or 14).
void BeginReleaseWait(Engine& e, int mode);

} // namespace korva
