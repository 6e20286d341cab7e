/*
 * Forwards delegate registration, start and stop to the shared LocationDelegateWrapper instance;
 * CCLocationManager itself keeps no state.
 */
#include "CCLocationManager.h"
#include "LocationDelegateWrapper.h"

NS_CC_BEGIN

void CCLocationManager::setDelegate(CCLocationDelegate* pDelegate)
{
    LocationDelegateWrapper::sharedInstance()->addDelegate(pDelegate);
}

void CCLocationManager::start()
{
    LocationDelegateWrapper::sharedInstance()->start();
}

void CCLocationManager::stop()
{
    LocationDelegateWrapper::sharedInstance()->stop();
}

NS_CC_END
