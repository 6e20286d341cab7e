/*
 * These tests cover the script assert hook cc_assert_script_compatible and the CCAssert macro.
 * With no script engine, the hook returns false. With a fake engine installed for the test's
 * scope, the engine is asked only when the condition is false. It records each condition and
 * message, and its assertAnswer becomes the hook's result. CCAssert evaluates its condition
 * exactly once.
 */
#include "support_fake_engine.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

USING_NS_CC;

TEST(AssertHookTest, WithoutAScriptEngineTheHookReturnsAtOnce)
{
    ASSERT_EQ(NULL, CCScriptEngineManager::sharedManager()->getScriptEngine());
    EXPECT_FALSE(cc_assert_script_compatible(false, "no engine"));
    // A true condition also returns false when no engine is set.
    EXPECT_FALSE(cc_assert_script_compatible(true, "no engine"));
}

TEST(AssertHookTest, TheEngineIsConsultedOnlyWhenTheConditionFails)
{
    ScopedFakeEngine scoped;
    FakeScriptEngine* engine = scoped.engine;

    EXPECT_FALSE(cc_assert_script_compatible(true, "holds"));
    EXPECT_TRUE(engine->asserts.empty());

    engine->assertAnswer = true;
    EXPECT_TRUE(cc_assert_script_compatible(false, "first"));
    engine->assertAnswer = false;
    // A null message is recorded as an empty string.
    EXPECT_FALSE(cc_assert_script_compatible(false, NULL));
    ASSERT_EQ(2u, engine->asserts.size());
    EXPECT_EQ(std::make_pair(false, std::string("first")), engine->asserts[0]);
    EXPECT_EQ(std::make_pair(false, std::string("")), engine->asserts[1]);
}

TEST(AssertHookTest, CCAssertEvaluatesItsConditionOnceAndLogsNothing)
{
    ScopedFakeEngine scoped;
    FakeScriptEngine* engine = scoped.engine;
    int evaluations = 0;

    testing::internal::CaptureStdout();
    CCAssert(++evaluations > 0, "holds");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, evaluations);
    EXPECT_TRUE(engine->asserts.empty());

    // Where assertions stop the process, the hook must have seen the message first.
    EXPECT_DEBUG_DEATH(CCAssert(++evaluations < 0, "fails"), "handleAssert: fails");
#ifdef NDEBUG
    // In release builds, the death check only runs the statement, so the count reaches 2 and the
    // engine records the failure.
    EXPECT_EQ(2, evaluations);
    ASSERT_EQ(1u, engine->asserts.size());
    EXPECT_EQ(std::make_pair(false, std::string("fails")), engine->asserts[0]);
#endif
}
