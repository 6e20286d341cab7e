#ifndef __CC_FILEUTILS_PACKAGE_H__
#define __CC_FILEUTILS_PACKAGE_H__

#include "ExpatParser.h"
#include "Singleton.h"
#include "platform/CCFileUtils.h"

#include <map>
#include <string>

NS_CC_BEGIN

// One manifest entry.
class CCFileInfo
{
public:
    CCFileInfo();
    CCFileInfo(bool rom, const std::string& fileName, const std::string& originPath,
               const std::string& md5Name, unsigned long fileSize);

    bool isRom;         // true: the content file is in the bundle's "assets/"; false: in the writable folder
    std::string name;   // the resource's file name, the key of the entry
    std::string origin; // the resource's path as the manifest gives it
    std::string md5;    // the content file's name inside its folder
    unsigned long size; // the plain content's length; 0 when the manifest gives none
    // A writable copy is checked (length, digest) once, at its first read; true afterwards.
    bool verified;
};

class CCFileUtilsPackage;

// Reads the "file" elements of a manifest into its owner.
class FilePackageHandler : public XMLHandler
{
public:
    explicit FilePackageHandler(CCFileUtilsPackage* owner);
    virtual void elementStart(const std::string& element, const XMLAttributes& attributes);

private:
    CCFileUtilsPackage* m_pOwner;
};

// The shared file utilities of the game: every relative read goes through the manifest
// "preload.xml", which maps a resource's file name to an md5-named content file in the writable
// folder (downloaded updates, preferred) or in the bundle's "assets/" folder. The manifest and
// every content file are scrambled on disk and unscrambled in memory. A path beginning with "/" is
// read as a plain file.
//
// On Linux the bundle is the game folder: the folder that holds "assets/". It is taken from the
// resource root of the file utilities installed before (the command line sets GAME/assets/) or
// from setDefaultResourceRootPath, which accepts GAME/ or GAME/assets/. The writable folder is the
// engine's (setWritablePath).
class CCFileUtilsPackage : public CCFileUtils, public Poco::Singleton<CCFileUtilsPackage>
{
public:
    // Installs itself as the shared file utilities and reads the manifest. Created once, by the
    // application object; it lives for the process.
    CCFileUtilsPackage();
    virtual ~CCFileUtilsPackage();

    // The engine's purge, then the manifest is emptied (entries added by scripts too).
    virtual void purgeAllCachedEntries();

    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);
    // The entry's origin for the file-name part of the name; the name unchanged when none.
    virtual std::string fullPathForFilename(const char* pszFileName);
    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);
    // The entry's origin (valid until the manifest changes), or the empty string.
    virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual void addSearchPath(const char* path);
    // True when the file-name part has an entry; the disk is not consulted.
    virtual bool isFileExist(const std::string& strFilePath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);
    virtual void setDefaultResourceRootPath(const std::string& path);
    virtual bool init();
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

    // The bundle's and the writable folder's content files, read as stored (scrambled). The
    // buffer comes from `allocate` and belongs to the caller (delete[]). Names that would leave the
    // folder (absolute, or with a ".." segment) are never opened.
    virtual bool isRomFileExist(const char* name);
    virtual unsigned char* getRomFileData(const char* name, void* (*allocate)(int), unsigned long* size);
    virtual bool isWritableFileExist(const char* name);
    virtual unsigned char* getWritableFileData(const char* name, void* (*allocate)(int), unsigned long* size);

    // Adds or replaces the entry `name`. The caller is responsible for the content file being
    // where isRom says.
    void addFile(bool isRom, const std::string& origin, const std::string& name, const std::string& md5,
                 unsigned long size);
    // Reads a plain (unscrambled) manifest into the entries; what was read before a syntax error
    // stays, unless wholeOrNothing asks to take nothing from a manifest that does not parse. False
    // when expat reports an error, described in `error` ("line L, column C: text").
    bool parseManifest(const char* data, unsigned long length, bool wholeOrNothing = false,
                       std::string* error = NULL);

    // The entry for the file-name part of `path`, or null.
    const CCFileInfo* findFileInfo(const std::string& path) const;
    const std::map<std::string, CCFileInfo>& getFileInfos() const { return m_fileMap; }
    const std::string& getBundlePath() const { return m_strBundlePath; }
    const std::string& getResourceDirectory() const { return m_strResourceDir; }

    // Whether a writable copy's content must hash to its entry's md5 (length is always checked
    // when the entry gives one). On unless the environment says KESTREL_VERIFY_MD5=0 or the setter
    // says otherwise; useDefaultVerifyWritableMd5 goes back to the environment's choice.
    static void setVerifyWritableMd5(bool verify);
    static void useDefaultVerifyWritableMd5();
    static bool isVerifyWritableMd5();

    // Plain byte-array allocation of the requested length, for the two readers.
    static void* allocateBytes(int length);

private:
    friend class FilePackageHandler;

    typedef std::map<std::string, CCFileInfo> FileMap;

    FileMap::iterator findEntry(const char* path);
    // Reads the content file of a writable entry, checking it on its first read; falls back to the
    // bundle's copy or drops the entry when the check fails. The map iterator may be erased.
    unsigned char* readWritableEntry(FileMap::iterator it, unsigned long* pSize);
    bool writableCopyMatches(const CCFileInfo& info, const unsigned char* data, unsigned long length,
                             std::string& reason);
    // Existence tests of the manifest reader: answered from one listing of each folder taken when
    // the parse starts, instead of opening every content file.
    bool manifestWritableExists(const std::string& name);
    bool manifestRomExists(const std::string& name);

    FileMap m_fileMap;
    std::string m_strResourceDir;
    std::string m_strBundlePath;

    // Set only while a manifest is being parsed.
    struct Listing;
    Listing* m_pListing;
};

NS_CC_END

#endif
