/*
 * Provides the Linux backing for the platform services. It covers a log that writes to an
 * installable sink or to stderr, and settings read lazily from the bundle's Info.plist. Device
 * facts come from /sys, /etc, statvfs and uname, and stable identifiers are derived from the
 * machine ID. URLs are opened through xdg-open or an installed opener, a worker thread runs posted
 * jobs in order, and in-memory recorders keep notifications, push tags and analytics calls. Each
 * group keeps its state in heap-allocated statics that are never destroyed, each behind its own
 * mutex. The store account service answers login and logout by posting delegate callbacks to its
 * own ServiceThread, so they arrive later, one at a time, on that thread.
 */
#include "PlatformServices.h"

#include "CCFileUtils.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"

#include <Poco/HMACEngine.h>
#include <Poco/SHA1Engine.h>
#include <Poco/UUIDGenerator.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace native
{

// ---- system log ----

namespace
{
std::mutex& logMutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

std::function<void(const std::string&)>& logSink()
{
    static auto* s_sink = new std::function<void(const std::string&)>();
    return *s_sink;
}
} // namespace

void SystemLog::write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf pass consumes args, so the second pass needs this untouched copy.
    va_list again;
    va_copy(again, args);
    // With a null buffer, vsnprintf only returns the needed length, not counting the terminator. A
    // negative answer, meaning a formatting failure, leaves the text empty.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0)
    {
        // The size passed counts the terminator; passing only length would cut off the last
        // character.
        vsnprintf(&text[0], text.size() + 1, format, again);
    }
    va_end(again);
    // The sink runs under this lock, so log lines never interleave. A sink must not log through
    // write itself, or it deadlocks on the non-recursive mutex.
    std::lock_guard<std::mutex> lock(logMutex());
    if (logSink())
    {
        logSink()(text);
    }
    else
    {
        fprintf(stderr, "kestrel: %s\n", text.c_str());
    }
}

void SystemLog::setSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(logMutex());
    logSink() = std::move(sink);
}

// ---- settings ----

namespace
{
struct Settings
{
    std::mutex mutex;
    bool loaded = false;
    std::map<std::string, std::string> values;
};

Settings& settings()
{
    static Settings* s_settings = new Settings();
    return *s_settings;
}

// Reads the bundle's Info.plist once (settings lock held).
void loadSettings(Settings& s)
{
    if (s.loaded)
    {
        return;
    }
    // Set before reading, so a missing or unreadable file is tried only once until reset.
    s.loaded = true;
    std::string root = cocos2d::CCFileUtils::sharedFileUtils()->getDefaultResourceRootPath();
    if (root.empty())
    {
        return;
    }
    std::string path = root + "Info.plist";
    if (access(path.c_str(), R_OK) != 0)
    {
        return;
    }
    cocos2d::CCDictionary* dict = cocos2d::CCDictionary::createWithContentsOfFileThreadSafe(path.c_str());
    if (!dict)
    {
        return;
    }
    cocos2d::CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element)
    {
        // Only string values are kept; numbers, booleans, arrays and nested dictionaries in the
        // plist are skipped.
        if (cocos2d::CCString* text = dynamic_cast<cocos2d::CCString*>(element->getObject()))
        {
            s.values.insert(std::make_pair(element->getStrKey(), text->getCString()));
        }
    }
    dict->release();
}
} // namespace

std::string PlatformSettings::get(const std::string& key, const std::string& fallback)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    loadSettings(s);
    auto found = s.values.find(key);
    return found == s.values.end() ? fallback : found->second;
}

void PlatformSettings::set(const std::string& key, const std::string& value)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    loadSettings(s);
    // Changes live only in memory; nothing writes them back to the plist.
    s.values[key] = value;
}

void PlatformSettings::remove(const std::string& key)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Loading before erasing matters: otherwise the first later load would bring the removed key
    // back from the file.
    loadSettings(s);
    s.values.erase(key);
}

void PlatformSettings::reset()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.values.clear();
    // Clearing loaded makes the next access reread the file, so values set or removed in memory
    // are lost.
    s.loaded = false;
}

// ---- device facts ----

