// The CD player on disc folders (track files and a cue sheet), its ranges,
// repeats and completion notices ending the wait; the MIDI player's end
// notice and repeats; the media devices' errors.
#include "core/flow_support.h"
#include "core/string_vars.h"
#include "fixtures/audio_track_writer.h"
#include "fixtures/midi_writer.h"
#include "fixtures/packed_wave_writer.h"
#include "media/cd_audio.h"
#include "media/mci_devices.h"
#include "media/midi_player.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <map>

namespace korva::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Samples are interleaved, so the loop makes rate * ms / 1000 values per channel: 2000 ms at 22050
// Hz mono gives 44100. The product rate * ms is 32-bit and comes before the division, which limits
// a 44100 Hz tone to about 97 s.
fixtures::PcmSound Tone(int ms, std::uint32_t rate = 22050, int channels = 1) {
    fixtures::PcmSound sound{channels, 16, rate, {}};
    for (std::uint32_t i = 0; i < rate * static_cast<std::uint32_t>(ms) / 1000 * channels; ++i)
        sound.samples.push_back(static_cast<std::int16_t>(6000 * std::sin(i / 5.0)));
    return sound;
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and the bytes
// are on disk before a later Run() looks for them. An existing file of that name is replaced.
void WriteHost(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
void WriteHost(const std::filesystem::path& p, const std::string& text) {
    WriteHost(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Packs minutes into the low byte, seconds into the next and frames (75 to the second) above them.
// Msf(0, 8, 50) is 8 << 8 | 50 << 16 = 3278848, the same number a script variable holds after
// _cd_get_track_info.
constexpr std::uint32_t Msf(std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    return m | s << 8 | f << 16;
}

class CdMidiTest : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        Options().maxMillis = 30000;
        // The snapshot is taken before onAct runs, so whatever onAct changes in the engine shows
        // only from the next act on. onAct is looked up at each call, which lets a test set it
        // after SetUp.
        action = [this](Engine& e, int act) {
            seen[act] = {Host().TimeGetTime(), CdIsPlaying(e), IsMidiPlaying(e),
                         GetVar(e, 1),         GetVar(e, 2),   GetVar(e, 3)};
            if (onAct)
                onAct(e, act);
        };
    }
    // A disc folder as drive Q:.
    std::filesystem::path Disc() {
        std::filesystem::path d = Root() / "disc";
        // The drive has to be in the options before Run(). Tests that skip this helper have no
        // CD-ROM drive at all, which the NoCdDrive case relies on.
        Options().drives['Q'] = d;
        Options().driveKinds['Q'] = DriveKind::CdRom;
        std::filesystem::create_directories(d);
        return d;
    }
    // Track 2 of 2 s (22050 Hz mono, resampled) and track 3 of 1 s beside
    // 500 sectors of data.
    void TrackFileDisc() {
        auto d = Disc();
        // 2048 bytes are one data sector, so 500 sectors at 75 to the second make a data track of
        // 6 s and 50 frames. That length shifts the start of every audio track after it.
        WriteHost(d / "GAME.DAT", std::vector<std::uint8_t>(2048 * 500, 7));
        WriteHost(d / "TRACK02.WAV", fixtures::PlainWaveFile(Tone(2000)));
        // The name's case differs from TRACK02.WAV on purpose of coverage: both spellings must be
        // found as tracks. This one is also 44100 Hz stereo, while track 2 is 22050 Hz mono.
        WriteHost(d / "Track03.wav", fixtures::PlainWaveFile(Tone(1000, 44100, 2)));
        WriteHost(d / "track05.wav",
                  fixtures::PlainWaveFile(Tone(100))); // after a gap: not a track
    }
    // Reads the table inside a run (it is freed at the program's end) and
    // puts it back into the engine for CdGetTrackInfo; true when it read 3
    // tracks and left the alias closed.
    bool ReadTocInRun() {
        // 99 is not the success value 0, so the function returns false if the act never runs.
        std::int32_t result = 99;
        CdToc toc;
        bool closed = false;
        // This replaces any onAct the test set earlier, so a test that needs its own handler must
        // set it after this call.
        onAct = [&](Engine& e, int) {
            result = CdReadToc(e);
            toc = e.cdToc;
            closed = e.cdState.open == 0;
        };
        Script("INIT.SO4", "act 1\n_end\n");
        Run();
        // The copy taken during the run goes back into the engine, because CdGetTrackInfo reads
        // its answers from e.cdToc.
        E().cdToc = toc;
        return result == 0 && toc.count == 3 && closed;
    }
    // The braces in SetUp fill these members by position, so their order must match the list
    // there.
    struct Seen {
        std::uint32_t time = 0;
        int cd = 0, midi = 0;
        std::int32_t r1 = 0, r2 = 0, r3 = 0; // the variables the commands set
    };
    // Keyed by act number: a repeated number overwrites its entry, and Last() returns the highest
    // number, not the latest in time. Scripts here therefore number their acts upwards. Indexing
    // an act that never ran yields zeros.
    std::map<int, Seen> seen;
    // What the last act saw (the variables are gone after the run).
    Seen Last() { return seen.empty() ? Seen{} : seen.rbegin()->second; }
    std::function<void(Engine&, int)> onAct;
};

TEST_F(CdMidiTest, TableOfContentsFromTrackFilesHasTheDataTrackFirst) {
    TrackFileDisc();
    ASSERT_TRUE(ReadTocInRun());
    std::uint32_t length = 0;
    // Addresses start at 0:02:00, not zero. Adding the 6 s 50 frames of data puts track 2 at
    // 0:08:50, and its 2 s put track 3 at 0:10:50.
    EXPECT_EQ(CdGetTrackInfo(E(), 1, length), Msf(0, 2, 0));
    EXPECT_EQ(length, Msf(0, 6, 50)); // 500 sectors
    EXPECT_EQ(CdGetTrackInfo(E(), 2, length), Msf(0, 8, 50));
    EXPECT_EQ(length, Msf(0, 2, 0));
    EXPECT_EQ(CdGetTrackInfo(E(), 3, length), Msf(0, 10, 50));
    EXPECT_EQ(length, Msf(0, 1, 0));
    // Track 5 has a file but track 4 has none, so counting stops at 3. A track outside the table
    // gives 0 and also clears the length.
    EXPECT_EQ(CdGetTrackInfo(E(), 4, length), 0u);
    EXPECT_EQ(length, 0u);
}

TEST_F(CdMidiTest, TableOfContentsFromACueSheetAndItsRawImage) {
    auto d = Disc();
    // 4 s of data, then audio tracks of 2 s and 3 s, in one raw image.
    WriteHost(d / "game.bin", std::vector<std::uint8_t>(std::size_t{2352} * 75 * 9, 0));
    // INDEX 00 of track 2 lies 5 frames before its INDEX 01, yet track 1 must still come out as 4
    // s: tracks are bounded by INDEX 01. The last track has no successor, so its length comes from
    // the image's size, 9 s - 6 s = 3 s.
    WriteHost(d / "GAME.CUE", std::string("FILE \"GAME.BIN\" BINARY\n"
                                          "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                          "  TRACK 02 AUDIO\n    INDEX 00 00:03:70\n"
                                          "    INDEX 01 00:04:00\n"
                                          "  TRACK 03 AUDIO\n    INDEX 01 00:06:00\n"));
    ASSERT_TRUE(ReadTocInRun());
    std::uint32_t length = 0;
    EXPECT_EQ(CdGetTrackInfo(E(), 1, length), Msf(0, 2, 0));
    EXPECT_EQ(length, Msf(0, 4, 0));
    EXPECT_EQ(CdGetTrackInfo(E(), 2, length), Msf(0, 6, 0));
    EXPECT_EQ(length, Msf(0, 2, 0));
    EXPECT_EQ(CdGetTrackInfo(E(), 3, length), Msf(0, 8, 0));
    EXPECT_EQ(length, Msf(0, 3, 0));
}

TEST_F(CdMidiTest, ARangeRepeatedTwiceEndsTheCdWaitAfterBothPlays) {
    TrackFileDisc();
    // The arguments are the result variable, the start as track, minute, second and frame, the end
    // in the same form, and the number of plays. The end is exclusive: track 2 up to 3 at 0:00:00
    // is exactly track 2.
    Script("INIT.SO4", R"(
        _cd_play R1, 2, 0, 0, 0, 3, 0, 0, 0, 2
        act 1
        _cd_wait
        _cd_playing R2
        act 2
        _end
    )");
    Run();
    EXPECT_EQ(Last().r1, 0);
    EXPECT_EQ(Last().r2, 0);
    EXPECT_EQ(seen[1].cd, 1);
    const std::uint32_t waited = seen[2].time - seen[1].time;
    // Two plays of 2 s take at least 4000 ms; the 200 ms above that leaves room for starting the
    // second play and noticing its end.
    EXPECT_GE(waited, 4000u);
    EXPECT_LE(waited, 4200u);
    auto lines = DebugLines();
    // Each play of the range logs its own line, so two lines show that the repeat started the
    // range anew.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("cd play range") == 0; }),
              2);
    EXPECT_THAT(lines, Contains("cd end"));
}

TEST_F(CdMidiTest, StopEndsAnEndlessRangeAndKeepsTheAliasOpen) {
    TrackFileDisc();
    // Track 4 does not exist, but as an end it stands for the end of the disc, so the range is the
    // whole of track 3. The final 0 asks for endless plays.
    Script("INIT.SO4", R"(
        _cd_play R1, 3, 0, 0, 0, 4, 0, 0, 0, 0
        _wait_until 3500
        _cd_playing R2
        _cd_stop
        _cd_playing R3
        act 1
        _end
    )");
    // The stop must clear the repeat count, or the next completion would have plays left to start,
    // while the alias stays open for later commands.
    onAct = [](Engine& e, int) {
        EXPECT_EQ(e.cdState.open, 1);
        EXPECT_EQ(e.cdState.repeat, 0);
    };
    Run();
    EXPECT_EQ(Last().r1, 0);
    EXPECT_EQ(Last().r2, 1); // still playing after three replays of a 1 s track
    EXPECT_EQ(Last().r3, 0);
    auto lines = DebugLines();
    // By 3500 ms a 1 s range has started about four times; asking for three tolerates some delay
    // between plays.
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("cd play range") == 0; }),
              3);
}

