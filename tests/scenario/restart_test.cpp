// The Lua world restarted in place through the real application delegate: the old state's
// scenes, actions, schedules, input handlers, observers, downloads and game-server connections go,
// the manifest is read again, and "preload/main" runs once in a fresh state.
#include "AppController.h"
#include "AppDelegate.h"
#include "CCDialogHost.h"
#include "CCLuaEngine.h"
#include "LocationDelegateWrapper.h"
#include "cocos2d.h"
#include "tolua_fix.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_ASAN 1
#endif
#if KESTREL_ASAN
#include <cstddef>
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

USING_NS_CC;

namespace
{
std::string makeTempDir()
{
    char pattern[] = "/tmp/kestrel-restart-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

std::vector<std::string> luaPrints(const std::string& logPath)
{
    std::ifstream in(logPath, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    const std::string prefix = "[LUA-print] ";
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

bool logHas(const std::string& logPath, const std::string& text)
{
    std::ifstream in(logPath, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

int countOf(const std::vector<std::string>& lines, const std::string& line)
{
    int n = 0;
    for (const std::string& l : lines)
    {
        n += (l == line);
    }
    return n;
}

// Memory in use: the heap bytes alive when the address sanitizer keeps freed blocks in quarantine
// (resident size would grow with it), the resident size otherwise.
long residentKiB()
{
#if KESTREL_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A peer that takes connections and never answers: downloads stay pending and game-server
// clients stay connected until the restart closes them.
class SilentPeer
{
public:
    SilentPeer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, (sockaddr*)&addr, sizeof(addr));
        listen(m_fd, 64);
        socklen_t len = sizeof(addr);
        getsockname(m_fd, (sockaddr*)&addr, &len);
        m_port = ntohs(addr.sin_port);
    }
    ~SilentPeer()
    {
        for (int fd : m_accepted)
        {
            close(fd);
        }
        close(m_fd);
    }
    int port() const { return m_port; }

    // Takes every connection waiting now; answers how many came.
    int acceptWaiting(int waitMs)
    {
        int n = 0;
        pollfd p = {m_fd, POLLIN, 0};
        while (poll(&p, 1, n == 0 ? waitMs : 50) > 0)
        {
            int fd = accept(m_fd, NULL, NULL);
            if (fd < 0)
            {
                break;
            }
            m_accepted.push_back(fd);
            ++n;
        }
        return n;
    }

    // How many of the taken connections the other side has closed (read gives end of stream).
    int closedByClient(int waitMs)
    {
        int closed = 0;
        for (int fd : m_accepted)
        {
            pollfd p = {fd, POLLIN, 0};
            char buf[4096];
            while (poll(&p, 1, waitMs) > 0)
            {
                ssize_t got = recv(fd, buf, sizeof(buf), 0);
                if (got <= 0)
                {
                    closed += 1;
                    break;
                }
            }
        }
        return closed;
    }

    void dropAccepted()
    {
        for (int fd : m_accepted)
        {
            close(fd);
        }
        m_accepted.clear();
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// The game: one scene with an action, a schedule, touch and keypad handlers, an observer, a
// pending download and a connected game-server client; it names its version in every line.
std::string mainScript(const std::string& version, int port)
{
    const std::string p = std::to_string(port);
    return "print('main " + version +
           " old=' .. tostring(rawget(_G, 'oldGlobal')))\n"
           "oldGlobal = 'set'\n"
           "local director = CCDirector:sharedDirector()\n"
           "local shown, note = 0, director:getNotificationNode()\n"
           "if note then for i = 0, note:getChildren():count() - 1 do\n"
           "    if tolua.cast(note:getChildren():objectAtIndex(i), 'CCNode'):isVisible() then shown = shown "
           "+ 1 end\n"
           "end end\n"
           "print('wait view " +
           version +
           " ' .. shown)\n"
           "local scene = CCScene:create()\n"
           "local layer = CCLayer:create()\n"
           "scene:addChild(layer)\n"
           "layer:runAction(CCRepeatForever:create(CCRotateBy:create(1, 360)))\n"
           "spinning = layer\n"
           "director:getScheduler():scheduleScriptFunc(function() ticked = true end, 0, false)\n"
           "layer:registerScriptTouchHandler(function() return true end)\n"
           "layer:setTouchEnabled(true)\n"
           "layer:registerScriptKeypadHandler(function() print('keypad " +
           version +
           "') end)\n"
           "layer:setKeypadEnabled(true)\n"
           "CCNotificationCenter:sharedNotificationCenter():registerScriptObserver(layer, function()\n"
           "    print('observer " +
           version +
           "') end, 'ping')\n"
           "Downloader:defaultDownloader():createTask('http://127.0.0.1:" +
           p +
           "/file', function()\n"
           "    print('download " +
           version +
           "') end)\n"
           "client = NetClient.new(function() print('message " +
           version +
           "') end,\n"
           "    function(s) print('state " +
           version +
           " ' .. tostring(s)) end)\n"
           "client:connect('127.0.0.1', " +
           p +
           ")\n"
           "LocationManager.start(function() print('location " +
           version +
           "') end)\n"
           "CCMessageBox('message', 'title', MBT_OK, function() print('box " +
           version +
           "') end)\n"
           "if director:getRunningScene() then director:replaceScene(scene) else "
           "director:runWithScene(scene) end\n";
}

bool writeGame(const std::string& src, const std::string& version, int port)
{
    std::string mk = "mkdir -p " + src + "/preload";
    if (system(mk.c_str()) != 0)
    {
        return false;
    }
    std::ofstream out(src + "/preload/main.lua", std::ios::binary);
    out << mainScript(version, port);
    return bool(out);
}

bool pack(const std::string& src, const std::string& game)
{
    const std::string cmd = std::string(KESTREL_BINARY_DIR) + "/tools/kestrel-pack -q " + src + " " + game;
    return system(cmd.c_str()) == 0;
}

void frames(int n)
{
    for (int i = 0; i < n; ++i)
    {
        CCDirector::sharedDirector()->mainLoop();
        usleep(2000);
    }
}

int newHandlerId()
{
    lua_State* L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    luaL_loadstring(L, "return function() end");
    int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
}

int visibleOverlays()
{
    CCNode* overlay = CCDirector::sharedDirector()->getNotificationNode();
    CCArray* children = overlay ? overlay->getChildren() : NULL;
    int shown = 0;
    for (unsigned int i = 0; children && i < children->count(); ++i)
    {
        shown += static_cast<CCNode*>(children->objectAtIndex(i))->isVisible() ? 1 : 0;
    }
    return shown;
}

// Notes whether the wait view was up when the teardown took its scene off the stage.
class TeardownProbe : public CCNode
{
public:
    void onExit() override
    {
        overlaysAtExit = visibleOverlays();
        CCNode::onExit();
    }
    int overlaysAtExit = -1;
};

class RestartScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = makeTempDir();
        ASSERT_FALSE(root.empty());
        writable = root + "/writable/";
        ASSERT_TRUE(writeGame(root + "/v1", "v1", peer.port()));
        ASSERT_TRUE(writeGame(root + "/v2", "v2", peer.port()));
        ASSERT_TRUE(pack(root + "/v1", root + "/game"));
        ASSERT_TRUE(pack(root + "/v2", root + "/update"));
        CCFileUtils::sharedFileUtils()->setWritablePath(writable);
        CCFileUtils::sharedFileUtils()->setDefaultResourceRootPath(root + "/game/assets/");
        CCEGLView::setStartupOptions(true, 480, 320);
    }
    void TearDown() override
    {
        // The engine goes with its downloader, whose tasks would otherwise outlive the game.
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        std::string cleanup = "rm -rf " + root;
        system(cleanup.c_str());
    }

    // As a download would: the update's manifest and files land in the writable folder.
    void installUpdate()
    {
        std::string cp = "cp " + root + "/update/assets/* " + writable;
        ASSERT_EQ(0, system(cp.c_str()));
    }

    void restartFromLua(const char* code) { CCLuaEngine::defaultEngine()->executeString(code); }

    std::string root;
    std::string writable;
    SilentPeer peer;
};

TEST_F(RestartScenario, ARestartReplacesTheWholeLuaWorld)
{
    AppDelegate app;
    ASSERT_TRUE(CCEGLView::sharedOpenGLView() != NULL);
    AppController controller;
    app.setMaxFrames(3);
    app.run();
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* oldScene = director->getRunningScene();
    ASSERT_TRUE(oldScene != NULL);
    ASSERT_EQ(2, peer.acceptWaiting(2000)) << "the download and the game-server client connect";

    // A texture held natively outlives the world; the restart names it as a leak.
    CCImage* image = new CCImage();
    unsigned char pixels[4] = {255, 0, 0, 255};
    image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 1, 1, 8);
    CCTexture2D* held = CCTextureCache::sharedTextureCache()->addUIImage(image, "natively-held");
    image->release();
    held->retain();

    // An engine object made by the old world and still held natively dies after the restart.
    lua_State* oldL = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    luaL_dostring(oldL, "return CCNode:create()");
    CCObject* kept = static_cast<CCObject*>(tolua_tousertype(oldL, -1, 0));
    ASSERT_TRUE(kept != NULL);
    kept->retain();
    lua_pop(oldL, 1);
    oldScene->retain();

    TeardownProbe* probe = new TeardownProbe();
    probe->init();
    oldScene->addChild(probe);
    EXPECT_EQ(0, visibleOverlays());

    const int idBefore = newHandlerId();
    installUpdate();
    // Two calls in one frame; the script goes on after them.
    restartFromLua("CCApplication:sharedApplication():restart()\n"
                   "CCApplication:sharedApplication():restart()\n"
                   "print('after restart call')");
    std::vector<std::string> early = luaPrints(writable + "Kestrel.log");
    EXPECT_EQ(0, countOf(early, "main v2 old=nil")) << "the restart waits for the next tick";
    EXPECT_EQ(1, countOf(early, "after restart call"));

    frames(3);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("ping");
    director->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
    frames(2);

    // A fix reaches the new world's handler only; the old world's box is gone, the new one open.
    CCLocation fix = {2.0, 1.0, 5.0, LocationDelegateWrapper::wallClockNow()};
    const int oldFixes = countOf(luaPrints(writable + "Kestrel.log"), "location v1");
    LocationDelegateWrapper::sharedInstance()->didUpdateToLocation(fix);
    frames(1);
    EXPECT_EQ(1, CCDialogHost::sharedHost()->getOpenDialogCount());

    EXPECT_EQ(2, peer.closedByClient(2000)) << "the old download and client closed their connections";
    EXPECT_EQ(2, peer.acceptWaiting(2000)) << "the new world's download and client";
    const int idAfter = newHandlerId();
    EXPECT_GT(idAfter, idBefore);

    std::vector<std::string> prints = luaPrints(writable + "Kestrel.log");
    EXPECT_EQ(1, countOf(prints, "main v1 old=nil"));
    EXPECT_EQ(1, countOf(prints, "main v2 old=nil")) << "the downloaded main ran once, in a fresh state";
    EXPECT_EQ(1, countOf(prints, "wait view v1 0"));
    EXPECT_EQ(1, countOf(prints, "wait view v2 1")) << "the wait view is up while the new main runs";
    EXPECT_EQ(0, countOf(prints, "observer v1"));
    EXPECT_EQ(1, countOf(prints, "observer v2"));
    EXPECT_EQ(0, countOf(prints, "keypad v1"));
    EXPECT_EQ(1, countOf(prints, "keypad v2"));
    EXPECT_EQ(0, countOf(prints, "download v1"));
    EXPECT_EQ(oldFixes, countOf(prints, "location v1"));
    EXPECT_GE(countOf(prints, "location v2"), 1);
    EXPECT_EQ(0, countOf(prints, "box v1"));
    EXPECT_TRUE(logHas(writable + "Kestrel.log", "cocos2d: CCTextureCache: texture leak: natively-held"));
    EXPECT_EQ(NULL, CCTextureCache::sharedTextureCache()->textureForKey("natively-held"));
    EXPECT_EQ(1u, held->retainCount());
    held->release();
    // Up before the teardown, closed once the restart is over.
    EXPECT_EQ(1, probe->overlaysAtExit);
    probe->release();
    EXPECT_EQ(0, visibleOverlays());
    EXPECT_TRUE(director->getRunningScene() != NULL);
    EXPECT_NE(oldScene, director->getRunningScene());
    EXPECT_FALSE(oldScene->isRunning());
    EXPECT_EQ(0, oldScene->m_nLuaID) << "the old world's objects forgot their Lua ids";
    EXPECT_EQ(0, kept->m_nLuaID);
    oldScene->release();
    kept->release();

    lua_State* L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    luaL_dostring(L, "return tostring(ticked)");
    EXPECT_STREQ("true", lua_tostring(L, -1)) << "the new world's schedule runs";
    lua_pop(L, 1);
    luaL_dostring(L, "return spinning:getRotation() > 0");
    EXPECT_TRUE(lua_toboolean(L, -1)) << "the new world's actions run";
    lua_pop(L, 1);
}

TEST_F(RestartScenario, TenRestartsInARowKeepMemoryFlat)
{
    AppDelegate app;
    ASSERT_TRUE(CCEGLView::sharedOpenGLView() != NULL);
    AppController controller;
    app.setMaxFrames(3);
    app.run();
    installUpdate();

    long rssAfterFirst = 0;
    int luaKiBAfterFirst = 0;
    for (int i = 0; i < 10; ++i)
    {
        peer.acceptWaiting(1000);
        CCApplication::sharedApplication()->restart();
        frames(3);
        EXPECT_EQ(2, peer.closedByClient(2000)) << "restart " << i;
        peer.dropAccepted();
        lua_State* L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        lua_gc(L, LUA_GCCOLLECT, 0);
        const int luaKiB = lua_gc(L, LUA_GCCOUNT, 0);
        printf("restart %d: memory %ld KiB, Lua %d KiB\n", i, residentKiB(), luaKiB);
        if (i == 0)
        {
            rssAfterFirst = residentKiB();
            luaKiBAfterFirst = luaKiB;
        }
        else
        {
            EXPECT_LE(luaKiB, luaKiBAfterFirst + 16) << "restart " << i;
        }
        // Only the new world's layer listens to the keypad.
        EXPECT_EQ(1u, CCDirector::sharedDirector()->getKeypadDispatcher()->getDelegateCount())
            << "restart " << i;
    }
    std::vector<std::string> prints = luaPrints(writable + "Kestrel.log");
    EXPECT_EQ(10, countOf(prints, "main v2 old=nil"));
    // A world left behind per restart would show here (its Lua state alone is near 1 MiB).
    EXPECT_LT(residentKiB() - rssAfterFirst, 2 * 1024L);
}
} // namespace
