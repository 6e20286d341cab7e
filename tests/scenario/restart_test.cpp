// The Lua world restarted in place through the real application delegate: the old state's
// scenes, actions, schedules, input handlers, observers, downloads and game-server connections go,
// the manifest is read again, and "preload/main" runs once in a fresh state.
#include "AppController.h"
#include "AppDelegate.h"
#include "BuiltInPlugins.h"
#include "CCDialogHost.h"
#include "CCLuaEngine.h"
#include "LocationDelegateWrapper.h"
#include "NativeObject.h"
#include "NetReactor.h"
#include "NetSystem.h"
#include "PluginBridge.h"
#include "PluginManager.h"
#include "PluginWrappers.h"
#include "ProtocolUser.h"
#include "SimpleAudioEngine.h"
#include "ccbi_writer.h"
#include "cocos2d.h"
#include "scenario_support.h"
#include "platform/CCMainThreadQueue.h"
#include "platform/CCProcessHeap.h"
#include "tolua_fix.h"
#include "wait_until.h"

#include <SDL2/SDL_mixer.h>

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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

USING_NS_CC;
using scenario::luaPrints;
using scenario::makeTempDir;

namespace
{
// Whatever the machine has, the scenario hears nothing.
const int kDummyAudio = setenv("SDL_AUDIODRIVER", "dummy", 1);

// A mono 16-bit WAV of `ms` milliseconds of a quiet square wave, made here so the game has a sound.
std::string toneWav(int ms)
{
    const int rate = 22050;
    std::string data;
    for (int i = 0; i < rate * ms / 1000; ++i)
    {
        const short v = (i / 50) % 2 ? 2000 : -2000;
        data.push_back(char(v & 0xFF));
        data.push_back(char((v >> 8) & 0xFF));
    }
    auto le = [](std::string& s, unsigned int v, int bytes)
    {
        for (int b = 0; b < bytes; ++b)
        {
            s.push_back(char((v >> (8 * b)) & 0xFF));
        }
    };
    std::string f = "RIFF";
    le(f, 36 + unsigned(data.size()), 4);
    f += "WAVEfmt ";
    le(f, 16, 4);
    le(f, 1, 2); // PCM
    le(f, 1, 2); // mono
    le(f, rate, 4);
    le(f, rate * 2, 4);
    le(f, 2, 2);
    le(f, 16, 2);
    f += "data";
    le(f, unsigned(data.size()), 4);
    return f + data;
}

// A screen of one layer whose child "hero" carries the given tag.
ccbi::Document screenCcbi(int heroTag)
{
    ccbi::Document doc;
    doc.root.cls = "CCLayer";
    ccbi::Node hero;
    hero.cls = "CCNode";
    hero.assignType = 2;
    hero.assignName = "hero";
    hero.props = {ccbi::integer("tag", heroTag)};
    doc.root.children = {hero};
    return doc;
}

// Clients registered in the game-server reactors, and the reactors (one thread each).
size_t reactorClients()
{
    size_t n = 0;
    for (Poco::NetReactor* reactor : CCLuaEngine::defaultEngine()->getNetSystem()->getReactors())
    {
        n += reactor->getClientCount();
    }
    return n;
}

size_t reactorCount()
{
    return CCLuaEngine::defaultEngine()->getNetSystem()->getReactors().size();
}

// Threads of the process, apart from GLib's worker pool ("pool"), which grows and shrinks on its own.
int processThreads()
{
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream in(task.path() / "comm");
        std::string name;
        std::getline(in, name);
        n += name == "pool" ? 0 : 1;
    }
    return n;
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
    return long(CCProcessHeap::residentBytes() / 1024);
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

    // Takes connections until `want` more have come, then those that follow within a short spell,
    // so that one too many still shows; answers how many came. The clients connect from their own
    // threads, each in its own time.
    int acceptNew(size_t want)
    {
        const size_t before = m_accepted.size();
        acceptUntil(before + want);
        pollfd p = {m_fd, POLLIN, 0};
        while (poll(&p, 1, 50) > 0 && acceptOne())
        {
        }
        return int(m_accepted.size() - before);
    }

    // Takes connections until `want` have come since the last drop, or the patience is spent.
    int acceptUntil(size_t want)
    {
        const Deadline deadline;
        pollfd p = {m_fd, POLLIN, 0};
        while (m_accepted.size() < want && poll(&p, 1, deadline.leftMs()) > 0 && acceptOne())
        {
        }
        return int(m_accepted.size());
    }

