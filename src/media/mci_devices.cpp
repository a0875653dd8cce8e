// The media devices: opening, time formats, play and stop into the mixer,
// status queries, and the completion notices of ended plays.
#include "media/mci_devices.h"

#include "core/engine.h"
#include "core/sjis_text.h"
#include "platform/file_namespace.h"
#include "platform/media/decoded_audio.h"

#include <algorithm>
#include <memory>

namespace korva {

namespace {

struct ErrorText {
    std::uint32_t code;
    const char* text; // UTF-8 here, Shift-JIS when handed out
};
// Searched from the top by code, so the order of the rows carries no meaning.
constexpr ErrorText kErrorTexts[] = {
    {kMciErrInvalidDeviceId, "無効なデバイス ID が使われました。"},
    {kMciErrHardware, "メディア デバイスのハードウェアにエラーがあります。"},
    {kMciErrInvalidDeviceName, "指定されたデバイスは開かれていないか、認識されません。"},
    {kMciErrOutOfMemory, "この操作を行うためのメモリが足りません。"},
    {kMciErrDeviceOpen, "デバイス名は既に使われています。"},
    {kMciErrFileNotFound, "指定されたファイルが見つかりません。"},
    {kMciErrDeviceNotReady, "デバイスの準備ができていません。"},
    {kMciErrOutOfRange, "指定された値は範囲外です。"},
    {kMciErrDuplicateAlias, "指定された別名は既に使われています。"},
    {kMciErrBadTimeFormat, "指定された時間形式は無効です。"},
    {kMciErrInvalidFile, "ファイルの形式が正しくないか、再生できません。"},
    {kMciErrNoWindow, "表示ウィンドウがありません。"},
};

// The pointer goes into the vector of open devices and holds only until a device is added or
// closed.
MciDevice* Find(Engine& e, std::uint32_t id) {
    for (MciDevice& d : e.mciDevices.open)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Ids run from 1 to 0xFFFF, so the mask loses nothing and CdNotify can compare the notice's id
// with the one it was given at the open.
void Post(Engine& e, std::uint32_t code, std::uint32_t id) {
    e.host.PostMessage(
        {e.app.mainWindow, Msg::MciNotify, code, static_cast<std::int32_t>(id & 0xFFFF)});
}

const char* Kind(MciDeviceType t) {
    return t == MciDeviceType::CdAudio ? "cd" : t == MciDeviceType::Sequencer ? "midi" : "video";
}

// Ends a play: its stream leaves the mixer; a notice still owed goes out as
// `code`.
void EndPlay(Engine& e, MciDevice& d, std::uint32_t code) {
    // Stream 0 stands for no stream. Clearing both the stream and the pending flag makes a second
    // call harmless: one play gives at most one notice.
    if (d.stream)
        e.host.Mixer().Remove(d.stream);
    d.stream = 0;
    if (d.notifyPending)
        Post(e, code, d.id);
    d.notifyPending = false;
}

std::uint32_t AddDevice(Engine& e, MciDevice d, std::uint32_t& id) {
    // Sequencers and movies are added with no alias, so the empty one may occur many times.
    if (!d.alias.empty())
        for (const MciDevice& o : e.mciDevices.open)
            if (o.alias == d.alias)
                return kMciErrDuplicateAlias;
    d.id = e.mciDevices.nextId++;
    // After 0xFFFF the next id is 1; 0 is never handed out.
    if (e.mciDevices.nextId > 0xFFFF)
        e.mciDevices.nextId = 1;
    id = d.id;
    // Growing the vector can move every device, so a pointer from Find must not be kept across an
    // open.
    e.mciDevices.open.push_back(std::move(d));
    return 0;
}

// A second has 75 sectors and a minute 4500. 10000 sectors give 2 minutes, 13 seconds and 25
// frames, packed from the low byte up.
std::uint32_t MsfOf(std::uint32_t sectors) {
    return sectors / 4500 | (sectors / 75 % 60) << 8 | (sectors % 75) << 16;
}

// A position of the device's time format as a disc sector; `to` lets a track
// past the last one mean the disc's end.
std::optional<std::uint32_t> SectorOf(const MciDevice& d, std::uint32_t v, bool to) {
    const DiscImage& disc = d.disc;
    switch (d.timeFormat) {
    case kMciFormatTmsf: {
        // The time counts from the start of the track: 1:02 and 10 frames is 62 * 75 + 10 = 4660
        // sectors into it.
        std::uint32_t track = v & 0xFF;
        std::uint32_t offset = ((v >> 8 & 0xFF) * 60 + (v >> 16 & 0xFF)) * 75 + (v >> 24 & 0xFF);
        // On a disc of 12 tracks, an end at track 13 plays through track 12. As a start, track 13
        // is refused just below.
        if (to && track > disc.tracks.size())
            return disc.End();
        if (track < 1 || track > disc.tracks.size())
            return std::nullopt;
        return disc.tracks[track - 1].start + offset;
    }
    case kMciFormatMsf:
        return ((v & 0xFF) * 60 + (v >> 8 & 0xFF)) * 75 + (v >> 16 & 0xFF);
    default:
        // The product needs 64 bits: from about 57 million milliseconds on, v * 75 no longer fits
        // in 32. 2000 ms is sector 150.
        return static_cast<std::uint32_t>(std::uint64_t{v} * 75 / 1000);
    }
}

std::uint32_t InFormat(const MciDevice& d, std::uint32_t sectors, std::uint32_t track,
                       bool position) {
    // 4650 sectors are 62000 ms, or 1:02:00 as MSF.
    if (d.timeFormat == kMciFormatMilliseconds)
        return static_cast<std::uint32_t>(std::uint64_t{sectors} * 1000 / 75);
    // A track's position in TMSF is its own start, so the track number with zero minutes, seconds
    // and frames says it all. Lengths have no track and stay MSF in this format.
    if (d.timeFormat == kMciFormatTmsf && position)
        return track;
    return MsfOf(sectors);
}

std::uint32_t PlayCd(Engine& e, MciDevice& d, std::optional<std::uint32_t> from,
                     std::optional<std::uint32_t> to, bool notify) {
    // Tested first because the default start below reads the first track.
    if (d.disc.tracks.empty())
        return kMciErrDeviceNotReady;
    std::optional<std::uint32_t> start =
        from ? SectorOf(d, *from, false) : std::optional(d.disc.tracks.front().start);
    std::optional<std::uint32_t> end = to ? SectorOf(d, *to, true) : std::optional(d.disc.End());
    // Everything is checked before EndPlay, so a refused range leaves the current play running. An
    // empty range, start equal to end, is accepted.
    if (!start || !end || *start > *end || *end > d.disc.End())
        return kMciErrOutOfRange;
    // The old play's notice must go out before notifyPending is set for the new one, or the two
    // would be confused.
    EndPlay(e, d, kMciNotifySuperseded);
    d.stream = e.host.Mixer().Add(OpenDiscRange(d.disc, *start, *end), AudioChannel::Cd);
    d.notifyPending = notify;
    e.host.DebugOutput("cd play range: sectors " + std::to_string(*start) + "-" +
                       std::to_string(*end) + " (" +
                       std::to_string(std::uint64_t{*end - *start} * 1000 / 75) + " ms)");
    return 0;
}

// --- Movies -------------------------------------------------------------------

std::unique_ptr<VideoFile> OpenMovie(Engine& e, const std::string& file, std::uint32_t& error) {
    // The error is written only when null is returned, so callers look at it only then.
    auto host = e.host.Files().ToHost(file, false);
    if (!host) {
        error = kMciErrFileNotFound;
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<VideoFile> movie = OpenVideoFile(*host, &reason);
    if (!movie) {
        e.host.DebugOutput("video open: " + file + ": " + reason);
        error = kMciErrInvalidFile;
    }
    return movie;
}

// The window showing a play's pictures and where in it (none when the play
// shows nothing: mode 2, or a window play with no parent).
struct MovieTarget {
    WindowId window = 0;
    MovieRect rect;
    bool fullScreen = false;
};

MovieTarget TargetOf(Engine& e, const MciDevice& d) {
    const VideoInfo& info = d.movie->Info();
    MovieTarget t;
    // Full screen wins when both flags are set. The target is worked out afresh for each picture,
    // so a resized or vanished window is noticed at the next one.
    if (d.displayFlags & kMciPlayFullScreen) {
        if (const Framebuffer* fb = e.host.WindowPixels(e.app.mainWindow))
            t = {e.app.mainWindow, FullScreenRect(fb->width, fb->height, info.width, info.height),
                 true};
    } else if ((d.displayFlags & kMciPlayWindow) && d.window.parent != 0 &&
               e.host.WindowExists(d.window.parent)) {
        t = {d.window.parent, MovieWindowRect(d.window, info.width, info.height), false};
    }
    // A rectangle with no area counts as no window at all, so callers need to test only t.window.
    if (t.rect.Empty())
        return {};
    return t;
}

// The movie window goes away: the window under it paints its own picture
// again.
void HideMovie(Engine& e, MciDevice& d) {
    // The window may have been destroyed since the last picture was drawn in it.
    if (d.shownIn != 0 && e.host.WindowExists(d.shownIn))
        e.host.InvalidateWindow(d.shownIn);
    d.shownIn = 0;
}

void ShowPicture(Engine& e, MciDevice& d, const MovieTarget& t) {
    Framebuffer* fb = e.host.WindowPixels(t.window);
    if (!fb)
        return;
    // Only full screen owns the area around the picture; in a parent window the surroundings
    // belong to the parent.
    if (t.fullScreen)
        BlackenAround(*fb, t.rect);
    DrawMoviePicture(*fb, d.picture, t.rect.x, t.rect.y);
    e.host.PresentWindow(t.window);
    // Remembered so that HideMovie knows what to repaint and MciPaintVideo which movie to redraw.
    d.shownIn = t.window;
}

// One step of a play: the picture of the moment, and the end once the
// movie's duration has passed, or earlier when a damaged movie has run out
// of pictures and sound.
void TickMovie(Engine& e, MciDevice& d) {
    if (!d.moviePlaying || !d.movie)
        return;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const std::uint32_t elapsed = e.host.TimeGetTime() - d.playStart;
    const MovieTarget t = TargetOf(e, d);
    // A play that shows nothing is still decoded (into no pixels), so that
    // a movie that breaks part way is found to end.
    const int width = t.window ? t.rect.width : 0, height = t.window ? t.rect.height : 0;
    // The buffer has the size of the target, because the decoder scales into it and MciPaintVideo
    // compares the two sizes.
    if (d.picture.width != width || d.picture.height != height)
        ResizeFramebuffer(d.picture, width, height);
    const bool picturesLeft = d.movie->PictureAt(elapsed, d.picture);
    if (t.window)
        ShowPicture(e, d, t);
    else
        HideMovie(e, d);
    const std::uint32_t duration = d.movie->Info().durationMs;
    const bool soundLeft = d.stream != 0 && e.host.Mixer().Playing(d.stream);
    // A movie of 5000 ms ends at 5000 even with sound left, and at 3000 only if pictures and sound
    // have both run out. With a duration of 0 only the latter ends it.
    if ((duration == 0 || elapsed < duration) && (picturesLeft || soundLeft))
        return;
    d.moviePlaying = false;
    e.host.DebugOutput("video end");
    // This also takes any remaining sound out of the mixer. The last picture stays up, as shownIn
    // is not cleared here.
    EndPlay(e, d, kMciNotifySuccessful);
}

} // namespace

std::optional<std::string> MciErrorText(std::uint32_t code) {
    for (const ErrorText& t : kErrorTexts)
        if (t.code == code)
            return Sjis(t.text);
    return std::nullopt;
}

std::uint32_t MciOpenCdAudio(Engine& e, const std::string& alias, const std::string& element,
                             std::uint32_t& id) {
    FileNamespace& files = e.host.Files();
    char letter = 0;
    if (element.empty()) {
        // The loop stops at the first CD-ROM drive, as a letter once found fails the condition.
        for (char c = 'A'; c <= 'Z' && !letter; ++c)
            if (files.DriveType(c) == kDriveCdRom)
                letter = c;
    } else if (element.size() == 2 && element[1] == ':') {
        // "q:" and "Q:" are the same drive. An element of any other shape leaves the letter 0 and
        // is refused below.
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(element[0])));
    }
    if (!letter || files.DriveType(letter) != kDriveCdRom)
        return kMciErrInvalidDeviceName;
    MciDevice d;
    d.type = MciDeviceType::CdAudio;
    d.alias = alias;
    // A drive whose disc can't be read still opens, with no tracks; plays and status queries then
    // answer that the device is not ready.
    std::string reason;
    if (auto folder = files.DriveFolder(letter))
        if (auto disc = ReadDiscFolder(*folder, &reason))
            d.disc = std::move(*disc);
    if (!reason.empty())
        e.host.DebugOutput("cd disc " + std::string(1, letter) + ": " + reason);
    return AddDevice(e, std::move(d), id);
}

std::uint32_t MciOpenSequencer(Engine& e, const std::string& file, std::uint32_t& id) {
    auto host = e.host.Files().ToHost(file, false);
    if (!host)
        return kMciErrFileNotFound;
    std::string reason;
    auto stream = OpenMidiFile(*host, FindSoundFont(), &reason);
    // A reason is logged whether or not a stream was made; only a missing stream fails the open.
    if (!reason.empty())
        e.host.DebugOutput("midi open: " + reason);
    if (!stream)
        return kMciErrInvalidFile;
    MciDevice d;
    d.type = MciDeviceType::Sequencer;
    // The Windows path is kept because later plays open the file again from it.
    d.element = file;
    d.ready = std::move(stream);
    e.host.DebugOutput("midi open: " + file);
    return AddDevice(e, std::move(d), id);
}

std::uint32_t MciOpenVideo(Engine& e, bool mpeg, const std::string& file, WindowId parent,
                           std::uint32_t& id) {
    std::uint32_t error = 0;
    std::unique_ptr<VideoFile> movie = OpenMovie(e, file, error);
    if (!movie)
        return error;
    MciDevice d;
    d.type = MciDeviceType::Video;
    d.element = file;
    d.movie = std::move(movie);
    d.window.parent = parent;
    // Both device names go through the same OpenMovie; the mpeg flag changes only the log line.
    const VideoInfo& info = d.movie->Info();
    e.host.DebugOutput(std::string("video open: ") + (mpeg ? "mpegvideo " : "avivideo ") + file +
                       " (" + std::to_string(info.width) + "x" + std::to_string(info.height) +
                       ", " + std::to_string(info.durationMs) + " ms)");
    return AddDevice(e, std::move(d), id);
}

std::uint32_t MciPutVideo(Engine& e, std::uint32_t id, MovieRect client) {
    MciDevice* d = Find(e, id);
    if (!d)
        return kMciErrInvalidDeviceId;
    if (d->type != MciDeviceType::Video)
        return kMciErrHardware;
    // Hiding comes before the new placement so that the window repaints where the picture was.
    // TickMovie then draws at the new place at once, or does nothing when no play is running.
    HideMovie(e, *d);
    d->window.placed = true;
    d->window.placement = client;
    TickMovie(e, *d);
    return 0;
}

std::uint32_t MciPlayVideo(Engine& e, std::uint32_t id, bool notify, std::uint32_t displayFlags) {
    MciDevice* d = Find(e, id);
    if (!d)
        return kMciErrInvalidDeviceId;
    if (d->type != MciDeviceType::Video)
        return kMciErrHardware;
    // The decoder reads forwards only: a second play reads the file again.
    if (d->moviePlayed) {
        // The file is opened again before the current play is ended, so a failure here leaves that
        // play going.
        std::uint32_t error = 0;
        std::unique_ptr<VideoFile> movie = OpenMovie(e, d->element, error);
        if (!movie)
            return error;
        d->movie = std::move(movie);
    }
    EndPlay(e, *d, kMciNotifySuperseded);
    HideMovie(e, *d);
    d->moviePlayed = true;
    d->moviePlaying = true;
    // The clock starts before the sound is opened, and every picture is chosen by the time passed
    // since this moment.
    d->playStart = e.host.TimeGetTime();
    d->displayFlags = displayFlags & (kMciPlayWindow | kMciPlayFullScreen);
    std::string reason;
    // Sound that can't be opened doesn't fail the play: the movie runs silent, and the reason is
    // logged only if the movie claims to have sound.
    if (std::unique_ptr<AudioStream> sound = d->movie->OpenSound(&reason))
        d->stream = e.host.Mixer().Add(std::move(sound), AudioChannel::Video);
    else if (d->movie->Info().hasSound)
        e.host.DebugOutput("video sound: " + reason);
    d->notifyPending = notify;
    const bool windowless = !(d->displayFlags & kMciPlayFullScreen) &&
                            (d->displayFlags & kMciPlayWindow) && d->window.parent == 0;
    e.host.DebugOutput("video play: " + d->element +
                       (windowless ? " (no window to show it in)" : ""));
    // The first picture shows without waiting for a timer. It comes last because it can already
    // end the play, which needs the stream and the pending notice in place.
    TickMovie(e, *d);
    return 0;
}

void MciPaintVideo(Engine& e, WindowId window) {
    for (MciDevice& d : e.mciDevices.open) {
        if (d.type != MciDeviceType::Video || d.shownIn != window || window == 0)
            continue;
        const MovieTarget t = TargetOf(e, d);
        // The picture already decoded is drawn again, with no step forward in the movie. If the
        // target has changed size the picture no longer fits, and the redraw is left to the next
        // TickMovie.
        if (t.window == window && t.rect.width == d.picture.width &&
            t.rect.height == d.picture.height)
            ShowPicture(e, d, t);
    }
}

std::uint32_t MciClose(Engine& e, std::uint32_t id) {
    auto& open = e.mciDevices.open;
    auto it =
        std::find_if(open.begin(), open.end(), [id](const MciDevice& d) { return d.id == id; });
    if (it == open.end())
        return kMciErrInvalidDeviceId;
    if (it->type == MciDeviceType::Video)
        e.host.DebugOutput("video close: " + it->element);
    else if (it->stream)
        e.host.DebugOutput(std::string(Kind(it->type)) + " stop");
    it->moviePlaying = false;
    // The notice and the repaint both read the device, so they come before the erase. The erase
    // shifts the later devices, and pointers to them go stale.
    EndPlay(e, *it, kMciNotifyAborted);
    HideMovie(e, *it);
    open.erase(it);
    return 0;
}

std::uint32_t MciSetTimeFormat(Engine& e, std::uint32_t id, std::uint32_t format) {
    MciDevice* d = Find(e, id);
    if (!d)
        return kMciErrInvalidDeviceId;
    if (format != kMciFormatMilliseconds && format != kMciFormatMsf && format != kMciFormatTmsf)
        return kMciErrBadTimeFormat;
    // Only a CD has tracks and frames; the other devices accept milliseconds alone.
    if (d->type != MciDeviceType::CdAudio && format != kMciFormatMilliseconds)
        return kMciErrBadTimeFormat;
    // A play already running is not affected, as its range was turned into sectors when it began.
    d->timeFormat = format;
    return 0;
}

std::uint32_t MciPlay(Engine& e, std::uint32_t id, std::optional<std::uint32_t> from,
                      std::optional<std::uint32_t> to, bool notify) {
    MciDevice* d = Find(e, id);
    if (!d)
        return kMciErrInvalidDeviceId;
    if (d->type == MciDeviceType::CdAudio)
        return PlayCd(e, *d, from, to, notify);
    // By this way a movie plays with no picture, since no display flag is given, and from and to
    // are ignored.
    if (d->type == MciDeviceType::Video)
        return MciPlayVideo(e, id, notify, 0);
    // A sequencer plays its file once from the start: the stream made at the
    // open, else a new one.
    if (!d->ready) {
        // The first play moved the stream from the open into the mixer and left this null, so each
        // later play makes its own.
        auto host = e.host.Files().ToHost(d->element, false);
        d->ready = host ? OpenMidiFile(*host, FindSoundFont(), nullptr) : nullptr;
        if (!d->ready)
            return kMciErrInvalidFile;
    }
    EndPlay(e, *d, kMciNotifySuperseded);
    d->stream = e.host.Mixer().Add(std::move(d->ready), AudioChannel::Midi);
    d->notifyPending = notify;
    e.host.DebugOutput(std::string(Kind(d->type)) + " play: " + d->element);
    return 0;
}

std::uint32_t MciStop(Engine& e, std::uint32_t id) {
    MciDevice* d = Find(e, id);
    if (!d)
        return kMciErrInvalidDeviceId;
    if (d->stream || d->moviePlaying)
        e.host.DebugOutput(std::string(Kind(d->type)) + " stop");
    d->moviePlaying = false;
    // The device stays open, and a play still owing a notice reports itself aborted. Stopping an
    // idle device succeeds and posts nothing.
    EndPlay(e, *d, kMciNotifyAborted);
    return 0;
}

std::uint32_t MciStatus(Engine& e, std::uint32_t id, MciStatusItem item, std::uint32_t track,
                        std::uint32_t& value) {
    MciDevice* d = Find(e, id);
    if (!d)
        return kMciErrInvalidDeviceId;
    if (d->type != MciDeviceType::CdAudio)
        return kMciErrHardware;
    const auto& tracks = d->disc.tracks;
    if (tracks.empty())
        return kMciErrDeviceNotReady;
    // The track argument plays no part in the count. On every error path the value is left as the
    // caller had it.
    if (item == MciStatusItem::NumberOfTracks) {
        value = static_cast<std::uint32_t>(tracks.size());
        return 0;
    }
    if (track > tracks.size())
        return kMciErrOutOfRange;
    // The whole disc runs from the first track's start to the disc's end, and its position is that
    // of track 1.
    if (track == 0) {
        value = item == MciStatusItem::Length
                    ? InFormat(*d, d->disc.End() - tracks.front().start, 0, false)
                    : InFormat(*d, tracks.front().start, 1, true);
        return 0;
    }
    // Track 0 was dealt with above, so the index can't fall below the first entry.
    const DiscTrack& t = tracks[track - 1];
    value = item == MciStatusItem::Length ? InFormat(*d, t.length, track, false)
                                          : InFormat(*d, t.start, track, true);
    return 0;
}

void PollMciNotices(Engine& e) {
    for (MciDevice& d : e.mciDevices.open) {
        if (d.type == MciDeviceType::Video) {
            TickMovie(e, d);
            continue;
        }
        if (!d.stream || e.host.Mixer().Playing(d.stream))
            continue;
        // The mixer has already finished with this stream, so it is only forgotten. With the
        // stream at 0 the next poll passes the device by, and the end is reported once.
        d.stream = 0;
        e.host.DebugOutput(std::string(Kind(d.type)) + " end");
        if (d.notifyPending)
            Post(e, kMciNotifySuccessful, d.id);
        d.notifyPending = false;
    }
}

void CloseAllMciDevices(Engine& e) {
    // Each close erases the device whose id was just read, so the list shrinks to nothing. Taking
    // the last one first moves no others.
    while (!e.mciDevices.open.empty())
        MciClose(e, e.mciDevices.open.back().id);
}

} // namespace korva
