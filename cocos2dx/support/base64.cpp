/*
 * Converts between bytes and standard Base64 text held in malloc'd buffers. Decoding reads the
 * input once and skips white space. It packs each character's 6 bits into an accumulator and
 * writes three bytes for every four characters. After the loop it finishes a short last group of
 * two or three characters and checks any "=" padding against that group. Encoding takes three
 * bytes at a time, writes four characters, and pads the last group with "=".
 */
#include "support/base64.h"

#include <climits>
#include <cstdlib>

NS_CC_BEGIN

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for a character of the alphabet, -1 for white space, -2 for anything else.
int valueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    if (c == '+')
    {
        return 62;
    }
    if (c == '/')
    {
        return 63;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
    {
        return -1;
    }
    return -2;
}
} // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
    {
        return 0;
    }
    *out = NULL;
    if (!in || inLength == 0)
    {
        return 0;
    }

    // Three bytes per four characters at most: the bound is known before anything is allocated.
    size_t bound = (size_t)inLength / 4 * 3 + 3;
    if (bound > (size_t)INT_MAX)
    {
        return 0;
    }
    // Example: 10 input characters give a bound of 10 / 4 * 3 + 3 = 9 bytes, and at most 7 are
    // needed (two full groups plus two characters).
    unsigned char* buffer = (unsigned char*)malloc(bound);
    if (!buffer)
    {
        return 0;
    }

    size_t written = 0;
    // group counts alphabet characters since the last flush, bits holds their 6-bit values, and
    // padding counts the "=" seen so far.
    unsigned int group = 0; // characters in the current group of four
    unsigned int bits = 0;
    unsigned int padding = 0;
    bool ok = true;
    for (unsigned int i = 0; i < inLength && ok; i++)
    {
        unsigned char c = in[i];
        if (c == '=')
        {
            // Padding only ends a group that has at least two characters.
            if (group < 2 || group + padding >= 4)
            {
                ok = false;
            }
            padding++;
            continue;
        }
        int v = valueOf(c);
        if (v == -1)
        {
            continue;
        }
        // Because padding > 0 rejects any alphabet character after "=", "=" can only end the
        // input, apart from trailing white space.
        if (v < 0 || padding > 0)
        {
            // Not of the alphabet, or data after the padding.
            ok = false;
            continue;
        }
        // bits holds at most 24 bits between flushes, so an unsigned int never overflows here.
        bits = (bits << 6) | (unsigned int)v;
        group++;
        if (group == 4)
        {
            buffer[written++] = (unsigned char)(bits >> 16);
            buffer[written++] = (unsigned char)(bits >> 8);
            buffer[written++] = (unsigned char)bits;
            group = 0;
            bits = 0;
        }
    }

    if (ok && group != 0)
    {
        // A final group of two or three characters, with or without its padding.
        if (group == 1 || (padding != 0 && group + padding != 4))
        {
            // One character carries only 6 bits, less than a byte. With padding, the characters
            // plus the "=" must make exactly four, so two characters and one "=" are refused,
            // while two characters with two "=" or with none are accepted.
            ok = false;
        }
        else if (group == 2)
        {
            // Two characters carry 12 bits: the byte is the top 8 and the low 4 are dropped.
            // Example: values 19 and 22 give bits = 19 * 64 + 22 = 1238, and 1238 >> 4 = 77.
            buffer[written++] = (unsigned char)(bits >> 4);
        }
        else
        {
            // Three characters carry 18 bits: two bytes come from the top 16 and the low 2 are
            // dropped. The cast keeps the low 8 bits of each shift.
            buffer[written++] = (unsigned char)(bits >> 10);
            buffer[written++] = (unsigned char)(bits >> 2);
        }
    }
    else if (ok && padding != 0)
    {
        // "=" with no group to end.
        ok = false;
    }

    // Input made only of white space decodes to no bytes, which is also reported as failure.
    if (!ok || written == 0)
    {
        free(buffer);
        return 0;
    }
    *out = buffer;
    return (int)written;
}

int base64Encode(const unsigned char* in, unsigned int inLength, char** out)
{
    if (!out)
    {
        return 0;
    }
    *out = NULL;
    // Example: 4 input bytes give (4 + 2) / 3 * 4 = 8 characters. The INT_MAX - 1 limit leaves
    // room for the terminator and for an int answer.
    size_t length = ((size_t)inLength + 2) / 3 * 4;
    if (!in || inLength == 0 || length > (size_t)INT_MAX - 1)
    {
        return 0;
    }
    char* buffer = (char*)malloc(length + 1);
    if (!buffer)
    {
        return 0;
    }
    size_t o = 0;
    for (unsigned int i = 0; i < inLength; i += 3)
    {
        // remaining 1 ends the text with two "=", remaining 2 with one "=", and 3 or more with
        // none.
        unsigned int remaining = inLength - i;
        unsigned int bits = (unsigned int)in[i] << 16;
        if (remaining > 1)
        {
            bits |= (unsigned int)in[i + 1] << 8;
        }
        if (remaining > 2)
        {
            bits |= in[i + 2];
        }
        buffer[o++] = kAlphabet[(bits >> 18) & 63];
        buffer[o++] = kAlphabet[(bits >> 12) & 63];
        buffer[o++] = remaining > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
        buffer[o++] = remaining > 2 ? kAlphabet[bits & 63] : '=';
    }
    buffer[o] = '\0';
    *out = buffer;
    return (int)o;
}

NS_CC_END
