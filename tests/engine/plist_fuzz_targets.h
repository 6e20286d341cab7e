#ifndef KESTREL_TESTS_PLIST_FUZZ_TARGETS_H
#define KESTREL_TESTS_PLIST_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

// The property-list reader and what the sprite-frame cache makes of a sheet's list. Like the image
// targets, each takes arbitrary bytes, must never crash, hang or read outside its buffers, and
// aborts when a property it checks does not hold. They are listed in kImageFuzzTargets, so the
// same libFuzzer driver runs them and the unit tests replay corpus/plist and corpus/spriteframes.

// CCDictMaker::dictionaryWithData and arrayWithData: the tree read holds only containers and
// strings within the nesting limit, and a dictionary written back as a list reads back the same.
// Also ccPlistFromDictionary on the raw input as a key and a value: it refuses the text or writes
// it so that it reads back unchanged.
int fuzzPlistReader(const uint8_t* data, size_t size);
// CCSpriteFrameCache::addSpriteFramesWithDictionary with a texture file name, so no image is
// loaded and no GL is needed: every well-formed frame entry becomes a frame, aliases find theirs.
int fuzzSpriteFrameLists(const uint8_t* data, size_t size);

#endif