    // How many of the taken connections the other side has closed (read gives end of stream),
    // waiting for each until the patience is spent.
    int closedByClient()
    {
        const Deadline deadline;
        int closed = 0;
        for (int fd : m_accepted)
        {
            pollfd p = {fd, POLLIN, 0};
            char buf[4096];
            while (poll(&p, 1, deadline.leftMs()) > 0)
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

    // Answers every taken connection with a complete HTTP response, as a late server would.
    void answerAll()
    {
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nlate";
        for (int fd : m_accepted)
        {
            send(fd, response.data(), response.size(), MSG_NOSIGNAL);
        }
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
    // The patience for what is expected, from now.
    struct Deadline
    {
        std::chrono::steady_clock::time_point end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(testwait::kPatienceMs);
        int leftMs() const
        {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            return left.count() > 0 ? int(left.count()) : 0;
        }
    };

    bool acceptOne()
    {
        int fd = accept(m_fd, NULL, NULL);
        if (fd < 0)
        {
            return false;
        }
        m_accepted.push_back(fd);
        return true;
    }

    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// The game: one scene with an action, a schedule, touch and keypad handlers, an observer, a
// pending download, connected game-server clients (one, and `extraClients` more), a plug-in
// listener, a CocosBuilder screen, music and looping effects; it names its version in every line.
// The first version plays music and two effects, later ones one effect and no music.
std::string mainScript(const std::string& version, int port, int extraClients)
{
    const std::string p = std::to_string(port);
    const std::string sound = version == "v1" ? "audio:playBackgroundMusic('tone.wav', true)\n"
                                                "audio:playEffect('tone.wav', true)\n"
                                                "audio:playEffect('tone.wav', true)\n"
                                              : "audio:playEffect('tone.wav', true)\n";
    const std::string more =
        "extra = {}\n"
        "for i = 1, " +
        std::to_string(extraClients) +
        " do\n"
        "    extra[i] = NetClient.new(function() end, function() end)\n"
        "    extra[i]:connect('127.0.0.1', " +
        p +
        ")\n"
        "end\n"
        "audio = SimpleAudioEngine:sharedEngine()\n" +
        sound +
        "user = tolua.cast(PluginManager:getInstance():loadPlugin('UserKY'), 'ProtocolUser')\n"
        "user:setActionListener(LuaUserActionListener(function(code, msg)\n"
        "    print('user " +
        version +
        " ' .. msg) end))\n"
        "screen = CCBObject:create()\n"
        "layer:addChild(screen:load('screen'))\n"
        "print('screen " +
        version + " ' .. screen:get('hero'):getTag())\n";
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
           version + "') end)\n" + more +
           "if director:getRunningScene() then director:replaceScene(scene) else "
           "director:runWithScene(scene) end\n";
}

bool writeGame(const std::string& src, const std::string& version, int port, int extraClients)
{
    std::string mk = "mkdir -p " + src + "/preload";
    if (system(mk.c_str()) != 0)
    {
        return false;
    }
    std::ofstream out(src + "/preload/main.lua", std::ios::binary);
    out << mainScript(version, port, extraClients);
    std::ofstream tone(src + "/tone.wav", std::ios::binary);
    tone << toneWav(2000);
    // Each version's screen has its own hero tag, so the screen read shows which file was used.
    const std::vector<uint8_t> ccbi = ccbi::write(screenCcbi(version == "v1" ? 1 : 2));
    std::ofstream screen(src + "/screen.ccbi", std::ios::binary);
    screen.write((const char*)ccbi.data(), std::streamsize(ccbi.size()));
    return out && tone && screen;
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
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        shown += child->isVisible() ? 1 : 0;
    }
    return shown;
}

// Sits, hidden, in the overlay node and counts the frames drawn while another overlay (the wait
// view) was up, with no scene on the stage. Hidden, so that it counts as no overlay itself.
class OverlayDrawProbe : public CCNode
{
public:
    void visit(NodeVisitor* visitor) override
    {
        if (visibleOverlays() > 0 && CCDirector::sharedDirector()->getRunningScene() == NULL)
        {
            ++framesWithWaitViewAndNoScene;
        }
    }
    int framesWithWaitViewAndNoScene = 0;
};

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
        root = makeTempDir("kestrel-restart");
        ASSERT_FALSE(root.empty());
        writable = root + "/writable/";
        ASSERT_EQ(0, kDummyAudio);
        ASSERT_TRUE(writeGame(root + "/v1", "v1", peer.port(), extraClients));
        ASSERT_TRUE(writeGame(root + "/v2", "v2", peer.port(), extraClients));
        ASSERT_TRUE(pack(root + "/v1", root + "/game"));
        ASSERT_TRUE(pack(root + "/v2", root + "/update"));
        CCFileUtils::sharedFileUtils()->setWritablePath(writable);
        CCFileUtils::sharedFileUtils()->setDefaultResourceRootPath(root + "/game/assets/");
        CCEGLView::setStartupOptions(true, 480, 320);
    }
    void TearDown() override
    {
        // The engine goes with its downloader, whose tasks would otherwise outlive the game.
        scenario::releaseGame();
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
    // Game-server clients each world makes beyond its first.
    int extraClients = 0;
};

// Worlds of many game-server clients: more than half a reactor each, so slots that a restart did
// not free would need a second reactor.
class RestartScenarioManyClients : public RestartScenario
{
protected:
    RestartScenarioManyClients() { extraClients = 40; }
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
    ASSERT_EQ(2, peer.acceptNew(2)) << "the download and the game-server client connect";
    EXPECT_EQ(1u, reactorClients());
    // The old world's music and two effects play.
    CocosDenshion::SimpleAudioEngine* audio = CocosDenshion::SimpleAudioEngine::sharedEngine();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(2, Mix_Playing(-1));
    plugin::ProtocolUser* user =
        dynamic_cast<plugin::ProtocolUser*>(plugin::PluginManager::getInstance()->loadPlugin("UserKY"));
    ASSERT_TRUE(user != NULL);
    ASSERT_TRUE(user->getActionListener() != NULL);
    plugin::UserActionListener* oldListener = user->getActionListener();

    // Counts the frames that show the wait view over an empty stage.
    if (!director->getNotificationNode())
    {
        CCNode* overlay = CCNode::create();
        director->setNotificationNode(overlay);
    }
    OverlayDrawProbe* drawProbe = new OverlayDrawProbe();
    drawProbe->init();
    drawProbe->setVisible(false);
    director->getNotificationNode()->addChild(drawProbe);
    drawProbe->release();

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
    // The old world's download is answered now: it ended with the restart and calls nothing.
    peer.answerAll();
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

    EXPECT_EQ(2, peer.closedByClient()) << "the old download and client closed their connections";
    EXPECT_EQ(2, peer.acceptNew(2)) << "the new world's download and client";
    EXPECT_EQ(1u, reactorClients()) << "the old client left its reactor";

    // The old music and effects stopped; the new main's one effect plays, and the music can
    // play again.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(1, Mix_Playing(-1));
    restartFromLua("audio:playBackgroundMusic('tone.wav', true)");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    // The protocol points to the new world's listener; a report reaches the new world only.
    EXPECT_TRUE(user->getActionListener() != NULL);
    EXPECT_NE(oldListener, user->getActionListener());
    plugin::UserWrapper::onActionResult(plugin::PluginBridge::nativeObjectOf(user), plugin::kLoginSucceed,
                                        "after");
    CCMainThreadQueue::drain();

    // The wait view was drawn over the empty stage between the teardown and the new main.
    EXPECT_GE(drawProbe->framesWithWaitViewAndNoScene, 1);
    const int waitFrames = drawProbe->framesWithWaitViewAndNoScene;
    frames(2);
    EXPECT_EQ(waitFrames, drawProbe->framesWithWaitViewAndNoScene);
    drawProbe->removeFromParent();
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
    EXPECT_EQ(1, countOf(prints, "user v2 after"));
    EXPECT_EQ(0, countOf(prints, "user v1 after"));
    EXPECT_EQ(1, countOf(prints, "screen v1 1"));
    EXPECT_EQ(1, countOf(prints, "screen v2 2")) << "the new world reads the downloaded screen";
    EXPECT_FALSE(logHas(writable + "Kestrel.log", "does not reference a Lua function"))
        << "nothing of the old world calls into the new one";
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

// A scheduled script asks for the restart inside a tick: the script goes on, and the restart comes
// with the next tick; afterwards none of the old world's schedules runs.
TEST_F(RestartScenario, ARestartAskedInsideATickComesWithTheNextTick)
{
    AppDelegate app;
    ASSERT_TRUE(CCEGLView::sharedOpenGLView() != NULL);
    AppController controller;
    app.setMaxFrames(3);
    app.run();
    installUpdate();
    restartFromLua("local scheduler = CCDirector:sharedDirector():getScheduler()\n"
                   "scheduler:scheduleScriptFunc(function()\n"
                   "    if asked then return end\n"
                   "    asked = true\n"
                   "    CCApplication:sharedApplication():restart()\n"
                   "    print('went on')\n"
                   "end, 0, false)\n"
                   "scheduler:scheduleScriptFunc(function() print('other') end, 0, false)\n");
    const std::string log = writable + "Kestrel.log";
    for (int i = 0; i < 10 && countOf(luaPrints(log), "went on") == 0; ++i)
    {
        frames(1);
    }
    ASSERT_EQ(1, countOf(luaPrints(log), "went on"));
    EXPECT_EQ(0, countOf(luaPrints(log), "main v2 old=nil"));
    frames(1);
    EXPECT_EQ(1, countOf(luaPrints(log), "main v2 old=nil"));
    const int others = countOf(luaPrints(log), "other");
    EXPECT_GE(others, 1);
    frames(3);
    std::vector<std::string> prints = luaPrints(log);
    EXPECT_EQ(1, countOf(prints, "main v2 old=nil"));
    EXPECT_EQ(others, countOf(prints, "other")) << "the old world's schedules are gone";
    EXPECT_EQ(1, countOf(prints, "went on"));
}

TEST_F(RestartScenario, WithoutThePlatformPluginTheRestartRunsWithoutTheWaitView)
{
    AppDelegate app;
    ASSERT_TRUE(CCEGLView::sharedOpenGLView() != NULL);
    AppController controller;
    app.setMaxFrames(3);
    app.run();
    ASSERT_EQ(2, peer.acceptNew(2));
    // The platform plug-in's class goes away, so the restart finds no plug-in to load.
    native::registerBuiltInPlugins();
    plugin::PluginManager::getInstance()->unloadPlugin("AnalyticsPlatform");
    native::Runtime::unregisterClass("AnalyticsPlatform");

    CCDirector* director = CCDirector::sharedDirector();
    if (!director->getNotificationNode())
    {
        director->setNotificationNode(CCNode::create());
    }
    OverlayDrawProbe* drawProbe = new OverlayDrawProbe();
    drawProbe->init();
    drawProbe->setVisible(false);
    director->getNotificationNode()->addChild(drawProbe);
    drawProbe->release();

    installUpdate();
    CCApplication::sharedApplication()->restart();
    frames(3);
    EXPECT_EQ(2, peer.closedByClient());
    EXPECT_EQ(1u, reactorClients());
    std::vector<std::string> prints = luaPrints(writable + "Kestrel.log");
    EXPECT_EQ(1, countOf(prints, "main v2 old=nil"));
    EXPECT_EQ(1, countOf(prints, "wait view v2 0"));
    EXPECT_EQ(0, drawProbe->framesWithWaitViewAndNoScene);
    EXPECT_EQ(0, visibleOverlays());
    EXPECT_TRUE(director->getRunningScene() != NULL);
    drawProbe->removeFromParent();
    native::registerAnalyticsPlatform();
}

TEST_F(RestartScenarioManyClients, TenRestartsInARowKeepMemoryFlat)
{
    AppDelegate app;
    ASSERT_TRUE(CCEGLView::sharedOpenGLView() != NULL);
    AppController controller;
    app.setMaxFrames(3);
    app.run();
    installUpdate();
    // The download and every client of a world.
    const size_t connections = 2 + extraClients;

    long rssAfterFirst = 0;
    int luaKiBAfterFirst = 0;
    unsigned int objectsAfterFirst = 0;
    unsigned int overlaysAfterFirst = 0;
    int threadsAfterFirst = 0;
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_EQ(int(connections), peer.acceptUntil(connections)) << "restart " << i;
        ASSERT_EQ(connections - 1, reactorClients()) << "restart " << i;
        CCApplication::sharedApplication()->restart();
        frames(3);
        EXPECT_EQ(int(connections), peer.closedByClient()) << "restart " << i;
        peer.dropAccepted();
        // Memory is measured once the new world has connected all its clients.
        ASSERT_EQ(int(connections), peer.acceptUntil(connections)) << "restart " << i;
        frames(6);
        // The old clients' slots were freed for the new world's clients: one reactor serves them.
        EXPECT_EQ(connections - 1, reactorClients()) << "restart " << i;
        EXPECT_EQ(1u, reactorCount()) << "restart " << i;
        lua_State* L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        lua_gc(L, LUA_GCCOLLECT, 0);
        const int luaKiB = lua_gc(L, LUA_GCCOUNT, 0);
        // Everything, the overlay's children included (the wait indicator leaves once closed),
        // must be back to what the first restart left.
        const unsigned int overlays = CCDirector::sharedDirector()->getNotificationNode()->getChildrenCount();
        const unsigned int objects = CCObject::liveObjectCount();
        // A thread of the old world that is on its way out is let go; one that stays is not.
        if (i > 0)
        {
            testwait::waitUntil([&] { return processThreads() == threadsAfterFirst; });
        }
        const int threads = processThreads();
        printf("restart %d: memory %ld KiB, Lua %d KiB, %u engine objects, %d threads\n", i, residentKiB(),
               luaKiB, objects, threads);
        if (i == 0)
        {
            rssAfterFirst = residentKiB();
            luaKiBAfterFirst = luaKiB;
            objectsAfterFirst = objects;
            threadsAfterFirst = threads;
            overlaysAfterFirst = overlays;
        }
        else
        {
            EXPECT_LE(luaKiB, luaKiBAfterFirst + 16) << "restart " << i;
            EXPECT_EQ(objectsAfterFirst, objects) << "restart " << i;
            EXPECT_EQ(overlaysAfterFirst, overlays) << "restart " << i;
            EXPECT_EQ(threadsAfterFirst, threads) << "restart " << i;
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
