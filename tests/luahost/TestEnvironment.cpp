// Points the writable folder of the whole test binary at a fresh temporary folder, so that the
// log file never lands in the user's data folder.
#include "platform/CCFileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

class WritableFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/luahost-tests-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(m_dir);
    }

    void TearDown() override
    {
        if (!m_dir.empty())
        {
            std::string command = "rm -rf '" + m_dir + "'";
            EXPECT_EQ(0, system(command.c_str()));
        }
    }

private:
    std::string m_dir;
};

testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new WritableFolderEnvironment);

} // namespace
