// Points the writable folder of the whole test binary at a temporary folder, so that the log file
// and settings written by the tests never land in the user's data folder.
#include "engine/support_temp_dir.h"
#include "platform/CCFileUtils.h"

#include <gtest/gtest.h>

namespace
{
class WritableFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_dir.reset(new TempDir());
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(m_dir->path());
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<TempDir> m_dir;
};

::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new WritableFolderEnvironment);
} // namespace
