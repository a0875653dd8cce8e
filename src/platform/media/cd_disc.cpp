// Disc folders: track files or a cue sheet with its raw image, and the
// stream that plays a range of sectors from either.
#include "platform/media/cd_disc.h"

#include "platform/media/decoded_audio.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace korva {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Rounds up, so a last sector that is only partly filled still counts whole; the cap is applied
// before the cast, so a huge frame count cannot wrap.
std::uint32_t SectorsOfFrames(std::uint64_t frames) {
    std::uint64_t s = (frames + kFramesPerSector - 1) / kFramesPerSector;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(s, 100 * 60 * kSectorsPerSecond));
}

// The number of a "trackNN.ext" name, 0 for any other name.
int TrackNumber(const std::string& name) {
    // Any case is accepted: "Track07.WAV" gives 7. "track100.wav" is over 99, "track0001.wav" has
    // a fourth digit where the dot must be, and "track2.old.wav" has a second dot, so these give 0
    // and count as data.
    std::string n = Lower(name);
    if (!n.starts_with("track"))
        return 0;
    std::size_t i = 5, digits = 0;
    int number = 0;
    while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i])) && digits < 3) {
        number = number * 10 + (n[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= n.size() || n[i] != '.' || n.find('.', i + 1) != std::string::npos)
        return 0;
    return number <= 99 ? number : 0;
}

// Track files: track 1 is the data the folder's other files make, at least
// the four seconds a track lasts on a disc; audio tracks follow from 2 on
// while their numbers run on and their files decode.
std::optional<DiscImage> ReadTrackFiles(const fs::path& folder, std::string* reason) {
    std::map<int, fs::path> trackFiles;
    std::uint64_t dataBytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        int number = TrackNumber(entry.path().filename().string());
        // With two files of one number, such as track2.wav and track02.wav, emplace keeps
        // whichever the directory lists first.
        if (number > 0)
            trackFiles.emplace(number, entry.path());
        else
            dataBytes += entry.file_size(ec);
    }
    if (ec) {
        if (reason)
            *reason = "the disc folder cannot be read";
        return std::nullopt;
    }
    DiscImage disc;
    DiscTrack data;
    data.start = kLeadInSectors;
    // Counts 2048 data bytes to a sector and limits the result while it is still 64 bits wide,
    // before it is narrowed. The lower limit applies even to a folder without other files, so
    // track 1 is there in every case.
    data.length = std::max<std::uint32_t>(
        4 * kSectorsPerSecond,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes / 2048, 360000)));
    disc.tracks.push_back(data);
    // A gap in the numbers ends the disc: with tracks 2, 3 and 5 present, 5 is left out. A track01
    // file is kept out of the data size but gets no audio track, as the search starts at 2.
    for (int number = 2;; ++number) {
        auto it = trackFiles.find(number);
        if (it == trackFiles.end())
            break;
        std::string why;
        auto frames = ProbeAudioFile(it->second, &why);
        if (!frames) {
            // This does not fail the read: the disc is returned with the tracks found so far, so a
            // caller can receive both a disc and a reason.
            if (reason)
                *reason = it->second.filename().string() + ": " + why;
            break;
        }
        DiscTrack t;
        t.audio = true;
        // End() is asked before the push, so the new track begins where the previous ones stop.
        t.start = disc.End();
        t.length = SectorsOfFrames(*frames);
        t.file = it->second;
        disc.tracks.push_back(t);
    }
    return disc;
}

// "mm:ss:ff" in sectors.
std::optional<std::uint32_t> ParseMsf(const std::string& text) {
    unsigned m = 0, s = 0, f = 0;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    // The limits on each part keep the sum small enough for 32 bits. "00:02:10" gives two seconds'
    // worth of sectors plus 10, while "00:60:00" is refused.
    if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':' || s >= 60 || f >= 75 || m > 99)
        return std::nullopt;
    return (m * 60 + s) * kSectorsPerSecond + f;
}

// A file name of a cue sheet, found beside it without regard to case.
std::optional<fs::path> FindBeside(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // Only the last part of the name is used, so "images/Disc.BIN" is looked up as disc.bin in the
    // cue sheet's own folder.
    std::string wanted = Lower(fs::path(name).filename().string());
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (Lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec))
            return entry.path();
    return std::nullopt;
}

