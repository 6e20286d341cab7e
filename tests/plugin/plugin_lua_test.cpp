// Scenarios of the plug-in layer driven from Lua: loading plug-ins by name, calls with every
// parameter type, results reaching Lua listener functions from a service thread, and the lifetime
// of listeners and plug-ins as Lua sees them.
#include "lua_host/LuaHostSupport.h"
#include "plugin_test_support.h"

#include "LuaPluginListeners.h"
#include "PluginWrappers.h"
#include "ProtocolAds.h"
#include "ProtocolUser.h"

#include <thread>

using namespace cocos2d::plugin;
using namespace plugintest;
using cocos2d::CCMainThreadQueue;

namespace
{
// Fixture for the Lua scenarios: each test starts from an empty call record and an empty
// main-thread queue, with a recorder class "LuaAds" that takes the ads interface and the listed
// selectors.
class PluginLuaTest : public luahosttest::LuaEngineTest
{
protected:
    void SetUp() override
    {
        LuaEngineTest::SetUp();
        Recorder::calls().clear();
        CCMainThreadQueue::clear();
        // The last argument gives canned answers, so only "count" answers 42. "count:" has none,
        // which is why the one-parameter count call below is expected to give 0.
        registerRecorderClass("LuaAds", {"InterfaceAds"},
                              {"configDeveloperInfo:", "showAds:position:", "hideAds:", "spendPoints:",
                               "queryPoints", "record:", "record", "count", "count:"},
                              {{"count", native::Number::fromInt(42)}});
    }

    // Order matters here. The Lua engine goes first, so listeners made from Lua are detached
    // before PluginManager::end deletes the plug-ins. Reports still queued are then run and the
    // queue emptied, and the recorder class and the platform fakes are reset for the next test.
    void TearDown() override
    {
        LuaEngineTest::TearDown();
        PluginManager::end();
        CCMainThreadQueue::drain();
        CCMainThreadQueue::clear();
        native::Runtime::unregisterClass("LuaAds");
        native::PlatformSettings::reset();
        native::AnalyticsService::clear();
    }

    // Runs code that must fail and answers its error message.
    std::string failure(const char* code)
    {
        // The error value is normally the message string, but lua_tostring answers null for a
        // non-string error, hence the empty fallback. Clearing the stack keeps later calls from
        // seeing leftovers.
        EXPECT_NE(LUA_OK, luaL_dostring(L, code)) << code;
        const char* text = lua_tostring(L, -1);
        std::string message = text ? text : "";
        lua_settop(L, 0);
        return message;
    }

    // Runs code that must succeed.
    void ok(const char* code)
    {
        // A Lua error becomes a non-fatal test failure carrying the Lua message, so the test goes
        // on to its checks.
        if (luaL_dostring(L, code) != LUA_OK)
        {
            ADD_FAILURE() << lua_tostring(L, -1);
        }
        lua_settop(L, 0);
    }