namespace
{
std::string readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string osReleaseValue(const std::string& key)
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
    {
        // Matches the key followed by "=", so "NAME" does not match a "PRETTY_NAME=" line. For
        // example, NAME="Example OS" yields Example OS with the quotes stripped.
        if (line.compare(0, key.size() + 1, key + "=") == 0)
        {
            std::string value = line.substr(key.size() + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return "";
}

std::vector<std::string> interfaces()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir("/sys/class/net"))
    {
        while (dirent* entry = readdir(dir))
        {
            if (entry->d_name[0] != '.')
            {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    // Sorted so the loops below pick the same interface on every run, whatever order readdir
    // gives.
    std::sort(names.begin(), names.end());
    return names;
}

bool isDirectory(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (dir)
    {
        closedir(dir);
    }
    return dir != nullptr;
}

std::string gameIdentifier()
{
    std::string id = PlatformSettings::get("CFBundleIdentifier");
    if (id.empty())
    {
        // Without a bundle identifier, the resource root path keys the derivation instead, so
        // separate installs still differ.
        id = cocos2d::CCFileUtils::sharedFileUtils()->getDefaultResourceRootPath();
    }
    return id;
}

// Stable bytes for one purpose: the machine's identifier, keyed with the purpose and the game, so
// games (and purposes) cannot match each other's values nor recover the machine's identifier.
Poco::DigestEngine::Digest derivedDigest(const std::string& purpose)
{
    std::string machine = readFirstLine("/etc/machine-id");
    if (machine.empty())
    {
        machine = readFirstLine("/var/lib/dbus/machine-id");
    }
    // The machine ID is the HMAC key, and the purpose plus the game is the message; the SHA-1
    // output is 20 bytes.
    Poco::HMACEngine<Poco::SHA1Engine> hmac(machine);
    hmac.update(purpose + "\n" + gameIdentifier());
    return hmac.digest();
}

std::string derivedIdentifier(const std::string& purpose)
{
    Poco::DigestEngine::Digest digest = derivedDigest(purpose);
    // Keeps the first 16 of the 20 digest bytes, the size of a UUID.
    digest.resize(16);
    // Shaped as a name-based UUID (version 5, RFC 4122 variant).
    digest[6] = (unsigned char)((digest[6] & 0x0f) | 0x50);
    // The top nibble of byte 6 becomes 5 and the top two bits of byte 8 become 10: byte 6 = 0xAB
    // turns into 0x5B, and byte 8 = 0xFF turns into 0xBF.
    digest[8] = (unsigned char)((digest[8] & 0x3f) | 0x80);
    std::string text;
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < digest.size(); ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout: 36 characters of
        // upper-case hex.
        if (i == 4 || i == 6 || i == 8 || i == 10)
        {
            text += '-';
        }
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}
} // namespace

std::string DeviceInfo::systemVersion()
{
    std::string name = osReleaseValue("PRETTY_NAME");
    struct utsname uts;
    // If uname fails, the kernel part is empty. The result is whichever part is present, joined as
    // "name, kernel" when both are.
    std::string kernel = uname(&uts) == 0 ? std::string(uts.sysname) + " " + uts.release : "";
    if (name.empty())
    {
        return kernel;
    }
    return kernel.empty() ? name : name + ", " + kernel;
}

long long DeviceInfo::freeDiskBytes(const std::string& path)
{
    // Free space is available blocks times fragment size: 1000 blocks of 4096 bytes give 4096000,
    // multiplied as long long.
    struct statvfs st;
    if (statvfs(path.c_str(), &st) != 0)
    {
        // -1 marks a path that statvfs could not query, distinct from a full disk's 0.
        return -1;
    }
    // The blocks available to an unprivileged user, not those reserved for root.
    return (long long)st.f_bavail * (long long)st.f_frsize;
}

bool DeviceInfo::wifiEnabled()
{
    for (const std::string& name : interfaces())
    {
        std::string base = "/sys/class/net/" + name;
        // An interface counts only when it has a wireless directory and its operstate reads
        // exactly "up"; "dormant" or "unknown" count as off.
        if (isDirectory(base + "/wireless") && readFirstLine(base + "/operstate") == "up")
        {
            return true;
        }
    }
    return false;
}

std::string DeviceInfo::linkAddress()
{
    for (const std::string& name : interfaces())
    {
        if (name == "lo")
        {
            continue;
        }
        std::string address = readFirstLine("/sys/class/net/" + name + "/address");
        // A sysfs MAC address is 17 characters: six hex pairs and five colons. Other lengths and
        // the all-zero address are skipped, and the first acceptable address in sorted order is
        // upper-cased.
        if (address.size() == 17 && address != "00:00:00:00:00:00")
        {
            std::transform(address.begin(), address.end(), address.begin(),
                           [](unsigned char c) { return toupper(c); });
            return address;
        }
    }
    return "";
}

std::string DeviceInfo::vendorIdentifier()
{
    // Each purpose gives a different stable UUID-shaped value for the same machine and game.
    return derivedIdentifier("vendor");
}

std::string DeviceInfo::advertisingIdentifier()
{
    return derivedIdentifier("advertising");
}

std::string DeviceInfo::deviceIdentifier()
{
    return derivedIdentifier("device");
}

std::string DeviceInfo::pushDeviceToken()
{
    // Unlike the identifiers above, this returns the whole 20-byte digest as 40 hex characters,
    // with no UUID shaping.
    return Poco::DigestEngine::digestToHex(derivedDigest("push"));
}

bool DeviceInfo::advertisingTrackingEnabled()
{
    // Only the exact text "true" enables tracking; "TRUE", "1" or a missing key give false.
    return PlatformSettings::get("AdvertisingTrackingEnabled") == "true";
}

bool DeviceInfo::privileged()
{
    // Checks only for effective user 0.
    return geteuid() == 0;
}

std::string DeviceInfo::newUUID()
{
    // The UUID is random, so each call gives a new value; it is upper-cased to match
    // derivedIdentifier's form.
    std::string text = Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return toupper(c); });
    return text;
}

// ---- URLs ----

namespace
{
std::mutex& openerMutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

std::function<bool(const std::string&)>& opener()
{
    static auto* s_opener = new std::function<bool(const std::string&)>();
    return *s_opener;
}

bool spawnBrowser(const std::string& url)
{
    // No shell: the URL is one argument, whatever it holds.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for xdg-open. A true answer means only that the process started,
    // not that a browser opened.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    {
        SystemLog::write("Could not start xdg-open");
        return false;
    }
    // Reaped on a helper thread so no zombie stays behind.
    std::thread([pid]() { waitpid(pid, nullptr, 0); }).detach();
    return true;
}
} // namespace

