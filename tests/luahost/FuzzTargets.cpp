/*
 * Implements the native fuzz targets. Each one slices raw bytes into the inputs of one parser
 * (binary patching, the file-package codec, typed stream reads, XML parsing, text conversion and
 * splitting), runs it, and aborts through check when a checked property fails. QuietOverflows
 * silences stream overflow reports while a run lasts. TouchingHandler pulls every attribute
 * through each typed accessor. kFuzzTargets pairs every target, including the Lua-module ones,
 * with the corpus name the replay test and drivers use.
 */
#include "FuzzTargets.h"

#include "BsDiff.h"
#include "ExpatParser.h"
#include "FilePackageCodec.h"
#include "NetStream.h"
#include "StringUtil.h"

#include <Poco/Exception.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Drops the report text, so expected overflows in a run print nothing.
void quietOverflow(const char*) {}

// Silences the overflow reports for the length of one run.
struct QuietOverflows
{
    // Installs quietOverflow and keeps the handler it replaced so the destructor can put it back;
    // the object's scope bounds the silence.
    QuietOverflows() : previous(Poco::MemoryDataStream::setOverflowHandler(quietOverflow)) {}
    ~QuietOverflows() { Poco::MemoryDataStream::setOverflowHandler(previous); }
    Poco::MemoryDataStream::OverflowHandler previous;
};

// Calls each typed accessor on every attribute and folds the results into m_sum, so each accessor
// meets arbitrary attribute text; the sum itself is never read.
class TouchingHandler : public cocos2d::XMLHandler
{
public:
    void elementStart(const std::string& element, const cocos2d::XMLAttributes& attributes) override
    {
        for (size_t i = 0; i < attributes.getCount(); ++i)
        {
            const std::string& name = attributes.getName(i);
            m_sum += attributes.getValueAsInteger(name, 0);
            m_sum += static_cast<long>(attributes.getValueAsFloat(name, 0.0f) != 0.0f);
            m_sum += attributes.getValueAsBool(name, false);
        }
        m_sum += static_cast<long>(element.size());
    }
    void text(const std::string& text) override { m_sum += static_cast<long>(text.size()); }

private:
    long m_sum = 0;
};

} // namespace

// Input: two bytes of old-file length (at most 4095), the old file, then the patch.
int fuzzBspatch(const uint8_t* data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    // The top nibble of the first byte is masked off, so the old-file length is at most 4095:
    // bytes 0x1A 0x05 give 0x1A05 & 0x0FFF = 2565.
    size_t oldSize = ((static_cast<size_t>(data[0]) << 8) | data[1]) & 0x0FFF;
    // Capped by what follows the two length bytes, so the old file never runs past the input; the
    // patch is the remainder and may be empty.
    oldSize = oldSize < size - 2 ? oldSize : size - 2;
    const uint8_t* old = data + 2;
    const uint8_t* patch = old + oldSize;
    std::string result;
    std::string error;
    // A failed patch must leave no partial output and report exactly this error text.
    if (!bspatchBuffers(old, oldSize, patch, size - 2 - oldSize, result, &error))
    {
        check(result.empty());
        check(error == "Corrupt patch");
    }
    return 0;
}

int fuzzBlob(const uint8_t* data, size_t size)
{
    // Claimed lengths are honoured up to the codec's limit; keep runs small and quick.
    if (size >= 9 && data[0] != 0 && (data[1] | data[2] | data[3] | data[4] | data[5]) != 0)
    {
        return 0;
    }
    std::string out;
    // A nonzero code must come with empty output.
    int code = cocos2d::filePackageUncompress(data, size, out);
    check(code == 0 || out.empty());
    // The round trip runs only for a successful, non-empty input whose output is at most 64 KiB;
    // compressing and decoding again must succeed and give the same bytes.
    if (code == 0 && size > 0 && out.size() <= 65536)
    {
        // Whatever decoded must come back through a round trip.
        std::string blob = cocos2d::filePackageCompress(out.data(), out.size());
        std::string again;
        check(cocos2d::filePackageUncompress(blob.data(), blob.size(), again) == 0);
        check(again == out);
    }
    return 0;
}

