#ifndef __LUAHOST_FUZZ_TARGETS_H__
#define __LUAHOST_FUZZ_TARGETS_H__

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A target's property that does not hold: the fuzzer (or the replaying test) sees a crash.
inline void check(bool condition)
{
    if (!condition)
    {
        abort();
    }
}

// One entry per parser of outside input. Each takes arbitrary bytes, must never crash, hang or
// read outside its buffers, and aborts when a property it checks does not hold. The libFuzzer
// drivers in fuzz/ call them; the unit tests replay the seed corpora in corpus/<name>/.
struct FuzzTarget
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

int fuzzBspatch(const uint8_t* data, size_t size);
int fuzzBlob(const uint8_t* data, size_t size);
int fuzzNetStream(const uint8_t* data, size_t size);
int fuzzXml(const uint8_t* data, size_t size);
int fuzzText(const uint8_t* data, size_t size);
int fuzzManifest(const uint8_t* data, size_t size);
// The Lua modules' readers (FuzzTargetsLua.cpp).
int fuzzLuaXMLBin(const uint8_t* data, size_t size);
int fuzzLuaBlob(const uint8_t* data, size_t size);
int fuzzLuaNetStream(const uint8_t* data, size_t size);
int fuzzLuaXml(const uint8_t* data, size_t size);

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;

#endif
