// Design resolution policies: scale, viewport and visible area for a frame and a design size.
#include "CCEGLViewProtocol.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace cocos2d;

namespace
{
// A view without GL: only the geometry of the protocol is exercised.
class GeometryView : public CCEGLViewProtocol
{
public:
    // The four overrides only satisfy the protocol: they draw nothing and report the view as
    // ready, so each test exercises only frame, design and viewport arithmetic.
    virtual void end() {}
    virtual bool isOpenGLReady() { return true; }
    virtual void swapBuffers() {}
    virtual void setIMEKeyboardState(bool) {}
};

// One row of the table: the inputs are a frame, a design size and a policy. The expected outputs
// are the scale, the viewport in frame pixels, the design size the policy left, and the visible
// size and origin in design points.
struct PolicyCase
{
    const char* name;
    float frameW, frameH;
    float designW, designH;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float vpX, vpY, vpW, vpH;
    float resultDesignW, resultDesignH; // design size after the policy adjusted it
    float visibleW, visibleH;
    float originX, originY;
};

// This is the frame width over the design width for the 1024x768 frame and 480x320 design, about
// 2.1333. The height ratio is 768 / 320 = 2.4.
const float k1024by480 = 1024.0f / 480.0f;
// Show all takes the smaller ratio, 2.1333, so the viewport is 682.67 high at y = 42.67. No border
// takes 2.4, so the viewport is 1152 wide at x = -64 and shows 426.67 points from x = 26.67. Fixed
// height keeps 2.4 and widens the design to 427 points, giving a viewport 1024.8 wide at x = -0.4.
// Fixed width keeps 2.1333, which raises the design to 360 points. Pillarbox: min(1000/480, 1) =
// 1, so x = (1000 - 480) / 2 = 260.
const PolicyCase kCases[] = {
    {"exact fit, same aspect", 640, 960, 320, 480, kResolutionExactFit, 2, 2, 0, 0, 640, 960, 320, 480, 320,
     480, 0, 0},
    {"exact fit stretches", 1024, 768, 480, 320, kResolutionExactFit, k1024by480, 2.4f, 0, 0, 1024, 768, 480,
     320, 480, 320, 0, 0},
    {"show all letterboxes", 1024, 768, 480, 320, kResolutionShowAll, k1024by480, k1024by480, 0,
     (768 - 320 * k1024by480) / 2, 1024, 320 * k1024by480, 480, 320, 480, 320, 0, 0},
    {"show all pillarboxes", 1000, 320, 480, 320, kResolutionShowAll, 1, 1, 260, 0, 480, 320, 480, 320, 480,
     320, 0, 0},
    {"no border crops", 1024, 768, 480, 320, kResolutionNoBorder, 2.4f, 2.4f, -64, 0, 1152, 768, 480, 320,
     1024 / 2.4f, 320, (480 - 1024 / 2.4f) / 2, 0},
    {"fixed height widens the design", 1024, 768, 480, 320, kResolutionFixedHeight, 2.4f, 2.4f,
     (1024 - 427 * 2.4f) / 2, 0, 427 * 2.4f, 768, 427, 320, 427, 320, 0, 0},
    {"fixed width raises the design", 1024, 768, 480, 320, kResolutionFixedWidth, k1024by480, k1024by480, 0,
     (768 - 360 * k1024by480) / 2, 1024, 360 * k1024by480, 480, 360, 480, 360, 0, 0},
    {"show all, smaller frame", 240, 360, 320, 480, kResolutionShowAll, 0.75f, 0.75f, 0, 0, 240, 360, 320,
     480, 320, 480, 0, 0},
};
} // namespace

// Each row gets a fresh view, and the frame is set before the design size, because the expected
// values are computed from that frame.
TEST(GLViewPolicy, ScaleViewportAndVisibleAreaFollowThePolicy)
{
    for (const PolicyCase& c : kCases)
    {
        // This names the row in any failure message, since all rows share one test.
        SCOPED_TRACE(c.name);
        GeometryView view;
        view.setFrameSize(c.frameW, c.frameH);
        view.setDesignResolutionSize(c.designW, c.designH, c.policy);

        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-4);
        const CCRect& vp = view.getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.vpX, 1e-3);
        EXPECT_NEAR(vp.origin.y, c.vpY, 1e-3);
        EXPECT_NEAR(vp.size.width, c.vpW, 1e-3);
        EXPECT_NEAR(vp.size.height, c.vpH, 1e-3);
        EXPECT_NEAR(view.getDesignResolutionSize().width, c.resultDesignW, 1e-3);
        EXPECT_NEAR(view.getDesignResolutionSize().height, c.resultDesignH, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 1e-3);
        // The policy leaves the frame itself alone, so the frame values are compared exactly.
        EXPECT_EQ(view.getFrameSize().width, c.frameW);
        EXPECT_EQ(view.getFrameSize().height, c.frameH);
    }
}

// A zero width or height is ignored: the earlier 320x480 design, its policy and its scale of 640 /
// 320 = 2 remain.
TEST(GLViewPolicy, InvalidRequestsLeaveTheResolutionAlone)
{
    GeometryView view;
    view.setFrameSize(640, 960);
    view.setDesignResolutionSize(320, 480, kResolutionShowAll);
    // Only one side is zero in each call, and the second call also asks for another policy, which
    // must not take effect either.
    view.setDesignResolutionSize(0, 480, kResolutionShowAll);
    view.setDesignResolutionSize(320, 0, kResolutionExactFit);
    EXPECT_EQ(view.getDesignResolutionSize().width, 320);
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionShowAll);
    EXPECT_FLOAT_EQ(view.getScaleX(), 2);

    // Before any design resolution the frame is the design area, at scale 1.
    GeometryView fresh;
    fresh.setFrameSize(300, 200);
    // Until a design size is set, the policy is unknown and the frame serves as the design at
    // scale 1.
    EXPECT_EQ(fresh.getResolutionPolicy(), kResolutionUnKnown);
    EXPECT_EQ(fresh.getDesignResolutionSize().width, 300);
    EXPECT_EQ(fresh.getVisibleSize().height, 200);
    EXPECT_FLOAT_EQ(fresh.getScaleY(), 1);
}

// A 200-character name keeps only its first 49 characters.
TEST(GLViewPolicy, ViewNameIsCutToItsBuffer)
{
    GeometryView view;
    std::string longName(200, 'x');
    view.setViewName(longName.c_str());
    EXPECT_EQ(std::string(view.getViewName()), std::string(49, 'x'));
    // An empty name is not stored: the earlier, shortened name is still returned.
    view.setViewName("");
    EXPECT_EQ(std::string(view.getViewName()), std::string(49, 'x'));
}
