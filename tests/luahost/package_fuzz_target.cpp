// Fuzz target of the manifest reader: arbitrary bytes as a plain "preload.xml" over two small
// folders whose content files the seed corpus names. Whatever the input, every stored entry must
// be safe (plain name, md5 text, origin inside the game), sit in the folder it claims, and read
// back without crashing; a writable copy that is served must match its md5.
#include "FuzzTargets.h"

#include "CCFileUtilsPackage.h"
#include "PackageScramble.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/String.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace cocos2d;

namespace
{

std::string md5Hex(const std::string& data)
{
    Poco::MD5Engine engine;
    engine.update(data.data(), data.size());
    return Poco::DigestEngine::digestToHex(engine.digest());
}

void putScrambled(const std::filesystem::path& path, std::string data)
{
    scrambleBuffer(data.empty() ? nullptr : &data[0], data.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The folders live for the process. Bundle: md5("") (empty), md5("bundle"), md5("good").
// Writable: md5("hello"), and a tampered copy under md5("good") that must never be served.
struct FuzzFolders
{
    std::string bundleRoot;
    std::string writable;

    FuzzFolders()
    {
        char pattern[] = "/tmp/fuzz-manifest-XXXXXX";
        check(mkdtemp(pattern) != nullptr);
        std::filesystem::path root = pattern;
        std::filesystem::create_directories(root / "game" / "assets");
        std::filesystem::create_directories(root / "writable");
        bundleRoot = (root / "game" / "assets").string() + "/";
        writable = (root / "writable").string() + "/";
        putScrambled(root / "game" / "assets" / md5Hex(""), "");
        putScrambled(root / "game" / "assets" / md5Hex("bundle"), "bundle");
        putScrambled(root / "game" / "assets" / md5Hex("good"), "good");
        putScrambled(root / "writable" / md5Hex("hello"), "hello");
        putScrambled(root / "writable" / md5Hex("good"), "evil");
    }
};

bool isSafeName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

bool isSafeOrigin(const std::string& origin)
{
    if (origin.empty())
    {
        return true;
    }
    if (origin[0] == '/')
    {
        return false;
    }
    size_t start = 0;
    while (start <= origin.size())
    {
        size_t end = origin.find_first_of("/\\", start);
        if (end == std::string::npos)
        {
            end = origin.size();
        }
        if (origin.compare(start, end - start, "..") == 0 && end - start == 2)
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool isMd5(const std::string& md5)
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

// Standard output (one log line per entry) goes to /dev/null for the length of one run.
struct QuietStdout
{
    QuietStdout()
    {
        fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    int saved;
};

} // namespace

int fuzzManifest(const uint8_t* data, size_t size)
{
    static FuzzFolders folders;
    QuietStdout quiet;

    CCFileUtils* before = CCFileUtils::sharedFileUtils();
    std::string savedWritable = before->getWritablePath();
    std::string savedRoot = before->getDefaultResourceRootPath();
    if (!CCFileUtilsPackage::getSingletonPtr())
    {
        before->setWritablePath(folders.writable);
        before->setDefaultResourceRootPath(folders.bundleRoot);
        new CCFileUtilsPackage();
    }
    CCFileUtilsPackage* package = CCFileUtilsPackage::getSingletonPtr();
    package->setWritablePath(folders.writable);
    package->setDefaultResourceRootPath(folders.bundleRoot);
    package->purgeAllCachedEntries();

    package->parseManifest(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> names;
    for (const auto& item : package->getFileInfos())
    {
        const CCFileInfo& info = item.second;
        check(item.first == info.name);
        check(isSafeName(info.name));
        check(isMd5(info.md5));
        check(isSafeOrigin(info.origin));
        check(info.isRom ? package->isRomFileExist(info.md5.c_str())
                         : package->isWritableFileExist(info.md5.c_str()));
        names.push_back(info.name);
    }
    for (const std::string& name : names)
    {
        unsigned long length = 0;
        std::unique_ptr<unsigned char[]> bytes(package->getFileData(name.c_str(), "rb", &length));
        const CCFileInfo* info = package->findFileInfo(name);
        if (bytes && info && !info->isRom)
        {
            check(info->verified);
            check(md5Hex(std::string(reinterpret_cast<const char*>(bytes.get()), length)) ==
                  Poco::toLower(info->md5));
        }
        // The tampered copy is never what comes back.
        check(!bytes || std::string(reinterpret_cast<const char*>(bytes.get()), length) != "evil");
    }

    package->purgeAllCachedEntries();
    package->setWritablePath(savedWritable);
    if (!savedRoot.empty())
    {
        package->setDefaultResourceRootPath(savedRoot);
    }
    return 0;
}
