// The "FilePackage" Lua module: content files of both folders, manifest entries added from Lua,
// reads through the manifest, scrambling, and the blob format's round trips and error codes.
#include "lua_module_test.h"
#include "package_support.h"

#include "FilePackageCodec.h"

#include <random>

namespace
{

// The two bases together supply the folders m_bundle, m_writable and m_root and the package
// m_package used below. They also supply the Lua helpers: run returns "" on success or the error
// text, str and num return a chunk's result, and setString sets a global.
class FilePackageModuleTest : public packagetest::PackageTest, public LuaHarness
{
};

// Seeds a fresh generator on each call, so a given seed always yields the same bytes and every
// case can be reproduced.
std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
    {
        // The cast keeps only the low 8 bits of each 32-bit draw.
        c = static_cast<char>(rng());
    }
    return s;
}

TEST_F(FilePackageModuleTest, CompressRoundTrips)
{
    // The cases cover empty input, a single byte, input that shrinks well, input that cannot
    // shrink, and a long run followed by text.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"1 MB of zeros", std::string(1 << 20, '\0')},
        {"1 MB of random bytes", randomBytes(1 << 20, 3)},
        {"text", std::string(5000, 'a') + "some text with zeros \0\0 inside"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        setString("data", c.second);
        // The blob is kept in a Lua global so the next two chunks can read it back and decode it.
        ASSERT_EQ("", run("blob = FilePackage.compress(data)"));
        std::string blob = str("return blob");
        EXPECT_EQ(c.second, str("return FilePackage.uncompress(blob)"));
        // The first byte of a blob is a flag: 0 means stored, 1 means compressed. With under two
        // bytes or random data nothing is saved, so the blob is the input after a 0 byte; for
        // example, "x" gives the 2-byte blob "\0x".
        if (c.second.size() < 2 || c.first == std::string("1 MB of random bytes"))
        {
            // Nothing to gain: the stored form, one byte longer.
            ASSERT_EQ(c.second.size() + 1, blob.size());
            EXPECT_EQ('\0', blob[0]);
        }
        else
        {
            // Every other case must come out flagged as compressed and shorter than its input.
            EXPECT_EQ(1, blob[0]);
            EXPECT_LT(blob.size(), c.second.size());
        }
    }
    EXPECT_EQ(std::string(1, '\0'), str("return FilePackage.compress('')"));
    // A lone stored flag and a wholly empty string both decode to "".
    EXPECT_EQ("", str("return FilePackage.uncompress('\\0')"));
    EXPECT_EQ("", str("return FilePackage.uncompress('')"));
}

TEST_F(FilePackageModuleTest, CompressOptionsReachTheEncoder)
{
    // A long run of one byte keeps the data compressible, so each set of accepted options must
    // yield flag 1.
    setString("data", std::string(100000, 'z') + randomBytes(1000, 4));
    // Each set of options still gives a blob that decodes; options the encoder refuses give the
    // stored form.
    for (const char* options : {"9", "1, 65536", "5, 0, 3, 0, 2, 32, 1", "-1, 0, -1, -1, -1, -1, -1"})
    {
        SCOPED_TRACE(options);
        ASSERT_EQ("", run(std::string("blob = FilePackage.compress(data, ") + options + ")"));
        EXPECT_EQ(1, num("return blob:byte(1)"));
        EXPECT_EQ("true", str("return tostring(FilePackage.uncompress(blob) == data)"));
    }
    // These options are refused, so the blob falls back to flag 0 and still decodes to the same
    // data.
    ASSERT_EQ("", run("blob = FilePackage.compress(data, 5, 0, 9)"));
    EXPECT_EQ(0, num("return blob:byte(1)"));
    EXPECT_EQ("true", str("return tostring(FilePackage.uncompress(blob) == data)"));
    // An option that is not a number is rejected with Lua's standard argument error.
    EXPECT_EQ("bad argument #2 to 'compress' (number expected, got table)",
              run("FilePackage.compress(data, {})"));
}

