/*
 * Feeds position fixes to a single location delegate through one of three sources chosen by
 * start(): a fixed position, GeoClue2 when built with KESTREL_HAVE_GEOCLUE and allowed, or a
 * silent source. runLoopTick drives the shared instance's source by calling its poll(). Sources
 * push fixes back through didUpdateToLocation, which drops stale or stopped fixes, stores the rest
 * in currentLocation and forwards them to the delegate. The fixed position and the GeoClue switch
 * are file-level statics that only start() reads, so changing them takes effect at the next start.
 */
#include "LocationDelegateWrapper.h"

#include "CCClock.h"
#include "CCCommon.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

#ifdef KESTREL_HAVE_GEOCLUE
#include "CCLibraryLoader.h"

#include <geoclue.h>
#endif

USING_NS_CC;

// Seconds between repeated reports of a fixed position, measured on CCClock.
const double LocationDelegateWrapper::kFixedReportInterval = 5.0;

namespace
{
// Created lazily by sharedInstance and never deleted; runLoopTick does nothing while it is NULL.
LocationDelegateWrapper* s_pInstance = NULL;
// When set by setWallClock, replaces the system clock in wallClockNow.
LocationDelegateWrapper::WallClock s_wallClock = NULL;
bool s_bHasFixed = false;
// Latitude, longitude, accuracy; meaningful only while s_bHasFixed is true.
double s_fixed[3] = {0, 0, 0};
bool s_bGeoClueAllowed = true;

double systemWallClock()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Accepts only a whole, finite number: empty text, trailing characters, an out-of-range value
// (errno set by strtod), infinity and NaN all return false and leave out unchanged.
bool parseNumber(const std::string& text, double& out)
{
    if (text.empty())
    {
        return false;
    }
    errno = 0;
    char* end = NULL;
    double value = strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
    {
        return false;
    }
    out = value;
    return true;
}

// The fixed position to report: the one given (the command line), else the KESTREL_LOCATION
// setting's; false when there is none.
bool fixedPosition(double position[3])
{
    if (s_bHasFixed)
    {
        std::copy(s_fixed, s_fixed + 3, position);
        return true;
    }
    // The variable is read and parsed again on every start, so a bad value is logged once per
    // start.
    const char* setting = getenv("KESTREL_LOCATION");
    if (!setting || !*setting)
    {
        return false;
    }
    if (!LocationDelegateWrapper::parsePosition(setting, position[0], position[1], position[2]))
    {
        CCLog("location: KESTREL_LOCATION wants LAT,LON[,ACCURACY], got '%s'; ignored", setting);
        return false;
    }
    return true;
}

// A position given by hand: reported at the first poll, then every few seconds.
class FixedSource : public LocationDelegateWrapper::Source
{
public:
    FixedSource(LocationDelegateWrapper* owner, const double position[3])
        : m_pOwner(owner), m_dNextReport(-1.0)
    {
        std::copy(position, position + 3, m_position);
    }

