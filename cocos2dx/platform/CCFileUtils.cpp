/*
 * Finds resource files and reads them. A name first goes through an optional lookup dictionary,
 * then through every search path combined with every resolution directory, and the first existing
 * file is cached under the name as asked. The shared instance is built lazily under a recursive
 * mutex, and s_pCreating hands the half-built instance to calls made from its own init(), such as
 * a log line asking for the writable folder. Every change to search paths, resolution orders, root
 * or lookup dictionary clears the path cache. The writable folder is also kept process-wide, so
 * replacement instances inherit it. Zip members are read by parsing the archive's central
 * directory and inflating with zlib.
 */
#include "CCFileUtils.h"
#include "CCCommon.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "support/CCPlistParser.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zlib.h>

NS_CC_BEGIN

CCFileUtils* CCFileUtils::s_sharedFileUtils = NULL;

namespace
{
// Guards creation and replacement of the shared instance. Recursive because creating it may log,
// and the first log line asks the shared instance for the writable folder on the same thread.
std::recursive_mutex& sharedMutex()
{
    // Constructed on first use, so it is ready even for calls made during static initialization.
    static std::recursive_mutex s_mutex;
    return s_mutex;
}
// The instance under construction, handed out to calls made from inside its own init().
CCFileUtils* s_pCreating = NULL;

// The process-wide writable folder chosen by the application; new instances start from it.
std::mutex s_writableMutex;
// Written by setWritablePath and read by each constructor; empty means the default folder under
// the user data root.
std::string s_strDefaultWritablePath;

std::string withTrailingSlash(const std::string& path)
{
    // Empty stays empty, so an empty resolution directory or path keeps meaning none; 'hd' becomes
    // 'hd/'.
    if (!path.empty() && path[path.length() - 1] != '/')
    {
        return path + "/";
    }
    return path;
}

// mkdir -p; true when the folder exists afterwards.
bool makeDirectories(const std::string& path)
{
    if (path.empty())
    {
        return false;
    }
    // Creates each prefix that ends before a slash, then the whole path: '/a/b/' makes '/a',
    // '/a/b' and '/a/b/'. The search starts at pos + 1, so the root slash is never treated as a
    // prefix of its own.
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos)
    {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
        {
            continue;
        }
        // An existing entry (EEXIST) is accepted and any other failure stops at once; EEXIST also
        // covers a plain file of that name, which the final stat rejects.
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
        {
            return false;
        }
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

CCFileUtils* CCFileUtils::sharedFileUtils()
{
    std::lock_guard<std::recursive_mutex> lock(sharedMutex());
    // The lock is recursive, so a re-entrant call from the same thread reaches the checks below;
    // other threads wait until creation finishes.
    if (s_sharedFileUtils)
    {
        return s_sharedFileUtils;
    }
    // Re-entered during init(), for example by a log line asking for the writable folder: the
    // half-built instance is returned instead of a second one being built.
    if (s_pCreating)
    {
        return s_pCreating;
    }
    s_pCreating = new CCFileUtils();
    // Published only after init() returns, so other threads, which wait on the lock, never see an
    // instance still being set up.
    s_pCreating->init();
    s_sharedFileUtils = s_pCreating;
    s_pCreating = NULL;
    return s_sharedFileUtils;
}

void CCFileUtils::purgeFileUtils()
{
    std::lock_guard<std::recursive_mutex> lock(sharedMutex());
    // The next sharedFileUtils() builds a fresh instance, which starts from the process-wide
    // writable path.
    CCFileUtils* pOld = s_sharedFileUtils;
    s_sharedFileUtils = NULL;
    delete pOld;
}

void CCFileUtils::setSharedFileUtils(CCFileUtils* pFileUtils)
{
    std::lock_guard<std::recursive_mutex> lock(sharedMutex());
    CCFileUtils* pOld = s_sharedFileUtils;
    s_sharedFileUtils = pFileUtils;
    // Takes ownership of the new instance; passing the current one again does not delete it.
    if (pOld != pFileUtils)
    {
        delete pOld;
    }
}

std::string CCFileUtils::getUserDataRoot()
{
    std::string root;
    const char* pszXdg = getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is absolute. Otherwise HOME is used, then the password
    // entry, then /tmp; HOME=/home/u gives /home/u/.local/share/ plus the program folder.
    if (pszXdg && pszXdg[0] == '/')
    {
        root = pszXdg;
    }
    else
    {
        const char* pszHome = getenv("HOME");
        if (!pszHome || !pszHome[0])
        {
            struct passwd* pw = getpwuid(getuid());
            pszHome = pw ? pw->pw_dir : NULL;
        }
        root = std::string(pszHome && pszHome[0] ? pszHome : "/tmp") + "/.local/share";
    }
    return withTrailingSlash(root) + "kestrel/";
}

CCFileUtils::CCFileUtils() : m_pFilenameLookupDict(NULL), m_bPopupNotify(true)
{
    std::lock_guard<std::mutex> lock(s_writableMutex);
    // Each instance starts from the folder last set by any instance, so a purge does not lose it.
    m_strWritablePath = s_strDefaultWritablePath;
}

CCFileUtils::~CCFileUtils()
{
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
}

bool CCFileUtils::init()
{
    // The resource root is still empty here, so both lists start with one empty entry, and names
    // resolve against the current directory until a root is set.
    if (m_searchPathArray.empty())
    {
        m_searchPathArray.push_back(m_strDefaultResRootPath);
    }
    if (m_searchResolutionsOrderArray.empty())
    {
        m_searchResolutionsOrderArray.push_back("");
    }
    return true;
}

void CCFileUtils::purgeCachedEntries()
{
    m_fullPathCache.clear();
}

void CCFileUtils::purgeAllCachedEntries()
{
    // Unlike purgeCachedEntries, this also drops the search lists and the root; after it, every
    // relative lookup finds nothing and returns the name unchanged.
    CC_SAFE_RELEASE_NULL(m_pFilenameLookupDict);
    m_searchResolutionsOrderArray.clear();
    m_searchPathArray.clear();
    m_strDefaultResRootPath.clear();
    m_fullPathCache.clear();
}

unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize)
{
    unsigned long uSize = 0;
    unsigned char* pBuffer = NULL;
    do
    {
        // A NULL or empty name, or no mode, gives NULL with size 0.
        CC_BREAK_IF(!pszFileName || !pszFileName[0] || !pszMode);
        std::string fullPath = fullPathForFilename(pszFileName);
        FILE* fp = fopen(fullPath.c_str(), pszMode);
        CC_BREAK_IF(!fp);
        // A folder opens too on Linux; only regular files have a length worth reading.
        struct stat st;
        if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode))
        {
            fclose(fp);
            break;
        }
        unsigned long uLength = (unsigned long)st.st_size;
        // A zero-length file still gets a one-byte buffer, so it returns non-NULL with size 0 and
        // is told apart from failure; the buffer comes from new[] and the caller releases it with
        // delete[].
        pBuffer = new unsigned char[uLength ? uLength : 1];
        // The size is what fread returned, which can be less than the stat length if the file
        // shrank in between.
        uSize = (unsigned long)fread(pBuffer, 1, uLength, fp);
        fclose(fp);
    } while (0);

    if (pSize)
    {
        *pSize = uSize;
    }
    if (!pBuffer)
    {
        std::string msg = "Get data from file(";
        msg.append(pszFileName ? pszFileName : "").append(") failed!");
        // Only failure is logged, and the name goes through %s, so it is never read as a format.
        CCLOG("%s", msg.c_str());
    }
    return pBuffer;
}

