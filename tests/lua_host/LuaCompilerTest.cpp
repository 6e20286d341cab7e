// compileLua: source file in, precompiled chunk out, through a private state.
#include "LuaHostSupport.h"

#include "CCLuaCompiler.h"
#include "engine/support_temp_dir.h"

using namespace luahosttest;

// Each test gets its own temporary directory for source and output files.
class LuaCompilerTest : public LuaEngineTest
{
protected:
    TempDir dir;
};

TEST_F(LuaCompilerTest, CompiledChunkLoadsBackWithLineInformation)
{
    std::string source = dir.path() + "game.lua";
    std::string output = dir.path() + "game.luac";
    writeFile(source,
              "local M = {}\nfunction M.twice(x) return x * 2 end\n\nfunction M.fail() error('deep') end\n"
              "return M\n");
    // Success answers 0, and the output begins with the four-byte Lua bytecode signature.
    EXPECT_EQ(0, compileLua(source.c_str(), output.c_str()));
    ASSERT_TRUE(fileExists(output));
    EXPECT_EQ(std::string(LUA_SIGNATURE), readFile(output).substr(0, 4));

    lua_pushstring(L, output.c_str());
    lua_setglobal(L, "compiled");
    EXPECT_EQ("42", run("local M = assert(loadfile(compiled))()\n r = M.twice(21)", "r"));
    // The loaded chunk keeps line information with the source path as its chunk name, so the error
    // raised in M.fail reads path:4.
    EXPECT_EQ(source + ":4: deep",
              run("local M = loadfile(compiled)()\n local ok, err = pcall(M.fail)\n r = err", "r"));
}

TEST_F(LuaCompilerTest, SyntaxErrorWritesLuacMessageAndNoOutput)
{
    std::string source = dir.path() + "bad.lua";
    std::string output = dir.path() + "bad.luac";
    writeFile(source, "x = = 1\n");
    testing::internal::CaptureStderr();
    // A syntax error answers 1 and prints the compiler message to stderr with a "luac: " prefix.
    // No output file is left behind.
    EXPECT_EQ(1, compileLua(source.c_str(), output.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("luac: " + source + ":1: unexpected symbol near '='\n", err);
    EXPECT_FALSE(fileExists(output));
}

TEST_F(LuaCompilerTest, FileFailuresNameTheAction)
{
    std::string source = dir.path() + "ok.lua";
    writeFile(source, "return 1\n");

    testing::internal::CaptureStderr();
    std::string missingFolder = dir.path() + "no/such/folder/out.luac";
    // An output path whose folder does not exist fails to open, answers 1 and prints the system
    // error text.
    EXPECT_EQ(1, compileLua(source.c_str(), missingFolder.c_str()));
    EXPECT_EQ("luac: cannot open " + missingFolder + ": No such file or directory\n",
              testing::internal::GetCapturedStderr());

    // A name that only the package manifest knows is no plain file.
    testing::internal::CaptureStderr();
    files->files["packaged.lua"] = "return 1";
    // compileLua reads only the real file system, so a name served solely by the in-memory file
    // utilities is not found.
    EXPECT_EQ(1, compileLua("packaged.lua", (dir.path() + "p.luac").c_str()));
    EXPECT_EQ("luac: cannot open packaged.lua: No such file or directory\n",
              testing::internal::GetCapturedStderr());

    // A full device: the write fails.
    testing::internal::CaptureStderr();
    // Writing to /dev/full fails for lack of space; only the message's start and the device error
    // are checked.
    EXPECT_EQ(1, compileLua(source.c_str(), "/dev/full"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, err.find("luac: cannot ")) << err;
    EXPECT_NE(std::string::npos, err.find("/dev/full: No space left on device")) << err;
}

TEST_F(LuaCompilerTest, LuaGlobalChecksItsArguments)
{
    std::string source = dir.path() + "g.lua";
    writeFile(source, "return 1\n");
    lua_pushstring(L, source.c_str());
    lua_setglobal(L, "src");
    lua_pushstring(L, (dir.path() + "g.luac").c_str());
    lua_setglobal(L, "out");

    // executeString answers the chunk's number, here compileLua's 0 for success.
    EXPECT_EQ(0, stack->executeString("return compileLua(src, out)"));
    EXPECT_TRUE(fileExists(dir.path() + "g.luac"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, stack->executeString("return compileLua(src .. '.missing', out)"));
    // Reading the capture only keeps the missing-file message off the test output.
    testing::internal::GetCapturedStderr();

    // A missing argument, an extra argument or a non-string output path each raise "error in
    // function 'compileLua'.".
    for (const char* call : {"compileLua(src)", "compileLua(src, out, 3)", "compileLua(src, {})"})
    {
        std::string code = std::string("ok, err = pcall(function() return ") + call + " end)";
        EXPECT_NE(std::string::npos, run(code.c_str(), "err").find("error in function 'compileLua'."))
            << call;
    }
}
