/*
 * Feeds arbitrary bytes to the program's file loaders, decoders, script runner and drawing code,
 * one function for each kind of input. Those that need an engine share a single FuzzGame: they
 * reset it, write the input into its folder as one or more files, and then run the program, mostly
 * through RunBody, which hands the running engine to a callback. The packed wave, JPEG, registry
 * and movie inputs go straight to their decoders. Return values are mostly ignored, since refusing
 * bad input is a normal outcome; only the JPEG and registry functions check a result and abort.
 * The table at the end gives each function the name it is selected by.
 */
#include "entries.h"

#include "asm/assembler.h"
#include "core/engine.h"
#include "core/game_state.h"
#include "core/startup.h"
#include "files/archive.h"
#include "files/file_layer.h"
#include "files/lzss.h"
#include "fixtures/bmp_writer.h"
#include "fixtures/state_writer.h"
#include "fuzz_game.h"
#include "graphics/animation.h"
#include "graphics/draw_records.h"
#include "graphics/image_load.h"
#include "graphics/jpeg_decode.h"
#include "graphics/palette_destination.h"
#include "graphics/sprites.h"
#include "graphics/surface.h"
#include "graphics/surface_window.h"
#include "media/packed_wave.h"
#include "platform/media/video_file.h"
#include "platform/registry_text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace korva::fuzz {

namespace {

// Virtual time a fuzzed script may run: long enough for waits and events,
// short enough that a run costs milliseconds.
constexpr std::uint32_t kScriptMillis = 2000;
// Start-up and one instruction never need more.
constexpr std::uint32_t kBodyMillis = 1000;
// What a target decodes at most, so that a size field cannot make one run
// slow; the decoders' own limits are far above it.
constexpr std::uint32_t kDecodeLimit = 1u << 20;
// Sizes the .cfg may give the windows and surfaces; the engine's own
// checks of larger ones are another change's.
constexpr int kConfigSizeLimit = 4096;
constexpr std::size_t kConfigLineLimit = 254; // the caption's 255 bytes with its LF
// Members of a fuzzed archive that are loaded and extracted.
constexpr std::size_t kMembersTried = 32;

// A view of the input's own bytes without a copy, so it is valid only as long as the input is.
std::string_view AsText(Input in) {
    return {reinterpret_cast<const char*>(in.data()), in.size()};
}

// Reads two bytes, low one first: 0x34 0x12 gives 0x1234. When fewer than two bytes are left at
// `at` it gives 0, so a short input yields a size of zero instead of a read past its end.
std::uint32_t Le16(Input in, std::size_t at) {
    return at + 2 <= in.size() ? static_cast<std::uint32_t>(in[at] | in[at + 1] << 8) : 0;
}

// Runs the program with `body` inside its start script's first instruction.
void RunBody(const std::function<void(Engine&)>& body) {
    FuzzGame& game = FuzzGame::Instance();
    game.WriteStartScript(FuzzGame::kBodyScript);
    game.Run(kBodyMillis, body);
}

// A surface of the given depth, off-screen, as the surface commands make one.
void MakeSurface(Engine& e, int slot, int bits, int w, int h) {
    // The size has to be in the surface before CreateDIB, which is passed only the slot and the
    // depth. No bitmap is made when the window does not open, and the caller is not told, so the
    // code after it has to cope with a surface that has none.
    Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
    s.type = 0;
    s.width = w;
    s.height = h;
    s.style = kWsPopup;
    s.exStyle = 0;
    if (OpenSurfaceWindow(e, e.app.mainWindow, slot, 0, 0, 0))
        CreateDIB(e, slot, e.palette.dibColorTable, bits);
}

void LoadEveryWay(Engine& e, const std::string& name) {
    for (int mode : {0, 1, 2}) {
        // Each mode starts with a new buffer, so nothing loaded by one mode is left over for the
        // next.
        TextBuffer slot;
        LoadFile(e, name, slot, mode);
    }
}

void QueryMembers(Engine& e) {
    // The names are copied before any of them is used, so that the second loop holds no reference
    // into the engine's directory while its calls work on that engine.
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : e.archive.directory) {
        if (names.size() == kMembersTried)
            break;
        names.push_back(entry.name);
    }
    for (const std::string& name : names) {
        ArchiveHasMember(e, name);
        ArchiveMemberOffset(e, name);
        ArchiveMemberSize(e, name);
        SystemTime time{};
        ArchiveGetFileTime(e, time, name);
        LoadEveryWay(e, name);
        ExtractMember(e, name, "OUT1.BIN");
        ExtractMemberUnpacked(e, name, "OUT2.BIN");
    }
}

