/*
 * Registers the built-in plug-in classes at most once per process; std::call_once makes concurrent
 * first callers wait until all three are registered.
 */
#include "BuiltInPlugins.h"

#include <mutex>

namespace native
{

void registerBuiltInPlugins()
{
    static std::once_flag s_once;
    std::call_once(s_once,
                   []()
                   {
                       registerAnalyticsPlatform();
                       registerUserKY();
                       registerAnalyticsUmeng();
                   });
}

} // namespace native
