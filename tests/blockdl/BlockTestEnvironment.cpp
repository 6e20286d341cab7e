// Points the writable folder of the whole test binary at a temporary folder, so that the log file
// never lands in the user's data folder.
#include "CCFileUtils.h"
#include "engine/support_temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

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
