#ifndef __PLUGIN_BUILT_IN_PLUGINS_H__
#define __PLUGIN_BUILT_IN_PLUGINS_H__

#include "NativeObject.h"

namespace native
{

// Registers the game's platform plug-in classes ("AnalyticsPlatform", "UserKY", "AnalyticsUmeng")
// with the object runtime; the first call does it, later calls nothing. The bridge calls it before
// its first creation.
void registerBuiltInPlugins();

void registerAnalyticsPlatform();
void registerUserKY();
void registerAnalyticsUmeng();

} // namespace native

#endif
