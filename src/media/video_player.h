// The movie player: one AVI or MPEG movie from disk at a time, shown in a
// window inside a surface's window (or over the main window, full screen),
// played a number of times or for ever, each time from its start.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

struct VideoState {
    std::uint32_t deviceId = 0; // 0 = none open
    std::int32_t playing = 0;
    std::int32_t surface = 0; // the surface whose window is the movie's parent
    std::int32_t mpeg = 0;    // 0 "avivideo", else "mpegvideo"
    std::int32_t repeat = 0;  // 0 for ever, n times in all
    std::string path;         // Shift-JIS Windows path, at most 259 bytes
    // The movie window's client rectangle in the parent; w = 0: none is put.
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t playFlags = 0;
};

// Stores the surface, rectangle, flags and repeat count first, then finds
// the file as the MIDI player does: 0, a media error code, or -1 when no
// file is found (a playing movie goes on then). A probe opens the movie once
// and closes it, stopping the movie that was playing.
int PlayVideo(Engine& e, const std::string& name, int probe, std::int32_t surface, std::int32_t x,
              std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t mpeg, std::int32_t mode,
              std::int32_t repeat);
int StartVideo(Engine& e);
int ProbeVideo(Engine& e);
void CloseVideo(Engine& e);
void OnVideoNotify(Engine& e, std::uint32_t code, std::int32_t id);
int IsVideoPlaying(Engine& e);
// The program's end.
void StopVideo(Engine& e);

} // namespace korva
