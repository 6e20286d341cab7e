#ifndef __CC_PACKAGE_SCRAMBLE_H__
#define __CC_PACKAGE_SCRAMBLE_H__

#include "CCPlatformMacros.h"

#include <string>

NS_CC_BEGIN

enum
{
    kScrambleSeedWords = 16,
    kScrambleTableSize = 1024
};

// The published WELL-512 generator (state words, index and output as in its reference code).
class WellRng512
{
public:
    // Seeded with the current seed setting (getScrambleSeed), index 0.
    WellRng512();
    explicit WellRng512(const unsigned int seed[kScrambleSeedWords]);

    // Advances the state by one step and returns the new 32-bit output.
    unsigned int WELLRNG512();

private:
    unsigned int m_state[kScrambleSeedWords];
    unsigned int m_index;
};

// The seed words of the scrambling table are a setting shared by the host and the packer:
// the built-in default, replaced by the environment variable KESTREL_SCRAMBLE_SEED (sixteen
// comma-separated hex words) when it is set, replaced by setScrambleSeed when that was called.
// Files can only be read back with the seed words that scrambled them. The words are never
// logged.
void getDefaultScrambleSeed(unsigned int seed[kScrambleSeedWords]);
void getScrambleSeed(unsigned int seed[kScrambleSeedWords]);
// Null goes back to the environment or the default. The table is rebuilt on its next use; call
// it before any scrambling starts, not while other threads scramble.
void setScrambleSeed(const unsigned int seed[kScrambleSeedWords]);
// Sixteen hex words (an optional 0x each) separated by commas, white space allowed around them.
bool parseScrambleSeed(const std::string& text, unsigned int seed[kScrambleSeedWords]);

// The 1024-byte table: entry i is the low byte of the generator's (i+1)-th output. Filled on
// first use.
const unsigned char* getScrambleTable();

// XORs every byte of the buffer with one key byte, table[length % 1024]. Its own inverse, so
// the same call scrambles and unscrambles.
void scrambleBuffer(void* buffer, unsigned long length);
inline void unscrambleBuffer(void* buffer, unsigned long length)
{
    scrambleBuffer(buffer, length);
}

NS_CC_END

#endif