// A number line of the .cfg beyond the size limit is brought inside it. The
// reader drops every CR, so the lines are taken without them, and cut to
// the shortest entry limit, so that its lines are these.
std::string CapConfigSizes(std::string_view raw) {
    std::string text(raw);
    // The carriage returns go before the values are measured: 90, a carriage return and 00 on one
    // line are 9000 to the reader, which has to be capped as 9000.
    std::erase(text, '\r');
    std::string out;
    std::size_t pos = 0;
    // The bound is <= so that the empty piece after a final line feed is visited too. A line feed
    // is added only where the input had one, so the number of lines does not change. For example
    // 99999 and abc on two lines come out as 4096 and abc.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // Whatever is beyond the limit is dropped, not moved to a line of its own, so no uncapped
        // number can reach the reader as the rest of a long line.
        std::string line = text.substr(pos, std::min(end - pos, kConfigLineLimit));
        int value = DecimalValue(line);
        if (value > kConfigSizeLimit || value < -kConfigSizeLimit)
            line = std::to_string(value > 0 ? kConfigSizeLimit : -kConfigSizeLimit);
        out += line;
        if (end < text.size())
            out += '\n';
        pos = end + 1;
    }
    return out;
}

// Files a fuzzed script finds in its folder (the seed scripts name them):
// a picture, a saved game, a library and a called script.
void WriteScriptFiles(FuzzGame& game) {
    // The three files are the same for every input, so they are built once per process and only
    // written again for each run.
    static const std::vector<std::uint8_t> picture = [] {
        fixtures::BmpPicture bmp;
        bmp.width = 16;
        bmp.height = 8;
        bmp.bitCount = 8;
        bmp.palette = fixtures::GreyPalette(256);
        // 16 x 8 pixels with the indices 0 to 127, all inside the 256-entry palette.
        for (int i = 0; i < bmp.width * bmp.height; ++i)
            bmp.pixels.push_back(static_cast<std::uint32_t>(i));
        return fixtures::BuildBmp(bmp);
    }();
    static const std::vector<std::uint8_t> state = [] {
        fixtures::StateImageSpec spec;
        spec.secondVars = kConfigSavedVars;
        spec.vars = {{1, 5}, {2000, 9}};
        // This is the name under which FeedScript writes its input, so a script that loads the
        // saved game refers back to itself.
        spec.mainScript = "INIT.SO4";
        return fixtures::StateFile(fixtures::StateImage(spec), fixtures::StateForm::Packed);
    }();
    static const std::vector<std::uint8_t> library =
        AssembleOrDie("_let R1, R1 + 1\n_return_text\n");
    game.Write(kScriptPicture, picture);
    game.Write(kScriptState, state);
    game.WriteScriptText(kScriptLibrary, library);
}

