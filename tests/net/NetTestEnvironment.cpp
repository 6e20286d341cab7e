// The writable folder of the test binary is a temporary folder, and the log file is opened on the
// main thread before any reactor thread logs.
#include "CCCommon.h"
#include "CCFileUtils.h"
#include "engine/support_temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class NetEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_dir.reset(new TempDir());
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(m_dir->path());
        cocos2d::CCLog("networking tests");
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<TempDir> m_dir;
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new NetEnvironment);
} // namespace