bool UrlOpener::open(const std::string& url)
{
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return tolower(c); });
    bool web = lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
    // Any control character, including tab and newline, refuses the whole URL.
    bool control = std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (!web || control)
    {
        SystemLog::write("Only http and https URLs are opened");
        return false;
    }
    std::function<bool(const std::string&)> chosen;
    {
        std::lock_guard<std::mutex> lock(openerMutex());
        // The opener is copied under the lock and called after the lock is released, so an opener
        // may call setOpener, or take long, without blocking other callers.
        chosen = opener();
    }
    return chosen ? chosen(url) : spawnBrowser(url);
}

void UrlOpener::setOpener(std::function<bool(const std::string&)> fn)
{
    std::lock_guard<std::mutex> lock(openerMutex());
    opener() = std::move(fn);
}

// ---- service thread ----

ServiceThread::~ServiceThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stop is set under the lock and the worker is then woken, so run finishes every job
        // already queued before it returns; later posts are dropped.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
    {
        m_thread.join();
    }
}

void ServiceThread::post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop)
    {
        return;
    }
    m_work.push_back(std::move(work));
    // The thread starts lazily with the first post, unless start ran earlier.
    startLocked();
    m_wake.notify_one();
}

void ServiceThread::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    startLocked();
}

void ServiceThread::startLocked()
{
    // The caller must hold m_mutex. Once started, the thread stays joinable until the destructor
    // joins it, so it is never started twice, nor after stop.
    if (!m_stop && !m_thread.joinable())
    {
        m_thread = std::thread([this]() { run(); });
    }
}

void ServiceThread::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns once the queue is empty and no job is running. Called from inside a job, it would
    // wait forever, since m_busy stays true until that job returns.
    m_idle.wait(lock, [this]() { return m_work.empty() && !m_busy; });
}

void ServiceThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        // Stop alone does not end the loop: while work is left it keeps running jobs, and it
        // returns only when stop is set and the queue is empty.
        m_wake.wait(lock, [this]() { return m_stop || !m_work.empty(); });
        if (m_work.empty())
        {
            return;
        }
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        m_busy = true;
        // The job runs unlocked, so it may post further work without deadlocking.
        lock.unlock();
        work();
        // Clearing the job before relocking destroys what it captured outside the lock, so those
        // destructors may post work.
        work = nullptr;
        lock.lock();
        m_busy = false;
        if (m_work.empty())
        {
            // Idle waiters are woken only when the queue has drained, not after each job.
            m_idle.notify_all();
        }
    }
}

// ---- local notifications ----

namespace
{
std::mutex& notificationMutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

std::vector<LocalNotifications::Notification>& notifications()
{
    static auto* s_list = new std::vector<LocalNotifications::Notification>();
    return *s_list;
}
} // namespace

void LocalNotifications::schedule(const Notification& notification)
{
    static std::once_flag s_told;
    // The notice is logged once per process, on the first schedule.
    std::call_once(s_told,
                   []() { SystemLog::write("Local notifications are recorded but not shown on Linux"); });
    std::lock_guard<std::mutex> lock(notificationMutex());
    // Notifications are kept only in memory until cancelAll; scheduled hands back a copy.
    notifications().push_back(notification);
}

