/*
 * Small string helpers: a splitter on a set of delimiter characters, a path cutter at the last
 * slash, and converters between UTF-8 and 16-bit code units. The UTF-8 decoder never fails and
 * replaces bad bytes, while the UTF-16 encoder refuses the whole input on a lone surrogate.
 */
#include "StringUtil.h"

#include "CCCommon.h"

std::vector<std::string> splitString(const std::string& str, const std::string& delimiters,
                                     unsigned int maxSplits)
{
    std::vector<std::string> pieces;
    // With a limit there can be at most maxSplits+1 pieces.
    pieces.reserve(maxSplits > 0 ? maxSplits + 1 : 10);

    size_t start = 0;
    unsigned int passes = 0;
    size_t pos;
    do
    {
        if (start == std::string::npos)
        {
            // Only delimiters were left: nothing more to emit.
            break;
        }
        pos = str.find_first_of(delimiters, start);
        // This can only happen on the first pass, when the string starts with a delimiter, because
        // later passes start past any delimiters. Trace ',a' with ',': this pass skips the comma
        // and still counts as a pass, and the next pass emits 'a'.
        if (pos == start)
        {
            start = pos + 1;
        }
        else if (pos == std::string::npos || (maxSplits > 0 && passes == maxSplits))
        {
            // Example: 'a b c' split on ' ' with maxSplits 1 emits 'a', then emits the rest, 'b
            // c', on the second pass. The empty string also ends here at once, as one empty piece.
            pieces.push_back(str.substr(start));
            break;
        }
        else
        {
            pieces.push_back(str.substr(start, pos - start));
            start = pos + 1;
        }
        // Skips the whole run of delimiters, so 'a,,b' gives 'a' and 'b'; npos here means only
        // delimiters remained.
        start = str.find_first_not_of(delimiters, start);
        ++passes;
    } while (pos != std::string::npos);

    return pieces;
}

void splitPath(const std::string& path, std::string& directory, std::string& fileName)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        directory.clear();
        fileName = path;
        return;
    }
    // 'a/b/c.txt' gives 'a/b/' and 'c.txt'; 'dir/' gives 'dir/' and an empty name.
    directory = path.substr(0, slash + 1);
    fileName = path.substr(slash + 1);
}

namespace
{

const unsigned short kReplacement = 0xFFFD;

void appendUtf16(std::basic_string<unsigned short>& out, unsigned int cp)
{
    // U+1F600: 0x1F600-0x10000 = 0xF600, giving 0xD83D (0xD800 + 0x3D) and then 0xDE00 (0xDC00 +
    // 0x200).
    if (cp >= 0x10000)
    {
        cp -= 0x10000;
        out.push_back(static_cast<unsigned short>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)));
    }
    else
    {
        out.push_back(static_cast<unsigned short>(cp));
    }
}

} // namespace

std::basic_string<unsigned short> utf8ToUtf16(const std::string& utf8)
{
    std::basic_string<unsigned short> out;
    // The output never has more code units than the input has bytes: one per ASCII or replaced
    // byte, at most two for a four-byte sequence.
    out.reserve(utf8.size());
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n)
    {
        unsigned char lead = s[i];
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t extra;
        unsigned int cp;
        unsigned int minimum;
        // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms and 0xF5 upward would
        // exceed U+10FFFF, so they reach the replacement branch.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        }
        else
        {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= extra && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j)
        {
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (s[i + j] & 0x3F);
        }
        // j <= extra means the input ended or a non-continuation byte came too early; the minimum
        // rejects overlong forms such as E0 80 80, whose value 0 is below 0x800.
        if (j <= extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            // Malformed: replace the lead byte only and resynchronise on the next byte.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += extra + 1;
    }
    return out;
}

std::string utf16ToUtf8(const std::basic_string<unsigned short>& utf16)
{
    std::string out;
    // Each unit yields at most three bytes; a surrogate pair is two units for four bytes.
    out.reserve(utf16.size() * 3);
    const size_t n = utf16.size();
    for (size_t i = 0; i < n; ++i)
    {
        unsigned int cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF)
        {
            if (i + 1 >= n || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
            {
                cocos2d::CCLog("Invalid sequence in conversion input");
                return std::string();
            }
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xDC00 && cp <= 0xDFFF)
        {
            cocos2d::CCLog("Invalid sequence in conversion input");
            return std::string();
        }
        if (cp < 0x80)
        {
            out.push_back(static_cast<char>(cp));
        }
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
