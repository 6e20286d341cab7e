// The "expat" Lua module: element and text events of one document call Lua functions.
#include "LuaModules.h"

#include "CCCommon.h"
#include "CCLuaStack.h"
#include "platform/CCFileUtils.h"

#include "lauxlib.h"

#include <expat.h>

#include <exception>
#include <memory>
#include <string>

namespace
{

// Stack positions of the three handlers: argument 1 is the path or the text, and arguments 2 to 4
// are the start, end and text functions, read by position on every event.
enum
{
    kOnStart = 2,
    kOnEnd = 3,
    kOnText = 4
};

// One per parse, on parse's own frame, reached by every callback through expat's user data and
// used only while XML_Parse runs.
struct ParseContext
{
    lua_State* L;
    XML_Parser parser;
    // Once set, events are skipped but expat keeps parsing to the end, so a later syntax error
    // still fails the parse.
    bool stopped;
    // A Lua error raised while pushing an event's arguments (memory): carried past expat's own
    // frames and raised again once the parser is freed.
    std::exception_ptr error;
};

// Calls the handler lying below its `args` arguments; a handler that answers exactly one true
// value stops every later event of this parse.
void callHandler(ParseContext* ctx, int args)
{
    lua_State* L = ctx->L;
    // The stack height before the handler was pushed. For a start event from height T, the
    // function, name and table give T+3; minus 2 arguments and 1 function gives T again, so settop
    // drops the handler's results.
    int top = lua_gettop(L) - args - 1;
    int results = cocos2d::CCLuaStack::executeLuaFunction(L, args, false);
    if (results == 1 && lua_toboolean(L, -1))
    {
        ctx->stopped = true;
    }
    lua_settop(L, top);
}

template <class F> void guardEvent(ParseContext* ctx, F body)
{
    if (ctx->stopped || ctx->error)
    {
        return;
    }
    // Catching every exception keeps it from unwinding through expat's C frames. XML_FALSE makes
    // the stop final, so XML_Parse returns an error and the loop in parse ends.
    try
    {
        body();
    }
    catch (...)
    {
        ctx->error = std::current_exception();
        XML_StopParser(ctx->parser, XML_FALSE);
    }
}

void XMLCALL onStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    ParseContext* ctx = static_cast<ParseContext*>(userData);
    guardEvent(ctx,
               [&]()
               {
                   lua_State* L = ctx->L;
                   // Five slots: the function, the name, the table, and one key/value pair at a
                   // time.
                   luaL_checkstack(L, 5, "expat handler");
                   lua_pushvalue(L, kOnStart);
                   lua_pushstring(L, name);
                   lua_newtable(L);
                   // expat passes name/value pairs ending with a null name; rawset fills the table
                   // without metamethods.
                   for (const XML_Char** a = attributes; a && a[0]; a += 2)
                   {
                       lua_pushstring(L, a[0]);
                       lua_pushstring(L, a[1]);
                       lua_rawset(L, -3);
                   }
                   callHandler(ctx, 2);
               });
}

void XMLCALL onEndElement(void* userData, const XML_Char* name)
{
    ParseContext* ctx = static_cast<ParseContext*>(userData);
    guardEvent(ctx,
               [&]()
               {
                   lua_State* L = ctx->L;
                   luaL_checkstack(L, 3, "expat handler");
                   lua_pushvalue(L, kOnEnd);
                   lua_pushstring(L, name);
                   callHandler(ctx, 1);
               });
}

void XMLCALL onCharacterData(void* userData, const XML_Char* text, int length)
{
    ParseContext* ctx = static_cast<ParseContext*>(userData);
    guardEvent(ctx,
               [&]()
               {
                   lua_State* L = ctx->L;
                   luaL_checkstack(L, 3, "expat handler");
                   lua_pushvalue(L, kOnText);
                   // The text is not null-terminated, and one run of text may arrive in several
                   // calls.
                   lua_pushlstring(L, text, static_cast<size_t>(length));
                   callHandler(ctx, 1);
               });
}

bool present(lua_State* L, int index)
{
    return !lua_isnoneornil(L, index);
}

// Parses the whole input as one final piece with the handlers at arguments 2 to 4.
int parse(lua_State* L, const char* data, size_t length)
{
    // The handlers are found by position: keep positions 2 to 4 valid for the events.
    if (lua_gettop(L) < kOnText)
    {
        // Without the padding, values pushed during an event could land in slots 3 and 4 and be
        // read as handlers.
        lua_settop(L, kOnText);
    }
    // Frees the parser on every return, including the rethrow below.
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser)
    {
        lua_pushnil(L);
        lua_pushliteral(L, "Unable to create a new Expat Parser");
        return 2;
    }
    ParseContext ctx = {L, parser.get(), false, nullptr};
    XML_SetUserData(parser.get(), &ctx);
    // Only handlers that are given are registered, so expat makes no calls for the others.
    if (present(L, kOnStart) || present(L, kOnEnd))
    {
        XML_SetElementHandler(parser.get(), present(L, kOnStart) ? onStartElement : nullptr,
                              present(L, kOnEnd) ? onEndElement : nullptr);
    }
    if (present(L, kOnText))
    {
        XML_SetCharacterDataHandler(parser.get(), onCharacterData);
    }

    // expat takes an int length; a larger input goes in pieces, the last one final.
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    do
    {
        // Each call takes at most 2^30 bytes, which fits expat's int. An input of 0 bytes makes
        // one final call with nothing, which expat reports as an error (no element found).
        size_t piece = length - offset > 0x40000000 ? 0x40000000 : length - offset;
        bool last = offset + piece == length;
        status = XML_Parse(parser.get(), data + offset, static_cast<int>(piece), last ? 1 : 0);
        offset += piece;
    } while (status == XML_STATUS_OK && offset < length);

    // A captured error wins over expat's status. The parser is freed first, then the error goes on
    // from this function instead of from inside expat.
    if (ctx.error)
    {
        parser.reset();
        std::rethrow_exception(ctx.error);
    }
    if (status == XML_STATUS_OK)
    {
        lua_pushboolean(L, 1);
        return 1;
    }
    // The message holds the whole input, so a large document gives an equally large log line and
    // result.
    std::string message = "parsing data[[\r\n";
    message.append(data, length);
    message += "\r\n]] error:";
    const XML_LChar* reason = XML_ErrorString(XML_GetErrorCode(parser.get()));
    message += reason ? reason : "";
    message += " at line ";
    message += std::to_string(static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())));
    cocos2d::CCLog("%s", message.c_str());
    lua_pushnil(L);
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

int expat_load(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        cocos2d::CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size));
    // An empty file fails here with nil and a message, without reaching expat.
    if (!data || size == 0)
    {
        cocos2d::CCLog("error open xml:%s", path);
        lua_pushnil(L);
        lua_pushfstring(L, "error open xml:%s", path);
        return 2;
    }
    return parse(L, reinterpret_cast<const char*>(data.get()), size);
}

int expat_eval(lua_State* L)
{
    size_t length = 0;
    // The text stays valid for the whole parse because argument 1 stays on the stack.
    const char* text = luaL_checklstring(L, 1, &length);
    return parse(L, text, length);
}

const luaL_Reg s_expatFunctions[] = {
    {"load", expat_load},
    {"eval", expat_eval},
    {nullptr, nullptr},
};

} // namespace

int luaopen_expat(lua_State* L)
{
    luaL_openlib(L, "expat", s_expatFunctions, 0);
    return 1;
}
