// What each fuzz target does with one input. The libFuzzer programs, the
// replay program and the regression tests all feed inputs through these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korva::fuzz {

using Input = std::span<const std::uint8_t>;

// The packed-file loader and the LZSS decoder: the input as a PackedBlock
// and as a file read by every mode of the whole-file loader.
void FeedPackedFile(Input in);
// The archive opener. First byte even: the three-file form, the rest split
// into list, TAG and data files by two u16 lengths; odd: the rest is a
// program file with an archive appended. Every member is then queried,
// loaded and extracted.
void FeedArchive(Input in);
// The state-file loaders: the input as a saved game, bare and in its file form.
void FeedStateFile(Input in);
// The BMP loaders: the input as a BMP into 24-bit and 8-bit surfaces.
void FeedBmp(Input in);
// The packed wave decoder: the input as a sound file the wave player loads.
void FeedPackedWave(Input in);
// The JPEG decoder on the input; frames above a million pixels are left
// out, so that an input's cost stays the data's.
void FeedJpeg(Input in);
// The packed-image loaders: the input as a packed 256-colour image into 8-
// and 24-bit surfaces and as a packed 16-colour image, by several palette
// modes, bases, keys and placement modes.
void FeedPackedImage(Input in);
// The pt1 loader: the input as a pt1 image, keyed and not, by every channel
// mask and placement mode.
void FeedPt1(Input in);
// The registry text parser: parsing what it wrote gives the same tree.
void FeedRegistryText(Input in);
// The .cfg reader: the input as the configuration file of a whole run.
void FeedConfig(Input in);
// The interpreter: the input as the compiled start script, run for a
// bounded stretch of virtual time with keys and clicks coming in, beside
// these files.
void FeedScript(Input in);
constexpr const char* kScriptPicture = "A.BMP"; // 8 bits, 16 x 8
// The sprite store loader: the first 16 bytes as the index file, the rest as
// the data file, loaded into a sprite memory that holds sprites already;
// every slot is then drawn and captured again.
void FeedSpriteStore(Input in);
// The drawing records: the input as little-endian 32-bit words, run as a
// draw list and as animation programs for a few ticks, over 8- and 24-bit
// surfaces and a few sprites.
void FeedDrawList(Input in);
// The movie decoder: the input as a movie file, opened, a few hundred
// milliseconds of its pictures scaled into a small framebuffer, and the
// start of its sound mixed.
void FeedMovie(Input in);
constexpr const char* kScriptState = "S.DAT";   // a saved game of this folder
constexpr const char* kScriptLibrary = "L.SO4"; // adds 1 to R1 and returns

struct FuzzTarget {
    std::string_view name;
    void (*feed)(Input);
};
// Every target by name, as the programs and the seed folders are named.
std::span<const FuzzTarget> FuzzTargets();

} // namespace korva::fuzz
