// Movies (AVI, MPEG and whatever else the system's decoders read), decoded
// for the movie players: pictures scaled into a client rectangle as 32-bit
// pixels, sound as a stream for the mixer. Only the project's own types
// cross this header.
#pragma once

#include "platform/audio_mixer.h"
#include "platform/host.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korva {

struct VideoInfo {
    int width = 0, height = 0;    // the pictures' own size
    std::uint32_t durationMs = 0; // from the first picture to the end
    double framesPerSecond = 0.0; // the nominal rate (0 when unknown)
    bool hasSound = false;
};

// One open movie. Pictures are read forwards: each call decodes on until the
// picture shown at `ms` (from the start) and scales it into `out`, which the
// caller sizes (width x height > 0; 0x00RRGGBB, top-down). A movie that ends
// or fails to decode part way keeps its last picture.
class VideoFile {
  public:
    virtual ~VideoFile() = default;
    virtual const VideoInfo& Info() const = 0;
    // False once no picture is left at or after `ms` (the movie ended or
    // broke); `out` then keeps the last one drawn.
    virtual bool PictureAt(std::uint32_t ms, Framebuffer& out) = 0;
    // When the picture after the one last drawn starts to show (ms from the
    // start); none when it is not read yet or the movie has no more.
    virtual std::optional<std::uint32_t> NextPictureAt() const = 0;
    // The movie's sound from its start, resampled for the mixer; none when
    // it has no sound or the sound does not open. Owned by the caller.
    virtual std::unique_ptr<AudioStream> OpenSound(std::string* reason) = 0;
};

// None (with a reason) when the file does not open as a movie.
std::unique_ptr<VideoFile> OpenVideoFile(const std::filesystem::path& file, std::string* reason);

} // namespace korva