    // Two full cycles are run because, in Lua, an object whose finalizer ran in the first cycle is
    // reclaimed only in the next one.
    void collect() { ok("collectgarbage('collect') collectgarbage('collect')"); }
};

// Loads the four plug-ins by name and casts each to its protocol. The platform plug-in's
// getInfoValue, UserKY's SDK version, and calls to the LuaAds recorder with every parameter kind
// are each checked against the recorded calls.
TEST_F(PluginLuaTest, LoadsEachPluginAndCallsWithEveryParameterType)
{
    // getInfoValue with the key 'VersionName' is expected to answer what is stored under this
    // setting, so it must be set before the Lua code runs.
    native::PlatformSettings::set("CFBundleShortVersionString", "3.1");
    ok("local m = PluginManager:getInstance()\n"
       "platform = tolua.cast(m:loadPlugin('AnalyticsPlatform'), 'ProtocolAnalytics')\n"
       "user = tolua.cast(m:loadPlugin('UserKY'), 'ProtocolUser')\n"
       "umeng = tolua.cast(m:loadPlugin('AnalyticsUmeng'), 'ProtocolAnalytics')\n"
       "ads = tolua.cast(m:loadPlugin('LuaAds'), 'ProtocolAds')\n"
       "names = platform:getPluginName() .. ' ' .. user:getPluginName() .. ' ' .. umeng:getPluginName() .. "
       "' ' .. ads:getPluginName()\n"
       "local key = PluginParam() key:setString('VersionName')\n"
       "local v = PluginParamVector() v:push_back(key)\n"
       "version = platform:callStringFuncWithParam('getInfoValue', v)\n"
       "sdk = user:getSDKVersion()\n");
    EXPECT_EQ("AnalyticsPlatform UserKY AnalyticsUmeng LuaAds", global("names"));
    EXPECT_EQ("3.1", global("version"));
    EXPECT_EQ("6.1", global("sdk"));

    // The seventh parameter n is never set, so it keeps the null kind. 'cut' holds a nil between
    // two parameters. The final two calls use the same selector with zero and with one parameter.
    ok("local i = PluginParam() i:setInt(7)\n"
       "local f = PluginParam() f:setFloat(1.5)\n"
       "local d = PluginParam() d:setDouble(0.25)\n"
       "local b = PluginParam() b:setBool(true)\n"
       "local s = PluginParam() s:setString('text')\n"
       "local m = PluginParam() m:setStringMap({a = 'x', b = 'y'})\n"
       "local n = PluginParam()\n"
       "local all = PluginParamVector()\n"
       "for _, p in ipairs({i, f, d, b, s, m, n}) do all:push_back(p) end\n"
       "ads:callFuncWithParam('record', all)\n"
       "local one = PluginParamVector() one:push_back(s)\n"
       "ads:callFuncWithParam('record', one)\n"
       "ads:callFuncWithParam('record', PluginParamVector())\n"
       "local cut = PluginParamVector() cut:push_back(i) cut:push_back(nil) cut:push_back(s)\n"
       "ads:callFuncWithParam('record', cut)\n"
       "count = ads:callIntFuncWithParam('count', PluginParamVector())\n"
       "missing = ads:callIntFuncWithParam('count', one)\n");
    // Four records, then "count" and "count:".
    ASSERT_EQ(6u, Recorder::calls().size());
    // A one-element vector picks the selector with a colon, so the sixth call is "count:".
    EXPECT_EQ("count:", Recorder::calls()[5].selector);
    // Numbers are shown with "n:" prefix: the float 1.5 stays 1.5 and true becomes 1. The
    // null-kind seventh parameter leaves no Param7 key.
    EXPECT_EQ("{Param1=n:7, Param2=n:1.5, Param3=n:0.25, Param4=n:1, Param5=text, Param6={a=x, b=y}}",
              Recorder::calls()[0].args[0]);
    // A single parameter is passed bare, not wrapped in a Param1 dictionary.
    EXPECT_EQ("text", Recorder::calls()[1].args[0]);
    // An empty vector calls the selector without a colon and with no argument.
    EXPECT_EQ("record", Recorder::calls()[2].selector);
    // The nil entry ends the list, so the string after it is dropped.
    EXPECT_EQ("{Param1=n:7}", Recorder::calls()[3].args[0]);
    EXPECT_EQ("42", global("count"));
    // "count:" has no canned answer, so the int result falls back to 0.
    EXPECT_EQ("0", global("missing"));

    // The analytics protocol from Lua: both forms of logEvent reach "logEvent:withParam:".
    ok("umeng:logEvent('start') umeng:logEvent('won', {level = '3'}) umeng:startSession('KEY,web')");
    // logEvent without a table still arrives with an empty map. The comma-separated text given to
    // startSession is expected to reach the service split into the key and "web", after a
    // wrapper-type call.
    EXPECT_EQ((std::vector<std::string>{"event(start, {})", "event(won, {level=3})",
                                        "setWrapperType(Cocos2d-x, 1.0)", "startWithAppkey(KEY, 7, web)"}),
              native::AnalyticsService::calls());
}

// Checks PluginParam's kind, its string map and the constants as Lua sees them.
TEST_F(PluginLuaTest, ParametersAndTheirTables)
{
    // getStrMapValue builds a new table on each call. So t1 and t2 differ, and editing t1 leaves
    // the parameter's map unchanged (t2.k is still 'v').
    ok("local p = PluginParam() p:setInt(3) kind = p:getCurrentType()\n"
       "local m = PluginParam() m:setStringMap({k = 'v'})\n"
       "local t1 = m:getStrMapValue() t1.k = 'changed'\n"
       "local t2 = m:getStrMapValue()\n"
       "fresh = tostring(t1 ~= t2) .. ' ' .. t2.k\n"
       "consts = PluginParam.kParamTypeMap .. ' ' .. ProtocolAds.kPosBottomRight .. ' ' .. kLogoutSucceed .. "
       "' ' .. ACH_UNLOCK_FAILED .. ' ' .. kShareTimeOut .. ' ' .. kUnknownError\n"
       "local pair = LogEventParamPair('a', 'b') pair.second = 'c'\n"
       "pairText = pair.first .. pair.second\n");
    // An int parameter reports kind 1.
    EXPECT_EQ("1", global("kind"));
    EXPECT_EQ("true v", global("fresh"));
    // The constants reach Lua as plain numbers, joined here into one string.
    EXPECT_EQ("7 6 2 4 3 6", global("consts"));
    // LogEventParamPair fields are writable from Lua: second changes from 'b' to 'c', giving "ac".
    EXPECT_EQ("ac", global("pairText"));
}

// Each bad argument (a nil vector, a nil handler, a table showAds rejects, a nil map) must raise
// the binding's "error in function" message naming that function.
TEST_F(PluginLuaTest, ArgumentChecksRaiseTheBindingErrors)
{
    ok("ads = tolua.cast(PluginManager:getInstance():loadPlugin('LuaAds'), 'ProtocolAds')");
    EXPECT_NE(std::string::npos,
              failure("ads:callFuncWithParam('record', nil)").find("error in function 'callFuncWithParam'."));
    EXPECT_NE(std::string::npos, failure("LuaShareResultListener:new(nil)").find("error in function 'new'."));
    EXPECT_NE(std::string::npos,
              failure("ads:showAds({type = 'banner'})").find("error in function 'showAds'."));
    EXPECT_NE(std::string::npos,
              failure("PluginParam():setStringMap(nil)").find("error in function 'setStringMap'."));

    // An unknown plug-in is nil, and is tried again on the next load.
    ok("first = tostring(PluginManager:getInstance():loadPlugin('NotYet'))");
    EXPECT_EQ("nil", global("first"));
    // The class is registered only after the failed load; the load below is expected to find it,
    // which shows a failed name is not remembered.
    registerRecorderClass("NotYet", {"InterfaceUser"}, {});
    ok("second = tolua.type(PluginManager:getInstance():loadPlugin('NotYet'))");
    // Without a cast, the handle has the base type PluginProtocol.
    EXPECT_EQ("PluginProtocol", global("second"));
    // Unregistered here so no later test can load it.
    native::Runtime::unregisterClass("NotYet");
}

// Lua must not be able to free a plug-in or the manager owned by the manager. Both deletes raise
// errors, and the C++ side still owns and uses the object afterwards.
TEST_F(PluginLuaTest, DeleteNeverFreesWhatTheManagerOwns)
{
    ok("user = tolua.cast(PluginManager:getInstance():loadPlugin('UserKY'), 'ProtocolUser')");
    ProtocolUser* user = dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("UserKY"));
    ASSERT_NE(nullptr, user);
    EXPECT_NE(std::string::npos, failure("user:delete()").find("error in function 'delete'."));
    EXPECT_NE(std::string::npos,
              failure("PluginManager:getInstance():delete()").find("error in function 'delete'."));
    EXPECT_TRUE(PluginManager::getInstance()->owns(user));
    EXPECT_EQ("6.1", user->getSDKVersion());