// Keys and clicks that end the waits a script starts.
std::vector<InputEvent> ScriptInput() {
    std::vector<InputEvent> input;
    // Presses come at 300, 700, 1100, 1500 and 1900 ms. The remainder by 800 is 300 for the first,
    // third and fifth, which are Return keys, and 700 for the other two, which are left clicks.
    // Each release follows 50 ms later, the last at 1950, so the list is in order of time and ends
    // inside the script's 2000 ms.
    for (std::uint32_t at = 300; at < kScriptMillis; at += 400) {
        InputEvent down;
        down.at = at;
        down.kind = at % 800 == 300 ? InputEvent::Kind::KeyDown : InputEvent::Kind::ButtonDown;
        down.key = down.kind == InputEvent::Kind::KeyDown ? vk::Return : vk::LButton;
        down.x = down.y = 10;
        // The release is a copy of its press, so it has the same key and position.
        InputEvent up = down;
        up.at = at + 50;
        up.kind = down.kind == InputEvent::Kind::KeyDown ? InputEvent::Kind::KeyUp
                                                         : InputEvent::Kind::ButtonUp;
        input.push_back(down);
        input.push_back(up);
    }
    return input;
}

} // namespace

void FeedPackedFile(Input in) {
    if (auto header = ReadPackedHeader(in); header && UnpackedSizePlausible(in)) {
        // The buffer is sized from the header but capped: a header that claims 0xFFFFFFFF bytes
        // costs 1 MiB, not 4 GiB.
        std::vector<std::uint8_t> out(std::min(header->unpackedSize, kDecodeLimit));
        LzssDecode(in, out, kDecodeLimit);
    }
    // The stream decoder gets every input, including those whose header was refused above, with a
    // fixed 4096 bytes to write into.
    std::array<std::uint8_t, 4096> stream{};
    LzssDecodeStream(in, stream);

    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    game.Write("F.BIN", in);
    RunBody([](Engine& e) {
        LoadEveryWay(e, "F.BIN");
        std::vector<std::uint8_t> buffer(4096);
        ReadPackedFileToBuffer(e, "F.BIN", buffer, 0, 4096);
        ReadPackedFileToBuffer(e, "F.BIN", buffer, 5, 100);
        ReadFileToBuffer(e, "F.BIN", buffer, 3, 4096);
    });
}

void FeedArchive(Input in) {
    if (in.empty())
        return;
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    // The low bit of the first byte chooses the form: set, the rest is a program file with an
    // archive in it; clear, the rest is split into separate list, tag and data files.
    const bool appended = in[0] & 1;
    Input rest = in.subspan(1);
    if (appended) {
        // Start-up opens it from the program file too.
        game.Write("KORVA.EXE", rest);
        RunBody([](Engine& e) {
            QueryMembers(e);
            if (OpenExeArchive(e, "C:\\GAME\\KORVA.EXE"))
                QueryMembers(e);
            CloseArchive(e);
        });
        return;
    }
    // Four bytes give the list and tag sizes, and the data file gets what is left. With the sizes
    // 3 and 2 followed by ten bytes, the list gets 3, the tag file 2 and the data file 5.
    const std::size_t listSize = std::min<std::size_t>(Le16(rest, 0), rest.size());
    const std::size_t tagSize = std::min<std::size_t>(Le16(rest, 2), rest.size() - listSize);
    rest = rest.subspan(std::min<std::size_t>(4, rest.size()));
    // The sizes were limited while the four size bytes still counted as input, so they can exceed
    // what remains. They are limited again here and for the tag file, because first() and
    // subspan() must not be asked for more than the span holds.
    const std::size_t listTaken = std::min(listSize, rest.size());
    game.Write("DATA.LST", rest.first(listTaken));
    rest = rest.subspan(listTaken);
    const std::size_t tagTaken = std::min(tagSize, rest.size());
    game.Write("DATA.TAG", rest.first(tagTaken));
    game.Write("DATA.DAT", rest.subspan(tagTaken));
    RunBody([tagTaken](Engine& e) {
        if (OpenArchive(e, "DATA.DAT", "DATA.LST", tagTaken ? "DATA.TAG" : "", 0))
            QueryMembers(e);
        CloseArchive(e);
    });
}

void FeedStateFile(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    game.Write("SAVE.DAT", in);
    // Both loaders run on the same engine, so the raw load starts from whatever state the first
    // one left, even after a refusal.
    RunBody([](Engine& e) {
        LoadState(e, "SAVE.DAT");
        LoadStateRaw(e, "SAVE.DAT");
    });
}

