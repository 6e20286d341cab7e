#include "CCFileUtilsPackage.h"

#include "CCCommon.h"
#include "PackageScramble.h"
#include "StringUtil.h"
#include "support/CCPlistParser.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <new>
#include <sys/stat.h>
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
    FILE* fp = fopen(path.c_str(), mode);
    if (!fp)
    {
        return kReadOpenFailed;
    }
    struct stat st;
    if (fstat(fileno(fp), &st) != 0)
    {
        int error = errno;
        fclose(fp);
        errno = error;
        return kReadOpenFailed;
    }
    if (!S_ISREG(st.st_mode))
    {
        // A folder opens on Linux; only a regular file has a length to read.
        fclose(fp);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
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
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

bool isMd5Text(const std::string& md5)
{
    if (md5.size() != 32)
    {
        return false;
    }
    for (char ch : md5)
    {
        if (!isxdigit(static_cast<unsigned char>(ch)))
        {
            return false;
        }
    }
    return true;
}

// The size attribute read as XMLAttributes::getValueAsInteger reads it (leading white space, an
// optional sign, the digits up to the first other character; no number or an overflow gives the
// default), without building a string stream for each of thousands of entries.
int sizeAttribute(const XMLAttributes& attributes, int def)
{
    if (!attributes.exists("size"))
    {
        return def;
    }
    const std::string& text = attributes.getValue("size");
    size_t i = 0;
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i])))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isdigit(static_cast<unsigned char>(text[i])))
    {
        return def;
    }
    long long value = 0;
    for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        value = value * 10 + (text[i] - '0');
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
// open-addressing table, so a test is one probe into a few hundred KiB; other hex names go to a
// plain set. Names that are no md5 text are never asked for and are not kept.
class Md5NameSet
{
public:
    void insert(const char* name, size_t length)
    {
        uint64_t key[2];
        if (length != 32)
        {
            return;
        }
        if (!pack(name, key))
        {
            if (isMd5Text(std::string(name, length)))
            {
                m_others.insert(std::string(name, length));
            }
            return;
        }
        if ((m_count + 1) * 2 > m_slots.size())
        {
            grow();
        }
        place(key);
    }

    bool contains(const std::string& name) const
    {
        uint64_t key[2];
        if (name.size() != 32 || !pack(name.data(), key))
        {
            return m_others.count(name) != 0;
        }
        if (m_slots.empty())
        {
            return false;
        }
        size_t mask = m_slots.size() - 1;
        for (size_t i = static_cast<size_t>(key[1]) & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = m_slots[i];
            if (!slot.used)
            {
                return false;
            }
            if (slot.key[0] == key[0] && slot.key[1] == key[1])
            {
                return true;
            }
        }
    }

private:
    struct Slot
    {
        uint64_t key[2];
        bool used;
    };

    // 32 lowercase hex digits to 128 bits; false for anything else.
    static bool pack(const char* text, uint64_t key[2])
    {
        key[0] = key[1] = 0;
        for (int i = 0; i < 32; ++i)
        {
            char ch = text[i];
            uint64_t nibble;
            if (ch >= '0' && ch <= '9')
            {
                nibble = static_cast<uint64_t>(ch - '0');
            }
            else if (ch >= 'a' && ch <= 'f')
            {
                nibble = static_cast<uint64_t>(ch - 'a' + 10);
            }
            else
            {
                return false;
            }
            key[i / 16] = (key[i / 16] << 4) | nibble;
        }
        return true;
    }

