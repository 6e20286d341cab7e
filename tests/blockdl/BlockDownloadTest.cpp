// Whole downloads against the loopback origin: ranges, resumes, faults, redirects, proxy, limits.
#include "BlockTestSupport.h"
#include "RateLimiter.h"

#include <sys/resource.h>

using namespace blocktest;
using Poco::FileDownloader;
using Poco::FileDownloaderSettings;
using Poco::FileDownloadTask;
using rangepeer::Fault;
using rangepeer::RangePeer;

namespace
{

TEST(BlockDownloaderTest, WholeFileAfterHeadInBlocks)
{
    RangePeer peer;
    std::string body = makeBody(300000);
    peer.addFile("a", body, "Wed, 21 Oct 2015 07:28:00 GMT");
    Recorder recorder;
    int user = 7;
    {
        FileDownloader downloader(quickSettings());
        downloader.createTask(peer.url("/file/a"), emptyBuffer(), &recorder, &user, 5, 0, 0);
        ASSERT_TRUE(recorder.waitFor(1));
    }
    std::vector<Ending> endings = recorder.endings();
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_EQ(peer.url("/file/a"), endings[0].url);
    EXPECT_EQ(&user, endings[0].userData);
    // The buffer reports the whole file, whichever block finished last.
    EXPECT_EQ(body.size(), endings[0].writtenSize);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_EQ(1u, ranges(peer, "HEAD").size());
    std::vector<std::string> got = ranges(peer);
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"bytes=0-127999", "bytes=128000-299999"}), got);
}

} // namespace
