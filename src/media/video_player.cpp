// The movie player over the media devices: a movie device opened per play
// in the window of a surface and closed at its end, opened again for each
// repetition.
#include "media/video_player.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "media/mci_devices.h"
#include "media/midi_player.h"

namespace korva {

namespace {

// Plays a movie from settings kept in e.videoState, so that a repetition can open the same movie
// again without its caller. PlayVideo stores them and finds the file, then StartVideo opens the
// device, puts its rectangle and plays, or ProbeVideo just opens and closes it. The end notice
// closes the device and starts it again while CountDownRepeat allows. Every failure after the open
// closes the device before its error is returned.
std::uint32_t PlayFlagsOf(std::int32_t mode) {
    return mode == 0 ? kMciPlayWindow : mode == 1 ? kMciPlayFullScreen : 0;
}

// The window of the parent surface; 0 when it has none (or is no surface).
WindowId ParentWindow(Engine& e, std::int32_t surface) {
    if (surface < 0 || surface >= kSurfaceCount) {
        ReportOnce(e, kLogSurfaceRange,
                   [&] { return "movie surface out of range: " + std::to_string(surface); });
        return 0;
    }
    return e.surfaces[static_cast<std::size_t>(surface)].window;
}

std::uint32_t OpenStoredMovie(Engine& e, std::uint32_t& id) {
    const VideoState& v = e.videoState;
    return MciOpenVideo(e, v.mpeg != 0, v.path, ParentWindow(e, v.surface), id);
}

} // namespace

int PlayVideo(Engine& e, const std::string& name, int probe, std::int32_t surface, std::int32_t x,
              std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t mpeg, std::int32_t mode,
              std::int32_t repeat) {
    VideoState& v = e.videoState;
    v.surface = surface;
    v.x = x;
    v.y = y;
    v.w = w;
    v.h = h;
    v.mpeg = mpeg;
    v.playFlags = PlayFlagsOf(mode);
    v.repeat = repeat;
    // When this finds nothing, the old path stays while the fields above are already new; a movie
    // still playing uses them at its next repetition.
    auto path = FindMediaFile(e, name);
    if (!path)
        return -1;
    v.path = *path;
    return probe == 0 ? StartVideo(e) : ProbeVideo(e);
}

int StartVideo(Engine& e) {
    VideoState& v = e.videoState;
    CloseVideo(e);
    std::uint32_t id = 0;
    if (std::uint32_t err = OpenStoredMovie(e, id))
        return static_cast<int>(err);
    // Stored before the next calls because CloseVideo closes the device named here; a failed put
    // or play would otherwise leave it open.
    v.deviceId = id;
    if (v.w != 0) {
        if (std::uint32_t err = MciPutVideo(e, id, {v.x, v.y, v.w, v.h})) {
            CloseVideo(e);
            return static_cast<int>(err);
        }
    }
    if (std::uint32_t err = MciPlayVideo(e, id, true, v.playFlags)) {
        CloseVideo(e);
        return static_cast<int>(err);
    }
    v.playing = 1;
    return 0;
}

int ProbeVideo(Engine& e) {
    CloseVideo(e);
    std::uint32_t id = 0;
    if (std::uint32_t err = OpenStoredMovie(e, id))
        return static_cast<int>(err);
    e.videoState.deviceId = id;
    CloseVideo(e);
    return 0;
}

void CloseVideo(Engine& e) {
    VideoState& v = e.videoState;
    v.playing = 0;
    if (v.deviceId != 0) {
        MciClose(e, v.deviceId);
        v.deviceId = 0;
    }
}

void OnVideoNotify(Engine& e, std::uint32_t code, std::int32_t id) {
    VideoState& v = e.videoState;
    // A late notice from a device closed in the meantime has another id and is dropped, so it
    // cannot cut off the movie opened after it.
    if (v.deviceId == 0 || static_cast<std::uint32_t>(id) != v.deviceId ||
        code != kMciNotifySuccessful)
        return;
    CloseVideo(e);
    if (!CountDownRepeat(v.repeat))
        return;
    // The error code goes unused here: a repetition that fails leaves the movie closed and playing
    // at 0.
    StartVideo(e);
}

int IsVideoPlaying(Engine& e) {
    return e.videoState.playing;
}

void StopVideo(Engine& e) {
    CloseVideo(e);
}

} // namespace korva
