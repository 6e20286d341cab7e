#include "CCFileUtilsPackage.h"

#include "CCCommon.h"
#include "PackageScramble.h"
#include "StringUtil.h"
#include "support/CCPlistParser.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <cstdint>
#include <unordered_set>
#include <vector>

NS_CC_BEGIN

namespace
{

const char* const kManifestName = "preload.xml";
const char* const kResourceDirectory = "assets/";
const char* const kVerifyVariable = "KESTREL_VERIFY_MD5";

// -1: follow the environment; 0 or 1: set by the application.
int s_verifyMd5 = -1;

enum ReadStatus
{
    kReadOk,
    kReadOpenFailed,
    kReadTooLarge
};

// Reads a whole regular file. The length is known and checked before the buffer is obtained; a
// file that shrinks meanwhile gives what was read. errno is left describing an open failure.
ReadStatus readWholeFile(const std::string& path, const char* mode, void* (*allocate)(int),
                         unsigned char** out, unsigned long* size)
{
    *out = NULL;
    // Opened without waiting, so that a FIFO or a device in its place cannot hold the caller; only
    // a regular file has a length to read (a folder opens on Linux too).
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return kReadOpenFailed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        int error = errno;
        bool statted = fstat(fd, &st) == 0;
        close(fd);
        errno = !statted ? error : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return kReadOpenFailed;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* fp = fdopen(fd, mode);
    if (!fp)
    {
        int error = errno;
        close(fd);
        errno = error;
        return kReadOpenFailed;
    }
    if (st.st_size < 0 || st.st_size > INT_MAX)
    {
        fclose(fp);
        return kReadTooLarge;
    }
    size_t length = static_cast<size_t>(st.st_size);
    // One byte at least, so that an empty file still gives a buffer.
    unsigned char* buffer = static_cast<unsigned char*>(allocate(length ? static_cast<int>(length) : 1));
    if (!buffer)
    {
        fclose(fp);
        return kReadTooLarge;
    }
    size_t got = length ? fread(buffer, 1, length, fp) : 0;
    fclose(fp);
    *out = buffer;
    *size = static_cast<unsigned long>(got);
    return kReadOk;
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name that stays inside the folder it is joined to: not absolute, no ".." segment.
bool isContainedName(const char* name)
{
    if (!name || !name[0] || name[0] == '/')
    {
        return false;
    }
    const char* segment = name;
    for (const char* p = name;; ++p)
    {
        if (*p == '/' || *p == '\\' || *p == '\0')
        {
            if (p - segment == 2 && segment[0] == '.' && segment[1] == '.')
            {
                return false;
            }
            if (*p == '\0')
            {
                return true;
            }
            segment = p + 1;
        }
    }
}

// A manifest name is a plain file name.
bool isPlainFileName(const char* name)
{
    return name[0] && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strpbrk(name, "/\\");
}

// Hex digit values; uppercase letters carry kUpperHex, any other byte is kNotHex.
const unsigned char kUpperHex = 0x10;
const unsigned char kNotHex = 0x80;

struct HexTable
{
    unsigned char value[256];
    constexpr HexTable() : value()
    {
        for (int i = 0; i < 256; ++i)
        {
            value[i] = kNotHex;
        }
        for (int c = '0'; c <= '9'; ++c)
        {
            value[c] = static_cast<unsigned char>(c - '0');
        }
        for (int c = 'a'; c <= 'f'; ++c)
        {
            value[c] = static_cast<unsigned char>(c - 'a' + 10);
            value[c - 'a' + 'A'] = static_cast<unsigned char>(kUpperHex | (c - 'a' + 10));
        }
    }
};

constexpr HexTable kHex;

struct Md5Key
{
    uint64_t hi;
    uint64_t lo;
};

enum Md5Form
{
    kNotMd5,
    kLowerMd5, // 32 digits with lowercase letters, as the packer writes them; packed into a key
    kOtherMd5  // 32 digits with an uppercase letter
};

// Table lookups instead of branches per character (digests are random, so branches mispredict),
// and the two halves read side by side.
Md5Form readMd5(const char* text, size_t length, Md5Key& key)
{
    if (length != 32)
    {
        return kNotMd5;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    unsigned flags = 0;
    uint64_t hi = 0;
    uint64_t lo = 0;
    for (int i = 0; i < 16; ++i)
    {
        unsigned h = kHex.value[p[i]];
        unsigned l = kHex.value[p[i + 16]];
        flags |= h | l;
        hi = (hi << 4) | (h & 0x0F);
        lo = (lo << 4) | (l & 0x0F);
    }
    if (flags & kNotHex)
    {
        return kNotMd5;
    }
    key.hi = hi;
    key.lo = lo;
    return (flags & kUpperHex) ? kOtherMd5 : kLowerMd5;
}

// The size attribute read as XMLAttributes::getValueAsInteger reads it (leading white space, an
// optional sign, the digits up to the first other character; no number or an overflow gives the
// default), without building a string stream for each of thousands of entries.
int sizeAttribute(const char* text, int def)
{
    if (!text)
    {
        return def;
    }
    const char* p = text;
    while (*p && isspace(static_cast<unsigned char>(*p)))
    {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    if (!isdigit(static_cast<unsigned char>(*p)))
    {
        return def;
    }
    long long value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
        {
            return def;
        }
    }
    value = negative ? -value : value;
    return value > INT_MAX || value < INT_MIN ? def : static_cast<int>(value);
}

std::string lowercase(std::string text)
{
    for (char& ch : text)
    {
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    }
    return text;
}

// The md5-named files of a folder, for the manifest reader's existence tests. Names of 32
// lowercase hex digits (all that the packer writes) are kept as 128-bit keys in one flat
// open-addressing table, made once at its final size after the folder is listed, so a test is
// one probe into 16 bytes per slot; other hex names go to a plain set. Names that are no md5
// text are never asked for and are not kept.
class Md5NameSet
{
public:
    void add(const char* name, size_t length)
    {
        Md5Key key;
        Md5Form form = readMd5(name, length, key);
        if (form == kLowerMd5)
        {
            m_pending.push_back(key);
        }
        else if (form == kOtherMd5)
        {
            m_others.insert(std::string(name, length));
        }
    }

    // Builds the table from the names added; the load stays at two thirds at most.
    void seal()
    {
        size_t slots = 16;
        while (slots * 2 < m_pending.size() * 3)
        {
            slots *= 2;
        }
        m_slots.assign(slots, Md5Key{0, 0});
        m_mask = slots - 1;
        for (const Md5Key& key : m_pending)
        {
            place(key);
        }
        std::vector<Md5Key>().swap(m_pending);
    }

    bool contains(const std::string& name) const
    {
        Md5Key key;
        if (name.find('\0') != std::string::npos)
        {
            return false;
        }
        Md5Form form = readMd5(name.data(), name.size(), key);
        return contains(form, key, name.c_str());
    }

    // For a name already read with readMd5.
    bool contains(Md5Form form, const Md5Key& key, const char* name) const
    {
        if (form == kLowerMd5)
        {
            return containsKey(key);
        }
        return form == kOtherMd5 && !m_others.empty() && m_others.count(name) != 0;
    }

    // Starts loading the slot where a lookup of the key begins, ahead of the lookup.
    void prefetch(Md5Form form, const Md5Key& key) const
    {
        if (form == kLowerMd5 && !m_slots.empty())
        {
            __builtin_prefetch(&m_slots[home(key)]);
        }
    }

private:
    // The all-zero key marks an empty slot; the name of 32 zeros is kept aside.
    static bool isZero(const Md5Key& key) { return (key.hi | key.lo) == 0; }

    size_t home(const Md5Key& key) const
    {
        return static_cast<size_t>(((key.hi ^ key.lo) * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    void place(const Md5Key& key)
    {
        if (isZero(key))
        {
            m_hasZero = true;
            return;
        }
        for (size_t i = home(key);; i = (i + 1) & m_mask)
        {
            Md5Key& slot = m_slots[i];
            if (isZero(slot))
            {
                slot = key;
                ++m_count;
                return;
            }
            if (slot.hi == key.hi && slot.lo == key.lo)
            {
                return;
            }
        }
    }

    bool containsKey(const Md5Key& key) const
    {
        if (isZero(key))
        {
            return m_hasZero;
        }
        if (m_slots.empty())
        {
            return false;
        }
        for (size_t i = home(key);; i = (i + 1) & m_mask)
        {
            const Md5Key& slot = m_slots[i];
            if (isZero(slot))
            {
                return false;
            }
            if (slot.hi == key.hi && slot.lo == key.lo)
            {
                return true;
            }
        }
    }

    std::vector<Md5Key> m_pending;
    std::vector<Md5Key> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
    bool m_hasZero = false;
    std::unordered_set<std::string> m_others;
};

// Regular files of a folder (links followed). Missing folders list nothing.
void listFolder(const std::string& folder, Md5NameSet& names)
{
    DIR* dir = opendir(folder.c_str());
    if (dir)
    {
        while (struct dirent* entry = readdir(dir))
        {
            size_t length = strlen(entry->d_name);
            if (length != 32)
            {
                continue;
            }
            if (entry->d_type == DT_REG)
            {
                names.add(entry->d_name, length);
            }
            else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            {
                struct stat st;
                if (stat((folder + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                {
                    names.add(entry->d_name, length);
                }
            }
        }
        closedir(dir);
    }
    names.seal();
}

std::string withSlash(const std::string& path)
{
    return !path.empty() && path[path.size() - 1] != '/' ? path + "/" : path;
}

// The "file" elements of a manifest, kept until the folders are listed: the four attributes the
// reader uses, as NUL-terminated texts in one block, then fed to the reader in manifest order.
class ManifestRecorder : public XMLHandler
{
public:
    explicit ManifestRecorder(size_t textHint)
    {
        // Values take less room than the markup that holds them (unless a document type adds
        // defaults, when the block simply grows).
        m_text.reserve(textHint);
    }

    virtual void elementStart(const std::string& element, const XMLAttributes& attributes)
    {
        if (element != "file")
        {
            return;
        }
        Element recorded;
        for (int i = 0; i < kKeyCount; ++i)
        {
            const char* value = attributes.find(kKeys[i]);
            recorded.offset[i] = value ? m_text.size() : kMissing;
            if (value)
            {
                m_text.append(value, strlen(value) + 1);
            }
        }
        m_elements.push_back(recorded);
    }

    // The reader sees each element as it would have during the parse, minus the attributes it
    // never reads. `ahead` is shown the md5 text of an element a few places before the reader gets
    // it, so that what the reader will look up can be brought into the cache meanwhile.
    template <typename Ahead> void replay(XMLHandler& reader, Ahead ahead) const
    {
        const size_t kDistance = 8;
        const std::string element("file");
        for (size_t e = 0; e < m_elements.size(); ++e)
        {
            if (e + kDistance < m_elements.size() && m_elements[e + kDistance].offset[0] != kMissing)
            {
                ahead(m_text.data() + m_elements[e + kDistance].offset[0]);
            }
            const Element& recorded = m_elements[e];
            const char* pairs[2 * kKeyCount + 1];
            int n = 0;
            for (int i = 0; i < kKeyCount; ++i)
            {
                if (recorded.offset[i] != kMissing)
                {
                    pairs[n++] = kKeys[i];
                    pairs[n++] = m_text.data() + recorded.offset[i];
                }
            }
            pairs[n] = NULL;
            XMLAttributes attributes(pairs);
            reader.elementStart(element, attributes);
        }
    }

private:
    static constexpr int kKeyCount = 4;
    // md5 first: the look-ahead reads it.
    static constexpr const char* kKeys[kKeyCount] = {"md5", "origin", "name", "size"};
    static constexpr size_t kMissing = static_cast<size_t>(-1);

    struct Element
    {
        size_t offset[kKeyCount];
    };

    std::string m_text;
    std::vector<Element> m_elements;
};

// Below this size a manifest is read without the helper thread: its few entries take less than
// starting a thread does, and at start-up a thread's creation waits while the GL driver loads.
const unsigned long kThreadedManifestBytes = 64 * 1024;

// The helper of one manifest read. Listing a folder of thousands of files is the kernel's work,
// and so is most of writing a log line: the helper thread lists the two folders while expat reads
// the manifest, then writes the reader's log lines, in order, through CCLog while the reader goes
// on with the next entries. Whatever the helper has not started when the reader needs it done
// (it may not get a processor soon on a busy machine), the reader does itself; without a thread
// (a small manifest, or none could be started) the reader does it all.
class ManifestHelper
{
public:
    // `threaded` false: the reader does it all.
    ManifestHelper(Md5NameSet& writable, const std::string& writableFolder, Md5NameSet& rom,
                   const std::string& romFolder, bool threaded)
        : m_writable(writable), m_writableFolder(writableFolder), m_rom(rom), m_romFolder(romFolder)
    {
        if (!threaded)
        {
            return;
        }
        try
        {
            m_thread = std::thread(&ManifestHelper::run, this);
        }
        catch (const std::system_error&)
        {
        }
    }

    ~ManifestHelper() { finish(); }

    // Both folders are listed when it returns.
    void waitListed()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (claimListing(lock))
        {
            return;
        }
        m_changed.wait(lock, [this]() { return m_listing == kListed; });
    }

    // Queues one line, formatted as CCLog formats it (at most kMaxLogLen - 1 bytes kept).
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[kMaxLogLen];
        va_list ap;
        va_start(ap, format);
        int n = vsnprintf(line, sizeof(line), format, ap);
        va_end(ap);
        // The reader's formats have %s conversions only, which do not fail.
        if (n < 0)
        {
            line[0] = '\0';
            n = 0;
        }
        size_t length = std::min<size_t>(static_cast<size_t>(n), sizeof(line) - 1);
        if (!m_thread.joinable())
        {
            CCLog("%s", line);
            return;
        }
        m_filling.append(line, length + 1);
        if (++m_fillingLines == kLinesPerBatch)
        {
            publish();
        }
    }

    // Every line queued so far is written when it returns.
    void drain()
    {
        if (!m_thread.joinable())
        {
            return;
        }
        publish();
        std::unique_lock<std::mutex> lock(m_mutex);
        writeQueued(lock);
    }

    // Writes what is queued and ends the thread.
    void finish()
    {
        if (!m_thread.joinable())
        {
            return;
        }
        publish();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_closing = true;
            m_changed.notify_all();
            writeQueued(lock);
        }
        m_thread.join();
    }

private:
    ManifestHelper(const ManifestHelper&);
    ManifestHelper& operator=(const ManifestHelper&);

    static constexpr int kLinesPerBatch = 256;

    enum ListingState
    {
        kNotListed,
        kListing,
        kListed
    };

    // Lists the folders when nobody has begun to; true when this call did it.
    bool claimListing(std::unique_lock<std::mutex>& lock)
    {
        if (m_listing != kNotListed)
        {
            return false;
        }
        m_listing = kListing;
        lock.unlock();
        listFolder(m_writableFolder, m_writable);
        listFolder(m_romFolder, m_rom);
        lock.lock();
        m_listing = kListed;
        m_changed.notify_all();
        return true;
    }

    void publish()
    {
        if (m_fillingLines == 0)
        {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(m_filling));
        }
        m_changed.notify_all();
        m_filling = std::string();
        m_fillingLines = 0;
    }

    // Writes the oldest queued batch. One batch is written at a time, by either thread, so the
    // lines stay in order.
    void writeFront(std::unique_lock<std::mutex>& lock)
    {
        std::string batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        lock.unlock();
        for (const char* line = batch.data(); line < batch.data() + batch.size(); line += strlen(line) + 1)
        {
            CCLog("%s", line);
        }
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }

    // The reader's side: writes every queued batch that the helper has not taken.
    void writeQueued(std::unique_lock<std::mutex>& lock)
    {
        for (;;)
        {
            m_changed.wait(lock, [this]() { return !m_writing; });
            if (m_queue.empty())
            {
                return;
            }
            writeFront(lock);
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        claimListing(lock);
        for (;;)
        {
            m_changed.wait(lock, [this]() { return m_closing || (!m_queue.empty() && !m_writing); });
            if (m_closing)
            {
                return;
            }
            writeFront(lock);
        }
    }

    Md5NameSet& m_writable;
    const std::string& m_writableFolder;
    Md5NameSet& m_rom;
    const std::string& m_romFolder;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    ListingState m_listing = kNotListed;
    bool m_closing = false;
    bool m_writing = false;
    // Batches of NUL-terminated lines.
    std::deque<std::string> m_queue;
    // The batch being filled (reader's thread only).
    std::string m_filling;
    int m_fillingLines = 0;
};

} // namespace

struct CCFileUtilsPackage::Listing
{
    std::string writablePath;
    std::string romFolder;
    Md5NameSet writable;
    Md5NameSet rom;
    ManifestHelper* helper = nullptr;
};

namespace
{

// The manifest reader's log lines: through the helper while a manifest is read, so that they keep
// their order, else straight to CCLog.
template <typename... Args> void manifestLog(ManifestHelper* helper, const char* format, Args... args)
{
    if (helper)
    {
        helper->log(format, args...);
    }
    else
    {
        CCLog(format, args...);
    }
}

} // namespace

CCFileInfo::CCFileInfo() : isRom(false), size(0), verified(false) {}

CCFileInfo::CCFileInfo(bool rom, const std::string& fileName, const std::string& originPath,
                       const std::string& md5Name, unsigned long fileSize)
    : isRom(rom), name(fileName), origin(originPath), md5(md5Name), size(fileSize), verified(false)
{
}

FilePackageHandler::FilePackageHandler(CCFileUtilsPackage* owner) : m_pOwner(owner) {}

namespace
{

// An attribute every entry has; a missing one is logged by the attribute set and read as empty.
const char* requiredAttribute(const XMLAttributes& attributes, const char* name, ManifestHelper* helper)
{
    const char* value = attributes.find(name);
    if (value)
    {
        return value;
    }
    // The attribute set logs the missing name itself: the lines queued before it go first.
    if (helper)
    {
        helper->drain();
    }
    return attributes.getValue(name).c_str();
}

} // namespace

void FilePackageHandler::elementStart(const std::string& element, const XMLAttributes& attributes)
{
    if (element != "file")
    {
        return;
    }
    // Read straight from the parser's attributes: strings are made only for what the entry keeps.
    CCFileUtilsPackage::Listing* listing = m_pOwner->m_pListing;
    ManifestHelper* helper = listing ? listing->helper : nullptr;
    const char* md5 = requiredAttribute(attributes, "md5", helper);
    const char* origin = requiredAttribute(attributes, "origin", helper);
    const char* name = requiredAttribute(attributes, "name", helper);
    // Manifest fields never name a file outside the two folders: the md5 is joined to a folder, so
    // it must be a digest; the name is a key and the origin is read back by the loaders.
    Md5Key key;
    Md5Form form = readMd5(md5, strlen(md5), key);
    if (form == kNotMd5)
    {
        manifestLog(helper, "preload entry dropped, md5 is not 32 hex digits:%s [%s]", name, md5);
        return;
    }
    if (!isPlainFileName(name))
    {
        manifestLog(helper, "preload entry dropped, name is not a plain file name:%s", name);
        return;
    }
    if (!isContainedName(origin) && origin[0])
    {
        manifestLog(helper, "preload entry dropped, origin leaves the game:%s [%s]", name, origin);
        return;
    }
    unsigned long size = static_cast<unsigned int>(sizeAttribute(attributes.find("size"), 0));
    std::string md5Name(md5);
    bool isRom;
    if (listing ? listing->writable.contains(form, key, md5) : m_pOwner->manifestWritableExists(md5Name))
    {
        isRom = false;
    }
    else if (listing ? listing->rom.contains(form, key, md5) : m_pOwner->manifestRomExists(md5Name))
    {
        isRom = true;
    }
    else
    {
        manifestLog(helper, "file not exist in filesystem:%s", name);
        return;
    }

    // What addFile does, with the strings moved in rather than copied.
    std::pair<CCFileUtilsPackage::FileMap::iterator, bool> slot = m_pOwner->m_fileMap.try_emplace(name);
    CCFileInfo& info = slot.first->second;
    info.isRom = isRom;
    info.name = slot.first->first;
    info.origin = origin;
    info.md5 = std::move(md5Name);
    info.size = size;
    info.verified = false;

    if (isRom)
    {
        manifestLog(helper, "preload file : %s", name);
    }
    else if (listing)
    {
        manifestLog(helper, "preload file : %s%s", listing->writablePath.c_str(), name);
    }
    else
    {
        manifestLog(helper, "preload file : %s%s", m_pOwner->getWritablePath().c_str(), name);
    }
}

CCFileUtilsPackage::CCFileUtilsPackage() : m_pListing(NULL)
{
    // The bundle is where the file utilities installed before were told the resources are.
    std::string root;
    if (s_sharedFileUtils && s_sharedFileUtils != this)
    {
        root = s_sharedFileUtils->getDefaultResourceRootPath();
    }
    setDefaultResourceRootPath(root);
    init();
}

CCFileUtilsPackage::~CCFileUtilsPackage() {}

bool CCFileUtilsPackage::init()
{
    // First, so that the log lines below find the writable folder through the shared object.
    CCFileUtils::setSharedFileUtils(this);
    m_strResourceDir = kResourceDirectory;
    if (m_strDefaultResRootPath.empty())
    {
        // A full purge emptied the engine's root; the bundle stays where it was.
        CCFileUtils::setDefaultResourceRootPath(m_strBundlePath + m_strResourceDir);
    }

    unsigned long size = 0;
    unsigned char* data = getWritableFileData(kManifestName, allocateBytes, &size);
    if (data)
    {
        // A downloaded manifest that does not parse (a broken update) must not replace the
        // bundle's intact one.
        unscrambleBuffer(data, size);
        std::string error;
        if (parseManifest(reinterpret_cast<const char*>(data), size, true, &error))
        {
            delete[] data;
            return true;
        }
        CCLog("E: %s%s does not parse (%s); using the bundle's manifest", getWritablePath().c_str(),
              kManifestName, error.c_str());
        delete[] data;
        data = NULL;
    }
    {
        data = getRomFileData(kManifestName, allocateBytes, &size);
        if (!data)
        {
            CCLog("找不到preload.xml文件，无法启动客户端更新");
            return true;
        }
        unscrambleBuffer(data, size);
        CCLog("开始解析preload.xml");
    }
    // The bundle's manifest that breaks off keeps the entries read before the error.
    std::string error;
    if (!parseManifest(reinterpret_cast<const char*>(data), size, false, &error))
    {
        CCLog("E: %s%s%s does not parse (%s)", m_strBundlePath.c_str(), m_strResourceDir.c_str(), kManifestName,
              error.c_str());
    }
    delete[] data;
    return true;
}

bool CCFileUtilsPackage::parseManifest(const char* data, unsigned long length, bool wholeOrNothing,
                                       std::string* error)
{
    if (!data || length > static_cast<unsigned long>(INT_MAX))
    {
        return false;
    }
    Listing listing;
    listing.writablePath = getWritablePath();
    listing.romFolder = withSlash(m_strBundlePath + m_strResourceDir);

    // The helper lists the folders while expat reads the manifest into a record; the entries are
    // then checked, stored and logged in manifest order, the helper writing the log lines. What
    // was read before a syntax error is kept, as when entries were taken during the parse.
    ManifestHelper helper(listing.writable, listing.writablePath, listing.rom, listing.romFolder,
                          length >= kThreadedManifestBytes);
    ManifestRecorder recorder(length);
    ExpatParser parser;
    std::string parseError;
    bool ok = parser.parseXMLData(recorder, data, static_cast<int>(length), &parseError);
    helper.waitListed();
    if (!ok)
    {
        if (error)
        {
            *error = parseError;
        }
        if (wholeOrNothing)
        {
            helper.finish();
            return false;
        }
    }

    struct ListingScope
    {
        CCFileUtilsPackage* owner;
        ~ListingScope() { owner->m_pListing = NULL; }
    } scope = {this};
    listing.helper = &helper;
    m_pListing = &listing;

    FilePackageHandler handler(this);
    recorder.replay(handler,
                    [&listing](const char* md5)
                    {
                        Md5Key key;
                        Md5Form form = readMd5(md5, strlen(md5), key);
                        listing.writable.prefetch(form, key);
                        listing.rom.prefetch(form, key);
                    });
    // Every line is written before the read returns.
    helper.finish();
    return ok;
}

bool CCFileUtilsPackage::manifestWritableExists(const std::string& name)
{
    return m_pListing ? m_pListing->writable.contains(name) : isWritableFileExist(name.c_str());
}

bool CCFileUtilsPackage::manifestRomExists(const std::string& name)
{
    return m_pListing ? m_pListing->rom.contains(name) : isRomFileExist(name.c_str());
}

void CCFileUtilsPackage::purgeAllCachedEntries()
{
    CCFileUtils::purgeAllCachedEntries();
    m_fileMap.clear();
}

void CCFileUtilsPackage::addFile(bool isRom, const std::string& origin, const std::string& name,
                                 const std::string& md5, unsigned long size)
{
    CCFileInfo& info = m_fileMap[name];
    info.isRom = isRom;
    info.name = name;
    info.origin = origin;
    info.md5 = md5;
    info.size = size;
    info.verified = false;
}

CCFileUtilsPackage::FileMap::iterator CCFileUtilsPackage::findEntry(const char* path)
{
    std::string directory;
    std::string fileName;
    splitPath(path ? path : "", directory, fileName);
    return m_fileMap.find(fileName);
}

const CCFileInfo* CCFileUtilsPackage::findFileInfo(const std::string& path) const
{
    std::string directory;
    std::string fileName;
    splitPath(path, directory, fileName);
    FileMap::const_iterator it = m_fileMap.find(fileName);
    return it == m_fileMap.end() ? NULL : &it->second;
}

unsigned char* CCFileUtilsPackage::getFileData(const char* pszFileName, const char* pszMode,
                                               unsigned long* pSize)
{
    if (pszFileName && pszFileName[0] == '/')
    {
        unsigned char* data = NULL;
        unsigned long size = 0;
        ReadStatus status = readWholeFile(pszFileName, pszMode ? pszMode : "rb", allocateBytes, &data, &size);
        if (status == kReadTooLarge)
        {
            CCLog("file too large to read:%s", pszFileName);
            return NULL;
        }
        if (status != kReadOk)
        {
            CCLog("normal file not found:%s", pszFileName);
            return NULL;
        }
        if (pSize)
        {
            *pSize = size;
        }
        return data;
    }

    FileMap::iterator it = findEntry(pszFileName);
    if (it == m_fileMap.end())
    {
        CCLog("file not found:%s", pszFileName ? pszFileName : "");
        return NULL;
    }

    unsigned long size = 0;
    unsigned char* data = NULL;
    if (it->second.isRom)
    {
        data = getRomFileData(it->second.md5.c_str(), allocateBytes, &size);
        if (data)
        {
            unscrambleBuffer(data, size);
        }
    }
    else
    {
        data = readWritableEntry(it, &size);
    }
    if (pSize)
    {
        *pSize = data ? size : 0;
    }
    return data;
}

unsigned char* CCFileUtilsPackage::readWritableEntry(FileMap::iterator it, unsigned long* pSize)
{
    CCFileInfo& info = it->second;
    unsigned long size = 0;
    unsigned char* data = getWritableFileData(info.md5.c_str(), allocateBytes, &size);
    if (!data)
    {
        // The folder was chosen when the manifest was read; the reader has logged.
        return NULL;
    }
    unscrambleBuffer(data, size);
    std::string reason;
    if (info.verified || writableCopyMatches(info, data, size, reason))
    {
        info.verified = true;
        *pSize = size;
        return data;
    }
    delete[] data;

    // A damaged or foreign download is never used: the bundle's copy stands in, else the entry goes.
    if (isRomFileExist(info.md5.c_str()))
    {
        CCLog("writable copy of %s rejected (%s), the bundle copy is used", info.name.c_str(),
              reason.c_str());
        info.isRom = true;
        info.verified = true;
        data = getRomFileData(info.md5.c_str(), allocateBytes, &size);
        if (data)
        {
            unscrambleBuffer(data, size);
            *pSize = size;
        }
        return data;
    }
    CCLog("writable copy of %s rejected (%s), entry dropped", info.name.c_str(), reason.c_str());
    m_fileMap.erase(it);
    return NULL;
}

bool CCFileUtilsPackage::writableCopyMatches(const CCFileInfo& info, const unsigned char* data,
                                             unsigned long length, std::string& reason)
{
    if (info.size != 0 && info.size != length)
    {
        char text[96];
        snprintf(text, sizeof(text), "length %lu, manifest says %lu", length, info.size);
        reason = text;
        return false;
    }
    if (isVerifyWritableMd5())
    {
        Poco::MD5Engine engine;
        engine.update(data, length);
        if (Poco::DigestEngine::digestToHex(engine.digest()) != lowercase(info.md5))
        {
            reason = "content does not match its md5";
            return false;
        }
    }
    return true;
}

std::string CCFileUtilsPackage::fullPathForFilename(const char* pszFileName)
{
    if (!pszFileName)
    {
        return "";
    }
    FileMap::iterator it = findEntry(pszFileName);
    return it == m_fileMap.end() ? std::string(pszFileName) : it->second.origin;
}

void CCFileUtilsPackage::loadFilenameLookupDictionaryFromFile(const char* filename) {}

void CCFileUtilsPackage::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict) {}

const char* CCFileUtilsPackage::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile)
{
    FileMap::iterator it = findEntry(pszFilename);
    return it == m_fileMap.end() ? "" : it->second.origin.c_str();
}

void CCFileUtilsPackage::setSearchPaths(const std::vector<std::string>& searchPaths) {}

void CCFileUtilsPackage::addSearchPath(const char* path) {}

bool CCFileUtilsPackage::isFileExist(const std::string& strFilePath)
{
    return findFileInfo(strFilePath) != NULL;
}

std::string CCFileUtilsPackage::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                                   const std::string& strFilename)
{
    std::string path =
        (!strDirectory.empty() && strDirectory[0] == '/' ? strDirectory : m_strBundlePath + strDirectory) +
        strFilename;
    return pathExists(path) ? path : "";
}

void CCFileUtilsPackage::setDefaultResourceRootPath(const std::string& path)
{
    std::string root = path;
    if (root.empty() || root[0] != '/')
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
        {
            root = withSlash(cwd) + root;
        }
    }
    while (root.size() > 1 && root[root.size() - 1] == '/')
    {
        root.erase(root.size() - 1);
    }
    // GAME/assets names the bundle GAME; any other folder is taken as the bundle itself.
    std::string directory;
    std::string last;
    splitPath(root, directory, last);
    m_strBundlePath = last == "assets" ? directory : withSlash(root);
    CCFileUtils::setDefaultResourceRootPath(m_strBundlePath + kResourceDirectory);
}

CCDictionary* CCFileUtilsPackage::createCCDictionaryWithContentsOfFile(const std::string& filename)
{
    std::string fullPath = fullPathForFilename(filename.c_str());
    CCDictMaker maker;
    return maker.dictionaryWithContentsOfFile(fullPath.c_str());
}

CCArray* CCFileUtilsPackage::createCCArrayWithContentsOfFile(const std::string& filename)
{
    std::string fullPath = fullPathForFilename(filename.c_str());
    CCDictMaker maker;
    return maker.arrayWithContentsOfFile(fullPath.c_str());
}

bool CCFileUtilsPackage::isRomFileExist(const char* name)
{
    if (!isContainedName(name))
    {
        return false;
    }
    return isRegularFile(m_strBundlePath + m_strResourceDir + name);
}

unsigned char* CCFileUtilsPackage::getRomFileData(const char* name, void* (*allocate)(int),
                                                  unsigned long* size)
{
    unsigned char* data = NULL;
    unsigned long length = 0;
    ReadStatus status = kReadOpenFailed;
    if (isContainedName(name))
    {
        status = readWholeFile(m_strBundlePath + m_strResourceDir + name, "rb", allocate, &data, &length);
    }
    if (status == kReadTooLarge)
    {
        CCLog("file too large to read:%s", name ? name : "");
        return NULL;
    }
    if (status != kReadOk)
    {
        CCLog("rom file not found:%s", name ? name : "");
        return NULL;
    }
    if (size)
    {
        *size = length;
    }
    return data;
}

bool CCFileUtilsPackage::isWritableFileExist(const char* name)
{
    if (!isContainedName(name))
    {
        return false;
    }
    return isRegularFile(getWritablePath() + name);
}

unsigned char* CCFileUtilsPackage::getWritableFileData(const char* name, void* (*allocate)(int),
                                                       unsigned long* size)
{
    std::string folder = getWritablePath();
    unsigned char* data = NULL;
    unsigned long length = 0;
    ReadStatus status = kReadOpenFailed;
    errno = EINVAL;
    if (isContainedName(name))
    {
        status = readWholeFile(folder + name, "rb", allocate, &data, &length);
    }
    if (status == kReadTooLarge)
    {
        CCLog("file too large to read:%s%s", folder.c_str(), name ? name : "");
        return NULL;
    }
    if (status != kReadOk)
    {
        CCLog("writable file open failed[%s]:%s%s", strerror(errno), folder.c_str(), name ? name : "");
        return NULL;
    }
    if (size)
    {
        *size = length;
    }
    return data;
}

void CCFileUtilsPackage::setVerifyWritableMd5(bool verify)
{
    s_verifyMd5 = verify ? 1 : 0;
}

void CCFileUtilsPackage::useDefaultVerifyWritableMd5()
{
    s_verifyMd5 = -1;
}

bool CCFileUtilsPackage::isVerifyWritableMd5()
{
    if (s_verifyMd5 >= 0)
    {
        return s_verifyMd5 != 0;
    }
    const char* text = getenv(kVerifyVariable);
    return !(text && strcmp(text, "0") == 0);
}

void* CCFileUtilsPackage::allocateBytes(int length)
{
    return length < 0 ? NULL : new (std::nothrow) unsigned char[static_cast<size_t>(length)];
}

NS_CC_END