    virtual void poll()
    {
        double now = CCClock::current()->now();
        // A negative m_dNextReport means nothing has been reported yet. For example, a poll at
        // 10.0 reports and sets the next report to 15.0, a poll at 14.9 returns, and a poll at
        // 15.0 reports again.
        if (m_dNextReport >= 0 && now < m_dNextReport)
        {
            return;
        }
        m_dNextReport = now + LocationDelegateWrapper::kFixedReportInterval;
        // The CCLocation initializer takes longitude before latitude, as report() also does; the
        // stamp is always the current wall clock, so a fixed position never goes stale.
        CCLocation fix = {m_position[1], m_position[0], m_position[2],
                          LocationDelegateWrapper::wallClockNow()};
        m_pOwner->didUpdateToLocation(fix);
    }

private:
    LocationDelegateWrapper* m_pOwner;
    double m_dNextReport;
    double m_position[3]; // latitude, longitude, accuracy
};

#ifdef KESTREL_HAVE_GEOCLUE
/**
 * The GeoClue2 client library is opened when location first starts instead of being linked: with
 * GIO and what it brings (ten libraries in all) it was a good part of the dynamic loader's work at
 * every start, and most games never ask for a position. Its GLib and GObject entry points are
 * reached through the same handle, so the host defines none of those names itself.
 */
struct GeoClueLibrary
{
    // True only when the library opened and every pointer below was found; otherwise every pointer
    // is NULL.
    bool loaded = false;
    void (*simple_new)(const char*, GClueAccuracyLevel, GCancellable*, GAsyncReadyCallback, gpointer) = NULL;
    GClueSimple* (*simple_new_finish)(GAsyncResult*, GError**) = NULL;
    GClueLocation* (*simple_get_location)(GClueSimple*) = NULL;
    gdouble (*location_get_latitude)(GClueLocation*) = NULL;
    gdouble (*location_get_longitude)(GClueLocation*) = NULL;
    gdouble (*location_get_accuracy)(GClueLocation*) = NULL;
    GVariant* (*location_get_timestamp)(GClueLocation*) = NULL;
    gulong (*signal_connect_data)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify,
                                  GConnectFlags) = NULL;
    guint (*signal_handlers_disconnect_matched)(gpointer, GSignalMatchType, guint, GQuark, GClosure*,
                                                gpointer, gpointer) = NULL;
    void (*object_unref)(gpointer) = NULL;
    gboolean (*main_context_iteration)(GMainContext*, gboolean) = NULL;
    void (*error_free)(GError*) = NULL;
    void (*variant_get)(GVariant*, const gchar*, ...) = NULL;
};

GeoClueLibrary openGeoClue()
{
    GeoClueLibrary lib;
    CCLibraryLoader loader("GeoClue2", "libgeoclue-2.so.0", "there are no location fixes");
    loader.bind(lib.simple_new, "gclue_simple_new");
    loader.bind(lib.simple_new_finish, "gclue_simple_new_finish");
    loader.bind(lib.simple_get_location, "gclue_simple_get_location");
    loader.bind(lib.location_get_latitude, "gclue_location_get_latitude");
    loader.bind(lib.location_get_longitude, "gclue_location_get_longitude");
    loader.bind(lib.location_get_accuracy, "gclue_location_get_accuracy");
    loader.bind(lib.location_get_timestamp, "gclue_location_get_timestamp");
    loader.bind(lib.signal_connect_data, "g_signal_connect_data");
    loader.bind(lib.signal_handlers_disconnect_matched, "g_signal_handlers_disconnect_matched");
    loader.bind(lib.object_unref, "g_object_unref");
    loader.bind(lib.main_context_iteration, "g_main_context_iteration");
    loader.bind(lib.error_free, "g_error_free");
    loader.bind(lib.variant_get, "g_variant_get");
    // The loader is destroyed on return, but after a successful finish() it leaves the handle
    // open, so the bound pointers stay valid.
    if (!loader.finish())
    {
        return GeoClueLibrary();
    }
    lib.loaded = true;
    return lib;
}

const GeoClueLibrary& geoClue()
{
    // Function-local static: the library is opened, and a failure logged, at most once per
    // process, on the first GeoClue start.
    static const GeoClueLibrary s_library = openGeoClue();
    return s_library;
}

/**
 * GeoClue2 through its client library. The connection is made asynchronously on GLib's default
 * main context, which poll() runs without blocking; a failure (no system bus, no service, access
 * refused) is logged once per start and leaves the source silent.
 */
class GeoClueSource : public LocationDelegateWrapper::Source
{
public:
    GeoClueSource(LocationDelegateWrapper* owner)
        : m_pOwner(owner), m_pSimple(NULL), m_pPending(new Pending())
    {
        const GeoClueLibrary& lib = geoClue();
        if (!lib.loaded)
        {
            // Logged once by the loader; the source stays silent.
            return;
        }
        m_pPending->source = this;
        // No cancellable: GLib shares the pending system-bus connection between callers, and
        // cancelling one caller's attempt would fail a later source's as well.
        lib.simple_new("kestrel", GCLUE_ACCURACY_LEVEL_EXACT, NULL, &GeoClueSource::ready, m_pPending);
    }

