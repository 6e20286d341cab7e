/*
 * Maps a require module name to a script file, reads the file through the shared file utilities
 * and compiles it as the searcher's result. scriptModuleFileName does the name mapping that
 * loadScriptModule relies on.
 */
#include "Cocos2dxLuaLoader.h"

#include "CCCommon.h"
#include "CCFileUtils.h"
#include "lauxlib.h"

#include <cstring>
#include <memory>

USING_NS_CC;

std::string scriptModuleFileName(const char* moduleName)
{
    std::string fileName(moduleName);
    // Only a suffix is an extension: "game.luautil" names game/luautil.lua, not game.lua.
    static const std::string kExtension(".lua");
    // The size check stops a name shorter than ".lua" from underflowing the offset. For example,
    // "a.b.lua" becomes "a.b", then "a/b", then "a/b.lua".
    if (fileName.size() >= kExtension.size() &&
        fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
    {
        fileName.erase(fileName.size() - kExtension.size());
    }
    for (size_t i = 0; i < fileName.size(); ++i)
    {
        if (fileName[i] == '.')
        {
            fileName[i] = '/';
        }
    }
    fileName += kExtension;
    return fileName;
}

int loadScriptModule(lua_State* L)
{
    const char* moduleName = luaL_checkstring(L, 1);
    std::string fileName = scriptModuleFileName(moduleName);

    CCFileUtils* pFileUtils = CCFileUtils::sharedFileUtils();
    unsigned long size = 0;
    // Owned here so that the bytes are freed however the compile ends (a Lua error unwinds).
    std::unique_ptr<unsigned char[]> data(pFileUtils->getFileData(fileName.c_str(), "rb", &size));
    if (data)
    {
        // The "@" prefix tells Lua that the chunk name is a file path, so error messages and
        // tracebacks show the full path.
        std::string chunkName = "@" + pFileUtils->fullPathForFilename(fileName.c_str());
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data.get()), size, chunkName.c_str()) != LUA_OK)
        {
            // An error value that is not a string or number gives "?". The text is copied and the
            // buffer released first, because luaL_error does not return.
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            data.reset();
            return luaL_error(L, "error loading module %s from file %s :\n\t%s", lua_tostring(L, 1),
                              fileName.c_str(), message.c_str());
        }
    }
    else
    {
        CCLog("can not get file data of %s", fileName.c_str());
    }
    // When no file was read, the stack holds only the module name at index 1, and that is what is
    // returned.
    return 1;
}