namespace
{
unsigned int readLE16(const unsigned char* p)
{
    // Zip fields are little-endian; they are read byte by byte, independent of host byte order.
    return (unsigned int)p[0] | ((unsigned int)p[1] << 8);
}

unsigned long readLE32(const unsigned char* p)
{
    return (unsigned long)p[0] | ((unsigned long)p[1] << 8) | ((unsigned long)p[2] << 16) |
           ((unsigned long)p[3] << 24);
}

// Reads exactly n bytes at offset; false on a short read.
bool readAt(FILE* fp, long offset, unsigned char* pDest, size_t n)
{
    // Seeks from the start each time, so no call depends on earlier reads.
    return fseek(fp, offset, SEEK_SET) == 0 && fread(pDest, 1, n, fp) == n;
}

// One member of a zip archive, stored or deflated; NULL when it is missing or damaged.
unsigned char* readZipMember(FILE* fp, const std::string& name, unsigned long* pSize)
{
    if (fseek(fp, 0, SEEK_END) != 0)
        return NULL;
    long fileSize = ftell(fp);
    // 22 bytes is the smallest end-of-central-directory record, so a shorter file cannot be an
    // archive.
    if (fileSize < 22)
        return NULL;

    // The end-of-central-directory record sits in the last 22 + 65535 bytes.
    long tailSize = fileSize < 22 + 65535 ? fileSize : 22 + 65535;
    std::string tail((size_t)tailSize, '\0');
    if (!readAt(fp, fileSize - tailSize, (unsigned char*)&tail[0], (size_t)tailSize))
        return NULL;
    const unsigned char* t = (const unsigned char*)tail.data();
    long eocd = -1;
    // Scans backwards from the last place a whole record fits, so the signature closest to the end
    // of the file is taken.
    for (long i = tailSize - 22; i >= 0; --i)
    {
        if (readLE32(t + i) == 0x06054b50UL)
        {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return NULL;
    // Entry count, directory size and directory offset come from the record; the directory must
    // lie wholly inside the file.
    unsigned int entries = readLE16(t + eocd + 10);
    unsigned long cdSize = readLE32(t + eocd + 12);
    unsigned long cdOffset = readLE32(t + eocd + 16);
    if (cdOffset + cdSize > (unsigned long)fileSize)
        return NULL;

    std::string cd((size_t)cdSize, '\0');
    if (cdSize && !readAt(fp, (long)cdOffset, (unsigned char*)&cd[0], (size_t)cdSize))
        return NULL;
    const unsigned char* c = (const unsigned char*)cd.data();
    size_t pos = 0;
    for (unsigned int e = 0; e < entries; ++e)
    {
        // Each central entry is a 46-byte fixed part followed by its name, extra field and
        // comment; a short entry or a wrong signature counts as damage.
        if (pos + 46 > cd.size() || readLE32(c + pos) != 0x02014b50UL)
            return NULL;
        unsigned int method = readLE16(c + pos + 10);
        unsigned long compSize = readLE32(c + pos + 20);
        unsigned long plainSize = readLE32(c + pos + 24);
        unsigned int nameLen = readLE16(c + pos + 28);
        unsigned int extraLen = readLE16(c + pos + 30);
        unsigned int commentLen = readLE16(c + pos + 32);
        unsigned long localOffset = readLE32(c + pos + 42);
        if (pos + 46 + nameLen > cd.size())
            return NULL;
        std::string entryName((const char*)c + pos + 46, nameLen);
        pos += 46 + nameLen + extraLen + commentLen;
        // Names match byte for byte, folder prefix and case included; the first match decides,
        // even when it turns out unreadable.
        if (entryName != name)
            continue;

        unsigned char local[30];
        if (!readAt(fp, (long)localOffset, local, 30) || readLE32(local) != 0x04034b50UL)
            return NULL;
        // The data offset uses the local header's own name and extra lengths, which may differ
        // from the central copy. A header at 100 with a 9-byte name and a 4-byte extra puts the
        // data at 100 + 30 + 9 + 4 = 143.
        unsigned long dataOffset = localOffset + 30 + readLE16(local + 26) + readLE16(local + 28);
        if (dataOffset + compSize > (unsigned long)fileSize)
            return NULL;
        std::string comp((size_t)compSize, '\0');
        if (compSize && !readAt(fp, (long)dataOffset, (unsigned char*)&comp[0], (size_t)compSize))
            return NULL;

        // Sized from the recorded uncompressed size (one byte when that is zero), so the copy or
        // inflate below must fill it exactly.
        unsigned char* pOut = new unsigned char[plainSize ? plainSize : 1];
        // Method 0 is stored data, copied only when both sizes agree; method 8 is raw deflate; any
        // other method gives NULL.
        if (method == 0 && compSize == plainSize)
        {
            memcpy(pOut, comp.data(), plainSize);
        }
        else if (method == 8)
        {
            z_stream zs;
            memset(&zs, 0, sizeof(zs));
            // Negative window bits tell zlib the stream has no zlib header or checksum, as in zip
            // members.
            if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
            {
                delete[] pOut;
                return NULL;
            }
            zs.next_in = (Bytef*)comp.data();
            zs.avail_in = (uInt)compSize;
            zs.next_out = pOut;
            zs.avail_out = (uInt)plainSize;
            int ret = inflate(&zs, Z_FINISH);
            // A single call with Z_FINISH: success needs the end of the stream and exactly
            // plainSize bytes out.
            bool bOk = ret == Z_STREAM_END && zs.total_out == plainSize;
            inflateEnd(&zs);
            if (!bOk)
            {
                delete[] pOut;
                return NULL;
            }
        }
        else
        {
            delete[] pOut;
            return NULL;
        }
        *pSize = plainSize;
        return pOut;
    }
    return NULL;
}
} // namespace

unsigned char* CCFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize)
{
    unsigned long uSize = 0;
    unsigned char* pBuffer = NULL;
    if (pszZipFilePath && pszFileName)
    {
        FILE* fp = fopen(pszZipFilePath, "rb");
        if (fp)
        {
            // The archive is opened and parsed again on every call; nothing about it is kept.
            pBuffer = readZipMember(fp, pszFileName, &uSize);
            fclose(fp);
        }
    }
    if (pSize)
    {
        *pSize = uSize;
    }
    return pBuffer;
}

std::string CCFileUtils::getNewFilename(const char* pszFileName)
{
    // The lookup dictionary maps a requested name to another; no entry, a non-string value or an
    // empty string keeps the name as given.
    CCString* pFound =
        m_pFilenameLookupDict
            ? dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(std::string(pszFileName)))
            : NULL;
    if (!pFound || pFound->length() == 0)
    {
        return pszFileName;
    }
    return pFound->getCString();
}