    // A protocol a script made is the script's to delete.
    ok("local mine = ProtocolUser:new() mine:delete()\n"
       "local other = ProtocolShare() other = nil\n");
    // Lets the dropped ProtocolShare be finalized while the test still runs, so a failure in its
    // release shows up in this test.
    collect();
}

// The two parameters are made in do-blocks, so only the vector still refers to them when garbage
// is collected.
TEST_F(PluginLuaTest, ParameterVectorKeepsWhatItHolds)
{
    ok("ads = tolua.cast(PluginManager:getInstance():loadPlugin('LuaAds'), 'ProtocolAds')\n"
       "kept = PluginParamVector()\n"
       "do local p = PluginParam() p:setString('still here') kept:push_back(p) end\n"
       "do local q = PluginParam() q:setInt(5) kept:push_back(q) end\n");
    collect();
    // Two hundred new strings are allocated after the collection. Had the vector not kept its
    // entries, their memory could be reused and the record below would show other text.
    ok("for i = 1, 200 do local junk = PluginParam() junk:setString(string.rep('x', i)) end");
    collect();
    // Dropping 'kept' after the call, then collecting, frees the vector with its entries once they
    // are no longer needed.
    ok("ads:callFuncWithParam('record', kept) kept = nil");
    collect();
    ASSERT_EQ(1u, Recorder::calls().size());
    EXPECT_EQ("{Param1=still here, Param2=n:5}", Recorder::calls()[0].args[0]);
}

