/*
 * Shared helpers for the package tests: md5 and scrambling helpers, file write and read, and a
 * fixture that gives each test fresh temporary game and writable folders with the process's one
 * package file system pointed at them. Content goes into a folder scrambled under its md5 and a
 * manifest goes in as a scrambled "preload.xml", built from entry() elements; reload() then purges
 * and re-inits the package so it reads them. SetUp clears the scramble seed and md5 setting first,
 * and TearDown restores the writable path and deletes the folders.
 */
#ifndef __LUAHOST_PACKAGE_SUPPORT_H__
#define __LUAHOST_PACKAGE_SUPPORT_H__

#include "CCFileUtilsPackage.h"
#include "PackageScramble.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace packagetest
{

inline std::string md5Hex(const std::string& data)
{
    Poco::MD5Engine engine;
    engine.update(data.data(), data.size());
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// Takes its own copy and returns it scrambled; an empty string is passed as a null pointer with
// length 0, so &data[0] is never taken on empty data.
inline std::string scrambled(std::string data)
{
    cocos2d::scrambleBuffer(data.empty() ? nullptr : &data[0], data.size());
    return data;
}

// Parent folders are created first, so a nested path like src/ui/images/x.png needs no setup; the
// ASSERT inside returns only from this helper on a failed write.
inline void writeFile(const std::filesystem::path& path, const std::string& data)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A missing or unreadable file yields an empty string, because the failed stream's iterator
// already equals the end iterator.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The one package file system of the test binary (there can only be one per process).
inline cocos2d::CCFileUtilsPackage* sharedPackage()
{
    // The package is created once and never deleted; every later call, and each test's SetUp,
    // finds the same object through getSingletonPtr.
    cocos2d::CCFileUtilsPackage* package = cocos2d::CCFileUtilsPackage::getSingletonPtr();
    return package ? package : new cocos2d::CCFileUtilsPackage();
}

// A fresh game folder (GAME/assets/) and writable folder per test, with the package pointed at
// them; the folders of the rest of the binary are put back afterwards.
class PackageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The environment, the seed and the md5 check are reset before anything else, so a test
        // that changed them cannot affect the next one.
        unsetenv("KESTREL_SCRAMBLE_SEED");
        unsetenv("KESTREL_VERIFY_MD5");
        cocos2d::setScrambleSeed(nullptr);
        cocos2d::CCFileUtilsPackage::useDefaultVerifyWritableMd5();

        char pattern[] = "/tmp/package-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_root = pattern;
        m_bundle = m_root / "game" / "assets";
        m_writable = m_root / "writable";
        std::filesystem::create_directories(m_bundle);
        std::filesystem::create_directories(m_writable);

        m_package = sharedPackage();
        // Only the writable path is saved here, and TearDown puts only it back.
        m_savedWritable = m_package->getWritablePath();
        m_package->setWritablePath(m_writable.string());
        // The root path ends in "/assets/" with its trailing slash, matching the form the pack
        // tests pass to runFrom.
        m_package->setDefaultResourceRootPath((m_root / "game").string() + "/assets/");
        // Entries cached by an earlier test are dropped, so each test starts with no manifest
        // loaded until it calls reload().
        m_package->purgeAllCachedEntries();
    }

    void TearDown() override
    {
        cocos2d::CCFileUtilsPackage::useDefaultVerifyWritableMd5();
        m_package->purgeAllCachedEntries();
        m_package->setWritablePath(m_savedWritable);
        std::error_code ec;
        // The error_code form is used so a removal failure does not throw out of TearDown.
        std::filesystem::remove_all(m_root, ec);
    }

    // Stores `plain` scrambled under its md5 in a folder; returns the md5.
    std::string putContent(const std::filesystem::path& folder, const std::string& plain)
    {
        // For example "abc" is written scrambled to folder/900150983cd24fb0d6963f7d28e17f72, its
        // md5 in lowercase hex.
        std::string md5 = md5Hex(plain);
        writeFile(folder / md5, scrambled(plain));
        return md5;
    }

    void putManifest(const std::filesystem::path& folder, const std::string& xml)
    {
        writeFile(folder / "preload.xml", scrambled(xml));
    }

    static std::string entry(const std::string& md5, const std::string& origin, const std::string& name,
                             const std::string& extra = "")
    {
        // `extra` is inserted just before "/>", so passing " size=\"3\"" adds one more attribute
        // to the element.
        return "<file md5=\"" + md5 + "\" origin=\"" + origin + "\" name=\"" + name + "\"" + extra + "/>";
    }

    // The restart's re-read: purge, then init.
    void reload()
    {
        m_package->purgeAllCachedEntries();
        m_package->init();
    }

    // A relative or absolute read through the package; `found` says whether data came back.
    std::string read(const std::string& name, bool* found = nullptr)
    {
        // The size is overwritten only when data comes back; on a null result it is never used and
        // the empty string is returned.
        unsigned long size = 12345;
        // getFileData's buffer is held as an array so it is freed with delete[] on every return
        // path.
        std::unique_ptr<unsigned char[]> data(m_package->getFileData(name.c_str(), "rb", &size));
        if (found)
        {
            *found = data != nullptr;
        }
        return data ? std::string(reinterpret_cast<const char*>(data.get()), size) : std::string();
    }

    std::filesystem::path m_root;
    std::filesystem::path m_bundle;
    std::filesystem::path m_writable;
    cocos2d::CCFileUtilsPackage* m_package = nullptr;
    std::string m_savedWritable;
};

} // namespace packagetest

#endif
