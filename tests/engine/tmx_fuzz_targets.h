#ifndef KESTREL_TESTS_TMX_FUZZ_TARGETS_H
#define KESTREL_TESTS_TMX_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

// The tile-map readers. Like the image targets, each takes arbitrary bytes, must never crash, hang
// or read outside its buffers, and aborts when a property it checks does not hold. They are listed
// in kImageFuzzTargets, so the same libFuzzer driver runs them and the unit tests replay
// corpus/tmx and corpus/tga.

// CCTMXMapInfo::formatWithXML on the input as map text (no GL, no files): a map read has layers of
// at most 2^24 cells whose cells are all there, tilesets whose tiles have a size, and objects that
// are dictionaries of the keys every object has.
int fuzzTMXReader(const uint8_t* data, size_t size);
// tgaLoadBuffer: an image decoded has a size and all of its pixels.
int fuzzTGAReader(const uint8_t* data, size_t size);

#endif
