#include "BsDiff.h"

#include "CCCommon.h"

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char kMagic[8] = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
const size_t kHeaderSize = 32;

// Lengths in the patch are 64-bit sign-and-magnitude, least significant byte first.
void offtout(int64_t x, unsigned char* buf)
{
    uint64_t y = x < 0 ? static_cast<uint64_t>(-(x + 1)) + 1 : static_cast<uint64_t>(x);
    for (int i = 0; i < 8; ++i)
    {
        buf[i] = static_cast<unsigned char>(y & 0xFF);
        y >>= 8;
    }
    if (x < 0)
    {
        buf[7] |= 0x80;
    }
}

int64_t offtin(const unsigned char* buf)
{
    uint64_t y = buf[7] & 0x7F;
    for (int i = 6; i >= 0; --i)
    {
        y = (y << 8) | buf[i];
    }
    return (buf[7] & 0x80) ? -static_cast<int64_t>(y) : static_cast<int64_t>(y);
}

// ---------------------------------------------------------------------------------------------
// Suffix sorting (Larsson and Sadakane's doubling sort). I receives the sorted suffix starts,
// V the group numbers; both have size + 1 entries.

// One pending step of a group split: sort a range, or number the equal middle of a range.
template <typename Index> struct SplitTask
{
    Index start;
    Index len;
    bool numberMiddle;
};

// Sorts the group I[start..start+len) by the rank h positions further on. The parts are finished
// in a fixed order (smaller keys, then the equal middle, then larger keys) because the numbers
// given to one part are read while sorting the next. An explicit stack keeps the native stack
// flat whatever the input.
template <typename Index>
void split(Index* I, Index* V, Index start0, Index len0, Index h, std::vector<SplitTask<Index>>& stack)
{
    stack.clear();
    stack.push_back({start0, len0, false});
    while (!stack.empty())
    {
        SplitTask<Index> task = stack.back();
        stack.pop_back();
        const Index start = task.start;
        const Index len = task.len;

        if (task.numberMiddle)
        {
            // start..start+len is the middle part [jj, kk).
            for (Index m = 0; m < len; ++m)
            {
                V[I[start + m]] = start + len - 1;
            }
            if (len == 1)
            {
                I[start] = -1;
            }
            continue;
        }

        if (len < 16)
        {
            Index j;
            for (Index k = start; k < start + len; k += j)
            {
                j = 1;
                Index x = V[I[k] + h];
                for (Index i = 1; k + i < start + len; ++i)
                {
                    if (V[I[k + i] + h] < x)
                    {
                        x = V[I[k + i] + h];
                        j = 0;
                    }
                    if (V[I[k + i] + h] == x)
                    {
                        std::swap(I[k + j], I[k + i]);
                        ++j;
                    }
                }
                for (Index i = 0; i < j; ++i)
                {
                    V[I[k + i]] = k + j - 1;
                }
                if (j == 1)
                {
                    I[k] = -1;
                }
            }
            continue;
        }

        Index x = V[I[start + len / 2] + h];
        Index jj = 0;
        Index kk = 0;
        for (Index i = start; i < start + len; ++i)
        {
            if (V[I[i] + h] < x)
            {
                ++jj;
            }
            if (V[I[i] + h] == x)
            {
                ++kk;
            }
        }
        jj += start;
        kk += jj;

        Index i = start;
        Index j = 0;
        Index k = 0;
        while (i < jj)
        {
            if (V[I[i] + h] < x)
            {
                ++i;
            }
            else if (V[I[i] + h] == x)
            {
                std::swap(I[i], I[jj + j]);
                ++j;
            }
            else
            {
                std::swap(I[i], I[kk + k]);
                ++k;
            }
        }
        while (jj + j < kk)
        {
            if (V[I[jj + j] + h] == x)
            {
                ++j;
            }
            else
            {
                std::swap(I[jj + j], I[kk + k]);
                ++k;
            }
        }

        // Pushed in reverse: the smaller keys are finished first.
        if (start + len > kk)
        {
            stack.push_back({kk, start + len - kk, false});
        }
        stack.push_back({jj, kk - jj, true});
        if (jj > start)
        {
            stack.push_back({start, jj - start, false});
        }
    }
}