TEST_F(FilePackageModuleTest, UncompressFailures)
{
    setString("data", std::string(10000, 'q'));
    ASSERT_EQ("", run("blob = FilePackage.compress(data)"));
    ASSERT_EQ(1, num("return blob:byte(1)"));

    {
        LogCapture log;
        // Thirteen bytes is one fewer than the 14-byte headers below. Such a blob returns no
        // values at all, not nil, and logs its size.
        EXPECT_EQ(0, num("return select('#', FilePackage.uncompress('\\1' .. string.rep('x', 12)))"));
        EXPECT_TRUE(log.contains("FilePackage_uncompress failed , data size:13"));
    }
    {
        LogCapture log;
        // A blob cut short returns two values, nil and the decoder's non-zero code. Both are
        // popped after checking, and the log repeats the truncated size and that code.
        ASSERT_TRUE(call("return FilePackage.uncompress(blob:sub(1, #blob - 5))", 2));
        EXPECT_TRUE(lua_isnil(L, -2));
        int code = static_cast<int>(lua_tonumber(L, -1));
        lua_pop(L, 2);
        EXPECT_NE(0, code);
        EXPECT_TRUE(log.contains(
            "LzmaUncompress failed , data size:" + std::to_string(str("return blob").size() - 5) +
            " , result:" + std::to_string(code)));
    }
    // Lengths the header claims are checked before anything is allocated: a negative length is a
    // data error (1), one past the limit a memory error (2).
    const std::pair<std::string, int> headers[] = {
        {bytesOf({1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5D, 0, 0, 1, 0}), 1},
        {bytesOf({1, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5D, 0, 0, 1, 0}), 2},
    };
    // Each crafted header must return nil and its expected code. The header's hex is added to any
    // failure message.
    for (const auto& h : headers)
    {
        setString("header", h.first);
        EXPECT_EQ("nil " + std::to_string(h.second),
                  str("local d, code = FilePackage.uncompress(header) return tostring(d) .. ' ' .. code"))
            << hexOf(h.first);
    }
    // Properties the decoder cannot use.
    setString("header", bytesOf({1, 0, 0, 0, 0, 0, 0, 0, 10, 0xFF, 0, 0, 1, 0, 0, 0}));
    // Only a non-zero code is required here, not a particular one.
    EXPECT_EQ("nil true", str("local d, code = FilePackage.uncompress(header) return tostring(d) .. ' ' .. "
                              "tostring(code ~= 0)"));
    // Calling with no argument fails as an argument error rather than returning nil.
    EXPECT_EQ("bad argument #1 to 'uncompress' (string expected, got no value)",
              run("FilePackage.uncompress()"));
}

TEST_F(FilePackageModuleTest, EncryptIsThePackageScrambling)
{
    std::string data = randomBytes(1025, 9);
    setString("data", data);
    // The module's encrypt must match the fixture's own scrambling byte for byte; the values are
    // compared as hex so a mismatch can be read.
    std::string expected = packagetest::scrambled(data);
    EXPECT_EQ(hexOf(expected), hexOf(str("return FilePackage.encrypt(data)")));
    // encrypt and decrypt give the same result on the same input, and applying them in turn
    // restores the data, so the scrambling is its own inverse.
    EXPECT_EQ("true", str("return tostring(FilePackage.encrypt(data) == FilePackage.decrypt(data))"));
    EXPECT_EQ("true", str("return tostring(FilePackage.decrypt(FilePackage.encrypt(data)) == data)"));
    EXPECT_EQ(hexOf(data), hexOf(str("return data"))); // the input is not changed
    // Empty input gives empty output.
    EXPECT_EQ("", str("return FilePackage.encrypt('')"));
}

