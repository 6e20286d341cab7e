// The Lua globals bsdiff and bspatch over files in a temporary folder.
#include "lua_module_test.h"

#include <random>

namespace
{

class BsDiffModuleTest : public LuaModuleTest
{
protected:
    void SetUp() override
    {
        LuaModuleTest::SetUp();
        // A fixed seed keeps the data the same in every run; values 0 to 6 give repetitive bytes.
        std::mt19937 rng(7);
        std::string old(20000, '\0');
        for (char& c : old)
        {
            c = static_cast<char>(rng() % 7);
        }
        std::string changed = old;
        // Replaces 100 bytes at offset 5000 with 300, so the new file is 200 bytes longer before
        // the 13-byte tail is appended: 20213 bytes in all.
        changed.replace(5000, 100, std::string(300, 'x'));
        changed += "appended tail";
        m_old = old;
        m_new = changed;
        writeFile("old.bin", m_old);
        writeFile("new.bin", m_new);
    }

    std::string m_old;
    std::string m_new;
};

TEST_F(BsDiffModuleTest, PatchReproducesTheNewFile)
{
    EXPECT_EQ(0, num("return bsdiff(dir .. 'old.bin', dir .. 'new.bin', dir .. 'patch')"));
    // A patch file starts with the BSDIFF40 magic.
    EXPECT_EQ(0u, readFile("patch").find("BSDIFF40"));
    EXPECT_EQ(0, num("return bspatch(dir .. 'old.bin', dir .. 'out.bin', dir .. 'patch')"));
    EXPECT_EQ(m_new, readFile("out.bin"));
}

TEST_F(BsDiffModuleTest, EqualFilesGiveASmallPatch)
{
    EXPECT_EQ(0, num("return bsdiff(dir .. 'old.bin', dir .. 'old.bin', dir .. 'patch')"));
    // Identical inputs need no new data, so the patch stays small; 200 bytes is the bound checked.
    EXPECT_LT(readFile("patch").size(), 200u);
    EXPECT_EQ(0, num("return bspatch(dir .. 'old.bin', dir .. 'same.bin', dir .. 'patch')"));
    EXPECT_EQ(m_old, readFile("same.bin"));
}

TEST_F(BsDiffModuleTest, BadArgumentsLeaveTheFilesAlone)
{
    // Argument type errors are raised as Lua errors before any file is created.
    EXPECT_EQ("bad argument #3 to 'bsdiff' (string expected, got table)",
              run("bsdiff(dir .. 'old.bin', dir .. 'new.bin', {})"));
    EXPECT_FALSE(fileExists("patch"));
    EXPECT_EQ("bad argument #1 to 'bspatch' (string expected, got nil)",
              run("bspatch(nil, dir .. 'out.bin', dir .. 'patch')"));
    EXPECT_FALSE(fileExists("out.bin"));
}

TEST_F(BsDiffModuleTest, FailuresAreResultsNotExits)
{
    {
        LogCapture log;
        // Too few arguments give result 1 and the usage line on standard output instead of ending
        // the process.
        EXPECT_EQ(1, num("return bsdiff(dir .. 'old.bin', dir .. 'new.bin')"));
        EXPECT_TRUE(log.contains("usage: bsdiff oldfile newfile patchfile"));
    }
    EXPECT_EQ(1, num("return bspatch(dir .. 'old.bin', dir .. 'out.bin', dir .. 'missing')"));
    writeFile("corrupt", "BSDIFF40 but nothing more");
    EXPECT_EQ(1, num("return bspatch(dir .. 'old.bin', dir .. 'out.bin', dir .. 'corrupt')"));
    // A failed patch leaves no output file behind.
    EXPECT_FALSE(fileExists("out.bin"));
    // Numbers are taken as their text, like any path.
    EXPECT_EQ(1, num("return bspatch(1, 2, 3)"));
}

} // namespace
