// The "NetClient" Lua module: game-server clients as full userdata holding one pointer to their
// Poco::NetClient. The module table is also every client's metatable, so clients take method
// syntax and are closed when Lua collects them. Arguments are taken counted back from the top of
// the stack.
#include "NetClient.h"

#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "LuaNetStream.h"
#include "NetReactor.h"
#include "NetSystem.h"
#include "ccMacros.h"
#include "tolua_fix.h"

#include "lauxlib.h"
#include "lua.h"

#include <Poco/Exception.h>
#include <Poco/Timespan.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <unordered_set>

namespace
{

using Poco::NetClient;

// Clients made by `new` and not yet collected: only these pointers are taken from a userdata, so
// another module's userdata is refused instead of being used as a client.
std::unordered_set<NetClient*>& liveClients()
{
    // A function-local static, built on first use and shared by every Lua state in the process;
    // new, __gc and the sentinel all read it.
    static std::unordered_set<NetClient*> clients;
    return clients;
}

// Registry key of the sentinel whose finalizer runs when a state closes. It is made before any
// client, and Lua finalizes in reverse order of creation, so it runs after every client's own.
const char* const kSentinelKey = "NetClient.stateSentinel";

// Makes sure count values exist by padding with nil, then returns the index of the first of the
// last count. For c:connect("h", 80) the top is 3 and base is 1; with two extra values below, a
// top of 5 gives base 3; c:connect() alone is padded to 3 and fails at the host check.
int argBase(lua_State* L, int count)
{
    if (lua_gettop(L) < count)
    {
        lua_settop(L, count);
    }
    return lua_gettop(L) - count + 1;
}

NetClient** clientSlot(lua_State* L, int index)
{
    // Only a full userdata exactly one pointer in size can be a client slot; a light userdata or
    // any other full userdata is refused here.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(NetClient*))
    {
        return NULL;
    }
    NetClient** slot = static_cast<NetClient**>(lua_touserdata(L, index));
    // A cleared slot (after __gc) or a pointer not in the live set is refused.
    if (!*slot || liveClients().count(*slot) == 0)
    {
        return NULL;
    }
    return slot;
}

NetClient* checkClient(lua_State* L, int index)
{
    NetClient** slot = clientSlot(L, index);
    if (!slot)
    {
        luaL_argerror(L, 1, "is not a NetClient userdata");
    }
    return *slot;
}

int netclient_new(lua_State* L)
{
    // The two handlers are the last two arguments.
    int base = argBase(L, 2);
    cocos2d::CCLuaEngine* engine = cocos2d::CCLuaEngine::defaultEngine();
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    // A client belongs to the engine's state. The main thread is compared, so coroutines of the
    // engine state pass, and calls from any other state are refused.
    if (main != engine->getLuaStack()->getLuaState())
    {
        // Inside a call made through the stack the hook raises the assertion's Lua error.
        cocos2d::cc_assert_script_compatible(false, "not same lua stack");
        // Reached when the assertion hook returns, so the call still ends in a Lua error.
        return luaL_error(L, "ASSERT FAILED ON LUA EXECUTE: %s", "not same lua stack");
    }
    Poco::NetSystem* pool = engine->getNetSystem();
    if (!pool)
    {
        return luaL_error(L, "no network reactor pool");
    }
    int msgHandler = toluafix_ref_function(L, base, 0);
    int stateHandler = toluafix_ref_function(L, base + 1, 0);

    // The slot is cleared before the client is made, so it never holds an unset pointer.
    NetClient** slot = static_cast<NetClient**>(lua_newuserdata(L, sizeof(NetClient*)));
    *slot = NULL;
    NetClient* client = new NetClient(pool->getReactor(), msgHandler, stateHandler, L);
    *slot = client;
    // The client is listed only once the slot holds it; from here on, clientSlot accepts this
    // userdata.
    liveClients().insert(client);
    // The metatable is whatever the global NetClient holds at call time, normally the module
    // table, which supplies the methods and __gc.
    lua_getglobal(L, "NetClient");
    lua_setmetatable(L, -2);
    return 1;
}

int netclient_connect(lua_State* L)
{
    int base = argBase(L, 3);
    NetClient* client = checkClient(L, base);
    const char* host = luaL_checkstring(L, base + 1);
    // Only the low 16 bits are kept: 70000 becomes 4464 (70000 - 65536).
    unsigned short port = static_cast<unsigned short>(luaNumberToUInt32(lua_tonumber(L, base + 2)) & 0xFFFF);
    client->connect(host, port);
    // Returns the port argument as it was given.
    lua_pushvalue(L, base + 2);
    return 1;
}

int netclient_state(lua_State* L)
{
    int base = argBase(L, 1);
    lua_pushnumber(L, checkClient(L, base)->getStateToScript());
    return 1;
}

int netclient_close(lua_State* L)
{
    int base = argBase(L, 1);
    NetClient* client = checkClient(L, base);
    client->close();
    client->reportState();
    // Returns the client, so calls can be chained.
    lua_pushvalue(L, base);
    return 1;
}

int netclient_update(lua_State* L)
{
    int base = argBase(L, 2);
    NetClient* client = checkClient(L, base);
    int function = base + 1;
    // Without a function, pending messages raise an argument error about the missing function;
    // with none pending, that argument (normally nil) is returned.
    if (!lua_isfunction(L, function))
    {
        // Nothing is taken: the messages wait for a call with a function.
        if (client->hasReceived())
        {
            luaL_checktype(L, function, LUA_TFUNCTION);
        }
        lua_pushvalue(L, function);
        return 1;
    }
    // Called once per received message with the two code bytes, the value and the body. The body
    // goes as a light userdata, which holds only the address and no reference to the stream.
    auto toFunction = [L, function](const Poco::S2CMsgHeader& header, Poco::NetStream& body)
    {
        int top = lua_gettop(L);
        lua_pushvalue(L, function);
        lua_pushnumber(L, header.m_code.m_first);
        lua_pushnumber(L, header.m_code.m_second);
        lua_pushnumber(L, header.m_value);
        lua_pushlightuserdata(L, &body);
        cocos2d::CCLuaStack::executeLuaFunction(L, 4);
        // Drops the handler's results, leaving the stack as it was before each message.
        lua_settop(L, top);
        return true;
    };
    client->deliverReceived(toFunction);
    lua_pushvalue(L, function);
    return 1;
}

int netclient_send(lua_State* L)
{
    int base = argBase(L, 4);
    NetClient* client = checkClient(L, base);
    // Each code is cut to its low 8 bits by the cast.
    unsigned char first = static_cast<unsigned char>(luaNumberToUInt32(lua_tonumber(L, base + 1)));
    unsigned char second = static_cast<unsigned char>(luaNumberToUInt32(lua_tonumber(L, base + 2)));
    Poco::SharedPtr<Poco::MemoryDataStream> body;
    int streamIndex = base + 3;
    // A nil body sends an empty pointer. Otherwise only a light userdata, the form update hands
    // out, is taken as a NetStream.
    if (!lua_isnil(L, streamIndex))
    {
        void* stream = lua_islightuserdata(L, streamIndex) ? lua_touserdata(L, streamIndex) : NULL;
        if (!stream)
        {
            luaL_argerror(L, 4, "is not a NetStream");
        }
        body = static_cast<Poco::NetStream*>(stream)->_getData();
    }
    // Failure gives false; success returns the body argument, which is nil when no body was sent.
    if (!client->send(first, second, body))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushvalue(L, streamIndex);
    return 1;
}

// Decides how getOption returns the value: one boolean, one number, or for Linger a boolean and a
// number.
enum OptionKind
{
    kOptionBool,
    kOptionInt,
    kOptionSeconds,
    kOptionLinger
};

struct Option
{
    const char* name;
    OptionKind kind;
};

// The accepted names, matched case-sensitively by findOption. Each has a branch in readOption and
// in writeOption, and a new name needs both, since an unmatched name falls through and does
// nothing.
const Option s_options[] = {
    {"Blocking", kOptionBool},          {"KeepAlive", kOptionBool},      {"Linger", kOptionLinger},
    {"NoDelay", kOptionBool},           {"OOBInline", kOptionBool},      {"ReceiveBufferSize", kOptionInt},
    {"ReceiveTimeout", kOptionSeconds}, {"ReuseAddress", kOptionBool},   {"ReusePort", kOptionBool},
    {"SendBufferSize", kOptionInt},     {"SendTimeout", kOptionSeconds},
};

const Option* findOption(const char* name)
{
    for (size_t i = 0; i < sizeof(s_options) / sizeof(s_options[0]); ++i)
    {
        if (strcmp(s_options[i].name, name) == 0)
        {
            return &s_options[i];
        }
    }
    return NULL;
}

// What getOption read: up to two values.
struct OptionValue
{
    // Linger fills both fields; every other option fills one, according to its kind.
    bool flag = false;
    int number = 0;
};

// Timeouts are read in whole seconds with the fraction dropped, so 2.5 seconds reads as 2.
void readOption(Poco::Net::Socket& socket, const char* name, OptionValue& out)
{
    std::string n(name);
    if (n == "Blocking")
        out.flag = socket.getBlocking();
    else if (n == "KeepAlive")
        out.flag = socket.getKeepAlive();
    else if (n == "Linger")
        socket.getLinger(out.flag, out.number);
    else if (n == "NoDelay")
        out.flag = socket.getNoDelay();
    else if (n == "OOBInline")
        out.flag = socket.getOOBInline();
    else if (n == "ReceiveBufferSize")
        out.number = socket.getReceiveBufferSize();
    else if (n == "ReceiveTimeout")
        out.number = static_cast<int>(socket.getReceiveTimeout().totalSeconds());
    else if (n == "ReuseAddress")
        out.flag = socket.getReuseAddress();
    else if (n == "ReusePort")
        out.flag = socket.getReusePort();
    else if (n == "SendBufferSize")
        out.number = socket.getSendBufferSize();
    else if (n == "SendTimeout")
        out.number = static_cast<int>(socket.getSendTimeout().totalSeconds());
}

// number comes from argument 3 and seconds from argument 4. Linger takes its flag from 3 and its
// seconds from 4; the others use argument 3 only. Timespan(number, 0) is whole seconds.
void writeOption(Poco::Net::Socket& socket, const char* name, bool flag, int number, int seconds)
{
    std::string n(name);
    if (n == "Blocking")
        socket.setBlocking(flag);
    else if (n == "KeepAlive")
        socket.setKeepAlive(flag);
    else if (n == "Linger")
        socket.setLinger(flag, seconds);
    else if (n == "NoDelay")
        socket.setNoDelay(flag);
    else if (n == "OOBInline")
        socket.setOOBInline(flag);
    else if (n == "ReceiveBufferSize")
        socket.setReceiveBufferSize(number);
    else if (n == "ReceiveTimeout")
        socket.setReceiveTimeout(Poco::Timespan(number, 0));
    else if (n == "ReuseAddress")
        socket.setReuseAddress(flag);
    else if (n == "ReusePort")
        socket.setReusePort(flag);
    else if (n == "SendBufferSize")
        socket.setSendBufferSize(number);
    else if (n == "SendTimeout")
        socket.setSendTimeout(Poco::Timespan(number, 0));
}

int netclient_getOption(lua_State* L)
{
    int base = argBase(L, 2);
    NetClient* client = checkClient(L, base);
    luaL_checktype(L, base + 1, LUA_TSTRING);
    const char* name = lua_tostring(L, base + 1);
    const Option* option = findOption(name);
    if (!option)
    {
        return luaL_error(L, "error option name:%s", name);
    }
    OptionValue value;
    std::string error;
    // Only Poco exceptions are turned into a message; an exception of any other type goes on
    // unchanged.
    try
    {
        client->useSocket([&](Poco::Net::StreamSocket& socket) { readOption(socket, name, value); });
    }
    catch (Poco::Exception& e)
    {
        error = e.displayText();
    }
    // Raised outside the handler: the Lua error unwinds as an exception of its own.
    if (!error.empty())
    {
        return luaL_error(L, "error option[%s] desc[%s]", name, error.c_str());
    }
    switch (option->kind)
    {
    case kOptionBool:
        lua_pushboolean(L, value.flag);
        return 1;
    case kOptionLinger:
        lua_pushboolean(L, value.flag);
        lua_pushnumber(L, value.number);
        return 2;
    // Int and seconds options both return one number.
    default:
        lua_pushnumber(L, value.number);
        return 1;
    }
}

int netclient_setOption(lua_State* L)
{
    int base = argBase(L, 4);
    NetClient* client = checkClient(L, base);
    luaL_checktype(L, base + 1, LUA_TSTRING);
    const char* name = lua_tostring(L, base + 1);
    if (!findOption(name))
    {
        return luaL_error(L, "error option name:%s", name);
    }
    // flag and number read the same argument. Every number, 0 included, counts as true, so boolean
    // options need true or false.
    bool flag = lua_toboolean(L, base + 2) != 0;
    int number = static_cast<int>(luaNumberToUInt32(lua_tonumber(L, base + 2)));
    int seconds = static_cast<int>(luaNumberToUInt32(lua_tonumber(L, base + 3)));
    std::string error;
    try
    {
        client->useSocket([&](Poco::Net::StreamSocket& socket)
                          { writeOption(socket, name, flag, number, seconds); });
    }
    catch (Poco::Exception& e)
    {
        error = e.displayText();
    }
    if (!error.empty())
    {
        return luaL_error(L, "error option[%s] desc[%s]", name, error.c_str());
    }
    // Returns the fourth argument: the linger seconds, or nil when it was padded.
    lua_pushvalue(L, base + 3);
    return 1;
}

int netclient_init(lua_State* L)
{
    // init reads fixed positions from 1 rather than counting back from the top.
    int count = lua_gettop(L);
    if (count != 2 && count != 3)
    {
        // Any other count leaves the socket alone and returns the top value, or nothing when there
        // are no arguments.
        return count > 0 ? 1 : 0;
    }
    const int base = 1;
    NetClient* client = checkClient(L, base);
    std::string error;
    try
    {
        if (count == 3)
        {
            const char* host = luaL_checkstring(L, base + 1);
            unsigned short port =
                static_cast<unsigned short>(luaNumberToUInt32(lua_tonumber(L, base + 2)) & 0xFFFF);
            // The host is resolved only to learn its address family; a failed lookup throws a Poco
            // exception, which becomes a Lua error.
            Poco::Net::SocketAddress address(host, port);
            client->useSocket([&](Poco::Net::StreamSocket& socket) { socket.init(address.af()); });
        }
        else if (count == 2)
        {
            int family = static_cast<int>(luaNumberToUInt32(lua_tonumber(L, base + 1)));
            client->useSocket([&](Poco::Net::StreamSocket& socket) { socket.init(family); });
        }
    }
    catch (Poco::Exception& e)
    {
        error = e.displayText();
    }
    if (!error.empty())
    {
        return luaL_error(L, "error[%s]", error.c_str());
    }
    // Returns the last argument: the port, or the family.
    lua_pushvalue(L, count);
    return 1;
}

int netclient_gc(lua_State* L)
{
    // __gc receives the userdata as its only argument; a userdata that does not hold a live client
    // is ignored.
    NetClient** slot = clientSlot(L, lua_gettop(L));
    if (!slot)
    {
        return 0;
    }
    // The slot is cleared and the pointer unlisted before collect, so a repeated finalizer, or a
    // method called on the same userdata, finds no client.
    NetClient* client = *slot;
    *slot = NULL;
    liveClients().erase(client);
    client->collect();
    return 0;
}

// Runs when the state closes, after every client's own finalizer: a client whose userdata lost its
// metatable was never finalized and must not call into the closed state.
int netclient_sentinel_gc(lua_State* L)
{
    // Only clients of the closing state are touched; clients of other states keep their Lua state.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    // The set is private to this file, so forgetLuaState cannot change it during the loop.
    for (std::unordered_set<NetClient*>::iterator it = liveClients().begin(); it != liveClients().end(); ++it)
    {
        if ((*it)->getLuaState() == main)
        {
            (*it)->forgetLuaState();
        }
    }
    return 0;
}

const luaL_Reg s_netClientFunctions[] = {
    {"new", netclient_new},
    {"connect", netclient_connect},
    {"state", netclient_state},
    {"close", netclient_close},
    {"update", netclient_update},
    {"send", netclient_send},
    {"getOption", netclient_getOption},
    {"setOption", netclient_setOption},
    {"init", netclient_init},
    {"__gc", netclient_gc},
    {NULL, NULL},
};

} // namespace

int luaopen_NetClient(lua_State* L)
{
    // The sentinel is made before any client, so the state finalizes it after all of them.
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, netclient_sentinel_gc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kSentinelKey);

    // luaL_openlib leaves the module table on top. Making that table its own __index lets client
    // userdata, which use it as their metatable, find these functions as methods.
    luaL_openlib(L, "NetClient", s_netClientFunctions, 0);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    return 1;
}
