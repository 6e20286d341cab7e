#ifndef __CC_FILEUTILS_H__
#define __CC_FILEUTILS_H__

#include "CCPlatformMacros.h"
#include "ccTypes.h"
#include <map>
#include <string>
#include <vector>

NS_CC_BEGIN

class CCDictionary;
class CCArray;

// The engine's file access: search paths, resolution order, file-name aliases, whole-file reads and
// the writable folder. The package file system replaces the shared instance with its own subclass.
class CC_DLL CCFileUtils
{
public:
    static CCFileUtils* sharedFileUtils();
    static void purgeFileUtils();
    // Installs a subclass as the shared instance (replacing and deleting the previous one).
    static void setSharedFileUtils(CCFileUtils* pFileUtils);

    virtual ~CCFileUtils();

    virtual void purgeCachedEntries();
    // Empties the file-name lookup dictionary, the resolution order, the search paths, the resource
    // root and the full-path cache; init() and setDefaultResourceRootPath() set them up again.
    virtual void purgeAllCachedEntries();

    // Reads a whole file; the caller owns the result (delete[]). NULL and *pSize 0 on failure, with the
    // log line "Get data from file(NAME) failed!".
    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);
    virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                              unsigned long* pSize);

    virtual std::string fullPathForFilename(const char* pszFileName);
    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);
    virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual void addSearchPath(const char* path);
    virtual void removeSearchPath(const char* path);
    virtual void removeAllPaths();
    virtual const std::vector<std::string>& getSearchPaths();

    // The writable folder, ending with "/"; created when missing. Unless the application chose one,
    // getUserDataRoot() + "default/".
    virtual std::string getWritablePath();
    // Overrides the writable folder (the command line's --writable); created when missing. It is
    // process-wide: file utilities installed later start from it. An empty path restores the default.
    virtual void setWritablePath(const std::string& path);
    // The folder under which per-game data folders live: $XDG_DATA_HOME/kestrel/ or
    // ~/.local/share/kestrel/, ending with "/".
    static std::string getUserDataRoot();

    virtual bool isFileExist(const std::string& strFilePath);
    virtual bool isAbsolutePath(const std::string& strPath);

    virtual void setPopupNotify(bool bNotify);
    virtual bool isPopupNotify();

    // The folder that relative resource names start from (the bundle's "assets/" folder), ending with "/".
    virtual void setDefaultResourceRootPath(const std::string& path);
    virtual const std::string& getDefaultResourceRootPath() const { return m_strDefaultResRootPath; }

    // Plist readers: the caller owns the result.
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeToFile(CCDictionary* dict, const std::string& fullPath);
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

    // Joins a directory and a file name the way search paths do.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

protected:
    CCFileUtils();
    virtual bool init();
    virtual std::string getNewFilename(const char* pszFileName);
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);

    CCDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_strDefaultResRootPath;
    std::string m_strWritablePath;
    std::map<std::string, std::string> m_fullPathCache;
    bool m_bPopupNotify;

    static CCFileUtils* s_sharedFileUtils;
};

NS_CC_END

#endif
