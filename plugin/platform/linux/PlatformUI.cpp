/*
 * Keeps a process-wide record of the screen size and the application's windows, and builds the
 * view tree that plug-ins place their views in. The first call to windows() once the screen has a
 * positive size makes one window whose root view controller's view is its first subview. Later
 * calls return that same window until reset(). Views hold their children strongly and their parent
 * weakly, so detaching a view only edits the parent's list.
 */
#include "PlatformUI.h"

#include "CCEGLView.h"

#include <algorithm>

namespace native
{

namespace
{
struct UIState
{
    float width = 0, height = 0;
    std::vector<std::shared_ptr<View>> windows;
};

UIState& ui()
{
    // Allocated and never freed, so the state is still there during static destruction at exit.
    static UIState* s_ui = new UIState();
    return *s_ui;
}
} // namespace

std::shared_ptr<View> View::make(const Rect& frame)
{
    auto view = std::make_shared<View>();
    view->frame = frame;
    return view;
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    // Null and the view itself are ignored, since a view cannot be its own parent.
    if (!view || view.get() == this)
    {
        return;
    }
    // Detaching first means a view moved between parents stays listed in only one of them.
    view->removeFromSuperview();
    // shared_from_this needs this view to already be held by a shared_ptr, as View::make provides.
    view->m_superview = std::static_pointer_cast<View>(shared_from_this());
    m_subviews.push_back(view);
}

void View::removeFromSuperview()
{
    std::shared_ptr<View> parent = m_superview.lock();
    m_superview.reset();
    if (!parent)
    {
        return;
    }
    auto& list = parent->m_subviews;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
               list.end());
}

Rect PlatformUI::mainScreenBounds()
{
    if (cocos2d::CCEGLView::hasSharedOpenGLView())
    {
        const cocos2d::CCSize& size = cocos2d::CCEGLView::sharedOpenGLView()->getFrameSize();
        return Rect{0, 0, size.width, size.height};
    }
    return Rect{0, 0, ui().width, ui().height};
}

void PlatformUI::setScreenSize(float width, float height)
{
    ui().width = width;
    ui().height = height;
}

std::vector<std::shared_ptr<View>> PlatformUI::windows()
{
    UIState& s = ui();
    if (s.windows.empty())
    {
        Rect bounds = mainScreenBounds();
        // With no GL view and no size set, nothing is made, so a later call can still build the
        // window once a size exists.
        if (bounds.width <= 0 || bounds.height <= 0)
        {
            return {};
        }
        auto window = View::make(bounds);
        auto controller = std::make_shared<ViewController>();
        controller->view = View::make(bounds);
        controller->view->controller = controller;
        window->rootViewController = controller;
        window->addSubview(controller->view);
        s.windows.push_back(window);
    }
    return s.windows;
}

std::shared_ptr<View> PlatformUI::keyWindow()
{
    std::vector<std::shared_ptr<View>> all = windows();
    return all.empty() ? nullptr : all.front();
}

void PlatformUI::reset()
{
    ui().windows.clear();
}

} // namespace native
