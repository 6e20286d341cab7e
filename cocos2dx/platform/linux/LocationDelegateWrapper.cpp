#include "LocationDelegateWrapper.h"
#include <chrono>
#include <cmath>
#include <mutex>

USING_NS_CC;

LocationDelegateWrapper* LocationDelegateWrapper::sharedInstance()
{
    static std::mutex s_lock;
    static LocationDelegateWrapper* s_pInstance = NULL;
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pInstance)
    {
        s_pInstance = new LocationDelegateWrapper();
    }
    return s_pInstance;
}

LocationDelegateWrapper::LocationDelegateWrapper() : delegate_(NULL), m_bUpdating(false), currentLocation()
{
    start();
}

void LocationDelegateWrapper::addDelegate(CCLocationDelegate* pDelegate)
{
    delegate_ = pDelegate;
}

void LocationDelegateWrapper::start()
{
    m_bUpdating = true;
}

void LocationDelegateWrapper::stop()
{
    m_bUpdating = false;
}

void LocationDelegateWrapper::didUpdateToLocation(const CCLocation& fix)
{
    if (!m_bUpdating)
    {
        return;
    }
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    long age = (long)(fix.timestamp - now);
    if (std::labs(age) > 119)
    {
        return;
    }
    currentLocation = fix;
    if (delegate_)
    {
        delegate_->onLocationUpdate(fix);
    }
}