void FeedBmp(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    game.Write("X.BMP", in);
    // One picture goes through the loaders for both depths: slot 3 is the 24-bit target and slot 4
    // the 8-bit one. The palette is sent once into script variables and once into the base colour
    // table.
    RunBody([](Engine& e) {
        MakeSurface(e, 3, 24, 32, 24);
        MakeSurface(e, 4, 8, 32, 24);
        LoadGrph24(e, "X.BMP", 3, -1, 0);
        LoadGrph24(e, "X.BMP", 3, 5, 0);
        LoadGrph256(e, "X.BMP", 4, 0, PaletteDestination::IntoVars(1200), -1, 0, 0, 0, 0);
        LoadGrph256(e, "X.BMP", 4, 1, PaletteDestination::IntoTable(e.palette.baseColorTable), 7, 0,
                    3, 2, 16);
        LoadGrph256To24(e, "X.BMP", 3, -1, 0);
    });
}

void FeedPackedWave(Input in) {
    // Neither the unpacked wave nor the reason is looked at; the input only has to be handled
    // without a crash.
    std::string reason;
    UnpackWaveImage(in, &reason);
}

void FeedJpeg(Input in) {
    // The frame size, from the first SOF0 marker's segment.
    for (std::size_t i = 0; i + 9 <= in.size(); ++i) {
        if (in[i] != 0xFF || in[i + 1] != 0xC0)
            continue;
        // After the two marker bytes come a two-byte length and one byte of precision, so the
        // height is at offset 5 and the width at 7, high byte first. The loop's bound of 9 covers
        // the last of these bytes.
        const std::uint64_t height = static_cast<std::uint64_t>(in[i + 5] << 8 | in[i + 6]);
        const std::uint64_t width = static_cast<std::uint64_t>(in[i + 7] << 8 | in[i + 8]);
        // The product is taken in 64 bits, where even 65535 x 65535 fits. 1024 x 1024 is exactly
        // the limit and is decoded; one more column is not. An input without the marker still goes
        // to the decoder.
        if (width * height > kDecodeLimit)
            return;
        break;
    }
    std::vector<std::uint8_t> dib;
    if (JpegDecode(in, dib) == kJpegDecoded && dib.size() < 40)
        std::abort(); // a decoded picture always has its header
}

void FeedPackedImage(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    game.Write("X.PCK", in);
    RunBody([](Engine& e) {
        MakeSurface(e, 3, 24, 32, 24);
        MakeSurface(e, 4, 8, 32, 24);
        ColorTable& base = e.palette.baseColorTable;
        // The same file is loaded as 256 colours, as 16 colours and into the 24-bit surface. The
        // second call of each pair changes the mode, key, position and palette arguments, some to
        // negative values.
        LoadGrph256(e, "X.PCK", 4, 0, PaletteDestination::IntoTable(base), -1, -1, 0, 0, 0);
        LoadGrph256(e, "X.PCK", 4, 2, PaletteDestination::IntoVars(2050), 5, 1, -7, 3, 16);
        LoadGrph16(e, "X.PCK", 4, 0, PaletteDestination::IntoTable(base), -1, -1, 0, 0, 0);
        LoadGrph16(e, "X.PCK", 4, 2, PaletteDestination::IntoVars(2050), -2, 1, 5, -2, 200);
        e.images.packedTo24 = {2, 1, 0, 0};
        LoadGrph256To24(e, "X.PCK", 3, -1, 1);
    });
}

void FeedPt1(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    game.Write("X.PT1", in);
    RunBody([](Engine& e) {
        MakeSurface(e, 3, 24, 32, 24);
        struct Load {
            int key, posMode, mask;
        };
        // The mask 7 takes all three channel bits together; 1, 2 and 4 take each of them alone,
        // with different keys and position modes.
        for (const Load l :
             {Load{-1, -1, 7}, Load{0x102030, 1, 1}, Load{-2, 0, 2}, Load{-1, 1, 4}}) {
            // Placement and mask are set before every load, so each of the four starts from the
            // same offsets whatever the one before did to them.
            e.images.placement = {3, -2, 0, 0};
            e.images.pt1ChannelMask = l.mask;
            LoadGrph24(e, "X.PT1", 3, l.key, l.posMode);
        }
    });
}

