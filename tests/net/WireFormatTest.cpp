// Frame encoding and the body hash against hand-computed bytes, and the client's small timer.
#include "NetTestSupport.h"

#include <Poco/Exception.h>

#include <random>

namespace
{

// Turns each byte into two uppercase hex digits, high half first, with one space between bytes; an
// empty string gives an empty result. For example, 0xBE 0xEF gives "BE EF".
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
    {
        if (!out.empty())
        {
            out += ' ';
        }
        // c is unsigned char, so the shift gives 0 to 15 and never sign-extends: 0xBE >> 4 = 11
        // gives 'B', and 0xBE & 15 = 14 gives 'E'.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string frameOf(unsigned char first, unsigned char second, const std::string& body)
{
    Poco::SharedPtr<Poco::MemoryDataStream> frame = Poco::NetClient::buildFrame(
        first, second, reinterpret_cast<const unsigned char*>(body.data()), unsigned(body.size()));
    // Only the bytes up to the frame's write cursor are compared, so unused capacity in the buffer
    // never shows up in the expected strings.
    return nettest::writtenBytes(*frame);
}

unsigned int hashOf(const std::string& body)
{
    return Poco::NetClient::computeBodyHash(reinterpret_cast<const unsigned char*>(body.data()),
                                            unsigned(body.size()));
}

TEST(NetWireFormat, ClientFramesMatchHandComputedBytes)
{
    EXPECT_EQ("91 20 FD 74 00 00 00 06 01 02 60 A8 F7 4C", hex(frameOf(1, 2, "")));
    EXPECT_EQ("91 20 FD 74 00 00 00 09 01 02 9E 98 53 63 61 62 63", hex(frameOf(1, 2, "abc")));
}

TEST(NetWireFormat, BodyHashSignExtendsHighBytes)
{
    // Plain FNV-1a with the same mixing would give a different value for 0x80.
    EXPECT_EQ(0x69DD037Bu, hashOf(std::string(1, '\x80')));
    EXPECT_EQ(0x056102B5u, hashOf(std::string(1, '\x7F')));
}

TEST(NetWireFormat, BodyHashAgreesWithThePeersOwnEncoder)
{
    // A fixed seed gives the same 200 bodies, 0 to 299 bytes long, on every run, so a failure can
    // be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i)
    {
        std::string body(random() % 300, '\0');
        for (char& c : body)
        {
            // Values are drawn from the whole byte range, so bytes above 0x7F, the sign-extension
            // case, appear often.
            c = static_cast<char>(random());
        }
        ASSERT_EQ(gamepeer::bodyHash(body), hashOf(body)) << "body of " << body.size() << " bytes";
    }
}

TEST(NetWireFormat, MessageCodesAndHeadersReadBackInOrder)
{
    Poco::NetStream stream(16, 2);
    Poco::S2CMsgHeader header;
    header.m_code = Poco::MsgCode(0xAB, 0x01);
    header.m_value = 0xBEEF;
    ASSERT_TRUE(header.write(stream));
    // Both code bytes come first, then the value high byte first.
    EXPECT_EQ("AB 01 BE EF", hex(nettest::unreadBytes(stream)));

    Poco::S2CMsgHeader back;
    ASSERT_TRUE(back.read(stream));
    EXPECT_EQ(0xAB, back.m_code.m_first);
    EXPECT_EQ(0x01, back.m_code.m_second);
    EXPECT_EQ(0xBEEF, back.m_value);
}

TEST(NetTimeStat, TimesOutOnlyAfterMoreThanItsTimeout)
{
    Poco::NetClient::TimeStat timer;
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_FLOAT_EQ(5.0f, timer.getTimeout());
    timer.enable();
    timer.update(0xFFFFF000u); // the difference is taken modulo 2^32
    // At the 5.0 timeout, 5000 past the update is not over but 5001 is. The sum wraps to 0x388,
    // below the start value, and still counts as 5000.
    EXPECT_FALSE(timer.checkTimeout(0xFFFFF000u + 5000u));
    EXPECT_TRUE(timer.checkTimeout(0xFFFFF000u + 5001u));
}

TEST(NetTimeStat, CheckingADisabledTimerThrows)
{
    Poco::NetClient::TimeStat timer;
    try
    {
        timer.checkTimeout(1);
        FAIL() << "no exception";
    }
    catch (Poco::Exception& e)
    {
        EXPECT_EQ("TimeStat::checkTimeout: is not enable", e.message());
    }
}

} // namespace