// play must be a command that stores its result in R1, since the test reads the error there. name
// becomes part of the test's name, so it may hold only letters and digits.
struct CdErrorCase {
    const char* name;
    bool disc;
    const char* play;
    std::int32_t error;
};

class CdErrorTest : public CdMidiTest, public ::testing::WithParamInterface<CdErrorCase> {};

TEST_P(CdErrorTest, ErrorsGoToTheVariableAndNothingPlays) {
    if (GetParam().disc)
        TrackFileDisc();
    onAct = [](Engine& e, int) { EXPECT_EQ(e.cdState.open, 0); };
    // _cd_wait comes after the failed play to show that it returns when nothing is playing; mark 1
    // is reached only then.
    Script("INIT.SO4",
           std::string(GetParam().play) + "\n_cd_playing R2\nact 1\n_cd_wait\nmark 1\n_end\n");
    Run();
    EXPECT_EQ(Last().r1, GetParam().error);
    EXPECT_EQ(Last().r2, 0);
    EXPECT_THAT(marks, ElementsAre(1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CdErrorTest,
    ::testing::Values(CdErrorCase{"NoCdDrive", false, "_cd_play R1, 2, 0, 0, 0, 3, 0, 0, 0, 1",
                                  static_cast<std::int32_t>(kMciErrInvalidDeviceName)},
                      CdErrorCase{"TrackPastTheDisc", true,
                                  "_cd_play R1, 4, 0, 0, 0, 5, 0, 0, 0, 1",
                                  static_cast<std::int32_t>(kMciErrOutOfRange)},
                      CdErrorCase{"EndBeforeStart", true, "_cd_play R1, 3, 0, 0, 0, 2, 0, 0, 0, 1",
                                  static_cast<std::int32_t>(kMciErrOutOfRange)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdMidiTest, NoticesOfOtherCodesOrDevicesChangeNothing) {
    TrackFileDisc();
    // The notices are delivered by hand while track 2 plays. Three have the right device but a
    // code other than success, the fourth has success but a different device id; none may end the
    // play or close the alias.
    onAct = [](Engine& e, int) {
        const std::uint32_t id = e.cdState.deviceId;
        for (std::uint32_t code : {kMciNotifyAborted, kMciNotifySuperseded, kMciNotifyFailure})
            CdNotify(e, code, static_cast<std::int32_t>(id));
        CdNotify(e, kMciNotifySuccessful, static_cast<std::int32_t>(id + 7));
        EXPECT_EQ(e.cdState.playing, 1);
        EXPECT_EQ(e.cdState.open, 1);
    };
    Script("INIT.SO4", "_cd_play R1, 2, 0, 0, 0, 3, 0, 0, 0, 1\nact 1\n_cd_stop\n_end\n");
    Run();
    EXPECT_EQ(Last().r1, 0);
}

TEST_F(CdMidiTest, SettingADriveUsesItsLetterAndClosesTheAlias) {
    TrackFileDisc();
    // Drives count from A = 0, so 3 is D: and 'Q' - 'A' is 16. Act 1 moves the player to D:, which
    // is no CD-ROM drive here, so the second play fails; act 2 moves it back to Q: and the third
    // succeeds. Each play has its own variable, so act 3 sees all three results.
    onAct = [](Engine& e, int act) {
        if (act == 1) {
            EXPECT_EQ(e.cdState.open, 1);
            CdSetDrive(e, 3);
            EXPECT_EQ(e.cdState.open, 0);
            EXPECT_STREQ(e.cdState.element, "D:");
            EXPECT_EQ(e.cdState.elementFlag, kMciOpenElement);
        } else if (act == 2) {
            CdSetDrive(e, 'Q' - 'A');
        }
    };
    Script("INIT.SO4", R"(
        _cd_play R1, 2, 0, 0, 0, 3, 0, 0, 0, 1
        act 1
        _cd_play R2, 2, 0, 0, 0, 3, 0, 0, 0, 1
        act 2
        _cd_play R3, 2, 0, 0, 0, 3, 0, 0, 0, 1
        _cd_stop
        act 3
        _end
    )");
    Run();
    EXPECT_EQ(Last().r1, 0);
    EXPECT_EQ(Last().r2, static_cast<std::int32_t>(kMciErrInvalidDeviceName));
    EXPECT_EQ(Last().r3, 0);
}

TEST_F(CdMidiTest, MidiRepeatsThenStopsAndItsEndIsLogged) {
    WriteGameFile("TUNE.MID", fixtures::DemoTune(4, 250)); // 1 s
    // The script polls instead of waiting: it jumps back to w while R1 is nonzero, so act 2 comes
    // after both plays of the 1 s tune.
    Script("INIT.SO4", R"(
        _play_midi "tune.mid", 2
        act 1
    w:
        _midi_playing R1
        _if_goto w, R1
        act 2
        _end
    )");
    Run();
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_EQ(seen[1].midi, 1);
    const std::uint32_t played = seen[2].time - seen[1].time;
    EXPECT_GE(played, 2000u);
    EXPECT_LE(played, 2400u);
    auto lines = DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "midi end"), 2);
}

TEST_F(CdMidiTest, AMissingMidiFileAsksRetryAndCancelEndsTheProgram) {
    // The answer is queued before the run because the box opens during it. Cancel ends the script
    // inside _play_midi, so mark 1 is never reached.
    Reply(IdCancel);
    Script("INIT.SO4", "_play_midi \"NONE.MID\", 1\nmark 1\n_end\n");
    Run();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_THAT(BoxText(0), HasSubstr("PlayMciMidiFIle に失敗しました"));
    EXPECT_THAT(marks, ElementsAre());
}

TEST_F(CdMidiTest, ABrokenMidiFileIsLoggedAndPlaysNothing) {
    // The file is found but its content is no valid tune. Unlike a missing file, this opens no box
    // and the script carries on to its mark.
    WriteGameFile("BAD.MID", std::string("MThd garbage"));
    Script("INIT.SO4", "_play_midi \"BAD.MID\", 1\n_midi_playing R1\nact 1\nmark 1\n_end\n");
    Run();
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_EQ(Last().r1, 0);
    EXPECT_THAT(marks, ElementsAre(1));
}

TEST_F(CdMidiTest, TheLibReadsTheTableAndTheDriveAndGivesErrorTexts) {
    TrackFileDisc();
    std::string text;
    // The text is read at act 2, before the second _get_mci_error_text call uses the same string
    // with the smaller limit.
    onAct = [&](Engine& e, int act) {
        if (act == 2)
            text = ReadStrVar(e, 0, 0);
    };
    Script("INIT.SO4", R"(
        _cd_read_toc R1
        _cd_get_track_count R2
        _cd_get_track_info R3, R4, 2
        act 1
        _cd_set_drive 3
        _cd_read_toc R1
        _cd_get_track_count R2
        _cd_get_drive R3
        _get_mci_error_text 0, 0, 100, R1
        act 2
        _get_mci_error_text 0, 0, 5, R1
        act 3
        _end
    )");
    Run();
    EXPECT_EQ(seen[1].r1, 0);
    EXPECT_EQ(seen[1].r2, 3);
    EXPECT_EQ(seen[1].r3, static_cast<std::int32_t>(Msf(0, 8, 50)));
    // Drive D: is no CD-ROM drive: the error, and the count of the last table.
    EXPECT_EQ(seen[2].r1, static_cast<std::int32_t>(kMciErrInvalidDeviceName));
    // A failed read leaves the earlier table in place, so the count is still 3 although R1 holds
    // an error.
    EXPECT_EQ(seen[2].r2, 3);
    EXPECT_EQ(seen[2].r3, 3);
    EXPECT_EQ(text, *MciErrorText(kMciErrInvalidDeviceName));
}

// The raw image's samples reach the mixer's output whole: two seconds of a
// constant frame, exactly, once the range starts.
TEST_F(CdMidiTest, ACueSheetTrackPlaysItsRawSamplesIntoTheAudioFile) {
    auto d = Disc();
    std::vector<std::uint8_t> bin(std::size_t{2352} * 75 * 6, 0);
    // Audio starts 4 s into the 6 s image. Each 4-byte frame is left then right, 16-bit
    // little-endian: 1000 is 0x03E8, stored E8 03, and -2000 is 0xF830, stored 30 F8. The data
    // part stays zero, so it cannot match the frame searched for below.
    for (std::size_t at = std::size_t{2352} * 75 * 4; at + 3 < bin.size(); at += 4) {
        bin[at] = 1000 & 0xFF;
        bin[at + 1] = 1000 >> 8;
        bin[at + 2] = static_cast<std::uint8_t>(-2000 & 0xFF);
        bin[at + 3] = static_cast<std::uint8_t>((-2000 >> 8) & 0xFF);
    }
    WriteHost(d / "DISC.BIN", bin);
    WriteHost(d / "disc.cue", std::string("FILE \"disc.bin\" BINARY\n"
                                          "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                          "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"));
    Options().audioOut = Root() / "played.wav";
    Script("INIT.SO4", "_cd_play R1, 2, 0, 0, 0, 3, 0, 0, 0, 1\n_cd_wait\nact 1\n_end\n");
    Run();
    EXPECT_EQ(Last().r1, 0);
    auto wav = ReadHostFile(Root() / "played.wav");
    ASSERT_GT(wav.size(), 44u);
    std::size_t matching = 0, first = 0;
    // Samples start after the 44-byte header. Only the track's constant frame matches, within 1
    // for rounding, so silence around the play is not counted.
    for (std::size_t at = 44; at + 3 < wav.size(); at += 4) {
        auto l = static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8);
        auto r = static_cast<std::int16_t>(wav[at + 2] | wav[at + 3] << 8);
        if (std::abs(l - 1000) <= 1 && std::abs(r + 2000) <= 1) {
            if (matching++ == 0)
                first = (at - 44) / 4;
        }
    }
    // 2 s are 150 sectors of 588 frames, 88200 in all. The exact count catches frames lost or
    // played twice.
    EXPECT_EQ(matching, 2u * 44100u);
    EXPECT_LT(first, 44100u / 10); // it starts at once
}

// A range two minutes into a FLAC track plays that very stretch of it, from
// its first sample: each frame of the track says where it is.
TEST_F(CdMidiTest, ARangeLateInATrackFilePlaysItsOwnSamplesFromItsFirst) {
    auto d = Disc();
    WriteHost(d / "GAME.DAT", std::vector<std::uint8_t>(2048 * 300, 7));
    std::string why;
    // The track lasts 125 s so that the range, which ends just past 2:01, lies well inside it.
    ASSERT_TRUE(fixtures::WriteAudioTrack(fixtures::TrackFormat::Flac,
                                          fixtures::CountingSound(44100, 2, 44100 * 125),
                                          d / "Track02.flac", &why))
        << why;
    Options().audioOut = Root() / "played.wav";
    Script("INIT.SO4", "_cd_play R1, 2, 2, 0, 10, 2, 2, 1, 10, 1\n_cd_wait\nact 1\n_end\n");
    Run();
    EXPECT_EQ(Last().r1, 0);
    auto wav = ReadHostFile(Root() / "played.wav");
    ASSERT_GT(wav.size(), 44u);
    auto frameAt = [&](std::size_t i) {
        std::size_t at = 44 + i * 4;
        return std::pair<int, int>(static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8),
                                   static_cast<std::int16_t>(wav[at + 2] | wav[at + 3] << 8));
    };
    auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    // A sector holds 44100 / 75 = 588 frames, so the range starts at frame 9010 * 588 = 5297880.
    const std::uint32_t first = (120 * 75 + 10) * 588; // 2:00 and 10 sectors into the track
    // Left carries the low 16 bits of the frame number, right the number shifted down by 8. Frame
    // 5297880 is 0x50D6D8: left is 0xD6D8, read as -10536, and right is 0x50D6, or 20694. Together
    // they tell apart positions where the left value alone repeats every 65536 frames.
    auto expected = [](std::uint32_t i) {
        return std::pair<int, int>(static_cast<std::int16_t>(i & 0xFFFF),
                                   static_cast<std::int16_t>(i >> 8));
    };
    const std::size_t frames = (wav.size() - 44) / 4;
    // start == frames means not found yet; it also stops the search at the first match.
    std::size_t start = frames;
    for (std::size_t i = 0; i < frames && start == frames; ++i)
        if (near(frameAt(i).first, expected(first).first) &&
            near(frameAt(i).second, expected(first).second))
            start = i;
    ASSERT_LT(start, 44100u / 10); // it starts at once
    // Keeps frameAt inside the file for the whole second compared below, and fails too when no
    // start was found.
    ASSERT_GE(frames, start + 44100);
    // Mismatches are counted and checked once, so a wrong stretch gives one failure instead of up
    // to 44100.
    std::size_t wrong = 0;
    for (std::uint32_t k = 0; k < 44100; ++k) {
        auto [l, r] = frameAt(start + k);
        auto [el, er] = expected(first + k);
        wrong += !near(l, el) || !near(r, er);
    }
    EXPECT_EQ(wrong, 0u);
}

// One play left ends the repeats, 0 repeats for ever, others count down,
// the lowest count wrapping instead of overflowing.
TEST(CountDownRepeat, EndsAtOneKeepsZeroAndWraps) {
    struct {
        std::int32_t before;
        bool again;
        std::int32_t after;
    } cases[] = {
        {1, false, 1}, {0, true, 0}, {3, true, 2}, {-1, true, -2}, {INT32_MIN, true, INT32_MAX}};
    // The count is changed in place and the result says whether to play again. A count of 3 goes
    // 3, 2, 1 and then stops, which makes three plays; at 1 it is left unchanged.
    for (const auto& c : cases) {
        std::int32_t repeat = c.before;
        EXPECT_EQ(CountDownRepeat(repeat), c.again) << c.before;
        EXPECT_EQ(repeat, c.after) << c.before;
    }
}

TEST(MciErrorTexts, KnownCodesHaveTexts) {
    for (std::uint32_t code : {kMciErrInvalidDeviceName, kMciErrOutOfRange, kMciErrFileNotFound})
        EXPECT_TRUE(MciErrorText(code).has_value());
    // An unknown code gives an empty optional, so callers must check before dereferencing unless
    // the code is one of those above.
    EXPECT_FALSE(MciErrorText(12345).has_value());
}

} // namespace
} // namespace korva::test