void FeedRegistryText(Input in) {
    std::vector<std::string> log;
    RegistryTree tree = ParseRegistry(AsText(in), log);
    const std::string written = SerialiseRegistry(tree);
    RegistryTree again = ParseRegistry(written, log);
    // What the store writes must read back as it was, or a reload loses data.
    if (!log.empty() || SerialiseRegistry(again) != written)
        std::abort();
}

void FeedConfig(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    game.Write("KORVA.cfg", CapConfigSizes(AsText(in)));
    // The start script only waits and ends, well inside the time limit, so the run is mainly
    // start-up with the fuzzed settings.
    game.WriteStartScript("_wait 100\n_end\n");
    game.Run(kBodyMillis);
}

void FeedScript(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    WriteScriptFiles(game);
    game.WriteScriptText("INIT.SO4", in);
    // The input is the start script itself, so no body is passed; the run gets the longer time
    // limit and the timed keys and clicks.
    game.Run(kScriptMillis, nullptr, ScriptInput());
}

namespace {

// Surfaces 3 to 6 in both depths and a few sizes, and sprites 0 to 2 cut
// from them.
void MakeDrawingSurfaces(Engine& e) {
    // Surfaces come before the sprites, which are cut from their pixels, and the store is
    // allocated before it is filled. The 5 x 3 and 1 x 1 surfaces are smaller than the 6 x 4
    // sprite, so drawing it there has to clip.
    MakeSurface(e, 3, 8, 16, 12);
    MakeSurface(e, 4, 24, 16, 12);
    MakeSurface(e, 5, 24, 5, 3);
    MakeSurface(e, 6, 8, 1, 1);
    SpriteAlloc(e, 4096);
    GetSprite(e, 3, 0, 0, 0, 0, 6, 4);
    GetSprite24(e, 4, 1, -1, 2, 2, 4, 4);
    GetSprite(e, 3, 2, -1, 0, 0, 3, 3);
}

} // namespace

void FeedSpriteStore(Input in) {
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    // The first 16 bytes, or all of a shorter input, become the index file and the rest the data
    // file.
    const std::size_t index = std::min<std::size_t>(16, in.size());
    game.Write("S.IDX", in.first(index));
    game.Write("S.DAT", in.subspan(index));
    RunBody([](Engine& e) {
        MakeDrawingSurfaces(e);
        LoadSpriteFile(e, "S.IDX", "S.DAT");
        // The count may come from the loaded index, so at most 64 sprites are drawn. Each goes
        // through both draw functions onto all four surfaces, whatever their depth: eight draws a
        // sprite, 512 at most.
        for (int n = 0; n < std::min(e.sprites.count, 64); ++n) {
            for (int slot : {3, 4, 5, 6}) {
                PutSprite(e, n, slot, -2, 1, 0);
                PutSprite24(e, n, slot, 3, -1, 0);
            }
        }
        // After the draws the store is changed as well: a slot is cut again, one is cleared, and
        // one is asked for with a number beyond the last sprite.
        GetSprite(e, 3, 1, 7, 1, 1, 4, 4);
        SpriteClear(e, 0);
        GetSprite24(e, 4, e.sprites.count + 1, 0, 0, 0, 8, 8);
    });
}

