#ifndef __PLUGIN_WAIT_INDICATOR_H__
#define __PLUGIN_WAIT_INDICATOR_H__

#include "PlatformUI.h"

namespace cocos2d
{
class CCNode;
}

namespace native
{

// A large white activity indicator. The view sits in the window's view tree; the engine draws it
// as a ring of spokes over every scene (a child of the director's notification node), turning
// while it animates and hidden once stopped. Main thread only.
class ActivityIndicatorView : public View
{
public:
    ActivityIndicatorView();
    ~ActivityIndicatorView() override;
    std::string className() const override { return "ActivityIndicatorView"; }

    void setCenter(float x, float y);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // The engine node that draws it.
    cocos2d::CCNode* node() const { return m_node; }

private:
    cocos2d::CCNode* m_node;
    bool m_animating = false;
};

} // namespace native

#endif