TEST_F(FilePackageModuleTest, ContentFilesAreReadAsStored)
{
    // putContent returns the name under which the content was stored. That name is the key the
    // module's lookups take.
    std::string romMd5 = putContent(m_bundle, "rom content");
    std::string writableMd5 = putContent(m_writable, "writable content");
    setString("rom", romMd5);
    setString("writable", writableMd5);

    // Each key is found only in the folder it was written to.
    EXPECT_EQ("true false", str("return tostring(FilePackage.isRomFileExist(rom)) .. ' ' .. "
                                "tostring(FilePackage.isRomFileExist(writable))"));
    EXPECT_EQ("true false", str("return tostring(FilePackage.isWritableFileExist(writable)) .. ' ' .. "
                                "tostring(FilePackage.isWritableFileExist(rom))"));
    // Direct reads return the stored, still-scrambled bytes. load, by contrast, returns plain
    // content.
    EXPECT_EQ(packagetest::scrambled("rom content"), str("return FilePackage.getRomFileData(rom)"));
    EXPECT_EQ(packagetest::scrambled("writable content"),
              str("return FilePackage.getWritableFileData(writable)"));
    {
        LogCapture log;
        // A missing rom file gives nil, shown as "<nil>", and a log line. The writable case checks
        // only the nil.
        EXPECT_EQ("<nil>", str("return FilePackage.getRomFileData('missing')"));
        EXPECT_TRUE(log.contains("rom file not found:missing"));
    }
    EXPECT_EQ("<nil>", str("return FilePackage.getWritableFileData('missing')"));
    // The writable path ends in a slash, so a file name can be appended to it directly.
    EXPECT_EQ(m_writable.string() + "/", str("return FilePackage.getWritablePath()"));
    EXPECT_EQ("true", str("return tostring(FilePackage.isInited())"));
}

TEST_F(FilePackageModuleTest, AddedEntriesAreReadThroughTheManifest)
{
    std::string writableMd5 = putContent(m_writable, "downloaded");
    std::string romMd5 = putContent(m_bundle, "shipped");
    setString("writable", writableMd5);
    setString("rom", romMd5);
    {
        LogCapture log;
        // Before any entry is added, a name unknown to the manifest is logged and gives nil.
        EXPECT_EQ("<nil>", str("return FilePackage.load('new.txt')"));
        EXPECT_TRUE(log.contains("file not found:new.txt"));
    }
    // The arguments are: is-rom flag, origin path, name, content key, and size. The sizes 10 and 7
    // are the lengths of "downloaded" and "shipped".
    ASSERT_EQ("", run("FilePackage.addFile(false, 'data/new.txt', 'new.txt', writable, 10)"));
    ASSERT_EQ("", run("FilePackage.addFile(true, 'data/old.txt', 'old.txt', rom, 7)"));
    // The entry can be read both by its origin path and, on the next line, by its name. The result
    // comes back unscrambled.
    EXPECT_EQ("downloaded", str("return FilePackage.load('data/new.txt')"));
    EXPECT_EQ("shipped", str("return FilePackage.load('old.txt')"));
    // The manifest is keyed by the name, and the entry keeps the flag, origin and size as given.
    const cocos2d::CCFileInfo* info = m_package->findFileInfo("new.txt");
    ASSERT_NE(nullptr, info);
    EXPECT_FALSE(info->isRom);
    EXPECT_EQ("data/new.txt", info->origin);
    EXPECT_EQ(10u, info->size);

    // A plain file by absolute path.
    packagetest::writeFile(m_root / "plain.txt", "plain bytes");
    setString("plain", (m_root / "plain.txt").string());
    // A path the manifest does not know falls back to reading the file itself.
    EXPECT_EQ("plain bytes", str("return FilePackage.load(plain)"));
}

TEST_F(FilePackageModuleTest, AddFileChecksItsArguments)
{
    EXPECT_EQ("bad argument #1 to 'addFile' (boolean expected, got number)",
              run("FilePackage.addFile(1, 'o', 'n', 'm', 1)"));
    EXPECT_EQ("bad argument #1 to 'addFile' (boolean expected, got nil)",
              run("FilePackage.addFile(nil, 'o', 'n', 'm', 1)"));
    EXPECT_EQ("bad argument #4 to 'addFile' (string expected, got table)",
              run("FilePackage.addFile(true, 'o', 'n', {}, 1)"));
    EXPECT_EQ("bad argument #5 to 'addFile' (number expected, got no value)",
              run("FilePackage.addFile(true, 'o', 'n', 'm')"));
    // A call refused on its arguments adds nothing to the manifest.
    EXPECT_EQ(nullptr, m_package->findFileInfo("n"));
}

} // namespace
