/*
 * Collects the engine's general-purpose macros: an assertion that passes through a script-aware
 * hook, angle and random helpers, blend defaults, and conversions between pixels and points. The
 * conversions divide by CC_CONTENT_SCALE_FACTOR() to get points and multiply by it to get pixels,
 * and they ask the director for that factor on every use. For example, a rect of (10, 20, 100, 50)
 * pixels at factor 2 becomes (5, 10, 50, 25) points. CC_NODE_DRAW_SETUP names m_eGLServerState and
 * getShaderProgram() without qualification, so it only compiles inside a member function of a
 * class that has both. It enables the GL state, asserts that a program is set, uses it and sets
 * its built-in uniforms.
 */
#ifndef __CCMACROS_H__
#define __CCMACROS_H__

#include "CCPlatformMacros.h"
#include "CCCommon.h"
#include <cmath>
#include <cstdlib>

// The hook is declared in the cocos2d namespace, and CCAssert calls it as
// cocos2d::cc_assert_script_compatible, so the macro expands correctly in code outside that
// namespace. CCRANDOM_0_1 divides rand() by RAND_MAX, which gives a float in [0, 1].
// CCRANDOM_MINUS1_1 maps that value to [-1, 1], so 0.25 becomes 2*0.25 - 1 = -0.5.
NS_CC_BEGIN
// The assertion hook: offers a failing assertion to the installed script engine first, so that an
// assertion that fails inside a Lua call becomes a Lua error.
bool cc_assert_script_compatible(bool cond, const char* msg);
// CCAssert copies cond into a local bool first, so a condition with side effects runs exactly once
// even though both the hook and assert read it. The (void) cast keeps that local in use when
// assert expands to nothing under NDEBUG. The do/while(0) wrapping makes each statement-like macro
// act as a single statement after an unbraced if.
NS_CC_END

// The condition is evaluated once; the hook sees every assertion, holding or not.
#define CCAssert(cond, msg)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        bool __cc_assert_ok = static_cast<bool>(cond);                                                       \
        cocos2d::cc_assert_script_compatible(__cc_assert_ok, msg);                                           \
        assert(__cc_assert_ok);                                                                              \
        (void)__cc_assert_ok;                                                                                \
    } while (0)

#define CCAssertNoMsg(cond) CCAssert(cond, "")

#ifndef FLT_EPSILON
#define FLT_EPSILON 1.192092896e-07F
#endif

#define CC_SWAP_INT32_LITTLE_TO_HOST(i) (i)
#define CC_SWAP_INT16_LITTLE_TO_HOST(i) (i)

#define CCRANDOM_MINUS1_1() ((2.0f * ((float)rand() / RAND_MAX)) - 1.0f)
#define CCRANDOM_0_1() ((float)rand() / RAND_MAX)

#define CC_DEGREES_TO_RADIANS(__ANGLE__) ((__ANGLE__)*0.01745329252f)
#define CC_RADIANS_TO_DEGREES(__ANGLE__) ((__ANGLE__)*57.29577951f)

#define kCCRepeatForever (UINT_MAX - 1)

#define CC_BLEND_SRC GL_ONE
#define CC_BLEND_DST GL_ONE_MINUS_SRC_ALPHA

#define CC_NODE_DRAW_SETUP()                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        ccGLEnable(m_eGLServerState);                                                                        \
        {                                                                                                    \
            CCAssert(getShaderProgram(), "No shader program set for this node");                             \
            {                                                                                                \
                getShaderProgram()->use();                                                                   \
                getShaderProgram()->setUniformsForBuiltins();                                                \
            }                                                                                                \
        }                                                                                                    \
    } while (0)

#define CC_DIRECTOR_END()                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        CCDirector* __director = CCDirector::sharedDirector();                                               \
        __director->end();                                                                                   \
    } while (0)

#define CC_CONTENT_SCALE_FACTOR() CCDirector::sharedDirector()->getContentScaleFactor()

#define CC_RECT_PIXELS_TO_POINTS(__rect_in_pixels__)                                                         \
    CCRectMake((__rect_in_pixels__).origin.x / CC_CONTENT_SCALE_FACTOR(),                                    \
               (__rect_in_pixels__).origin.y / CC_CONTENT_SCALE_FACTOR(),                                    \
               (__rect_in_pixels__).size.width / CC_CONTENT_SCALE_FACTOR(),                                  \
               (__rect_in_pixels__).size.height / CC_CONTENT_SCALE_FACTOR())
#define CC_RECT_POINTS_TO_PIXELS(__rect_in_points_points__)                                                  \
    CCRectMake((__rect_in_points_points__).origin.x * CC_CONTENT_SCALE_FACTOR(),                             \
               (__rect_in_points_points__).origin.y * CC_CONTENT_SCALE_FACTOR(),                             \
               (__rect_in_points_points__).size.width * CC_CONTENT_SCALE_FACTOR(),                           \
               (__rect_in_points_points__).size.height * CC_CONTENT_SCALE_FACTOR())
#define CC_POINT_PIXELS_TO_POINTS(__pixels__)                                                                \
    CCPointMake((__pixels__).x / CC_CONTENT_SCALE_FACTOR(), (__pixels__).y / CC_CONTENT_SCALE_FACTOR())
#define CC_POINT_POINTS_TO_PIXELS(__points__)                                                                \
    CCPointMake((__points__).x* CC_CONTENT_SCALE_FACTOR(), (__points__).y* CC_CONTENT_SCALE_FACTOR())
#define CC_SIZE_PIXELS_TO_POINTS(__size_in_pixels__)                                                         \
    CCSizeMake((__size_in_pixels__).width / CC_CONTENT_SCALE_FACTOR(),                                       \
               (__size_in_pixels__).height / CC_CONTENT_SCALE_FACTOR())
#define CC_SIZE_POINTS_TO_PIXELS(__size_in_points__)                                                         \
    CCSizeMake((__size_in_points__).width* CC_CONTENT_SCALE_FACTOR(),                                        \
               (__size_in_points__).height* CC_CONTENT_SCALE_FACTOR())

// Draw-call and vertex counters for the statistics display.
NS_CC_BEGIN
extern unsigned int g_uNumberOfDraws;
// CC_INCREMENT_GL_DRAWS only adds n to this counter, and nothing in these macros resets it.
// kCCRepeatForever is UINT_MAX - 1. The angle macros multiply by pi/180 or 180/pi, so 90 degrees
// gives about 1.5708 radians.
NS_CC_END
#define CC_INCREMENT_GL_DRAWS(__n__) cocos2d::g_uNumberOfDraws += __n__

#define CCAnimationFrameDisplayedNotification "CCAnimationFrameDisplayedNotification"

#endif