std::string CCFileUtils::getPathForFilename(const std::string& filename,
                                            const std::string& resolutionDirectory,
                                            const std::string& searchPath)
{
    std::string file = filename;
    std::string file_path = "";
    // Splits off the folder part so the resolution directory goes between it and the file name:
    // 'ui/btn.png' with 'hd/' under '/res/' gives '/res/ui/hd/btn.png'.
    size_t pos = filename.find_last_of("/");
    if (pos != std::string::npos)
    {
        file_path = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    // searchPath + file_path + resolutionDirectory + file
    std::string path = searchPath;
    path += file_path;
    path += resolutionDirectory;
    return getFullPathForDirectoryAndFilename(path, file);
}

std::string CCFileUtils::fullPathForFilename(const char* pszFileName)
{
    if (!pszFileName)
    {
        return "";
    }
    std::string strFileName = pszFileName;
    if (isAbsolutePath(strFileName))
    {
        // Absolute names come back as they are, without checking the file or touching the cache.
        return strFileName;
    }

    std::map<std::string, std::string>::iterator cacheIter = m_fullPathCache.find(strFileName);
    if (cacheIter != m_fullPathCache.end())
    {
        return cacheIter->second;
    }

    std::string newFilename = getNewFilename(pszFileName);
    // Search paths form the outer loop and resolution directories the inner one. With paths '/a/'
    // and '/b/' and orders 'hd/' and '', the name 'x.png' tries /a/hd/x.png, /a/x.png,
    // /b/hd/x.png, then /b/x.png.
    for (size_t i = 0; i < m_searchPathArray.size(); ++i)
    {
        for (size_t j = 0; j < m_searchResolutionsOrderArray.size(); ++j)
        {
            std::string fullpath =
                getPathForFilename(newFilename, m_searchResolutionsOrderArray[j], m_searchPathArray[i]);
            if (!fullpath.empty())
            {
                // Keyed by the name as asked, so the lookup dictionary is consulted only once.
                m_fullPathCache[strFileName] = fullpath;
                return fullpath;
            }
        }
    }

    CCLOG("cocos2d: fullPathForFilename: No file found at %s. Possible missing file.", pszFileName);
    // A miss is not cached, so the search runs again on the next request; the name comes back
    // unchanged.
    return strFileName;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename)
{
    if (!filename)
    {
        return;
    }
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
    {
        return;
    }
    CCDictionary* pDict = createCCDictionaryWithContentsOfFile(fullPath);
    if (!pDict)
    {
        return;
    }
    CCDictionary* pMetadata = dynamic_cast<CCDictionary*>(pDict->objectForKey(std::string("metadata")));
    CCString* pVersion =
        pMetadata ? dynamic_cast<CCString*>(pMetadata->objectForKey(std::string("version"))) : NULL;
    int version = pVersion ? pVersion->intValue() : 0;
    // Only a dictionary whose metadata version is 1 is used; missing metadata or a missing version
    // counts as 0 and is rejected.
    if (version != 1)
    {
        CCLOG("cocos2d: ERROR: Invalid filenameLookup dictionary version: %ld. Filename: %s", (long)version,
              filename);
    }
    else
    {
        // A missing or non-dictionary 'filenames' entry passes NULL, which removes any earlier
        // lookup dictionary.
        setFilenameLookupDictionary(
            dynamic_cast<CCDictionary*>(pDict->objectForKey(std::string("filenames"))));
    }
    // The parsed file is released; the filenames dictionary survives through the retain in
    // setFilenameLookupDictionary.
    pDict->release();
}

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict)
{
    // Cached paths were found through the old mapping, so they are dropped; the retain comes
    // before the release, so setting the same dictionary again does not free it.
    m_fullPathCache.clear();
    CC_SAFE_RETAIN(pFilenameLookupDict);
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
    m_pFilenameLookupDict = pFilenameLookupDict;
}

