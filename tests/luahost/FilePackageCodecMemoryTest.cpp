// A blob header that lies about its length must not make the process commit that much memory.
#include "FilePackageCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace
{
long maxResidentKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(FilePackageCodecMemory, ALyingLengthCommitsOnlyWhatIsDecoded)
{
    // A real blob of a few bytes, with its length field raised to almost 2 GiB.
    const std::string plain(4096, 'k');
    std::string blob = cocos2d::filePackageCompress(plain.data(), plain.size());
    ASSERT_GE(blob.size(), 14u);
    ASSERT_EQ(1, (unsigned char)blob[0]);
    const long long claimed = 0x70000000LL;
    for (int i = 0; i < 8; ++i)
    {
        blob[1 + i] = (char)((claimed >> (8 * (7 - i))) & 0xFF);
    }

    long before = maxResidentKiB();
    std::string out;
    EXPECT_NE(0, cocos2d::filePackageUncompress(blob.data(), blob.size(), out));
    EXPECT_TRUE(out.empty());
    // Zero-filling the claimed size would add about 1.75 GiB of resident memory; what is allowed
    // leaves room for a sanitizer's shadow of the (untouched) allocation.
    EXPECT_LT(maxResidentKiB() - before, 512 * 1024);
}
} // namespace