template <typename Index> void qsufsort(Index* I, Index* V, const unsigned char* data, Index size)
{
    // The first grouping is by the first two bytes (a suffix of one byte sorts before every
    // longer one with the same byte), so the doubling starts at h = 2.
    const size_t kKeys = 256 * 257;
    auto key = [&](Index i) -> size_t {
        return static_cast<size_t>(data[i]) * 257 + (i + 1 < size ? static_cast<size_t>(data[i + 1]) + 1 : 0);
    };
    std::vector<Index> buckets(kKeys, 0);
    for (Index i = 0; i < size; ++i)
    {
        ++buckets[key(i)];
    }
    for (size_t k = 1; k < kKeys; ++k)
    {
        buckets[k] += buckets[k - 1];
    }
    for (size_t k = kKeys - 1; k > 0; --k)
    {
        buckets[k] = buckets[k - 1];
    }
    buckets[0] = 0;

    for (Index i = 0; i < size; ++i)
    {
        I[++buckets[key(i)]] = i;
    }
    I[0] = size;
    for (Index i = 0; i < size; ++i)
    {
        V[i] = buckets[key(i)];
    }
    V[size] = 0;
    // Single-member groups are done. The last suffix always is one (its key is unique), and it
    // must be marked so, since with h = 2 its rank is never looked up past the end.
    if (buckets[0] == 1)
    {
        I[1] = -1;
    }
    for (size_t k = 1; k < kKeys; ++k)
    {
        if (buckets[k] == buckets[k - 1] + 1)
        {
            I[buckets[k]] = -1;
        }
    }
    I[0] = -1;

    std::vector<SplitTask<Index>> stack;
    for (Index h = 2; I[0] != -(size + 1); h += h)
    {
        Index len = 0;
        Index i = 0;
        while (i < size + 1)
        {
            if (I[i] < 0)
            {
                len -= I[i];
                i -= I[i];
            }
            else
            {
                if (len)
                {
                    I[i - len] = -len;
                }
                len = V[I[i]] + 1 - i;
                split(I, V, i, len, h, stack);
                i += len;
                len = 0;
            }
        }
        if (len)
        {
            I[i - len] = -len;
        }
    }

    for (Index i = 0; i < size + 1; ++i)
    {
        I[V[i]] = i;
    }
}

// ---------------------------------------------------------------------------------------------
// Diff

int64_t matchlen(const unsigned char* a, int64_t aLen, const unsigned char* b, int64_t bLen)
{
    int64_t n = std::min(aLen, bLen);
    int64_t i = 0;
    while (i < n && a[i] == b[i])
    {
        ++i;
    }
    return i;
}

uint64_t bigEndian64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
    {
        v = (v << 8) | p[i];
    }
    return v;
}

// The longest match of a target among the sorted suffixes of old, by binary search over the whole
// suffix array. Every search starts from the whole array, so its first midpoints are the same few
// suffixes whatever the target: their first eight bytes are kept side by side, breadth first, and
// those steps compare in cache. A step whose eight bytes do not decide it reads the suffix, so
// every step goes the way a comparison of the suffix itself would.
template <typename Index> class SuffixSearch
{
public:
    SuffixSearch(const Index* I, const unsigned char* old, int64_t oldSize)
        : m_I(I), m_old(old), m_oldSize(oldSize), m_key(kNodes), m_decides(kNodes, 0)
    {
        std::vector<int64_t> st(kNodes);
        std::vector<int64_t> en(kNodes);
        st[1] = 0;
        en[1] = oldSize;
        for (size_t node = 1; node < kNodes; ++node)
        {
            if (en[node] - st[node] < 2)
            {
                continue;
            }
            int64_t x = st[node] + (en[node] - st[node]) / 2;
            if (oldSize - I[x] >= 8)
            {
                m_key[node] = bigEndian64(old + I[x]);
                m_decides[node] = 1;
            }
            if (2 * node + 1 < kNodes)
            {
                st[2 * node] = st[node];
                en[2 * node] = x;
                st[2 * node + 1] = x;
                en[2 * node + 1] = en[node];
            }
        }
    }

    int64_t longestMatch(const unsigned char* target, int64_t targetSize, int64_t* pos) const
    {
        const bool keyed = targetSize >= 8;
        const uint64_t key = keyed ? bigEndian64(target) : 0;
        int64_t st = 0;
        int64_t en = m_oldSize;
        size_t node = 1;
        while (en - st >= 2)
        {
            int64_t x = st + (en - st) / 2;
            bool below;
            if (node < kNodes && keyed && m_decides[node] && m_key[node] != key)
            {
                below = m_key[node] < key;
            }
            else
            {
                int64_t n = std::min<int64_t>(m_oldSize - m_I[x], targetSize);
                below = memcmp(m_old + m_I[x], target, static_cast<size_t>(n)) < 0;
            }
            if (below)
            {
                st = x;
                node = 2 * node + 1;
            }
            else
            {
                en = x;
                node = 2 * node;
            }
        }
        int64_t a = matchlen(m_old + m_I[st], m_oldSize - m_I[st], target, targetSize);
        int64_t b = matchlen(m_old + m_I[en], m_oldSize - m_I[en], target, targetSize);
        if (a > b)
        {
            *pos = m_I[st];
            return a;
        }
        *pos = m_I[en];
        return b;
    }

private:
    // Sixteen levels: 512 KiB of keys.
    static constexpr size_t kNodes = size_t(1) << 16;

    const Index* m_I;
    const unsigned char* m_old;
    int64_t m_oldSize;
    std::vector<uint64_t> m_key;
    std::vector<unsigned char> m_decides;
};