const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile)
{
    std::string relativeFile = pszRelativeFile ? pszRelativeFile : "";
    CCString* pRet = CCString::create("");
    // Keeps the relative file's folder up to its last slash: 'maps/a.plist' and 'b.png' give
    // 'maps/b.png'. With no slash, rfind gives npos, and npos + 1 wraps to 0, so only the name
    // remains.
    pRet->m_sString = relativeFile.substr(0, relativeFile.rfind('/') + 1);
    pRet->m_sString += getNewFilename(pszFilename ? pszFilename : "");
    // The returned pointer points into the CCString created above, so it is valid only while that
    // object lives.
    return pRet->getCString();
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    bool bExistDefault = false;
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    for (size_t i = 0; i < searchResolutionsOrder.size(); ++i)
    {
        // Each entry gets a trailing slash; an empty entry stands for the name without a
        // resolution folder.
        std::string resolutionDirectory = withTrailingSlash(searchResolutionsOrder[i]);
        if (resolutionDirectory.empty())
        {
            bExistDefault = true;
        }
        m_searchResolutionsOrderArray.push_back(resolutionDirectory);
    }
    // The bare folder is tried last unless the caller placed it: ['hd'] becomes ['hd/', ''].
    if (!bExistDefault)
    {
        m_searchResolutionsOrderArray.push_back("");
    }
}