    virtual ~GeoClueSource()
    {
        // The pending call still runs its callback; it finds no source and drops what it made.
        if (m_pPending)
        {
            m_pPending->source = NULL;
        }
        if (m_pSimple)
        {
            const GeoClueLibrary& lib = geoClue();
            lib.signal_handlers_disconnect_matched(m_pSimple, G_SIGNAL_MATCH_DATA, 0, 0, NULL, NULL, this);
            lib.object_unref(m_pSimple);
        }
    }

    virtual void poll()
    {
        const GeoClueLibrary& lib = geoClue();
        // Runs at most 64 non-blocking iterations of the default context per poll, stopping early
        // when an iteration dispatches nothing, so a busy context cannot stall the caller.
        for (int i = 0; lib.loaded && i < 64 && lib.main_context_iteration(NULL, FALSE); ++i)
        {
        }
    }

private:
    struct Pending
    {
        GeoClueSource* source = NULL;
    };

    static void ready(GObject*, GAsyncResult* result, gpointer data)
    {
        const GeoClueLibrary& lib = geoClue();
        Pending* pending = static_cast<Pending*>(data);
        GError* error = NULL;
        GClueSimple* simple = lib.simple_new_finish(result, &error);
        GeoClueSource* self = pending->source;
        // The callback owns Pending and runs exactly once, so it frees it here whether or not a
        // source is still waiting.
        delete pending;
        if (!self)
        {
            if (simple)
            {
                lib.object_unref(simple);
            }
            if (error)
            {
                lib.error_free(error);
            }
            return;
        }
        // Cleared so the destructor does not write through the Pending that was just deleted.
        self->m_pPending = NULL;
        if (!simple)
        {
            CCLog("location: GeoClue2 is not available (%s); no fixes",
                  error ? error->message : "unknown error");
            if (error)
            {
                lib.error_free(error);
            }
            return;
        }
        self->m_pSimple = simple;
        // this is the handler's data; the destructor disconnects by matching that same pointer
        // before releasing m_pSimple.
        lib.signal_connect_data(simple, "notify::location", G_CALLBACK(&GeoClueSource::changed), self, NULL,
                                (GConnectFlags)0);
        // Reports at once, because a location may already be available before any notify::location
        // signal is sent.
        self->report();
    }

    static void changed(GObject*, GParamSpec*, gpointer data) { static_cast<GeoClueSource*>(data)->report(); }

    void report()
    {
        const GeoClueLibrary& lib = geoClue();
        GClueLocation* location = m_pSimple ? lib.simple_get_location(m_pSimple) : NULL;
        if (!location)
        {
            return;
        }
        // Falls back to now when there is no timestamp or its seconds are zero. For example,
        // seconds 1000 and micros 250000 give 1000.25.
        double timestamp = LocationDelegateWrapper::wallClockNow();
        if (GVariant* stamp = lib.location_get_timestamp(location))
        {
            guint64 seconds = 0, micros = 0;
            lib.variant_get(stamp, "(tt)", &seconds, &micros);
            if (seconds != 0)
            {
                timestamp = (double)seconds + (double)micros / 1e6;
            }
        }
        CCLocation fix = {lib.location_get_longitude(location), lib.location_get_latitude(location),
                          lib.location_get_accuracy(location), timestamp};
        m_pOwner->didUpdateToLocation(fix);
    }

    LocationDelegateWrapper* m_pOwner;
    GClueSimple* m_pSimple;
    Pending* m_pPending;
};
#endif

// No source of fixes at all; start still counts as started.
class SilentSource : public LocationDelegateWrapper::Source
{
public:
    virtual void poll() {}
};
} // namespace