void LocalNotifications::cancelAll()
{
    std::lock_guard<std::mutex> lock(notificationMutex());
    notifications().clear();
}

std::vector<LocalNotifications::Notification> LocalNotifications::scheduled()
{
    std::lock_guard<std::mutex> lock(notificationMutex());
    return notifications();
}

// ---- push service ----

namespace
{
std::mutex& tagMutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

std::vector<std::string>& tagList()
{
    static auto* s_tags = new std::vector<std::string>();
    return *s_tags;
}
} // namespace

std::string PushService::appId()
{
    return PlatformSettings::get("PushAppId");
}

std::string PushService::channelId()
{
    return PlatformSettings::get("PushChannelId");
}

std::string PushService::userId()
{
    return PlatformSettings::get("PushUserId");
}

void PushService::setTags(const std::vector<std::string>& tags)
{
    std::lock_guard<std::mutex> lock(tagMutex());
    for (const std::string& tag : tags)
    {
        // Duplicates are ignored and first-seen order is kept: with [a] stored, setTags([b, a, b])
        // leaves [a, b].
        if (std::find(tagList().begin(), tagList().end(), tag) == tagList().end())
        {
            tagList().push_back(tag);
        }
    }
}

void PushService::delTags(const std::vector<std::string>& tags)
{
    std::lock_guard<std::mutex> lock(tagMutex());
    for (const std::string& tag : tags)
    {
        // Erase-remove drops every copy of the tag; tags that are not present are ignored.
        tagList().erase(std::remove(tagList().begin(), tagList().end(), tag), tagList().end());
    }
}

std::vector<std::string> PushService::tags()
{
    std::lock_guard<std::mutex> lock(tagMutex());
    return tagList();
}

void PushService::reset()
{
    std::lock_guard<std::mutex> lock(tagMutex());
    tagList().clear();
}

// ---- store accounts ----

StoreAccountService* StoreAccountService::sharedInstance()
{
    // Destroyed at exit, which joins its thread.
    static StoreAccountService s_service;
    return &s_service;
}

void StoreAccountService::setDelegate(const Ref& delegate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = delegate;
}

Ref StoreAccountService::delegate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The delegate is held weakly, so the service does not keep it alive; once it is gone, lock
    // answers null and reports are dropped.
    return m_delegate.lock();
}

void StoreAccountService::report(const std::string& selector, const Ref& arg)
{
    m_thread.post(
        [this, selector, arg]()
        {
            // The delegate is looked up when the job runs, not when report was called. Whichever
            // delegate is current then receives the callback, on the service thread, in post
            // order.
            Ref target = delegate();
            if (target && target->respondsTo(selector))
            {
                target->perform(selector, arg);
            }
        });
}

void StoreAccountService::showUserView()
{
    std::string token = PlatformSettings::get("StoreLoginToken");
    if (token.empty())
    {
        // With no configured token, each call sends a fresh random one.
        token = DeviceInfo::newUUID();
    }
    bool quick = PlatformSettings::get("StoreLoginKind") == "quick";
    // A StoreLoginKind of "quick" picks quickLogCallBack:; any other value, or none, picks
    // loginCallBack:. Both pass the token as a String.
    report(quick ? "quickLogCallBack:" : "loginCallBack:", String::make(token));
}

void StoreAccountService::logout()
{
    // The callback gets a null argument, which perform still pads to the selector's one slot.
    report("logOutCallBack:", nullptr);
}

void StoreAccountService::showUserCenter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only counts the calls; nothing is shown.
    ++m_userCenterShown;
}

// ---- analytics ----

namespace
{
std::mutex& analyticsMutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

std::vector<std::string>& analyticsCalls()
{
    static auto* s_calls = new std::vector<std::string>();
    return *s_calls;
}
} // namespace

void AnalyticsService::record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(analyticsMutex());
    // Calls are kept in order of arrival until clear.
    analyticsCalls().push_back(call);
}

std::vector<std::string> AnalyticsService::calls()
{
    std::lock_guard<std::mutex> lock(analyticsMutex());
    return analyticsCalls();
}

void AnalyticsService::clear()
{
    std::lock_guard<std::mutex> lock(analyticsMutex());
    analyticsCalls().clear();
}

std::string AnalyticsService::configValue(const std::string& key)
{
    // Keys are read with a prefix: configValue("channel") reads the setting
    // "AnalyticsConfig.channel".
    return PlatformSettings::get("AnalyticsConfig." + key);
}

} // namespace native
