// The "LocationManager" module, the director's location service and the Linux wrapper: fixes are
// injected (or come from a fixed position) under a wall clock the test sets.
#include "dialog_test_support.h"

#include "CCLocationDelegateToLua.h"
#include "CCLocationManager.h"
#include "LocationDelegateWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace cocos2d;

namespace
{

// The wall-clock time every injected location is stamped against. No test moves it, so a location
// made by fix(1) carries 1700000001, which the recorder prints as "1700000001.0".
double s_wallNow = 1.7e9;
// Installed as the wrapper's wall clock in SetUp, so the wrapper's "now" is s_wallNow rather than
// the real time.
double testWallClock()
{
    return s_wallNow;
}

class LocationTest : public dialogtest::DialogFixture
{
protected:
    // The base SetUp runs first, so the manual clock and the Lua scene exist before the wrapper is
    // reconfigured and fetched.
    void SetUp() override
    {
        dialogtest::DialogFixture::SetUp();
        LocationDelegateWrapper::setWallClock(&testWallClock);
        // Fixes come only from the test.
        LocationDelegateWrapper::setGeoClueAllowed(false);
        // Together with unsetting KESTREL_LOCATION, this leaves no fixed position from an earlier
        // test for the run loop to report.
        LocationDelegateWrapper::clearFixedPosition();
        unsetenv("KESTREL_LOCATION");
        wrapper = LocationDelegateWrapper::sharedInstance();
    }

    void TearDown() override
    {
        // This is quiet even when nothing was started, unlike LocationManager.stop(), which raises
        // "location manager is not start". It releases the handler of a manager that a test left
        // started.
        LocationManager_stopSilently();
        LocationDelegateWrapper::clearFixedPosition();
        unsetenv("KESTREL_LOCATION");
        // The wall clock is uninstalled before the base TearDown clears the manual clock, which
        // reverses SetUp's order.
        LocationDelegateWrapper::setWallClock(NULL);
        dialogtest::DialogFixture::TearDown();
    }

    // A fix `age` seconds from now (positive: in the future).
    void fix(double age, double longitude = 2.5, double latitude = 48.75)
    {
        // The fields go longitude, latitude, accuracy, timestamp. With the defaults, fix(0) is
        // printed by kStartRecorder as "loc:2.5,48.75,12,1700000000.0".
        CCLocation location = {longitude, latitude, 12.0, s_wallNow + age};
        wrapper->didUpdateToLocation(location);
    }

    // The error text of a failing chunk without the position Lua puts before it; "" when it runs.
    std::string errorOf(const std::string& code)
    {
        // pcall keeps the error inside Lua. The gsub pattern drops the shortest prefix ending in
        // ":<digits>: ", so '[string "..."]:1: location manager is started' comes back as
        // "location manager is started".
        return lua("local ok, e = pcall(function() " + code +
                   " end) return ok and '' or (string.gsub(tostring(e), '^.-:%d+: ', ''))");
    }