// Login and logout go through the account service's own thread. waitIdle waits for that thread,
// and each drain is expected to run exactly one queued report into the Lua function.
TEST_F(PluginLuaTest, ServiceReportsReachLuaFunctionsOnTheMainThread)
{
    native::PlatformSettings::set("StoreLoginToken", "lua-token");
    // The listener is a temporary (made without new) and is collected for twice before login. It
    // is still expected to be heard afterwards, so the plug-in must keep it alive.
    ok("heard = {}\n"
       "user = tolua.cast(PluginManager:getInstance():loadPlugin('UserKY'), 'ProtocolUser')\n"
       "user:configDeveloperInfo({})\n"
       "user:setActionListener(LuaUserActionListener(function(code, msg) "
       "heard[#heard + 1] = code .. ':' .. msg end))\n"
       "collectgarbage('collect') collectgarbage('collect')\n"
       "user:login()\n");
    native::StoreAccountService::sharedInstance()->waitIdle();
    EXPECT_EQ(1, CCMainThreadQueue::drain());
    ok("user:logout()");
    native::StoreAccountService::sharedInstance()->waitIdle();
    // A collection between the queued logout report and the drain must not cost the listener
    // either.
    collect();
    EXPECT_EQ(1, CCMainThreadQueue::drain());
    ok("result = table.concat(heard, '|') .. '|' .. tostring(user:isLogined())");
    EXPECT_EQ("0:普通账号登录成功！|2:Logout successed|false", global("result"));
}

// Both listener callbacks get their arguments converted for Lua. The points callback receives the
// plug-in typed as ProtocolAds, so it can call getPluginName on it.
TEST_F(PluginLuaTest, AdsListenerGetsResultsAndPointsWithTheProtocol)
{
    ok("heard = {}\n"
       "ads = tolua.cast(PluginManager:getInstance():loadPlugin('LuaAds'), 'ProtocolAds')\n"
       "ads:setAdsListener(LuaAdsListener(function(code, msg) heard[#heard + 1] = 'r' .. code .. msg end,\n"
       "    function(plugin, points) heard[#heard + 1] = tolua.type(plugin) .. plugin:getPluginName() .. "
       "points end))\n");
    collect();
    ProtocolAds* ads = dynamic_cast<ProtocolAds*>(PluginManager::getInstance()->loadPlugin("LuaAds"));
    // The platform object is captured by value, so the service thread holds its own reference.
    native::Ref object = PluginBridge::nativeObjectOf(ads);
    std::thread service(
        [object]()
        {
            AdsWrapper::onAdsResult(object, kAdsShown, "");
            AdsWrapper::onPlayerGetPoints(object, 9);
        });
    service.join();
    // Both reports were made off the main thread, so neither ran until this drain, which runs two.
    EXPECT_EQ(2, CCMainThreadQueue::drain());
    ok("result = table.concat(heard, '|')");
    // "r1" shows kAdsShown arriving as 1, and the empty message adds nothing.
    EXPECT_EQ("r1|ProtocolAdsLuaAds9", global("result"));
}

// Deleting a listener from Lua must detach it from the plug-in. A later report then finds no
// listener, logs a line and calls no Lua function.
TEST_F(PluginLuaTest, DeletingAListenerDetachesItFirst)
{
    ok("count = 0\n"
       "user = tolua.cast(PluginManager:getInstance():loadPlugin('UserKY'), 'ProtocolUser')\n"
       "listener = LuaUserActionListener:new(function() count = count + 1 end)\n"
       "user:setActionListener(listener)\n"
       "same = tostring(user:getActionListener() ~= nil)\n"
       "listener:delete() listener = nil\n"
       "gone = tostring(user:getActionListener())\n");
    EXPECT_EQ("true", global("same"));
    EXPECT_EQ("nil", global("gone"));
    ProtocolUser* user = dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("UserKY"));
    PluginLog log;
    UserWrapper::onActionResult(PluginBridge::nativeObjectOf(user), kLoginSucceed, "x");
    EXPECT_EQ("0", global("count"));
    EXPECT_TRUE(log.contains("Listener of plugin UserKY not set correctly"));
}