bool bzCompress(const unsigned char* data, size_t size, std::string& out, std::string* error)
{
    bz_stream strm;
    memset(&strm, 0, sizeof(strm));
    int rc = BZ2_bzCompressInit(&strm, 9, 0, 0);
    if (rc != BZ_OK)
    {
        if (error)
        {
            *error = "BZ2_bzCompressInit failed";
        }
        return false;
    }
    size_t start = out.size();
    size_t consumed = 0;
    bool ok = true;
    for (;;)
    {
        size_t left = size - consumed;
        unsigned int chunk = static_cast<unsigned int>(std::min<size_t>(left, UINT_MAX));
        strm.next_in = const_cast<char*>(reinterpret_cast<const char*>(data + consumed));
        strm.avail_in = chunk;
        int action = chunk == left ? BZ_FINISH : BZ_RUN;
        size_t used = out.size();
        out.resize(used + chunk / 100 + 65536);
        strm.next_out = &out[used];
        strm.avail_out = static_cast<unsigned int>(out.size() - used);
        rc = BZ2_bzCompress(&strm, action);
        out.resize(out.size() - strm.avail_out);
        consumed += chunk - strm.avail_in;
        if (rc == BZ_STREAM_END)
        {
            break;
        }
        if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK)
        {
            ok = false;
            break;
        }
    }
    BZ2_bzCompressEnd(&strm);
    if (!ok)
    {
        out.resize(start);
        if (error)
        {
            *error = "BZ2_bzCompress failed";
        }
    }
    return ok;
}

template <typename Index>
bool diff(const unsigned char* old, int64_t oldSize, const unsigned char* neu, int64_t newSize,
          std::string& patch, std::string* error)
{
    std::vector<Index> I(static_cast<size_t>(oldSize) + 1);
    {
        std::vector<Index> V(static_cast<size_t>(oldSize) + 1);
        qsufsort<Index>(I.data(), V.data(), old, static_cast<Index>(oldSize));
    }
    const SuffixSearch<Index> suffixes(I.data(), old, oldSize);

    std::string ctrl;
    std::vector<unsigned char> db(static_cast<size_t>(newSize) + 1);
    std::vector<unsigned char> eb(static_cast<size_t>(newSize) + 1);
    int64_t dblen = 0;
    int64_t eblen = 0;

    int64_t scan = 0;
    int64_t len = 0;
    int64_t pos = 0;
    int64_t lastscan = 0;
    int64_t lastpos = 0;
    int64_t lastoffset = 0;
    while (scan < newSize)
    {
        int64_t oldscore = 0;
        int64_t scsc;
        for (scsc = scan += len; scan < newSize; ++scan)
        {
            len = suffixes.longestMatch(neu + scan, newSize - scan, &pos);
            for (; scsc < scan + len; ++scsc)
            {
                if (scsc + lastoffset < oldSize && old[scsc + lastoffset] == neu[scsc])
                {
                    ++oldscore;
                }
            }
            if ((len == oldscore && len != 0) || len > oldscore + 8)
            {
                break;
            }
            if (scan + lastoffset < oldSize && old[scan + lastoffset] == neu[scan])
            {
                --oldscore;
            }
        }

        if (len != oldscore || scan == newSize)
        {
            // Extend the previous match forward and this one backward, as far as they pay.
            int64_t s = 0;
            int64_t Sf = 0;
            int64_t lenf = 0;
            for (int64_t i = 0; lastscan + i < scan && lastpos + i < oldSize;)
            {
                if (old[lastpos + i] == neu[lastscan + i])
                {
                    ++s;
                }
                ++i;
                if (s * 2 - i > Sf * 2 - lenf)
                {
                    Sf = s;
                    lenf = i;
                }
            }

            int64_t lenb = 0;
            if (scan < newSize)
            {
                s = 0;
                int64_t Sb = 0;
                for (int64_t i = 1; scan >= lastscan + i && pos >= i; ++i)
                {
                    if (old[pos - i] == neu[scan - i])
                    {
                        ++s;
                    }
                    if (s * 2 - i > Sb * 2 - lenb)
                    {
                        Sb = s;
                        lenb = i;
                    }
                }
            }

            if (lastscan + lenf > scan - lenb)
            {
                int64_t overlap = (lastscan + lenf) - (scan - lenb);
                s = 0;
                int64_t Ss = 0;
                int64_t lens = 0;
                for (int64_t i = 0; i < overlap; ++i)
                {
                    if (neu[lastscan + lenf - overlap + i] == old[lastpos + lenf - overlap + i])
                    {
                        ++s;
                    }
                    if (neu[scan - lenb + i] == old[pos - lenb + i])
                    {
                        --s;
                    }
                    if (s > Ss)
                    {
                        Ss = s;
                        lens = i + 1;
                    }
                }
                lenf += lens - overlap;
                lenb -= lens;
            }

            for (int64_t i = 0; i < lenf; ++i)
            {
                db[dblen + i] = static_cast<unsigned char>(neu[lastscan + i] - old[lastpos + i]);
            }
            int64_t extraLen = (scan - lenb) - (lastscan + lenf);
            for (int64_t i = 0; i < extraLen; ++i)
            {
                eb[eblen + i] = neu[lastscan + lenf + i];
            }
            dblen += lenf;
            eblen += extraLen;

            unsigned char triple[24];
            offtout(lenf, triple);
            offtout(extraLen, triple + 8);
            offtout((pos - lenb) - (lastpos + lenf), triple + 16);
            ctrl.append(reinterpret_cast<const char*>(triple), sizeof(triple));

            lastscan = scan - lenb;
            lastpos = pos - lenb;
            lastoffset = pos - scan;
        }
    }

    patch.assign(kHeaderSize, '\0');
    if (!bzCompress(reinterpret_cast<const unsigned char*>(ctrl.data()), ctrl.size(), patch, error))
    {
        return false;
    }
    int64_t ctrlLen = static_cast<int64_t>(patch.size() - kHeaderSize);
    if (!bzCompress(db.data(), static_cast<size_t>(dblen), patch, error))
    {
        return false;
    }
    int64_t diffLen = static_cast<int64_t>(patch.size() - kHeaderSize) - ctrlLen;
    if (!bzCompress(eb.data(), static_cast<size_t>(eblen), patch, error))
    {
        return false;
    }

    unsigned char* header = reinterpret_cast<unsigned char*>(&patch[0]);
    memcpy(header, kMagic, sizeof(kMagic));
    offtout(ctrlLen, header + 8);
    offtout(diffLen, header + 16);
    offtout(newSize, header + 24);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Patch

// target[i] += source[i] (mod 256) for n bytes, eight at a time: the low seven bits of each byte
// are added without carrying into the next byte, and the top bit is the sum of the two top bits.
void addBytes(unsigned char* target, const unsigned char* source, size_t n)
{
    const uint64_t kHigh = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t a;
        uint64_t b;
        memcpy(&a, target + i, 8);
        memcpy(&b, source + i, 8);
        uint64_t sum = ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
        memcpy(target + i, &sum, 8);
    }
    for (; i < n; ++i)
    {
        target[i] = static_cast<unsigned char>(target[i] + source[i]);
    }
}