    LocationDelegateWrapper* wrapper = nullptr;
};

// Starts with a handler that records each fix as "name:longitude,latitude,accuracy,timestamp", named
// after the global `name` ("loc" without one).
const char* const kStartRecorder =
    "local n = name or 'loc' return LocationManager.start(function(l) events[#events + 1] = "
    "string.format('%s:%g,%g,%g,%.1f', n, l.longitude, l.latitude, l.horizontalAccuracy, l.timestamp)"
    " end) ~= nil";

TEST_F(LocationTest, StartAndStopErrorsAndASecondStartKeepsTheFirstHandler)
{
    // Stopping before any start is an error, and so is a start whose argument is not a function. A
    // successful start returns the function it was given.
    EXPECT_EQ("location manager is not start", errorOf("LocationManager.stop()"));
    EXPECT_NE(std::string::npos, errorOf("LocationManager.start(5)").find("bad argument #1"));
    EXPECT_EQ("true", lua("local f = function() end return LocationManager.start(f) == f"));
    EXPECT_EQ("location manager is started", errorOf("LocationManager.start(function() end)"));
    EXPECT_EQ("", errorOf("LocationManager.stop()"));

    ASSERT_EQ("true", lua(kStartRecorder));
    // The chunk sets name to 'second', but the start is refused. The first handler captured n =
    // 'loc' when it was made and stays in place, so the next location is still recorded as "loc".
    EXPECT_EQ("location manager is started", errorOf("name = 'second' " + std::string(kStartRecorder)));
    fix(0);
    EXPECT_EQ("loc:2.5,48.75,12,1700000000.0", events());
    EXPECT_EQ("", errorOf("LocationManager.stop()"));
    EXPECT_EQ("location manager is not start", errorOf("LocationManager.stop()"));
}

TEST_F(LocationTest, FixesWithinTwoMinutesOfNowAreDelivered)
{
    struct Case
    {
        double age;
        bool delivered;
    };
    // Ages are truncated to whole seconds: 119.9 either way still passes.
    const Case cases[] = {{0, true},    {119.9, true}, {-119.9, true},
                          {120, false}, {-120, false}, {500, false}};
    // events() is read right after each case's own location, so a dropped location shows as an
    // empty string.
    ASSERT_EQ("true", lua(kStartRecorder));
    for (const Case& c : cases)
    {
        fix(c.age, 1.25);
        std::string got = events();
        EXPECT_EQ(c.delivered, !got.empty()) << "age " << c.age << ": " << got;
    }
    // A dropped fix does not become the current location.
    fix(0, 7.0);
    // 500 seconds ahead is outside the two-minute window, so the wrapper keeps the longitude 7.0
    // of the accepted location before it.
    fix(500, 9.0);
    EXPECT_DOUBLE_EQ(7.0, wrapper->getCurrentLocation().longitude);
}

TEST_F(LocationTest, StopThenStartWithAnotherFunction)
{
    // Counts the functions that tolua's mapping still holds. Start must add exactly one reference,
    // and stop must drop it again.
    int baseline = liveHandlers();
    ASSERT_EQ("true", lua(kStartRecorder));
    EXPECT_EQ(baseline + 1, liveHandlers());
    fix(0);
    EXPECT_EQ("loc:2.5,48.75,12,1700000000.0", events());

    ASSERT_EQ("", errorOf("LocationManager.stop()"));
    EXPECT_EQ(baseline, liveHandlers());
    EXPECT_FALSE(wrapper->isUpdating());
    // After stop the wrapper no longer updates, so this location reaches no handler.
    fix(0);
    EXPECT_EQ("", events());

    ASSERT_EQ("true", lua("name = 'other' " + std::string(kStartRecorder)));
    fix(1);
    EXPECT_EQ("other:2.5,48.75,12,1700000001.0", events());
}

TEST_F(LocationTest, TheSilentStopOfARestartIsQuietWhenNeverStartedAndStopsAStartedOne)
{
    int baseline = liveHandlers();
    // Nothing was started, so this must neither raise nor start anything: stop() still reports
    // that the manager is not started.
    LocationManager_stopSilently();
    EXPECT_EQ("location manager is not start", errorOf("LocationManager.stop()"));

    ASSERT_EQ("true", lua(kStartRecorder));
    LocationManager_stopSilently();
    EXPECT_EQ(baseline, liveHandlers());
    fix(0);
    EXPECT_EQ("", events());
    EXPECT_EQ("location manager is not start", errorOf("LocationManager.stop()"));
    ASSERT_EQ("true", lua(kStartRecorder));
}

TEST_F(LocationTest, EachFixIsALuaOwnedObjectReadableAfterTheCall)
{
    ASSERT_EQ("", lua("kept = {} LocationManager.start(function(l) kept[#kept + 1] = l end)"));
    fix(0, 1.5, 2.5);
    fix(0, 3.5, 4.5);
    EXPECT_EQ(
        "2 false 1.5 2.5 3.5 4.5 12 1700000000",
        lua("return table.concat({#kept, tostring(rawequal(kept[1], kept[2])), kept[1].longitude, "
            "kept[1].latitude,"
            " kept[2].longitude, kept[2].latitude, kept[2].horizontalAccuracy, kept[2].timestamp}, ' ')"));
    // The fields are writable, and checked.
    EXPECT_EQ("99", lua("kept[1].latitude = 99 return kept[1].latitude"));
    EXPECT_NE(std::string::npos,
              errorOf("kept[1].latitude = 'north'").find("invalid type in variable assignment"));
    EXPECT_NE(
        std::string::npos,
        errorOf("return CCLocation.longitude").find("invalid 'self' in accessing variable 'longitude'"));
    // Collected by their own collector (the allocator that made them frees them).
    EXPECT_EQ("true", lua("return type(getmetatable(kept[1])['.collector']) == 'function'"));
    lua("kept = nil collectgarbage() collectgarbage()");
}

TEST_F(LocationTest, AFixedPositionIsReportedAtStartAndEveryFewSeconds)
{
    struct Case
    {
        const char* name;
        bool commandLine;
        const char* setting;
        const char* expected;
    };
    // setFixedPosition takes latitude, longitude and accuracy. The setting "-33.9,151.2" has no
    // accuracy and reports 0. The command-line position wins over any setting, and an unreadable
    // setting reports nothing.
    const Case cases[] = {
        {"command line", true, NULL, "loc:2.35,48.85,25,1700000000.0"},
        {"setting", false, "-33.9,151.2", "loc:151.2,-33.9,0,1700000000.0"},
        {"command line over setting", true, "1,1,1", "loc:2.35,48.85,25,1700000000.0"},
        {"bad setting", false, "north", ""},
    };
    for (const Case& c : cases)
    {
        // Each case starts from no fixed position, so an earlier case's position cannot leak in.
        LocationDelegateWrapper::clearFixedPosition();
        if (c.commandLine)
        {
            LocationDelegateWrapper::setFixedPosition(48.85, 2.35, 25);
        }
        if (c.setting)
        {
            setenv("KESTREL_LOCATION", c.setting, 1);
        }
        ASSERT_EQ("true", lua(kStartRecorder)) << c.name;
        // Nothing during start itself: the first report comes from the run loop.
        EXPECT_EQ("", events()) << c.name;
        LocationDelegateWrapper::runLoopTick();
        EXPECT_EQ(c.expected, events()) << c.name;
        // This lands half a second short of the report interval on the manual clock, so no report
        // comes yet. The next 0.5 s reaches the interval exactly and reports again.
        m_clock.advance(LocationDelegateWrapper::kFixedReportInterval - 0.5);
        LocationDelegateWrapper::runLoopTick();
        EXPECT_EQ("", events()) << c.name;
        m_clock.advance(0.5);
        LocationDelegateWrapper::runLoopTick();
        // The repeated report keeps timestamp 1700000000.0 because stamps follow the test's wall
        // clock, and advancing the manual clock does not move it.
        EXPECT_EQ(c.expected, events()) << c.name;
        ASSERT_EQ("", errorOf("LocationManager.stop()")) << c.name;
        // A minute after stop, many intervals later, the run loop reports nothing.
        m_clock.advance(60);
        LocationDelegateWrapper::runLoopTick();
        EXPECT_EQ("", events()) << c.name;
        unsetenv("KESTREL_LOCATION");
    }
}

TEST_F(LocationTest, TheLuaStateClosingStopsUpdatesToIt)
{
    ASSERT_EQ("true", lua(kStartRecorder));
    engine->closeLuaStack();
    // The state is gone, so the fixture's pointer to it is cleared.
    L = nullptr;
    EXPECT_FALSE(wrapper->isUpdating());
    // This must reach no handler, because the state that held the handler is closed.
    fix(0);
}

} // namespace