    void place(const uint64_t key[2])
    {
        size_t mask = m_slots.size() - 1;
        for (size_t i = static_cast<size_t>(key[1]) & mask;; i = (i + 1) & mask)
        {
            Slot& slot = m_slots[i];
            if (!slot.used)
            {
                slot.key[0] = key[0];
                slot.key[1] = key[1];
                slot.used = true;
                ++m_count;
                return;
            }
            if (slot.key[0] == key[0] && slot.key[1] == key[1])
            {
                return;
            }
        }
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot());
        m_count = 0;
        for (const Slot& slot : old)
        {
            if (slot.used)
            {
                place(slot.key);
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    std::unordered_set<std::string> m_others;
};

// Regular files of a folder (links followed). Missing folders list nothing.
void listFolder(const std::string& folder, Md5NameSet& names)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
    {
        return;
    }
    while (struct dirent* entry = readdir(dir))
    {
        size_t length = strlen(entry->d_name);
        if (length != 32)
        {
            continue;
        }
        if (entry->d_type == DT_REG)
        {
            names.insert(entry->d_name, length);
        }
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat st;
            if (stat((folder + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            {
                names.insert(entry->d_name, length);
            }
        }
    }
    closedir(dir);
}

std::string withSlash(const std::string& path)
{
    return !path.empty() && path[path.size() - 1] != '/' ? path + "/" : path;
}

} // namespace

struct CCFileUtilsPackage::Listing
{
    std::string writablePath;
    Md5NameSet writable;
    Md5NameSet rom;
};

CCFileInfo::CCFileInfo() : isRom(false), size(0), verified(false) {}

CCFileInfo::CCFileInfo(bool rom, const std::string& fileName, const std::string& originPath,
                       const std::string& md5Name, unsigned long fileSize)
    : isRom(rom), name(fileName), origin(originPath), md5(md5Name), size(fileSize), verified(false)
{
}

FilePackageHandler::FilePackageHandler(CCFileUtilsPackage* owner) : m_pOwner(owner) {}

void FilePackageHandler::elementStart(const std::string& element, const XMLAttributes& attributes)
{
    if (element != "file")
    {
        return;
    }
    const std::string& md5 = attributes.getValue("md5");
    const std::string& origin = attributes.getValue("origin");
    const std::string& name = attributes.getValue("name");
    // Manifest fields never name a file outside the two folders: the md5 is joined to a folder, so
    // it must be a digest; the name is a key and the origin is read back by the loaders.
    if (!isMd5Text(md5))
    {
        CCLog("preload entry dropped, md5 is not 32 hex digits:%s [%s]", name.c_str(), md5.c_str());
        return;
    }
    if (!isPlainFileName(name))
    {
        CCLog("preload entry dropped, name is not a plain file name:%s", name.c_str());
        return;
    }
    if (!isContainedName(origin.c_str()) && !origin.empty())
    {
        CCLog("preload entry dropped, origin leaves the game:%s [%s]", name.c_str(), origin.c_str());
        return;
    }
    unsigned long size = static_cast<unsigned int>(sizeAttribute(attributes, 0));
    if (m_pOwner->manifestWritableExists(md5))
    {
        m_pOwner->addFile(false, origin, name, md5, size);
        std::string path =
            (m_pOwner->m_pListing ? m_pOwner->m_pListing->writablePath : m_pOwner->getWritablePath()) + name;
        CCLog("preload file : %s", path.c_str());
    }
    else if (m_pOwner->manifestRomExists(md5))
    {
        m_pOwner->addFile(true, origin, name, md5, size);
        CCLog("preload file : %s", name.c_str());
    }
    else
    {
        CCLog("file not exist in filesystem:%s", name.c_str());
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
    if (!data)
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
    else
    {
        unscrambleBuffer(data, size);
    }
    // A manifest that breaks off keeps the entries read before the error.
    parseManifest(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return true;
}

bool CCFileUtilsPackage::parseManifest(const char* data, unsigned long length)
{
    if (!data || length > static_cast<unsigned long>(INT_MAX))
    {
        return false;
    }
    Listing listing;
    listing.writablePath = getWritablePath();
    listFolder(listing.writablePath, listing.writable);
    listFolder(withSlash(m_strBundlePath + m_strResourceDir), listing.rom);

    struct ListingScope
    {
        CCFileUtilsPackage* owner;
        ~ListingScope() { owner->m_pListing = NULL; }
    } scope = {this};
    m_pListing = &listing;

    FilePackageHandler handler(this);
    ExpatParser parser;
    return parser.parseXMLData(handler, data, static_cast<int>(length));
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
    FILE* fp = fopen((m_strBundlePath + m_strResourceDir + name).c_str(), "rb");
    if (!fp)
    {
        return false;
    }
    fclose(fp);
    return true;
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
    FILE* fp = fopen((getWritablePath() + name).c_str(), "rb");
    if (!fp)
    {
        return false;
    }
    fclose(fp);
    return true;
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
