// The media devices scripts drive: CD audio, MIDI sequencer and movie
// players, each opened under a device id (and an alias), playing into the
// host's mixer, and sending its completion notice to the main window when a
// play that asked for one ends. Errors are the system's media error codes,
// each with its text in one table.
#pragma once

#include "media/movie_window.h"
#include "platform/audio_mixer.h"
#include "platform/media/cd_disc.h"
#include "platform/media/video_file.h"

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

// The display flags of a movie's play.
constexpr std::uint32_t kMciPlayWindow = 0x01000000;
constexpr std::uint32_t kMciPlayFullScreen = 0x02000000;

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
    // A movie: its decoder, its window and its play on the host clock.
    std::unique_ptr<VideoFile> movie;
    bool moviePlayed = false; // the decoder has been read: a new play opens the file again
    MovieWindow window;
    bool moviePlaying = false;
    std::uint32_t playStart = 0;    // the host clock at the play
    std::uint32_t displayFlags = 0; // the play's window or full-screen flag
    WindowId shownIn = 0;           // the window showing the pictures (0: none)
    bool picturesLeft = false;      // the decoder had a picture at the last refresh
    // The scaled picture of the moment and where it shows: kept, so that the
    // host draws it over every present of the parent without a decode.
    ChildPicture picture;
};

struct MciDevices {
    std::vector<MciDevice> open;
    std::uint32_t nextId = 1;
    // Playing movies refresh their pictures on a timer of their own on the
    // main window (kMovieTimerId), at their pictures' pace; with none (the
    // timer could not be set) they follow the engine timer.
    bool movieTimer = false;
};

// Opens the CD audio device of a drive ("Q:"; empty: the first CD-ROM drive
// of the drive table) under `alias`; the disc is read at the open. 0 or an
// error; the id goes to `id`.
std::uint32_t MciOpenCdAudio(Engine& e, const std::string& alias, const std::string& element,
                             std::uint32_t& id);
// Opens a MIDI file (a Windows path) as a sequencer.
std::uint32_t MciOpenSequencer(Engine& e, const std::string& file, std::uint32_t& id);
// Opens a movie file (a Windows path) as "avivideo" or "mpegvideo" (the
// same decoders read both); its window is a child of `parent`'s client area,
// hidden until it plays. With no parent the movie plays without pictures.
std::uint32_t MciOpenVideo(Engine& e, bool mpeg, const std::string& file, WindowId parent,
                           std::uint32_t& id);
// Places the movie window: its client rectangle inside the parent.
std::uint32_t MciPutVideo(Engine& e, std::uint32_t id, MovieRect client);
// Plays a movie from its start: in its window (kMciPlayWindow), over the
// main window's client area (kMciPlayFullScreen) or with no picture. The
// notice comes when the movie's duration has passed on the host clock.
std::uint32_t MciPlayVideo(Engine& e, std::uint32_t id, bool notify, std::uint32_t displayFlags);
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

// Posts the notices of plays that have ended; run on every engine timer
// (which shows the movies' pictures too while they have no timer of their
// own).
void PollMciNotices(Engine& e);
// The movies' own timer: each playing movie shows its picture of the moment,
// and the timer is set again for the next picture.
void OnMovieTimer(Engine& e);
// Every device closed (program end).
void CloseAllMciDevices(Engine& e);

// The players' repeat count at the successful end of a play: false when that
// was the last play (1); else true, with any count but 0 (for ever) one
// lower, wrapping at the lowest as script arithmetic does.
inline bool CountDownRepeat(std::int32_t& repeat) {
    if (repeat == 1)
        return false;
    if (repeat != 0)
        repeat = static_cast<std::int32_t>(static_cast<std::uint32_t>(repeat) - 1u);
    return true;
}

} // namespace korva
