// Asynchronous texture loading: decoded on the loader thread, uploaded and delivered on the main
// thread from the scheduler, in request order.
#include "CCDirector.h"
#include "CCImage.h"
#include "CCScheduler.h"
#include "gl_support.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace cocos2d;

namespace
{
class Receiver : public CCObject
{
public:
    struct Call
    {
        CCTexture2D* texture;
        std::thread::id thread;
    };
    void loaded(CCObject* texture) { calls.push_back({(CCTexture2D*)texture, std::this_thread::get_id()}); }
    std::vector<Call> calls;
};

class ImageAsyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pView = gltest::headlessView(32, 32);
        GLTEST_REQUIRE_VIEW(m_pView);
        m_dir = gltest::tempDir();
        m_pReceiver = new Receiver();
    }
    void TearDown() override
    {
        if (m_pReceiver)
        {
            m_pReceiver->release();
        }
        CCTextureCache::sharedTextureCache()->removeAllTextures();
    }

    // A w x h PNG file of one colour.
    std::string png(const std::string& name, int w, int h)
    {
        std::vector<unsigned char> pixels((size_t)w * h * 4, 200);
        CCImage* image = new CCImage();
        image->initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, w, h, 8);
        std::string path = m_dir + name;
        image->saveToFile(path.c_str(), false);
        image->release();
        return path;
    }

    // Ticks the scheduler as frames would until the receiver has n calls: the loader thread
    // decodes at its own pace, which a loaded machine can stretch to seconds.
    void tickUntil(size_t n)
    {
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        testwait::waitUntil(
            [&]
            {
                scheduler->update(1.0f / 60);
                return m_pReceiver->calls.size() >= n;
            },
            testwait::kPatienceMs, 1);
    }

    // Ticks a few more frames, for things that must not happen: there is nothing to wait for, only
    // a chance to give them.
    void tickSome(int frames)
    {
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        for (int i = 0; i < frames; i++)
        {
            scheduler->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    CCEGLView* m_pView = nullptr;
    std::string m_dir;
    Receiver* m_pReceiver = nullptr;
};
} // namespace

TEST_F(ImageAsyncTest, TexturesArriveOnTheMainThreadInRequestOrderAndAreCached)
{
    std::vector<std::string> paths = {png("a.png", 3, 2), png("b.png", 5, 4), png("c.png", 7, 1)};
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    for (const std::string& path : paths)
    {
        cache->addImageAsync(path.c_str(), m_pReceiver, callfuncO_selector(Receiver::loaded));
    }
    // Nothing is delivered from inside the call; the target is held meanwhile.
    EXPECT_TRUE(m_pReceiver->calls.empty());
    EXPECT_EQ(4u, m_pReceiver->retainCount());

    tickUntil(paths.size());
    ASSERT_EQ(paths.size(), m_pReceiver->calls.size());
    const unsigned int widths[] = {3, 5, 7};
    for (size_t i = 0; i < paths.size(); i++)
    {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(std::this_thread::get_id(), m_pReceiver->calls[i].thread);
        ASSERT_NE(nullptr, m_pReceiver->calls[i].texture);
        EXPECT_EQ(widths[i], m_pReceiver->calls[i].texture->getPixelsWide());
        EXPECT_EQ(m_pReceiver->calls[i].texture, cache->textureForKey(paths[i].c_str()));
    }
    EXPECT_EQ(1u, m_pReceiver->retainCount());

    // Loaded once: a second request is answered at once from the cache.
    cache->addImageAsync(paths[1].c_str(), m_pReceiver, callfuncO_selector(Receiver::loaded));
    ASSERT_EQ(4u, m_pReceiver->calls.size());
    EXPECT_EQ(m_pReceiver->calls[1].texture, m_pReceiver->calls[3].texture);
}

TEST_F(ImageAsyncTest, UnreadableFilesAreLoggedAndReleaseTheirTarget)
{
    std::string corrupt = m_dir + "corrupt.png";
    std::ofstream(corrupt, std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing else";
    std::string good = png("good.png", 2, 2);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();

    testing::internal::CaptureStdout();
    cache->addImageAsync((m_dir + "missing.png").c_str(), m_pReceiver, callfuncO_selector(Receiver::loaded));
    EXPECT_EQ(1u, m_pReceiver->retainCount());
    cache->addImageAsync(corrupt.c_str(), m_pReceiver, callfuncO_selector(Receiver::loaded));
    cache->addImageAsync(good.c_str(), m_pReceiver, callfuncO_selector(Receiver::loaded));
    tickUntil(1);
    tickSome(3);
    std::string log = testing::internal::GetCapturedStdout();

    ASSERT_EQ(1u, m_pReceiver->calls.size());
    EXPECT_EQ(cache->textureForKey(good.c_str()), m_pReceiver->calls[0].texture);
    EXPECT_EQ(nullptr, cache->textureForKey(corrupt.c_str()));
    EXPECT_EQ(1u, m_pReceiver->retainCount());
    EXPECT_NE(std::string::npos, log.find("can not load " + m_dir + "missing.png")) << log;
    EXPECT_NE(std::string::npos, log.find("can not load " + corrupt)) << log;
}

TEST_F(ImageAsyncTest, PurgingTheCacheDropsPendingLoads)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 8; i++)
    {
        paths.push_back(png("p" + std::to_string(i) + ".png", 64, 64));
    }
    for (const std::string& path : paths)
    {
        CCTextureCache::sharedTextureCache()->addImageAsync(path.c_str(), m_pReceiver,
                                                            callfuncO_selector(Receiver::loaded));
    }
    CCTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(1u, m_pReceiver->retainCount());
    tickSome(5);
    EXPECT_TRUE(m_pReceiver->calls.empty());

    // The next cache loads as usual.
    CCTextureCache::sharedTextureCache()->addImageAsync(paths[0].c_str(), m_pReceiver,
                                                        callfuncO_selector(Receiver::loaded));
    tickUntil(1);
    ASSERT_EQ(1u, m_pReceiver->calls.size());
    EXPECT_EQ(64u, m_pReceiver->calls[0].texture->getPixelsWide());
}