// ---------------------------------------------------------------------------------------------
// Decoding a bzip2 stream on several threads
//
// A stream is "BZh" and a level digit, then blocks, each beginning at any bit position with a
// 48-bit magic and the block's CRC, then an end marker with the stream's CRC (built from the block
// CRCs). A block decodes on its own once wrapped as a stream of one block, so a stream of several
// blocks can be decoded by several threads. The magic can also occur by chance inside compressed
// data: a piece cut there fails to decode or the CRCs disagree, and the caller decodes the stream
// in order instead, as it does for a stream of one block.

const uint64_t kBlockMagic = 0x314159265359ull;
const uint64_t kEndMagic = 0x177245385090ull;

// `count` (at most 57) bits from bit position `bit`, most significant first; bits past the end
// read as zeros.
uint64_t bitsAt(const unsigned char* data, size_t size, uint64_t bit, int count)
{
    size_t at = static_cast<size_t>(bit / 8);
    uint64_t word = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        word = (word << 8) | (at + i < size ? data[at + i] : 0);
    }
    return (word << (bit % 8)) >> (64 - count);
}

// Bit positions where a 48-bit magic starts: for a start at bit 8p + k, the byte p + 1 holds
// magic bits 8 - k to 15 - k, so a table of those bytes filters the positions worth checking.
class MagicFinder
{
public:
    explicit MagicFinder(uint64_t magic) : m_magic(magic), m_shifts()
    {
        for (int k = 0; k < 8; ++k)
        {
            m_shifts[(magic >> (32 + k)) & 0xFF] |= static_cast<unsigned char>(1 << k);
        }
    }

    // Starts from bit `from` on whose magic and the 32 bits after it lie inside the data.
    void find(const unsigned char* data, size_t size, uint64_t from, std::vector<uint64_t>& starts) const
    {
        const uint64_t end = static_cast<uint64_t>(size) * 8;
        for (size_t p = static_cast<size_t>(from / 8); p + 1 < size; ++p)
        {
            unsigned shifts = m_shifts[data[p + 1]];
            for (int k = 0; shifts; ++k, shifts >>= 1)
            {
                uint64_t bit = static_cast<uint64_t>(p) * 8 + k;
                if ((shifts & 1) && bit >= from && bit + 80 <= end && bitsAt(data, size, bit, 48) == m_magic)
                {
                    starts.push_back(bit);
                }
            }
        }
    }

private:
    uint64_t m_magic;
    unsigned char m_shifts[256];
};