// The mutex serializes only creation; the constructor also calls start(), so the first caller
// chooses the source.
LocationDelegateWrapper* LocationDelegateWrapper::sharedInstance()
{
    static std::mutex s_lock;
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pInstance)
    {
        s_pInstance = new LocationDelegateWrapper();
    }
    return s_pInstance;
}

void LocationDelegateWrapper::runLoopTick()
{
    if (s_pInstance && s_pInstance->m_pSource)
    {
        s_pInstance->m_pSource->poll();
    }
}

LocationDelegateWrapper::LocationDelegateWrapper() : delegate_(NULL), m_pSource(NULL), currentLocation()
{
    start();
}

void LocationDelegateWrapper::addDelegate(CCLocationDelegate* pDelegate)
{
    // One delegate only: a second call replaces the first, and NULL stops notifications.
    delegate_ = pDelegate;
}

void LocationDelegateWrapper::start()
{
    // Deletes any previous source first, so each start replaces the source; a GeoClue source's
    // pending connection is disowned.
    stop();
    double position[3];
    // Precedence: a fixed position (set by call or environment), then GeoClue if built in and
    // allowed, then silence.
    if (fixedPosition(position))
    {
        m_pSource = new FixedSource(this, position);
        return;
    }
#ifdef KESTREL_HAVE_GEOCLUE
    if (s_bGeoClueAllowed)
    {
        m_pSource = new GeoClueSource(this);
        return;
    }
#endif
    m_pSource = new SilentSource();
}

void LocationDelegateWrapper::stop()
{
    delete m_pSource;
    m_pSource = NULL;
}

void LocationDelegateWrapper::didUpdateToLocation(const CCLocation& fix)
{
    // After stop(), fixes that are still arriving are dropped and currentLocation is left
    // unchanged.
    if (!m_pSource)
    {
        return;
    }
    // The cast truncates toward zero, so an age of -119.9 s becomes -119 and is kept, while -120.0
    // s is rejected; fixes up to just under 120 s in the past or future pass.
    long age = (long)(fix.timestamp - wallClockNow());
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

void LocationDelegateWrapper::setFixedPosition(double latitude, double longitude, double accuracy)
{
    s_bHasFixed = true;
    s_fixed[0] = latitude;
    s_fixed[1] = longitude;
    s_fixed[2] = accuracy;
}

void LocationDelegateWrapper::clearFixedPosition()
{
    // Only the flag is cleared; from the next start, KESTREL_LOCATION is consulted again.
    s_bHasFixed = false;
}

bool LocationDelegateWrapper::parsePosition(const std::string& text, double& latitude, double& longitude,
                                            double& accuracy)
{
    size_t first = text.find(',');
    if (first == std::string::npos)
    {
        return false;
    }
    // Splits at the first two commas; accuracy is optional and defaults to 0. "52.5,13.4" gives
    // accuracy 0, "52.5,13.4,20" gives 20, and "1,2,3,4" fails because "3,4" is not a whole
    // number.
    size_t second = text.find(',', first + 1);
    double lat = 0, lon = 0, acc = 0;
    if (!parseNumber(text.substr(0, first), lat) ||
        !parseNumber(
            text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1),
            lon) ||
        (second != std::string::npos && !parseNumber(text.substr(second + 1), acc)))
    {
        return false;
    }
    // Outputs are written only after every range check passes, so on failure the caller's values
    // are untouched.
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180 || acc < 0)
    {
        return false;
    }
    latitude = lat;
    longitude = lon;
    accuracy = acc;
    return true;
}

void LocationDelegateWrapper::setGeoClueAllowed(bool allowed)
{
    s_bGeoClueAllowed = allowed;
}

void LocationDelegateWrapper::setWallClock(WallClock clock)
{
    s_wallClock = clock;
}

double LocationDelegateWrapper::wallClockNow()
{
    // Seconds since the epoch as a double, matching the timestamp units that didUpdateToLocation
    // compares.
    return s_wallClock ? s_wallClock() : systemWallClock();
}
