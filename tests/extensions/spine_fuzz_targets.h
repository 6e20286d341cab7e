#ifndef KESTREL_TESTS_SPINE_FUZZ_TARGETS_H
#define KESTREL_TESTS_SPINE_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

// The skeletal-animation readers over arbitrary bytes. Each target must never crash, hang or read
// outside its buffers, and aborts when a property it checks does not hold. fuzz/fuzz_main.cc
// drives them with libFuzzer; the unit tests replay the seed corpora in corpus/<name>/.
struct SpineFuzzTarget
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Atlas::read, without and with a page loader: regions belong to the atlas's pages, texture
// coordinates are finite, and every page loaded is unloaded again.
int fuzzSpineAtlas(const uint8_t* data, size_t size);
// SkeletonJson::readSkeletonData against a small atlas and against none; what it reads is posed,
// animated, mixed and turned into quads.
int fuzzSpineJson(const uint8_t* data, size_t size);

extern const SpineFuzzTarget kSpineFuzzTargets[];
extern const size_t kSpineFuzzTargetCount;

#endif