void CCFileUtils::addSearchResolutionsOrder(const char* order)
{
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.push_back(withTrailingSlash(order ? order : ""));
}

const std::vector<std::string>& CCFileUtils::getSearchResolutionsOrder()
{
    return m_searchResolutionsOrderArray;
}

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    bool bExistDefaultRootPath = false;
    m_fullPathCache.clear();
    m_searchPathArray.clear();
    for (size_t i = 0; i < searchPaths.size(); ++i)
    {
        std::string path = searchPaths[i];
        if (!isAbsolutePath(path))
        {
            // Relative entries go under the resource root: with root '/game/', ['hd', '/abs']
            // becomes ['/game/hd/', '/abs/', '/game/'].
            path = m_strDefaultResRootPath + path;
        }
        path = withTrailingSlash(path);
        if (path == m_strDefaultResRootPath)
        {
            bExistDefaultRootPath = true;
        }
        m_searchPathArray.push_back(path);
    }
    // The bundle folder is always searched, last unless the caller placed it.
    if (!bExistDefaultRootPath)
    {
        m_searchPathArray.push_back(m_strDefaultResRootPath);
    }
}

void CCFileUtils::addSearchPath(const char* path)
{
    std::string strPath = path ? path : "";
    if (!isAbsolutePath(strPath))
    {
        strPath = m_strDefaultResRootPath + strPath;
    }
    m_fullPathCache.clear();
    // Appended after the existing entries, so usually after the root; duplicates are not filtered.
    m_searchPathArray.push_back(withTrailingSlash(strPath));
}

void CCFileUtils::removeSearchPath(const char* path)
{
    std::string strPath = path ? path : "";
    if (!isAbsolutePath(strPath))
    {
        strPath = m_strDefaultResRootPath + strPath;
    }
    strPath = withTrailingSlash(strPath);
    // Every equal entry is removed, the root included if it is named.
    for (std::vector<std::string>::iterator it = m_searchPathArray.begin(); it != m_searchPathArray.end();)
    {
        if (*it == strPath)
            it = m_searchPathArray.erase(it);
        else
            ++it;
    }
    m_fullPathCache.clear();
}

void CCFileUtils::removeAllPaths()
{
    // Leaves no search path, not even the root, until one is added or set again.
    m_searchPathArray.clear();
    m_fullPathCache.clear();
}

const std::vector<std::string>& CCFileUtils::getSearchPaths()
{
    return m_searchPathArray;
}

std::string CCFileUtils::getWritablePath()
{
    std::string path = m_strWritablePath;
    if (path.empty())
    {
        // An empty writable path means the default folder under the user data root.
        path = getUserDataRoot() + "default/";
    }
    // The folder is created on every call; failure is only logged and the path is returned anyway.
    // The log line may re-enter sharedFileUtils, which the recursive lock allows.
    if (!makeDirectories(path))
    {
        CCLog("CCFileUtils: cannot create the writable folder %s", path.c_str());
    }
    return path;
}