class BitWriter
{
public:
    explicit BitWriter(std::string& out) : m_out(out) {}

    void put(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            m_byte = static_cast<unsigned char>((m_byte << 1) | ((value >> i) & 1));
            if (++m_used == 8)
            {
                m_out.push_back(static_cast<char>(m_byte));
                m_used = 0;
            }
        }
    }

    // Bits [from, from + count) of the data, whole bytes at a time while the writer is aligned.
    void copy(const unsigned char* data, size_t size, uint64_t from, uint64_t count)
    {
        if (m_used == 0)
        {
            size_t bytes = static_cast<size_t>(count / 8);
            size_t at = static_cast<size_t>(from / 8);
            int shift = static_cast<int>(from % 8);
            size_t base = m_out.size();
            m_out.resize(base + bytes);
            for (size_t i = 0; i < bytes; ++i)
            {
                unsigned next = shift && at + i + 1 < size ? data[at + i + 1] >> (8 - shift) : 0;
                m_out[base + i] = static_cast<char>(((data[at + i] << shift) | next) & 0xFF);
            }
            from += static_cast<uint64_t>(bytes) * 8;
            count -= static_cast<uint64_t>(bytes) * 8;
        }
        while (count > 0)
        {
            int n = static_cast<int>(std::min<uint64_t>(count, 32));
            put(bitsAt(data, size, from, n), n);
            from += static_cast<uint64_t>(n);
            count -= static_cast<uint64_t>(n);
        }
    }

    void flush()
    {
        if (m_used)
        {
            m_out.push_back(static_cast<char>(m_byte << (8 - m_used)));
            m_used = 0;
        }
    }

private:
    std::string& m_out;
    unsigned char m_byte = 0;
    int m_used = 0;
};

// Decodes one stream of one block into out. `produced` counts the bytes of every piece; past
// `limit` the decoding stops, so memory follows what the patch can use.
bool decodePiece(const std::string& in, std::string& out, std::atomic<int64_t>& produced, int64_t limit)
{
    bz_stream strm;
    memset(&strm, 0, sizeof(strm));
    if (in.size() > UINT_MAX || BZ2_bzDecompressInit(&strm, 0, 0) != BZ_OK)
    {
        return false;
    }
    strm.next_in = const_cast<char*>(in.data());
    strm.avail_in = static_cast<unsigned int>(in.size());
    size_t used = 0;
    size_t chunk = 64 * 1024;
    bool ok = false;
    for (;;)
    {
        if (used == out.size())
        {
            out.resize(used + chunk);
            chunk = std::min<size_t>(chunk * 2, 4 << 20);
        }
        unsigned int room = static_cast<unsigned int>(std::min<size_t>(out.size() - used, UINT_MAX));
        unsigned int inBefore = strm.avail_in;
        strm.next_out = &out[used];
        strm.avail_out = room;
        int rc = BZ2_bzDecompress(&strm);
        size_t got = room - strm.avail_out;
        used += got;
        if (produced.fetch_add(static_cast<int64_t>(got)) + static_cast<int64_t>(got) > limit)
        {
            break;
        }
        if (rc == BZ_STREAM_END)
        {
            ok = strm.avail_in == 0;
            break;
        }
        if (rc != BZ_OK || (got == 0 && strm.avail_in == inBefore))
        {
            break;
        }
    }
    BZ2_bzDecompressEnd(&strm);
    out.resize(used);
    return ok;
}