// Input: a count n, then n type codes, then the bytes to read them from.
int fuzzNetStream(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    // The count byte is capped by the bytes after it: size 5 with data[0] = 200 gives 4 codes and
    // an empty body.
    size_t codes = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* body = data + 1 + codes;
    size_t bodySize = size - 1 - codes;

    QuietOverflows quiet;
    // The flag true wraps the body as readable content; the wrapper does not free it.
    Poco::SharedPtr<Poco::MemoryDataStream> buffer(
        new Poco::NoFreeDataStream(const_cast<uint8_t*>(body), static_cast<unsigned int>(bodySize), true));
    Poco::NetStream stream(buffer, Poco::NetStream::kByteOrderNetwork);
    for (size_t i = 0; i < codes; ++i)
    {
        unsigned int before = stream.getRemainReadSize();
        bool ok = false;
        unsigned int width = 0;
        // A code byte modulo 11 picks the type, with 10 falling to the raw 16-byte read; width is
        // how far a successful read must move the cursor.
        switch (data[1 + i] % 11)
        {
        case 0:
        {
            bool v;
            ok = stream.read(v);
            width = 1;
            break;
        }
        case 1:
        {
            char v;
            ok = stream.read(v);
            width = 1;
            break;
        }
        case 2:
        {
            short v;
            ok = stream.read(v);
            width = 2;
            break;
        }
        case 3:
        {
            unsigned short v;
            ok = stream.read(v);
            width = 2;
            break;
        }
        case 4:
        {
            int v;
            ok = stream.read(v);
            width = 4;
            break;
        }
        case 5:
        {
            unsigned int v;
            ok = stream.read(v);
            width = 4;
            break;
        }
        case 6:
        {
            float v;
            ok = stream.read(v);
            width = 4;
            break;
        }
        case 7:
        {
            long long v;
            ok = stream.read(v);
            width = 8;
            break;
        }
        case 8:
        {
            double v;
            ok = stream.read(v);
            width = 8;
            break;
        }
        case 9:
        {
            std::string v;
            ok = stream.read(v);
            // A string takes its 2-byte count plus its characters.
            width = ok ? 2 + static_cast<unsigned int>(v.size()) : 0;
            check(ok || v.empty());
            break;
        }
        default:
        {
            unsigned char raw[16];
            ok = stream.read(raw, sizeof(raw));
            width = 16;
            break;
        }
        }
        unsigned int after = stream.getRemainReadSize();
        if (ok)
        {
            check(before - after == width);
        }
        else
        {
            // A failed read moves nothing, except a string whose count was read.
            check(after == before || before - after == 2);
        }
    }
    return 0;
}

int fuzzXml(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    TouchingHandler handler;
    ExpatParser parser;
    // Parses twice, from the buffer and from a string copy; only the string path's Poco exceptions
    // are caught, so any other exception still ends the run.
    parser.parseXMLData(handler, text, static_cast<int>(size));
    try
    {
        parser.parseXMLString(handler, std::string(text, size));
    }
    catch (const Poco::Exception&)
    {
    }
    return 0;
}

int fuzzText(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Each UTF-16 unit must come from at least one input byte.
    std::basic_string<unsigned short> units = utf8ToUtf16(text);
    check(units.size() <= text.size());
    // Decoding never produces lone surrogates, so the way back never fails.
    std::string back = utf16ToUtf8(units);
    check(back.empty() == text.empty());

    // The first byte picks the delimiters and the cut limit for a split.
    if (size > 0)
    {
        // The first byte picks both settings: data[0] = 7 takes the first 2 bytes as delimiters
        // and passes 7 % 4 = 3 as the limit.
        std::string delimiters = text.substr(0, 1 + data[0] % 3);
        std::vector<std::string> pieces = splitString(text, delimiters, data[0] % 4);
        check(pieces.size() <= text.size() + 1);
        std::string directory;
        std::string fileName;
        splitPath(text, directory, fileName);
        // Directory and file name must together rebuild the exact input.
        check(directory + fileName == text);
    }
    return 0;
}

const FuzzTarget kFuzzTargets[] = {
    {"bspatch", fuzzBspatch}, {"blob", fuzzBlob}, {"netstream", fuzzNetStream},
    {"xml", fuzzXml},         {"text", fuzzText},
    {"manifest", fuzzManifest},
    {"lua_xmlbin", fuzzLuaXMLBin},
    {"lua_blob", fuzzLuaBlob},
    {"lua_netstream", fuzzLuaNetStream},
    {"lua_xml", fuzzLuaXml},
};
// Derived from the array, so adding an entry needs no other change.
const size_t kFuzzTargetCount = sizeof(kFuzzTargets) / sizeof(kFuzzTargets[0]);
