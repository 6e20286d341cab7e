#include "BsDiff.h"

#include "CCCommon.h"

#include <bzlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The longest match of target in the sorted suffixes I[st..en] of old.
template <typename Index>
int64_t search(const Index* I, const unsigned char* old, int64_t oldSize, const unsigned char* target,
               int64_t targetSize, int64_t st, int64_t en, int64_t* pos)
{
    while (en - st >= 2)
    {
        int64_t x = st + (en - st) / 2;
        int64_t n = std::min<int64_t>(oldSize - I[x], targetSize);
        if (memcmp(old + I[x], target, static_cast<size_t>(n)) < 0)
        {
            st = x;
        }
        else
        {
            en = x;
        }
    }
    int64_t x = matchlen(old + I[st], oldSize - I[st], target, targetSize);
    int64_t y = matchlen(old + I[en], oldSize - I[en], target, targetSize);
    if (x > y)
    {
        *pos = I[st];
        return x;
    }
    *pos = I[en];
    return y;
}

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
            len = search<Index>(I.data(), old, oldSize, neu + scan, newSize - scan, 0, oldSize, &pos);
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

    bool read(unsigned char* out, size_t n)
    {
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

    bz_stream m_strm;
    bool m_ok;
    bool m_end;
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

bool readFile(const char* path, std::string& data)
{
    FILE* file = fopen(path, "rb");
    if (!file)
    {
        return false;
    }
    data.clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        data.append(buffer, n);
    }
    bool ok = !ferror(file);
    fclose(file);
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
        for (int64_t i = from; i < to; ++i)
        {
            char& target = newData[static_cast<size_t>(newpos + (i - oldpos))];
            target = static_cast<char>(static_cast<unsigned char>(target) + oldData[i]);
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