// Works in two passes. The first collects files, tracks and their index 01 as written; the second
// turns them into disc positions, which needs the following track's index and the image size.
std::optional<DiscImage> ReadCueSheet(const fs::path& cue, std::string* reason) {
    auto fail = [&](const std::string& why) -> std::optional<DiscImage> {
        if (reason)
            *reason = cue.filename().string() + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(cue);
    if (!in)
        return fail("the cue sheet cannot be read");
    struct Pending {
        bool audio = false;
        std::uint32_t sectorBytes = kRawSectorBytes;
        // Stays empty until an INDEX 01 line arrives, so that a missing index can be told from one
        // at 00:00:00.
        std::optional<std::uint32_t> index1;
    };
    struct CueFile {
        fs::path path;
        std::vector<Pending> tracks;
    };
    std::vector<CueFile> files;
    std::string line;
    int lines = 0;
    // Bounds the work on a file that is not really a cue sheet; lines past the limit are ignored.
    while (std::getline(in, line) && ++lines < 10000) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        keyword = Lower(keyword);
        if (keyword == "file") {
            std::string rest;
            std::getline(words, rest);
            // The name runs from the first quote to the last, so it may contain spaces: FILE "My
            // Game.bin" BINARY names My Game.bin.
            std::size_t open = rest.find('"'), close = rest.rfind('"');
            std::string name = open != std::string::npos && close > open
                                   ? rest.substr(open + 1, close - open - 1)
                                   : rest.substr(rest.find_first_not_of(' '),
                                                 rest.find(' ', rest.find_first_not_of(' ')));
            auto path = FindBeside(cue.parent_path(), name);
            if (!path)
                return fail("its image \"" + name + "\" is missing");
            files.push_back({*path, {}});
        } else if (keyword == "track") {
            if (files.empty())
                return fail("a track comes before any file");
            int number = 0;
            std::string mode;
            // The number is read only to get past it to the mode; tracks are numbered by their
            // order in the sheet.
            words >> number >> mode;
            mode = Lower(mode);
            Pending t;
            t.audio = mode == "audio";
            t.sectorBytes = mode.ends_with("/2048") ? 2048 : kRawSectorBytes;
            files.back().tracks.push_back(t);
        } else if (keyword == "index") {
            int number = -1;
            std::string at;
            words >> number >> at;
            if (files.empty() || files.back().tracks.empty())
                return fail("an index comes before any track");
            // Other indexes, such as the 00 that marks a pause, are passed over. The pause
            // therefore falls into the length of the track before it.
            if (number == 1) {
                auto sector = ParseMsf(at);
                if (!sector)
                    return fail("an index is not mm:ss:ff");
                files.back().tracks.back().index1 = sector;
            }
        }
    }
    DiscImage disc;
    // Index times count from the start of their own image file, so base holds the disc sector at
    // which the current file begins.
    std::uint32_t base = kLeadInSectors;
    for (const CueFile& f : files) {
        std::error_code ec;
        std::uint64_t bytes = fs::file_size(f.path, ec);
        for (std::size_t i = 0; i < f.tracks.size(); ++i) {
            const Pending& t = f.tracks[i];
            if (!t.index1)
                return fail("a track has no index 01");
            std::uint64_t fileSectors = bytes / t.sectorBytes;
            // A track runs to the next one's index 01, or to the end of the image if it is the
            // last. With indexes at 0 and 1500, the first is 1500 sectors long and the second
            // starts at base + 1500. If the next track lacks its index, the image end stands in
            // here and that track then fails in its own round.
            std::uint32_t next =
                i + 1 < f.tracks.size() && f.tracks[i + 1].index1
                    ? *f.tracks[i + 1].index1
                    : static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSectors, 450000));
            // Both values are unsigned, so without this check the length below would wrap to a
            // huge number.
            if (next < *t.index1)
                return fail("its tracks are out of order or past their image");
            DiscTrack d;
            d.audio = t.audio;
            d.start = base + *t.index1;
            d.length = next - *t.index1;
            d.file = f.path;
            d.raw = true;
            d.offset = static_cast<std::uint64_t>(*t.index1) * t.sectorBytes;
            disc.tracks.push_back(d);
        }
        // Moves on only after a file that added tracks; the next file's sectors then follow the
        // last track so far.
        if (!f.tracks.empty())
            base = disc.End();
    }
    if (disc.tracks.empty() || disc.tracks.size() > 99)
        return fail("it lists no tracks, or more than 99");
    return disc;
}

// Raw 16-bit stereo samples from an image.
class RawImageStream final : public AudioStream {
  public:
    RawImageStream(const fs::path& file, std::uint64_t offset, std::uint64_t frames)
        : in_(file, std::ios::binary), remaining_(frames) {
        in_.seekg(static_cast<std::streamoff>(offset));
    }
    // Adds to what is already in `mix`, two floats per frame, and returns the frames covered,
    // which is fewer than asked only when the stream runs out.
    std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) override {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, remaining_));
        // The zero fill matters when the image ends early: the part the read does not reach stays
        // silent and still counts as played.
        bytes_.assign(n * 4, 0);
        if (in_)
            in_.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(n * 4));
        for (std::size_t i = 0; i < n * 2; ++i) {
            // Samples are stored low byte first, so bytes 00 40 make 16384, which adds 0.5 times
            // the gain.
            auto v = static_cast<std::int16_t>(bytes_[2 * i] | bytes_[2 * i + 1] << 8);
            mix[i] += static_cast<float>(v) / 32768.0f * gain;
        }
        remaining_ -= n;
        return n;
    }
    bool Ended() const override { return remaining_ == 0; }

  private:
    std::ifstream in_;
    std::uint64_t remaining_;
    std::vector<std::uint8_t> bytes_;
};