void CCFileUtils::setWritablePath(const std::string& path)
{
    std::string strPath = withTrailingSlash(path);
    // A relative folder is fixed against the current directory now, so later directory changes do
    // not move it; if getcwd fails it stays relative.
    if (!strPath.empty() && !isAbsolutePath(strPath))
    {
        char szCwd[4096];
        if (getcwd(szCwd, sizeof(szCwd)))
        {
            strPath = withTrailingSlash(szCwd) + strPath;
        }
    }
    m_strWritablePath = strPath;
    {
        std::lock_guard<std::mutex> lock(s_writableMutex);
        // Also becomes the process default, so instances created after a purge keep writing to the
        // same folder; an empty path falls back to the default folder.
        s_strDefaultWritablePath = strPath;
    }
    if (!strPath.empty() && !makeDirectories(strPath))
    {
        CCLog("CCFileUtils: cannot create the writable folder %s", strPath.c_str());
    }
}

bool CCFileUtils::isFileExist(const std::string& strFilePath)
{
    if (strFilePath.empty())
    {
        return false;
    }
    std::string strPath = strFilePath;
    if (!isAbsolutePath(strPath))
    {
        // Relative names start from the bundle folder.
        strPath.insert(0, m_strDefaultResRootPath);
    }
    struct stat st;
    // Any kind of entry counts, folders included.
    return stat(strPath.c_str(), &st) == 0;
}

bool CCFileUtils::isAbsolutePath(const std::string& strPath)
{
    // Only a leading slash makes a path absolute.
    return !strPath.empty() && strPath[0] == '/';
}

void CCFileUtils::setPopupNotify(bool bNotify)
{
    m_bPopupNotify = bNotify;
}

bool CCFileUtils::isPopupNotify()
{
    return m_bPopupNotify;
}

void CCFileUtils::setDefaultResourceRootPath(const std::string& path)
{
    std::string strRoot = withTrailingSlash(path);
    if (!strRoot.empty() && !isAbsolutePath(strRoot))
    {
        char szCwd[4096];
        if (getcwd(szCwd, sizeof(szCwd)))
        {
            strRoot = withTrailingSlash(szCwd) + strRoot;
        }
    }
    // Relative search paths were made from the old root: move them onto the new one.
    std::string strOldRoot = m_strDefaultResRootPath;
    for (size_t i = 0; i < m_searchPathArray.size(); ++i)
    {
        std::string& entry = m_searchPathArray[i];
        // With no old root, every relative entry is prefixed, so the empty entry from init()
        // becomes the new root itself.
        if (strOldRoot.empty())
        {
            if (!isAbsolutePath(entry))
                entry = strRoot + entry;
        }
        else if (entry.compare(0, strOldRoot.length(), strOldRoot) == 0)
        {
            // Entries under the old root move with it: '/old/hd/' becomes '/new/hd/' when the root
            // changes from '/old/' to '/new/'; absolute paths elsewhere stay as they are.
            entry = strRoot + entry.substr(strOldRoot.length());
        }
    }
    m_strDefaultResRootPath = strRoot;
    m_fullPathCache.clear();
    // An empty list gets the root, so lookups still have one folder to try.
    if (m_searchPathArray.empty())
    {
        m_searchPathArray.push_back(m_strDefaultResRootPath);
    }
}

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string& filename)
{
    // The name resolves through the search paths before the plist reader opens it.
    std::string fullPath = fullPathForFilename(filename.c_str());
    CCDictMaker tMaker;
    return tMaker.dictionaryWithContentsOfFile(fullPath.c_str());
}

bool CCFileUtils::writeToFile(CCDictionary* dict, const std::string& fullPath)
{
    return ccWritePlistToFile(dict, fullPath);
}

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string& filename)
{
    std::string fullPath = fullPathForFilename(filename.c_str());
    CCDictMaker tMaker;
    return tMaker.arrayWithContentsOfFile(fullPath.c_str());
}

std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename)
{
    std::string ret = strDirectory + strFilename;
    // Empty means not found, and the caller moves on to the next directory.
    if (!isFileExist(ret))
    {
        return "";
    }
    // isFileExist looked in the bundle folder; answer with the path it found.
    if (!isAbsolutePath(ret))
    {
        ret.insert(0, m_strDefaultResRootPath);
    }
    return ret;
}

NS_CC_END
