// korva-fuzz-seeds OUTPUT DEMO_SCRIPT: writes the fuzz targets' seed inputs,
// one folder per target, with the assembler and the fixture builders.
#include "asm/assembler.h"
#include "asm/pack_script.h"
#include "commands/command_table.h"
#include "entries.h"
#include "fixtures/archive_writer.h"
#include "fixtures/bmp_writer.h"
#include "fixtures/jpeg_writer.h"
#include "fixtures/movie_writer.h"
#include "fixtures/packed_image_writer.h"
#include "fixtures/packed_wave_writer.h"
#include "fixtures/pt1_writer.h"
#include "fixtures/sprite_writer.h"
#include "fixtures/state_writer.h"
#include "fuzz_game.h"
#include "platform/registry_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korva;
using namespace korva::fixtures;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters only; no terminating zero is added.
Bytes Of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Gives the bare compiled text, not yet packed. A script that does not assemble throws, which ends
// the whole program through the handler in main.
Bytes Assembled(std::string_view source) {
    AsmResult r = Assemble(source);
    if (!r.ok)
        throw std::runtime_error("seed script: " + r.error);
    return r.text;
}

// Numbers the seeds separately for each target, in the order they are added: the first for "bmp"
// is bmp/seed-0, the next bmp/seed-1. The names depend on that order alone, so a second run writes
// over the same files, and moving an Add call renumbers the seeds after it.
class SeedWriter {
  public:
    explicit SeedWriter(fs::path root) : root_(std::move(root)) {}
    void Add(const std::string& target, const Bytes& bytes) {
        fs::path dir = root_ / target;
        fs::create_directories(dir);
        // A target seen for the first time gets a zero count here; the reference lets the file
        // name below advance it.
        int& n = counts_[target];
        std::ofstream out(dir / ("seed-" + std::to_string(n++)),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open also leaves the stream in a failed state, so this one test covers both
        // opening and writing.
        if (!out)
            throw std::runtime_error("cannot write a seed into " + dir.string());
    }

  private:
    fs::path root_;
    std::map<std::string, int> counts_;
};

// Scripts that reach the interpreter's main paths: flow, blocks, variables,
// strings, waits, events, surfaces and files.
const char* const kScripts[] = {
    "_let R10, 5\nloop:\n_dec R10\n_if_goto loop, R10\n_end\n",
    "_for R1, 0, 9, 1\n_let R[R1 + 100], R1 * R1\n_endfor 0, 0, 0, 0\n_end\n",
    "_let R1, 3\n_switch R1\n_case 1\n_let R2, 1\n_break\n_case 3\n_let R2, 3\n_break\n"
    "_default\n_endswitch 0, 0\n_while R1\n_dec R1\n_endwhile 0\n_end\n",
    "_gosub sub\n_push 7\n_pop R3\n_end\nsub:\n_let R4, R4 + 1\n_return\n",
    "_str_set_text 0, 0, \"abc\"\n_str_peek8 R1, 0, 1\n_str_poke16 0, 2, 0x4142\n_end\n",
    "_set_timer_interval 0\n_timer_event_label tick\n_wait 300\n_end\ntick:\n_inc R5\n"
    "_return_event\n",
    "_let R1024, 1\n_cls 1, 3, 0, 0, 0, 8, 8\n_copy 2, -1, 0, 0, 0, 4, 4, 0, 2, 2\n_end\n",
    "_get_time R1\n_wait_until R1 + 1500\n_wait_release\n_end\n",
    "_message_box R1, 0, \"box\"\n_debug_print_value \"v \", R1\n_end\n",
    "_load_grph256 0, -1, 0, 0, 0, 1, R0, \"NONE.BMP\"\n_save_grph 0, 0, 0, 4, 4, "
    "\"S.BMP\"\n_end\n",
    "_lib_load 1, \"INIT.SO4\"\n_lib_loaded R1, 1\n_lib_free 1\n_gosub_text \"INIT.SO4\"\n_end\n",
    "_load_grph256 0, -1, 0, 0, 0, 1, R0, \"A.BMP\"\n_wait_click 0\n_load_grph24b 0, 0, 0, 0, 0, "
    "\"A.BMP\"\n_end\n",
    "_lib_load 2, \"L.SO4\"\n_lib_call 2\n_gosub_text \"L.SO4\"\n_wait_release\n_end\n",
    "_fill_vars R100, 9, 20\n_copy_vars R200, R100, 20\n_compare R1, 3, 4, 5\n_rand R2, 1, "
    "6\n_end\n",
};

// A libFuzzer dictionary of the script target: every command's opcode as
// its instruction header begins, and the expression items that take a word.
void WriteScriptDictionary(const fs::path& root) {
    // The root folder is not created here: it must exist already, which it does once ScriptSeeds
    // has added its first seed.
    std::ofstream out(root / "script.dict", std::ios::trunc);
    char entry[64];
    int last = -1;
    for (const CommandInfo& c : CommandTable()) {
        // Commands that share an opcode get one entry, but only neighbours are compared, so this
        // relies on the table keeping them together. The starting value -1 lets the first command
        // through.
        if (c.opcode == last)
            continue;
        last = c.opcode;
        // The low byte comes first, and the escapes are written as text for libFuzzer to read.
        // Opcode 0x3F0 would give op_3f0="\xf0\x03".
        std::snprintf(entry, sizeof entry, "op_%03x=\"\\x%02x\\x%02x\"\n", c.opcode,
                      c.opcode & 0xFF, c.opcode >> 8);
        out << entry;
    }
    out << "constant=\"\\x01\"\nvariable=\"\\x02\"\n";
    if (!out)
        throw std::runtime_error("cannot write the script dictionary");
}

void ScriptSeeds(SeedWriter& w, const fs::path& demoScript) {
    for (const char* source : kScripts)
        w.Add("script", Assembled(source));
    std::ifstream in(demoScript, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    w.Add("script", Assembled(demo));
}

// One member is a packed script, one leaves the packing and attributes at their defaults, and one
// is packed with attributes set, so the opener meets each case in one archive. Repeated words give
// the packer something to shorten.
std::vector<ArchiveMember> Members() {
    std::vector<ArchiveMember> m(3);
    m[0].name = "INIT.SO4";
    m[0].bytes = Assembled("_end\n");
    m[0].packed = true;
    m[1].name = "A.TXT";
    m[1].bytes = Of("some text, some text, some text");
    m[2].name = "B.DAT";
    m[2].bytes = Of("packed packed packed packed");
    m[2].packed = true;
    m[2].attributes = 0x21;
    return m;
}

// Builds the input layouts that FeedArchive takes apart, so the leading byte, the order of the
// lengths and the order of the parts must change together with that function.
void ArchiveSeeds(SeedWriter& w) {
    const std::vector<ArchiveMember> members = Members();
    ArchiveFiles files = BuildArchive(members);
    for (bool withTag : {true, false}) {
        Bytes seed{0};
        // Without the TAG file its length is written as zero and none of its bytes follow; the
        // list and data stay the same.
        const std::size_t tag = withTag ? files.tag.size() : 0;
        for (std::size_t v : {files.list.size(), tag}) {
            // Each length goes out low byte first, so 300 (0x012C) becomes 2C 01. Only 16 bits are
            // kept, which means the members must stay small enough for the list and TAG files to
            // fit.
            seed.push_back(static_cast<std::uint8_t>(v));
            seed.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        seed.insert(seed.end(), files.list.begin(), files.list.end());
        seed.insert(seed.end(), files.tag.begin(), files.tag.begin() + static_cast<long>(tag));
        seed.insert(seed.end(), files.data.begin(), files.data.end());
        w.Add("archive", seed);
    }
    // The odd first byte selects the form with the archive behind a program file; no lengths are
    // needed there.
    Bytes seed{1};
    const Bytes program = Of("program bytes");
    Bytes appended = AppendArchive(program, members);
    seed.insert(seed.end(), appended.begin(), appended.end());
    w.Add("archive", seed);
}

// Offers the same text packed as a script, in both state-file forms and as it is, so the loader
// starts from packed, stored and plain input. The repeated phrases give the packer earlier text to
// refer back to.
void PackedFileSeeds(SeedWriter& w) {
    const Bytes text = Of("abcabcabcabc abcabcabc the quick brown fox, the quick brown fox");
    w.Add("packed_file", PackScript(text));
    w.Add("packed_file", PackScript(Assembled(kScripts[0])));
    w.Add("packed_file", StateFile(text, StateForm::Packed));
    w.Add("packed_file", StateFile(text, StateForm::Stored));
    w.Add("packed_file", text);
}

void StateSeeds(SeedWriter& w) {
    StateImageSpec spec;
    // The count matches the small configuration, which the runs use. With 100 saved variables from
    // 2000 on, the last is 2099, so the values below sit at both ends of that range.
    spec.secondVars = korva::fuzz::kConfigSavedVars;
    spec.vars = {{0, 1}, {999, -5}, {2000, 7}, {2099, 9}};
    spec.mainScript = "INIT.SO4";
    const Bytes image = StateImage(spec);
    w.Add("state_file", image);
    w.Add("state_file", StateFile(image, StateForm::Stored));
    w.Add("state_file", StateFile(image, StateForm::Packed));
}

void BmpSeeds(SeedWriter& w) {
    struct Form {
        int bits, w, h, colours;
        bool topDown;
    };
    // Each width leaves a row that needs filling up to BMP's multiple of four bytes: 5 pixels at
    // 24 bits take 15 bytes and are stored in 16, and 9 pixels at 1 bit take 2 and are stored in
    // 4. One form has its rows top down, and one 8-bit form has a palette of only 16 colours.
    for (Form f : {Form{24, 5, 3, 0, false}, Form{8, 7, 4, 16, false}, Form{8, 3, 2, 256, true},
                   Form{4, 5, 3, 16, false}, Form{1, 9, 2, 2, false}}) {
        BmpPicture bmp;
        bmp.width = f.w;
        bmp.height = f.h;
        bmp.bitCount = f.bits;
        bmp.topDown = f.topDown;
        // Zero colours stands for a picture without a palette, whose pixels are colour values
        // instead of indexes.
        if (f.colours)
            bmp.palette = GreyPalette(f.colours);
        // Indexes wrap at the palette size, so none points past it. For the 24-bit form the last
        // pixel, i = 14, is 0xE1C2A0, still within 24 bits.
        for (int i = 0; i < f.w * f.h; ++i)
            bmp.pixels.push_back(f.colours ? static_cast<std::uint32_t>(i % f.colours)
                                           : 0x102030u * static_cast<std::uint32_t>(i));
        w.Add("bmp", BuildBmp(bmp));
    }
}

void PackedWaveSeeds(SeedWriter& w) {
    // Tries each listed mode with mono and stereo at both sample sizes. Combinations for which the
    // builder gives no file are left out silently, so the seed count can be below 32.
    for (std::uint32_t mode : {0u, 1u, 2u, 3u, 4u, 8u, 9u, 12u}) {
        for (int channels : {1, 2}) {
            for (int bits : {8, 16}) {
                PcmSound sound;
                sound.channels = channels;
                sound.bitsPerSample = bits;
                // Gives 64 samples for each channel. The values jump about between -10000 and 9999
                // and so fit 16 bits: i = 0 gives -10000, and i = 21 gives 20937 % 20000 - 10000 =
                // -9063.
                for (int i = 0; i < 64 * channels; ++i)
                    sound.samples.push_back(static_cast<std::int16_t>((i * 997) % 20000 - 10000));
                if (auto file = PackedWaveFile(mode, sound))
                    w.Add("packed_wave", *file);
            }
        }
    }
    // A sound in the plain wave form too, so the target also starts from input that is not packed.
    PcmSound plain;
    plain.samples = {0, 100, -100, 2000};
    w.Add("packed_wave", PlainWaveFile(plain));
}

// Small movies of each container, with and without a tone, each well under
// the fuzz runs' input size.
void MovieSeeds(SeedWriter& w) {
    struct Seed {
        MovieFormat format;
        int size, framesPerSecond, frames;
        bool tone;
    };
    const Seed kSeeds[] = {
        {MovieFormat::AviMjpeg, 8, 10, 4, false},  {MovieFormat::AviMjpeg, 16, 25, 2, true},
        {MovieFormat::AviMpeg4, 16, 10, 6, false}, {MovieFormat::Mpeg1, 16, 25, 6, false},
        {MovieFormat::Mpeg1, 16, 25, 5, true},
    };
    for (const Seed& s : kSeeds) {
        MovieSpec spec;
        spec.format = s.format;
        spec.width = spec.height = s.size;
        spec.framesPerSecond = s.framesPerSecond;
        spec.frames = s.frames;
        spec.tone = s.tone;
        // Every frame has its own colour, so that successive pictures differ: frame 0 is 0x3050A0,
        // frame 1 is 0x5060A8. Frame 5 gives 0xD0A0C8; a much longer movie would carry past 24
        // bits.
        spec.colour = [](int frame) {
            return 0x3050A0u + 0x201008u * static_cast<unsigned>(frame);
        };
        std::string why;
        auto movie = MovieFile(spec, &why);
        // Unlike a wave combination without a file, a movie that cannot be built stops the
        // program, with the builder's reason in the message.
        if (!movie)
            throw std::runtime_error("movie seed: " + why);
        w.Add("movie", *movie);
    }
}

void SpriteStoreSeeds(SeedWriter& w) {
    using korva::fixtures::SpriteSpec;
    korva::fixtures::SpriteStoreSpec spec;
    // The byte list of each sprite must be as long as the product of the three numbers before it:
    // 4 * 2 * 1 = 8 here, 2 * 2 * 3 = 12 and 3 * 1 * 3 = 9 below. The second sprite is an empty
    // one.
    spec.sprites.push_back(SpriteSpec{false, 3, 4, 2, 1, {3, 1, 2, 3, 4, 3, 3, 3}});
    spec.sprites.push_back(SpriteSpec{true, -1, 0, 0, 1, {}});
    // The parentheses matter: they make twelve bytes of value 9, where braces would make the two
    // bytes 12 and 9.
    spec.sprites.push_back(SpriteSpec{false, -1, 2, 2, 3, Bytes(12, 9)});
    spec.sprites.push_back(SpriteSpec{false, 0, 3, 1, 3, {0, 5, 0, 5, 0, 5, 0, 0, 0}});
    const auto files = korva::fixtures::BuildSpriteStore(spec);
    // The target cuts its input after 16 bytes, so the index has to come first, with the data
    // directly behind it.
    Bytes input = files.index;
    input.insert(input.end(), files.data.begin(), files.data.end());
    w.Add("sprite_store", input);
}

void DrawListSeeds(SeedWriter& w) {
    // A fill, a copy, a swap, a tint, a blend, a sprite, a pause and a jump.
    const std::vector<std::int32_t> words = {-10, 0,        7,  3, 1, 1, 4, 4,                //
                                             -8,  0,        -1, 3, 0, 0, 4, 4, 3, 8, 2,       //
                                             -12, 4,        5,                                //
                                             -13, 0x808080, 4,  0, 0, 3, 2, 4, 1, 1,          //
                                             -31, 0x404040, 4,  0, 0, 4, 2, 2, 3, 3, 4, 8, 8, //
                                             0,   3,        2,  2, 0,                         //
                                             -2,  1,        -3, 0};
    Bytes input;
    // Writes each word low byte first. The cast to unsigned keeps the bit pattern of negative
    // words, so -10 becomes F6 FF FF FF.
    for (std::int32_t v : words)
        for (int i = 0; i < 4; ++i)
            input.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    w.Add("draw_list", input);
}

// Pictures for the decoders' targets, made by the fixture encoders: small,
// with flat runs, edges and noise, so every code of each format is there.
BmpPicture SeedPicture(int bits, int w, int h, int colours) {
    BmpPicture bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.bitCount = bits;
    if (colours)
        bmp.palette = GreyPalette(colours);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The left half changes every third pixel, which gives short flat runs; the right half
            // is scattered by the products and the exclusive or. In a picture 24 wide, row 2 has 7
            // / 3 + 2 = 4 at x = 7 and (91 + 26) ^ 0x55 = 32 at x = 13.
            const std::uint32_t v =
                static_cast<std::uint32_t>(x < w / 2 ? (x / 3 + y) : (x * 7 + y * 13) ^ 0x55);
            // With a palette the value is reduced to a valid index, so 32 becomes 0 with 16
            // colours. Without one it is spread over the three colour bytes and cut to 24 bits: 4
            // becomes 0x286CB0.
            bmp.pixels.push_back(colours ? v % static_cast<std::uint32_t>(colours)
                                         : (v * 0x0A1B2Cu) & 0xFFFFFF);
        }
    return bmp;
}

// Encodes one 24-bit picture for both the JPEG and pt1 targets, while the packed-image encoders
// get palette pictures. Those for the 16-colour encoder are also held at 8 bits a pixel, but their
// 16-colour palette keeps the indexes at 0 to 15.
void DecoderSeeds(SeedWriter& w) {
    const BmpPicture photo = SeedPicture(24, 24, 16, 0);
    for (JpegLayout layout : {JpegLayout::Grey, JpegLayout::Color1x1, JpegLayout::Color2x1,
                              JpegLayout::Color1x2, JpegLayout::Color2x2})
        w.Add("jpeg", EncodeJpeg(photo, {layout, 75}));
    w.Add("jpeg", EncodeJpeg(photo, {JpegLayout::Color2x2, 75, 2}));
    w.Add("jpeg", EncodeJpeg(photo, {JpegLayout::Color2x2, 75, 0, true, false}));
    w.Add("packed_image", EncodeGrph256(SeedPicture(8, 16, 10, 256), {2, 1, 3, {}}));
    // Only 7 colours, so most of the 256 possible indexes never occur in this one.
    w.Add("packed_image", EncodeGrph256(SeedPicture(8, 40, 6, 7)));
    w.Add("packed_image", EncodeGrph16(SeedPicture(8, 16, 10, 16)));
    w.Add("packed_image", EncodeGrph16(SeedPicture(8, 24, 5, 16), {1, 2, 4, false, true, 0x00F3}));
    // The other settings stay fixed, so the three seeds differ only by version.
    for (int version = 0; version <= 2; ++version)
        w.Add("pt1", EncodePt1(photo, {version, 0x0A1B2C, 2, 1}));
}

// Builds a tree with two roots, values of three types, one value without a name, binary bytes that
// are no printable text, and a key with no values. The seed is the serialiser's own output, so the
// parser begins from text that is well formed.
void RegistrySeeds(SeedWriter& w) {
    RegistryTree tree;
    bool created = false;
    RegistryKey& key = MakeKey(tree, 0x80000002, SplitKeyPath("Software\\Game\\Install"), created);
    PutValue(key, "Folder", 1, Of("C:\\GAME"));
    PutValue(key, "", 4, {1, 0, 0, 0});
    PutValue(key, "Bin", 3, {0, 0xFF, 0x10});
    MakeKey(tree, 0x80000001, SplitKeyPath("Software\\Other"), created);
    w.Add("registry_text", Of(SerialiseRegistry(tree)));
}

void ConfigSeeds(SeedWriter& w) {
    w.Add("config", Of(korva::fuzz::SmallConfig()));
    w.Add("config", Of(korva::fuzz::SmallConfig("MISSING.SO4")));
    // Stops after the third line, so the reader meets the end of the file early. Its lines end in
    // a bare line feed, where SmallConfig writes carriage return and line feed.
    w.Add("config", Of("KORVA\n320\n240\n"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: korva-fuzz-seeds OUTPUT DEMO_SCRIPT\n";
        return 1;
    }
    // The first failure ends the run with status 1, and the groups after it are not written. Seeds
    // already on disk stay there.
    try {
        SeedWriter w(argv[1]);
        // The script seeds come before the dictionary because adding them creates the output
        // folder that the dictionary is written into.
        ScriptSeeds(w, argv[2]);
        WriteScriptDictionary(argv[1]);
        ArchiveSeeds(w);
        PackedFileSeeds(w);
        StateSeeds(w);
        BmpSeeds(w);
        PackedWaveSeeds(w);
        DecoderSeeds(w);
        RegistrySeeds(w);
        ConfigSeeds(w);
        SpriteStoreSeeds(w);
        DrawListSeeds(w);
        MovieSeeds(w);
    } catch (const std::exception& ex) {
        std::cerr << "korva-fuzz-seeds: " << ex.what() << "\n";
        return 1;
    }
    return 0;
}
