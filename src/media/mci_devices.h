// The media devices scripts drive: CD audio, MIDI sequencer and movie
// players, each opened under a device id (and an alias), playing into the
// host's mixer, and sending its completion notice to the main window when a
// play that asked for one ends. Errors are the system's media error codes,
// each with its text in one table.
#pragma once

#include "platform/audio_mixer.h"
#include "platform/media/cd_disc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korva {

struct Engine;

// Completion notice codes (the notice's wparam; its lparam is the device id).
constexpr std::uint32_t kMciNotifySuccessful = 1;
constexpr std::uint32_t kMciNotifySuperseded = 2;
constexpr std::uint32_t kMciNotifyAborted = 4;
constexpr std::uint32_t kMciNotifyFailure = 8;

// Time formats.
constexpr std::uint32_t kMciFormatMilliseconds = 0;
constexpr std::uint32_t kMciFormatMsf = 2;
constexpr std::uint32_t kMciFormatTmsf = 10;

// Error codes, one line each; MciErrorText has their texts.
constexpr std::uint32_t kMciErrInvalidDeviceId = 257;
constexpr std::uint32_t kMciErrHardware = 262;
constexpr std::uint32_t kMciErrInvalidDeviceName = 263;
constexpr std::uint32_t kMciErrOutOfMemory = 264;
constexpr std::uint32_t kMciErrDeviceOpen = 265;
constexpr std::uint32_t kMciErrFileNotFound = 275;
constexpr std::uint32_t kMciErrDeviceNotReady = 276;
constexpr std::uint32_t kMciErrOutOfRange = 282;
constexpr std::uint32_t kMciErrDuplicateAlias = 289;
constexpr std::uint32_t kMciErrBadTimeFormat = 293;
constexpr std::uint32_t kMciErrInvalidFile = 296;
constexpr std::uint32_t kMciErrNoWindow = 346;

// The text of an error code (Shift-JIS); none for a code the table lacks.
std::optional<std::string> MciErrorText(std::uint32_t code);

enum class MciDeviceType { CdAudio, Sequencer, Video };

struct MciDevice {
    std::uint32_t id = 0;
    MciDeviceType type = MciDeviceType::CdAudio;
    std::string alias;
    std::uint32_t timeFormat = kMciFormatMsf;
    DiscImage disc;      // CD audio
    std::string element; // the file (Shift-JIS Windows path) of a sequencer or movie
    AudioMixer::StreamId stream = 0;
    bool notifyPending = false;         // the play asked for a notice that is still to come
    std::unique_ptr<AudioStream> ready; // a sequencer's sound, made at the open
};

struct MciDevices {
    std::vector<MciDevice> open;
    std::uint32_t nextId = 1;
};

// Opens the CD audio device of a drive ("Q:"; empty: the first CD-ROM drive
// of the drive table) under `alias`; the disc is read at the open. 0 or an
// error; the id goes to `id`.
std::uint32_t MciOpenCdAudio(Engine& e, const std::string& alias, const std::string& element,
                             std::uint32_t& id);
// Opens a MIDI file (a Windows path) as a sequencer.
std::uint32_t MciOpenSequencer(Engine& e, const std::string& file, std::uint32_t& id);
std::uint32_t MciClose(Engine& e, std::uint32_t id);
std::uint32_t MciSetTimeFormat(Engine& e, std::uint32_t id, std::uint32_t format);
// CD audio: from/to in the device's time format (none: the disc's start or
// end). A sequencer plays from its start. `notify`: a notice at the end.
std::uint32_t MciPlay(Engine& e, std::uint32_t id, std::optional<std::uint32_t> from,
                      std::optional<std::uint32_t> to, bool notify);
std::uint32_t MciStop(Engine& e, std::uint32_t id);

enum class MciStatusItem { Length = 1, Position = 2, NumberOfTracks = 3 };
// CD audio: the track count, or a track's position or length in the device's
// time format (track 0: the whole disc).
std::uint32_t MciStatus(Engine& e, std::uint32_t id, MciStatusItem item, std::uint32_t track,
                        std::uint32_t& value);

// Posts the notices of plays that have ended; run on every engine timer.
void PollMciNotices(Engine& e);
// Every device closed (program end).
void CloseAllMciDevices(Engine& e);

} // namespace korva