// Removing the script engine must detach every listener made from that state, both the temporary
// one and the one made with new.
TEST_F(PluginLuaTest, ClosingTheLuaStateDetachesItsListeners)
{
    ok("user = tolua.cast(PluginManager:getInstance():loadPlugin('UserKY'), 'ProtocolUser')\n"
       "user:setActionListener(LuaUserActionListener(function() end))\n"
       "ads = tolua.cast(PluginManager:getInstance():loadPlugin('LuaAds'), 'ProtocolAds')\n"
       "kept = LuaAdsListener:new(function() end, function() end)\n"
       "ads:setAdsListener(kept)\n");
    ProtocolUser* user = dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("UserKY"));
    ProtocolAds* ads = dynamic_cast<ProtocolAds*>(PluginManager::getInstance()->loadPlugin("LuaAds"));
    ASSERT_NE(nullptr, user->getActionListener());
    AdsListener* kept = ads->getAdsListener();
    ASSERT_NE(nullptr, kept);

    // A report queued before the close, another made after it.
    native::Ref userObject = PluginBridge::nativeObjectOf(user);
    // Joined before the engine goes, so this report sits in the queue when the state closes.
    std::thread([userObject]() { UserWrapper::onActionResult(userObject, kLoginSucceed, "queued"); }).join();
    cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
    EXPECT_EQ(nullptr, user->getActionListener());
    EXPECT_EQ(nullptr, ads->getAdsListener());

    PluginLog log;
    // Both the queued report and the one made after the close find no listener, giving the two log
    // lines counted at the end.
    CCMainThreadQueue::drain();
    UserWrapper::onActionResult(userObject, kLoginSucceed, "after");
    // The listener made with `new` outlives the state: it calls nothing and frees nothing in Lua.
    kept->onAdsResult(kAdsShown, "late");
    // A listener made with new is the C++ side's to delete once its state is gone.
    delete kept;
    EXPECT_EQ(2, log.count("Listener of plugin UserKY not set correctly"));
}
// A listener's destructor must release the Lua function references it holds.
TEST_F(PluginLuaTest, ListenersReleaseTheirHandlersWhenDestroyed)
{
    ok("calls = 0");
    // handlerFor answers the reference id of the given function. The two counters add 1 and 10, so
    // a call to each gives 11.
    int result = handlerFor("function() calls = calls + 1 end");
    int points = handlerFor("function() calls = calls + 10 end");
    auto* listener = new LuaAdsListener(result, points);
    listener->onAdsResult(kAdsReceived, "");
    listener->onPlayerGetPoints(nullptr, 1);
    EXPECT_EQ("11", global("calls"));
    delete listener;

    luahosttest::LogCapture log;
    // After the release, calling by the old ids runs nothing and logs that the id no longer names
    // a function. That is why calls stays at 11.
    stack->executeFunctionByHandler(result, 0);
    stack->executeFunctionByHandler(points, 0);
    // 96 bytes hold the message text with any int id.
    char expected[96];
    snprintf(expected, sizeof(expected), "function refid '%d' does not reference a Lua function", result);
    EXPECT_TRUE(log.contains(expected));
    snprintf(expected, sizeof(expected), "function refid '%d' does not reference a Lua function", points);
    EXPECT_TRUE(log.contains(expected));
    EXPECT_EQ("11", global("calls"));
}
// Lua handles to a plug-in must stop working once that plug-in is unloaded, or once the manager
// ends. A later load must give a working handle.
TEST_F(PluginLuaTest, HandlesOfUnloadedPluginsAreRejectedNotFollowed)
{
    ok("local m = PluginManager:getInstance()\n"
       "user = tolua.cast(m:loadPlugin('UserKY'), 'ProtocolUser')\n"
       "umeng = tolua.cast(m:loadPlugin('AnalyticsUmeng'), 'ProtocolAnalytics')\n"
       "m:unloadPlugin('UserKY')\n");
    // The handle is refused as an invalid self rather than followed to the deleted object.
    EXPECT_NE(std::string::npos, failure("user:login()").find("invalid 'self' in function 'login'"));
    // end is a reserved word in Lua, so the manager's end is called by indexing with the manager
    // passed as self. That also invalidates the still-loaded umeng handle.
    ok("umeng:logEvent('still loaded') PluginManager['end'](PluginManager)");
    EXPECT_NE(std::string::npos,
              failure("umeng:stopSession()").find("invalid 'self' in function 'stopSession'"));
    // A new load gives a working handle.
    ok("user = tolua.cast(PluginManager:getInstance():loadPlugin('UserKY'), 'ProtocolUser') version = "
       "user:getSDKVersion()");
    EXPECT_EQ("6.1", global("version"));
}
} // namespace
