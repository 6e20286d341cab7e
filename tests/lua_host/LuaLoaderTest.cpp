// Finding script modules: the module loader over the shared file utilities, search paths, searchers.
#include "LuaHostSupport.h"

#include "Cocos2dxLuaLoader.h"
#include "engine/support_temp_dir.h"

using namespace luahosttest;

class LuaLoaderTest : public LuaEngineTest
{
};

TEST(ScriptModuleFileName, NameForms)
{
    const std::pair<const char*, const char*> cases[] = {
        {"preload.main", "preload/main.lua"},
        {"preload/main", "preload/main.lua"},
        {"preload/main.lua", "preload/main.lua"},
        {"ui.panel.lua", "ui/panel.lua"},
        // ".lua" inside a name is not an extension.
        {"game.luautil", "game/luautil.lua"},
        {"a.lua.b", "a/lua/b.lua"},
        {"plain", "plain.lua"},
        {".lua", ".lua"},
    };
    for (const auto& c : cases)
    {
        // Dots become slashes, and a trailing ".lua" is stripped before ".lua" is appended once.
        // "plain" becomes "plain.lua", while ".lua" alone stays as it is.
        EXPECT_EQ(c.second, scriptModuleFileName(c.first)) << c.first;
    }
}

TEST_F(LuaLoaderTest, SlashesAndDotsNameTheSameFile)
{
    files->files["preload/main.lua"] = "loads = (loads or 0) + 1";
    // The statement run is a plain require: it answers no result.
    EXPECT_EQ(0, engine->executeScriptFile("preload/main"));
    EXPECT_EQ("1", global("loads"));
    EXPECT_EQ("preload/main.lua", files->requested.back());
    EXPECT_EQ(0, engine->executeScriptFile("preload.main"));
    // The dotted spelling runs the file again (loads is 2), so the two spellings do not share one
    // loaded entry.
    EXPECT_EQ("2", global("loads"));
    EXPECT_EQ("preload/main.lua", files->requested.back());
    // A loaded module is not read again.
    size_t reads = files->requested.size();
    // Repeating the dotted spelling reads nothing and runs nothing.
    EXPECT_EQ(0, engine->executeScriptFile("preload.main"));
    EXPECT_EQ(reads, files->requested.size());
    EXPECT_EQ("2", global("loads"));
}

TEST_F(LuaLoaderTest, ChunkNamesCarryTheFullPath)
{
    files->files["ui/panel.lua"] = "\n\nerror('panel failed')";
    LogCapture log;
    EXPECT_EQ(0, engine->executeScriptFile("ui.panel.lua"));
    EXPECT_TRUE(log.contains("/mem/ui/panel.lua:3: panel failed"));
}

TEST_F(LuaLoaderTest, CompileErrorNamesModuleFileAndMessage)
{
    files->files["broken.lua"] = "local x = = 1";
    // The message gives the module name, the file name, then the path-prefixed compiler error
    // after a newline and tab.
    EXPECT_EQ(
        "error loading module broken from file broken.lua :\n\t/mem/broken.lua:1: unexpected symbol near '='",
        run("ok, err = pcall(require, 'broken')", "err"));
    // Not registered as loaded: a fixed file loads on the next attempt.
    files->files["broken.lua"] = "return 'fixed'";
    EXPECT_EQ("fixed", run("value = require 'broken'", "value"));
}

TEST_F(LuaLoaderTest, MissingFileIsLoggedOncePerAttemptAndOtherSearchersGoOn)
{
    TempDir dir;
    writeFile(dir.path() + "ondisk.lua", "return 'from package.path'");
    engine->addSearchPath(dir.path().c_str());

    LogCapture log;
    // The file-utils searcher logs its miss once, and then package.path finds the file on disk
    // through the added search path.
    EXPECT_EQ("from package.path", run("found = require 'ondisk'", "found"));
    stack->executeString("ok, err = pcall(require, 'nowhere')");
    stack->executeString("ok, err = pcall(require, 'nowhere')");
    EXPECT_EQ(1, log.count("Cocos2d: can not get file data of ondisk.lua\n"));
    // Each failed require logs its own miss, so two attempts give two lines.
    EXPECT_EQ(2, log.count("Cocos2d: can not get file data of nowhere.lua\n"));
    EXPECT_NE(std::string::npos, global("err").find("module 'nowhere' not found"));
}

TEST_F(LuaLoaderTest, MissingScriptFileIsReportedAsALuaError)
{
    LogCapture log;
    // A missing module answers 0 and logs a LUA ERROR carrying require's not-found message.
    EXPECT_EQ(0, engine->executeScriptFile("absent.module"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] "));
    EXPECT_TRUE(log.contains("module 'absent.module' not found"));
}

TEST_F(LuaLoaderTest, ScriptFileNamesAreQuotedSafely)
{
    files->files["odd\"name.lua"] = "odd = 4";
    // A quote in the file name still loads the right file.
    engine->executeScriptFile("odd\"name");
    EXPECT_EQ("4", global("odd"));
    LogCapture log;
    EXPECT_EQ(0, engine->executeScriptFile("x\") injected = (\""));
    // A name containing a quote and code runs none of that code, so injected stays unset.
    EXPECT_EQ("", global("injected"));
}

TEST_F(LuaLoaderTest, SearchPathsAreAppended)
{
    std::string before = run("p = package.path", "p");
    engine->addSearchPath("a");
    engine->addSearchPath("b/c");
    // Each path is appended as dir/?.lua, separated by ';', in the order added.
    EXPECT_EQ(before + ";a/?.lua;b/c/?.lua", run("p = package.path", "p"));
}

namespace
{
int searcherOne(lua_State* L)
{
    // A searcher that finds nothing returns a message, which require adds to its not-found error.
    lua_pushstring(L, "\n\tone");
    return 1;
}

int searcherTwo(lua_State* L)
{
    lua_pushstring(L, "\n\ttwo");
    return 1;
}
} // namespace

TEST_F(LuaLoaderTest, AddedLoadersGoSecondAndShiftTheRest)
{
    stack->executeString("before = {}\n for i, f in ipairs(package.loaders) do before[i] = f end");
    engine->addLuaLoader(searcherOne);
    engine->addLuaLoader(NULL);
    // Five searchers were present, and searcherOne was inserted at position 2 while NULL added
    // none, giving 6. Every entry from the old position 2 onward moved up by one.
    EXPECT_EQ("6", run("n = #package.loaders", "n"));
    EXPECT_EQ("true",
              run("ok = tostring(package.loaders[1] == before[1] and package.loaders[3] == before[2] and\n"
                  "    package.loaders[4] == before[3] and package.loaders[6] == before[5])",
                  "ok"));
    engine->addLuaLoader(searcherTwo);
    // The latest searcher is asked first, right after the preload searcher.
    std::string message = run("ok, err = pcall(require, 'nothing.anywhere')", "err");
    size_t two = message.find("\n\ttwo");
    size_t one = message.find("\n\tone");
    ASSERT_NE(std::string::npos, two);
    ASSERT_NE(std::string::npos, one);
    EXPECT_LT(two, one);
    EXPECT_LT(message.find("no field package.preload"), two);
}