// One stretch of a range: a part of one track (none: silence).
struct Segment {
    std::optional<DiscTrack> track; // a copy: the stream outlives the device that made it
    std::uint64_t skipFrames = 0;
    std::uint64_t frames = 0;
};

// The segments in turn, each opened when it is reached; a segment that
// plays short is padded with silence, so the range keeps its length. The
// first is opened at once, by the caller: only it can start inside a track,
// and reaching that point is work kept out of the mixer's calls.
class DiscRangeStream final : public AudioStream {
  public:
    explicit DiscRangeStream(std::vector<Segment> segments) : segments_(std::move(segments)) {
        if (!segments_.empty()) {
            source_ = Open(segments_.front());
            opened_ = true;
        }
    }

    std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) override {
        std::size_t done = 0;
        while (done < frames && index_ < segments_.size()) {
            const Segment& s = segments_[index_];
            if (!opened_) {
                source_ = Open(s);
                opened_ = true;
            }
            // Stops at the end of the current segment, so one call can cross several segments,
            // each mixed in after the last at `done`.
            std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(frames - done, s.frames - played_));
            std::size_t got = source_ ? source_->MixInto(mix.subspan(done * 2), want, gain) : 0;
            // opened_ stays true here, so the segment is not opened again and the following calls
            // pass over its remaining frames without a source. That leaves `mix` as it was, which
            // is silence from this stream.
            if (got < want)
                source_.reset(); // silence for the rest
            got = want;
            done += got;
            played_ += got;
            // The state of a segment is reset as a whole: a played_ or opened_ carried over would
            // cut the next one short or keep it from being opened.
            if (played_ == s.frames) {
                ++index_;
                played_ = 0;
                opened_ = false;
                source_.reset();
            }
        }
        return done;
    }
    bool Ended() const override { return index_ >= segments_.size(); }

  private:
    // A null result is normal and means silence: gaps, data tracks and files that do not open all
    // keep their time in the range.
    static std::unique_ptr<AudioStream> Open(const Segment& s) {
        if (!s.track || !s.track->audio)
            return nullptr;
        if (s.track->raw)
            return std::make_unique<RawImageStream>(s.track->file,
                                                    s.track->offset + s.skipFrames * 4, s.frames);
        return OpenAudioFile(s.track->file, s.skipFrames, s.frames, nullptr);
    }

    std::vector<Segment> segments_;
    std::size_t index_ = 0;
    std::uint64_t played_ = 0;
    bool opened_ = false;
    std::unique_ptr<AudioStream> source_;
};

} // namespace

std::optional<DiscImage> ReadDiscFolder(const fs::path& folder, std::string* reason) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (reason)
            *reason = "there is no disc folder";
        return std::nullopt;
    }
    // The first cue sheet the directory lists decides. If it cannot be used, the result is its
    // failure, and the track files are not tried instead.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (Lower(entry.path().extension().string()) == ".cue" && entry.is_regular_file(ec))
            return ReadCueSheet(entry.path(), reason);
    return ReadTrackFiles(folder, reason);
}

// Covers the sectors from `from` up to but not including `to`, and fills whatever no track covers
// with silence, so the stream lasts the whole range. The tracks must be in rising order of start.
// An empty range gives a stream that has ended from the beginning.
std::unique_ptr<AudioStream> OpenDiscRange(const DiscImage& disc, std::uint32_t from,
                                           std::uint32_t to) {
    std::vector<Segment> segments;
    std::uint32_t at = from;
    for (const DiscTrack& t : disc.tracks) {
        if (at >= to)
            break;
        std::uint32_t end = t.start + t.length;
        if (end <= at)
            continue;
        if (at < t.start) { // a gap between tracks
            std::uint32_t gapEnd = std::min(t.start, to);
            // The braces widen the sector count to 64 bits before it is multiplied, here and
            // below, so long ranges do not overflow.
            segments.push_back({std::nullopt, 0, std::uint64_t{gapEnd - at} * kFramesPerSector});
            at = gapEnd;
            if (at >= to)
                break;
        }
        std::uint32_t stop = std::min(end, to);
        // For a track of 100 sectors at 150 and a range from 200 to 300, this segment skips 50
        // sectors and plays 50; without a later track, the last 50 come from the silence added
        // after the loop.
        segments.push_back({t, std::uint64_t{at - t.start} * kFramesPerSector,
                            std::uint64_t{stop - at} * kFramesPerSector});
        at = stop;
    }
    if (at < to)
        segments.push_back({std::nullopt, 0, std::uint64_t{to - at} * kFramesPerSector});
    return std::make_unique<DiscRangeStream>(std::move(segments));
}

} // namespace korva