// Decodes a whole stream of several blocks on several threads into pieces, in order. False when
// the stream has one block, cannot be cut into blocks, fails anywhere, would decode to more than
// `limit` bytes, or when no second thread can help: the caller then decodes it in order.
bool decodeInParallel(const unsigned char* data, size_t size, int64_t limit, std::vector<std::string>& pieces)
{
    const unsigned workers = std::min(std::thread::hardware_concurrency(), 16u);
    // Below this a stream holds one block or so, and threads would not pay.
    const size_t kWorthIt = 64 * 1024;
    const size_t kMostPieces = 1024;
    if (workers < 2 || size < kWorthIt || memcmp(data, "BZh", 3) != 0 || data[3] < '1' || data[3] > '9')
    {
        return false;
    }
    std::vector<uint64_t> starts;
    std::vector<uint64_t> ends;
    MagicFinder(kBlockMagic).find(data, size, 32, starts);
    if (starts.size() < 2 || starts.size() > kMostPieces || starts[0] != 32)
    {
        return false;
    }
    MagicFinder(kEndMagic).find(data, size, starts.back() + 48, ends);
    if (ends.empty())
    {
        return false;
    }
    // The stream's CRC is each block CRC in turn folded in: the pieces must be exactly its blocks.
    uint32_t combined = 0;
    for (uint64_t start : starts)
    {
        uint32_t crc = static_cast<uint32_t>(bitsAt(data, size, start + 48, 32));
        combined = ((combined << 1) | (combined >> 31)) ^ crc;
    }
    if (combined != static_cast<uint32_t>(bitsAt(data, size, ends[0] + 48, 32)))
    {
        return false;
    }
    starts.push_back(ends[0]);

    const size_t count = starts.size() - 1;
    std::vector<std::string> decoded(count);
    std::atomic<size_t> next(0);
    std::atomic<bool> failed(false);
    std::atomic<int64_t> produced(0);
    auto work = [&]()
    {
        std::string piece;
        for (size_t i; !failed && (i = next++) < count;)
        {
            try
            {
                // "BZh" and the level, the block, and an end marker whose CRC is the block's own.
                piece.assign(reinterpret_cast<const char*>(data), 4);
                BitWriter writer(piece);
                writer.copy(data, size, starts[i], starts[i + 1] - starts[i]);
                writer.put(kEndMagic, 48);
                writer.put(bitsAt(data, size, starts[i] + 48, 32), 32);
                writer.flush();
                if (!decodePiece(piece, decoded[i], produced, limit))
                {
                    failed = true;
                }
            }
            catch (const std::bad_alloc&)
            {
                // Out of memory here: the stream is decoded in order instead, piece by piece.
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < std::min<size_t>(workers, count); ++w)
    {
        try
        {
            threads.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    if (threads.empty())
    {
        return false;
    }
    work();
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    if (failed)
    {
        return false;
    }
    pieces.swap(decoded);
    return true;
}

// Reads exactly the bytes asked for from one bzip2 stream held in memory.
class BzReader
{
public:
    BzReader(const unsigned char* data, size_t size) : m_ok(false), m_end(false)
    {
        memset(&m_strm, 0, sizeof(m_strm));
        if (size > UINT_MAX || BZ2_bzDecompressInit(&m_strm, 0, 0) != BZ_OK)
        {
            return;
        }
        m_strm.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        m_strm.avail_in = static_cast<unsigned int>(size);
        m_ok = true;
    }

    ~BzReader()
    {
        if (m_ok)
        {
            BZ2_bzDecompressEnd(&m_strm);
        }
    }

    bool valid() const { return m_ok; }

    // From now on the stream is served from these pieces, decoded beforehand from the whole
    // stream and checked: its end has been seen.
    void useDecoded(std::vector<std::string>& pieces)
    {
        m_pieces.swap(pieces);
        m_decoded = true;
    }

    bool read(unsigned char* out, size_t n)
    {
        if (m_decoded)
        {
            return readDecoded(out, n);
        }
        while (n > 0)
        {
            if (!m_ok || m_end)
            {
                return false;
            }
            unsigned int chunk = static_cast<unsigned int>(std::min<size_t>(n, UINT_MAX));
            unsigned int inBefore = m_strm.avail_in;
            m_strm.next_out = reinterpret_cast<char*>(out);
            m_strm.avail_out = chunk;
            int rc = BZ2_bzDecompress(&m_strm);
            size_t got = chunk - m_strm.avail_out;
            out += got;
            n -= got;
            if (rc == BZ_STREAM_END)
            {
                m_end = true;
            }
            else if (rc != BZ_OK)
            {
                return false;
            }
            else if (got == 0 && m_strm.avail_in == inBefore)
            {
                // No input left to make progress with: the stream was cut short.
                return false;
            }
        }
        return true;
    }

    // True when the stream ends properly after what was read, so that its checksums have been
    // verified; data past what the patch needed is read and ignored.
    bool finish()
    {
        if (m_decoded)
        {
            return true;
        }
        unsigned char sink[4096];
        while (m_ok && !m_end)
        {
            unsigned int inBefore = m_strm.avail_in;
            m_strm.next_out = reinterpret_cast<char*>(sink);
            m_strm.avail_out = sizeof(sink);
            int rc = BZ2_bzDecompress(&m_strm);
            if (rc == BZ_STREAM_END)
            {
                m_end = true;
            }
            else if (rc != BZ_OK || (m_strm.avail_out == sizeof(sink) && m_strm.avail_in == inBefore))
            {
                return false;
            }
        }
        return m_ok;
    }

private:
    BzReader(const BzReader&);
    BzReader& operator=(const BzReader&);

    bool readDecoded(unsigned char* out, size_t n)
    {
        while (n > 0)
        {
            if (m_piece == m_pieces.size())
            {
                return false;
            }
            const std::string& piece = m_pieces[m_piece];
            size_t take = std::min(n, piece.size() - m_offset);
            memcpy(out, piece.data() + m_offset, take);
            out += take;
            n -= take;
            m_offset += take;
            if (m_offset == piece.size())
            {
                ++m_piece;
                m_offset = 0;
            }
        }
        return true;
    }

    bz_stream m_strm;
    bool m_ok;
    bool m_end;
    bool m_decoded = false;
    std::vector<std::string> m_pieces;
    size_t m_piece = 0;
    size_t m_offset = 0;
};

bool fail(std::string* error, const char* reason)
{
    if (error)
    {
        *error = reason;
    }
    return false;
}

// Appends n bytes from the reader to out, in pieces, so that memory follows the data that
// actually arrives.
bool appendFrom(BzReader& reader, std::string& out, int64_t n)
{
    const int64_t kPiece = 1 << 20;
    while (n > 0)
    {
        size_t piece = static_cast<size_t>(std::min(n, kPiece));
        size_t at = out.size();
        out.resize(at + piece);
        if (!reader.read(reinterpret_cast<unsigned char*>(&out[at]), piece))
        {
            return false;
        }
        n -= static_cast<int64_t>(piece);
    }
    return true;
}

// The whole file, read straight into its place: the size the file has when opened is the first
// guess, and a file that grows or shrinks meanwhile is read to its end all the same.
bool readFile(const char* path, std::string& data)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    struct stat st;
    size_t guess =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    data.clear();
    size_t used = 0;
    bool ok = true;
    for (;;)
    {
        if (used == data.size())
        {
            // One byte more than the size, so that the end is seen without another grow.
            data.resize(used == 0 && guess > 0 ? guess + 1 : used + std::max<size_t>(used / 2, 65536));
        }
        ssize_t n = read(fd, &data[used], data.size() - used);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        used += static_cast<size_t>(n);
    }
    close(fd);
    data.resize(used);
    return ok;
}

bool writeFile(const char* path, const std::string& data)
{
    FILE* file = fopen(path, "wb");
    if (!file)
    {
        return false;
    }
    bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = (fclose(file) == 0) && ok;
    return ok;
}

const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

int fileError(const char* program, const char* path)
{
    cocos2d::CCLog("%s: %s: %s", program, path, strerror(errno));
    return 1;
}

} // namespace

bool bsdiffBuffers(const unsigned char* oldData, size_t oldSize, const unsigned char* newData, size_t newSize,
                   std::string& patch, std::string* error)
{
    if (oldSize >= static_cast<size_t>(INT64_MAX / 2) || newSize >= static_cast<size_t>(INT64_MAX / 2))
    {
        return fail(error, "input too large");
    }
    // 32-bit suffix indices halve the memory and keep the sort in cache for files under 2 GiB.
    if (oldSize < static_cast<size_t>(INT32_MAX) - 1)
    {
        return diff<int32_t>(oldData, static_cast<int64_t>(oldSize), newData, static_cast<int64_t>(newSize),
                             patch, error);
    }
    return diff<int64_t>(oldData, static_cast<int64_t>(oldSize), newData, static_cast<int64_t>(newSize),
                         patch, error);
}

bool bspatchBuffers(const unsigned char* oldData, size_t oldSize, const unsigned char* patch,
                    size_t patchSize, std::string& newData, std::string* error)
{
    newData.clear();
    // Nothing of a patch that fails is handed out.
    auto corrupt = [&]()
    {
        newData.clear();
        newData.shrink_to_fit();
        return fail(error, "Corrupt patch");
    };
    if (patchSize < kHeaderSize || memcmp(patch, kMagic, sizeof(kMagic)) != 0)
    {
        return corrupt();
    }
    int64_t ctrlLen = offtin(patch + 8);
    int64_t diffLen = offtin(patch + 16);
    int64_t newSize = offtin(patch + 24);
    uint64_t body = patchSize - kHeaderSize;
    if (ctrlLen < 0 || diffLen < 0 || newSize < 0 || static_cast<uint64_t>(ctrlLen) > body ||
        static_cast<uint64_t>(diffLen) > body - static_cast<uint64_t>(ctrlLen))
    {
        return corrupt();
    }

    const unsigned char* ctrlStart = patch + kHeaderSize;
    const unsigned char* diffStart = ctrlStart + ctrlLen;
    const unsigned char* extraStart = diffStart + diffLen;
    BzReader ctrl(ctrlStart, static_cast<size_t>(ctrlLen));
    BzReader diffs(diffStart, static_cast<size_t>(diffLen));
    BzReader extra(extraStart, static_cast<size_t>(patch + patchSize - extraStart));
    if (!ctrl.valid() || !diffs.valid() || !extra.valid())
    {
        return corrupt();
    }
    // The diff and extra blocks hold most of the new file: a stream of several bzip2 blocks is
    // decoded on several threads first, never to more than the new file can take.
    std::vector<std::string> pieces;
    if (decodeInParallel(diffStart, static_cast<size_t>(diffLen), newSize, pieces))
    {
        diffs.useDecoded(pieces);
    }
    if (decodeInParallel(extraStart, static_cast<size_t>(patch + patchSize - extraStart), newSize, pieces))
    {
        extra.useDecoded(pieces);
    }

    const int64_t oldLen = static_cast<int64_t>(oldSize);
    // The size in the header is only a claim: reserve no more than a modest guess and let the
    // output grow with the data that really arrives.
    newData.reserve(static_cast<size_t>(std::min<int64_t>(newSize, oldLen + (1 << 20))));
    int64_t oldpos = 0;
    int64_t newpos = 0;
    while (newpos < newSize)
    {
        unsigned char triple[24];
        if (!ctrl.read(triple, sizeof(triple)))
        {
            return corrupt();
        }
        int64_t addLen = offtin(triple);
        int64_t copyLen = offtin(triple + 8);
        int64_t seek = offtin(triple + 16);
        if (addLen < 0 || copyLen < 0 || addLen > newSize - newpos)
        {
            return corrupt();
        }

        // The diff block holds differences against the old bytes at oldpos; positions outside the
        // old data add nothing.
        if (!appendFrom(diffs, newData, addLen))
        {
            return corrupt();
        }
        int64_t oldEnd;
        if (__builtin_add_overflow(oldpos, addLen, &oldEnd))
        {
            return corrupt();
        }
        int64_t from = std::max<int64_t>(oldpos, 0);
        int64_t to = std::min<int64_t>(oldEnd, oldLen);
        if (from < to)
        {
            addBytes(
                reinterpret_cast<unsigned char*>(&newData[static_cast<size_t>(newpos + (from - oldpos))]),
                oldData + from, static_cast<size_t>(to - from));
        }
        newpos += addLen;
        oldpos = oldEnd;

        if (copyLen > newSize - newpos)
        {
            return corrupt();
        }
        if (!appendFrom(extra, newData, copyLen))
        {
            return corrupt();
        }
        newpos += copyLen;
        if (__builtin_add_overflow(oldpos, seek, &oldpos))
        {
            return corrupt();
        }
    }
    // A patch cut inside a stream's trailer can still deliver every byte; only a proper end
    // proves the checksums.
    if (!ctrl.finish() || !diffs.finish() || !extra.finish())
    {
        return corrupt();
    }
    return true;
}

int bsdiffMain(int argc, const char* const argv[])
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "bsdiff";
    if (argc != 4)
    {
        cocos2d::CCLog("usage: %s oldfile newfile patchfile", program);
        return 1;
    }
    std::string oldData;
    std::string newData;
    if (!readFile(argv[1], oldData))
    {
        return fileError(program, argv[1]);
    }
    if (!readFile(argv[2], newData))
    {
        return fileError(program, argv[2]);
    }
    std::string patch;
    std::string error;
    if (!bsdiffBuffers(bytes(oldData), oldData.size(), bytes(newData), newData.size(), patch, &error))
    {
        cocos2d::CCLog("%s: %s", program, error.c_str());
        return 1;
    }
    if (!writeFile(argv[3], patch))
    {
        return fileError(program, argv[3]);
    }
    return 0;
}

int bspatchMain(int argc, const char* const argv[])
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "bspatch";
    if (argc != 4)
    {
        cocos2d::CCLog("usage: %s oldfile newfile patchfile", program);
        return 1;
    }
    std::string oldData;
    std::string patch;
    if (!readFile(argv[3], patch))
    {
        return fileError(program, argv[3]);
    }
    if (!readFile(argv[1], oldData))
    {
        return fileError(program, argv[1]);
    }
    std::string newData;
    std::string error;
    if (!bspatchBuffers(bytes(oldData), oldData.size(), bytes(patch), patch.size(), newData, &error))
    {
        cocos2d::CCLog("%s: %s", program, error.c_str());
        return 1;
    }
    if (!writeFile(argv[2], newData))
    {
        return fileError(program, argv[2]);
    }
    return 0;
}

namespace bsdiff_detail
{

std::vector<long long> suffixArray(const unsigned char* data, size_t size)
{
    if (size < static_cast<size_t>(INT32_MAX) - 1)
    {
        std::vector<int32_t> I(size + 1);
        std::vector<int32_t> V(size + 1);
        qsufsort<int32_t>(I.data(), V.data(), data, static_cast<int32_t>(size));
        return std::vector<long long>(I.begin(), I.end());
    }
    std::vector<int64_t> I(size + 1);
    std::vector<int64_t> V(size + 1);
    qsufsort<int64_t>(I.data(), V.data(), data, static_cast<int64_t>(size));
    return std::vector<long long>(I.begin(), I.end());
}

} // namespace bsdiff_detail
