#ifndef __PLUGIN_PLATFORM_UI_H__
#define __PLUGIN_PLATFORM_UI_H__

// The platform's view tree as plug-ins see it on Linux: one window the size of the game's view,
// whose first subview is the root view controller's view. Plug-ins place their views in it (ads,
// web views, the wait indicator); only the engine draws, so these views are records of what a
// plug-in asked for, apart from the wait indicator, which the engine draws (see WaitIndicator.h).
// Main thread only.

#include "NativeObject.h"

#include <memory>
#include <vector>

namespace native
{

struct Rect
{
    float x, y, width, height;
};

class ViewController;

class View : public Object
{
public:
    static std::shared_ptr<View> make(const Rect& frame);
    std::string className() const override { return "View"; }

    Rect frame{0, 0, 0, 0};
    bool hidden = false;
    // Windows only: 0 is the normal level.
    int windowLevel = 0;
    // Windows only.
    std::shared_ptr<ViewController> rootViewController;
    // The controller whose view this is (its next responder).
    std::weak_ptr<ViewController> controller;

    void addSubview(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }

private:
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<View> m_superview;
};

class ViewController : public Object
{
public:
    std::string className() const override { return "ViewController"; }
    std::shared_ptr<View> view;
    // 1 and 2 portrait, 3 and 4 landscape. The Linux view's frame is always in screen
    // orientation, so the controller reports portrait unless told otherwise.
    int interfaceOrientation = 1;
};

class PlatformUI
{
public:
    // The main screen's bounds: the game view's frame when it exists, else the size set below.
    static Rect mainScreenBounds();
    static void setScreenSize(float width, float height);

    // The application's windows (made on first use once the screen has a size) and the key one.
    static std::vector<std::shared_ptr<View>> windows();
    static std::shared_ptr<View> keyWindow();
    // Drops the windows (tests; the next use makes new ones).
    static void reset();
};

} // namespace native

#endif
