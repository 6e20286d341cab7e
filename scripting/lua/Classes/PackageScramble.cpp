/*
 * Builds one 1024-byte scrambling table from sixteen seed words with a WELL-512 generator and XORs
 * buffers with a byte picked from it. The seed comes from an explicit override, else the
 * environment variable, else the built-in words. getScrambleSeed and getScrambleTable both resolve
 * it under one mutex, and setScrambleSeed marks the table stale so the next getScrambleTable
 * refills it. Once filled, the table is read without locking.
 */
#include "PackageScramble.h"

#include "CCCommon.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

NS_CC_BEGIN

namespace
{

const unsigned int kDefaultSeed[kScrambleSeedWords] = {
    0xabd1f1b3, 0x121d80ec, 0x769400c6, 0xe9750ad7, 0x2b771509, 0x7f0c57c4, 0x28310f3d, 0x858dec51,
    0x80546c08, 0x9051497e, 0xa9c0a794, 0xb203d9be, 0xdf0de108, 0x9b77bb43, 0x193173d9, 0xfb172761,
};

const char* const kSeedVariable = "KESTREL_SCRAMBLE_SEED";

// Guards the override and the table filling; s_tableReady lets readers skip the lock once the
// table is filled.
std::mutex s_mutex;
bool s_hasOverride = false;
unsigned int s_override[kScrambleSeedWords];
unsigned char s_table[kScrambleTableSize];
std::atomic<bool> s_tableReady{false};

// Called with s_mutex held.
void currentSeedLocked(unsigned int seed[kScrambleSeedWords])
{
    if (s_hasOverride)
    {
        memcpy(seed, s_override, sizeof(s_override));
        return;
    }
    // An unset or empty variable falls through to the built-in words without a log line; a
    // malformed one is logged and also falls through.
    const char* text = getenv(kSeedVariable);
    if (text && *text)
    {
        if (parseScrambleSeed(text, seed))
        {
            return;
        }
        CCLog("%s is not sixteen comma-separated hex words; the default seed is used", kSeedVariable);
    }
    memcpy(seed, kDefaultSeed, sizeof(kDefaultSeed));
}

} // namespace

WellRng512::WellRng512() : m_index(0)
{
    getScrambleSeed(m_state);
}

WellRng512::WellRng512(const unsigned int seed[kScrambleSeedWords]) : m_index(0)
{
    memcpy(m_state, seed, sizeof(m_state));
}

unsigned int WellRng512::WELLRNG512()
{
    uint32_t a = m_state[m_index];
    // Indices wrap with & 15 across the 16 state words: at index 3 this reads words 3, 0 (3+13=16)
    // and 12 (3+9).
    uint32_t c = m_state[(m_index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = m_state[(m_index + 9) & 15];
    c ^= (c >> 11);
    a = m_state[m_index] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    // Adding 15 and masking steps the index back by one: 0 becomes 15, 5 becomes 4.
    m_index = (m_index + 15) & 15;
    a = m_state[m_index];
    m_state[m_index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return m_state[m_index];
}

void getDefaultScrambleSeed(unsigned int seed[kScrambleSeedWords])
{
    memcpy(seed, kDefaultSeed, sizeof(kDefaultSeed));
}

void getScrambleSeed(unsigned int seed[kScrambleSeedWords])
{
    std::lock_guard<std::mutex> lock(s_mutex);
    currentSeedLocked(seed);
}

void setScrambleSeed(const unsigned int seed[kScrambleSeedWords])
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Passing null clears the override but still marks the table stale, so the table is rebuilt
    // from the environment or the built-in words.
    s_hasOverride = seed != nullptr;
    if (seed)
    {
        memcpy(s_override, seed, sizeof(s_override));
    }
    s_tableReady.store(false, std::memory_order_release);
}

bool parseScrambleSeed(const std::string& text, unsigned int seed[kScrambleSeedWords])
{
    unsigned int words[kScrambleSeedWords];
    size_t pos = 0;
    // Each word is optional white space, an optional 0x or 0X, one to eight hex digits and
    // optional white space, then a comma before every word but the last.
    for (int i = 0; i < kScrambleSeedWords; ++i)
    {
        while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos])))
        {
            ++pos;
        }
        if (text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0)
        {
            pos += 2;
        }
        size_t digits = 0;
        uint64_t value = 0;
        while (pos < text.size() && isxdigit(static_cast<unsigned char>(text[pos])))
        {
            char ch = text[pos];
            int nibble = isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (tolower(ch) - 'a' + 10);
            value = (value << 4) | static_cast<uint64_t>(nibble);
            ++pos;
            // Leading zeros count toward the eight-digit limit, so 000000001 fails; eight digits
            // always fit the 32-bit word.
            if (++digits > 8)
            {
                return false;
            }
        }
        if (digits == 0)
        {
            return false;
        }
        words[i] = static_cast<unsigned int>(value);
        while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos])))
        {
            ++pos;
        }
        if (i + 1 < kScrambleSeedWords)
        {
            if (pos >= text.size() || text[pos] != ',')
            {
                return false;
            }
            ++pos;
        }
    }
    // Any text left after the sixteenth word refuses the whole string, and seed is only written on
    // success.
    if (pos != text.size())
    {
        return false;
    }
    memcpy(seed, words, sizeof(words));
    return true;
}

const unsigned char* getScrambleTable()
{
    if (!s_tableReady.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // Checked again under the lock because another thread may have filled the table while this
        // one waited.
        if (!s_tableReady.load(std::memory_order_relaxed))
        {
            unsigned int seed[kScrambleSeedWords];
            currentSeedLocked(seed);
            WellRng512 rng(seed);
            for (int i = 0; i < kScrambleTableSize; ++i)
            {
                s_table[i] = static_cast<unsigned char>(rng.WELLRNG512() & 0xFF);
            }
            // The local copy of the seed words is cleared once the table is built.
            memset(seed, 0, sizeof(seed));
            s_tableReady.store(true, std::memory_order_release);
        }
    }
    return s_table;
}

void scrambleBuffer(void* buffer, unsigned long length)
{
    if (!buffer || length == 0)
    {
        return;
    }
    // The key depends only on the length modulo 1024: a 1030-byte buffer uses entry 6, the same as
    // a 6-byte one. Scrambling does not change the length, so scrambling twice restores the bytes.
    const unsigned char key = getScrambleTable()[length & (kScrambleTableSize - 1)];
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    // Eight bytes per step: one key byte for the whole buffer makes a word-wide XOR exact.
    const uint64_t wideKey = 0x0101010101010101ULL * key;
    unsigned long i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t word;
        memcpy(&word, bytes + i, 8);
        word ^= wideKey;
        memcpy(bytes + i, &word, 8);
    }
    // The last length % 8 bytes get the key one at a time; with 13 bytes the wide loop covers 8
    // and this loop covers 5.
    for (; i < length; ++i)
    {
        bytes[i] ^= key;
    }
}

NS_CC_END