void FeedDrawList(Input in) {
    // One to three bytes left over at the end are dropped. Words are read low byte first, and the
    // top byte is shifted as unsigned so that it can reach the sign bit: four 0xFF bytes give -1.
    std::vector<std::int32_t> words(in.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int32_t>(in[4 * i] | in[4 * i + 1] << 8 | in[4 * i + 2] << 16 |
                                             static_cast<std::uint32_t>(in[4 * i + 3]) << 24);
    FuzzGame& game = FuzzGame::Instance();
    game.Reset();
    RunBody([&](Engine& e) {
        MakeDrawingSurfaces(e);
        RunDrawList(e, words);
        // The draw list gets every word, but an animation program only as many as a slot's data
        // holds.
        const std::span<const std::int32_t> program(
            words.data(), std::min<std::size_t>(words.size(), kAnimeDataWords));
        SetAnimeData(e, 0, 0, program);
        // Slot 1 gets the same program at the far end of its data: ten words start at
        // kAnimeDataWords - 10 and end on the last one. Commands that want more operands than the
        // program has then meet the end of the data, while in slot 0 they run on into what
        // follows. Each slot's state has to start at the offset its program was stored at.
        SetAnimeData(e, 1, kAnimeDataWords - static_cast<std::int64_t>(program.size()), program);
        for (int slot : {0, 1}) {
            e.anime.slots[static_cast<std::size_t>(slot)].mask = 0xFFF;
            SetAnimeState(e, slot, 1,
                          slot == 0 ? 0 : kAnimeDataWords - static_cast<int>(program.size()), 0);
        }
        SetAnimeOn(e, true);
        for (int tick = 0; tick < 12; ++tick)
            AnimeTick(e);
    });
}

// The file a movie input is written to for the decoder, which reads files;
// one per process, removed at exit.
class MovieInputFile {
  public:
    // The process id in the name keeps fuzzers that run side by side from overwriting each other's
    // file.
    MovieInputFile()
        : path_(std::filesystem::temp_directory_path() /
                ("korva-fuzz-movie-" + std::to_string(getpid()))) {}
    ~MovieInputFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::filesystem::path& Write(Input in) {
        // Truncating removes the tail of a longer earlier input. The stream is closed when the
        // function returns, so the bytes are in the file before the decoder opens it.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(in.data()),
                  static_cast<std::streamsize>(in.size()));
        return path_;
    }

  private:
    std::filesystem::path path_;
};

void FeedMovie(Input in) {
    // Pictures every frame of a 25-per-second movie for this long, and this
    // much of the sound, in mixer frames.
    constexpr std::uint32_t kMovieMillis = 400, kPictureStep = 40;
    constexpr std::size_t kSoundFrames = 8192;
    static MovieInputFile file;
    std::string reason;
    auto movie = OpenVideoFile(file.Write(in), &reason);
    if (!movie)
        return;
    Framebuffer fb;
    ResizeFramebuffer(fb, 24, 16);
    // Asks for pictures at 0, 40 and so on up to 400 ms, eleven at most, and stops at the first
    // one that is refused. The small framebuffer keeps the scaling cheap.
    for (std::uint32_t ms = 0; ms <= kMovieMillis && movie->PictureAt(ms, fb); ms += kPictureStep) {
    }
    if (auto sound = movie->OpenSound(&reason)) {
        // Two floats for each mixer frame, 16384 in all.
        std::vector<float> mix(2 * kSoundFrames);
        sound->MixInto(mix, kSoundFrames, 1.0f);
    }
}

std::span<const FuzzTarget> FuzzTargets() {
    // The table is static because the returned span only points at it.
    static const FuzzTarget kTargets[] = {
        {"packed_file", &FeedPackedFile},
        {"archive", &FeedArchive},
        {"state_file", &FeedStateFile},
        {"bmp", &FeedBmp},
        {"packed_wave", &FeedPackedWave},
        {"jpeg", &FeedJpeg},
        {"packed_image", &FeedPackedImage},
        {"pt1", &FeedPt1},
        {"registry_text", &FeedRegistryText},
        {"config", &FeedConfig},
        {"script", &FeedScript},
        {"sprite_store", &FeedSpriteStore},
        {"draw_list", &FeedDrawList},
        {"movie", &FeedMovie},
    };
    return kTargets;
}

} // namespace korva::fuzz
