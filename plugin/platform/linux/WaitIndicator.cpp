/*
 * Draws the wait indicator through the engine rather than the view tree. Each
 * ActivityIndicatorView keeps its frame and hidden flag for the view tree, and owns one reference
 * to an IndicatorNode parented under the director's notification node, which redraws twelve fading
 * spokes every frame. startAnimating and stopAnimating keep the view's hidden flag and the node's
 * visibility in step. setCenter converts a top-left screen point into the engine's bottom-left
 * design coordinates. Use it on the main thread only.
 */
#include "WaitIndicator.h"

#include "CCClock.h"
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "shaders/ccGLStateCache.h"

#include <cmath>

namespace native
{

namespace
{
const int kSpokes = 12;
const float kRadius = 18.0f;

class IndicatorNode : public cocos2d::CCNode
{
public:
    void draw(cocos2d::NodeVisitor* visitor) override
    {
        // One turn a second, in twelve steps; the leading spoke is brightest.
        double now = cocos2d::CCClock::current()->now();
        // The leading spoke is the clock's twelfths of a second, taken modulo twelve: at now =
        // 10.25 s that is 123 % 12 = 3, so spoke 3 leads.
        int lead = (int)(now * kSpokes) % kSpokes;
        // Straight to GL: what waits to be drawn (and the frame's start) goes first.
        cocos2d::ccGLFlushPendingDraws();
        glLineWidth(3.0f);
        for (int i = 0; i < kSpokes; ++i)
        {
            // Spoke 0 points straight up, and the angle falls as i grows, so the spokes go
            // clockwise; i = 3 gives 0, the right-hand spoke.
            float angle = (float)(M_PI / 2 - 2 * M_PI * i / kSpokes);
            float c = cosf(angle);
            float s = sinf(angle);
            // The age is how many steps a spoke trails the leader. With lead 3, spoke 1 has age 2
            // and alpha 0.86, and the oldest (age 11) keeps alpha 0.23.
            int age = (lead - i + kSpokes) % kSpokes;
            cocos2d::ccDrawColor4F(1.0f, 1.0f, 1.0f, 1.0f - 0.07f * age);
            cocos2d::ccDrawLine(cocos2d::CCPoint(c * kRadius * 0.5f, s * kRadius * 0.5f),
                                cocos2d::CCPoint(c * kRadius, s * kRadius));
        }
        // Puts the GL line width back so that lines the engine draws after this node are not three
        // pixels wide.
        glLineWidth(1.0f);
    }
};

// Creates the director's notification node on first use and returns the same node afterwards, so
// every indicator shares one parent.
cocos2d::CCNode* overlay()
{
    cocos2d::CCDirector* director = cocos2d::CCDirector::sharedDirector();
    if (!director->getNotificationNode())
    {
        cocos2d::CCNode* node = new cocos2d::CCNode();
        node->init();
        director->setNotificationNode(node);
        node->release();
    }
    return director->getNotificationNode();
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView()
{
    // 2 × 18 + 1 = 37 points square, so the 18-point spokes fit on either side of the centre.
    frame = Rect{0, 0, 2 * kRadius + 1, 2 * kRadius + 1};
    hidden = true;
    m_node = new IndicatorNode();
    m_node->init();
    m_node->setVisible(false);
    overlay()->addChild(m_node);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    m_node->removeFromParentAndCleanup(true);
    m_node->release();
}

void ActivityIndicatorView::setCenter(float x, float y)
{
    frame.x = x - frame.width / 2;
    frame.y = y - frame.height / 2;
    // Screen points to the engine's design units; the platform's y runs down from the top, the
    // engine's up from the bottom.
    Rect screen = PlatformUI::mainScreenBounds();
    cocos2d::CCSize win = cocos2d::CCDirector::sharedDirector()->getWinSize();
    // Each axis falls back to a scale of 1 when either size is zero. For example, a 320×480 screen
    // with a 640×960 window gives sx = sy = 2, and the point (160, 120) lands at (320, 960 − 240 =
    // 720).
    float sx = screen.width > 0 && win.width > 0 ? win.width / screen.width : 1.0f;
    float sy = screen.height > 0 && win.height > 0 ? win.height / screen.height : 1.0f;
    m_node->setPosition(cocos2d::CCPoint(x * sx, win.height > 0 ? win.height - y * sy : y));
}

void ActivityIndicatorView::startAnimating()
{
    m_animating = true;
    hidden = false;
    m_node->setVisible(true);
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    hidden = true;
    m_node->setVisible(false);
}

} // namespace native
