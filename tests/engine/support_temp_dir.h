/*
 * Gives tests a private scratch folder and whole-file helpers. TempDir makes a unique folder with
 * mkdtemp and deletes its whole tree on destruction, while writeFile, readFile and fileExists work
 * on whole files by path.
 */
#ifndef KESTREL_TESTS_SUPPORT_TEMP_DIR_H
#define KESTREL_TESTS_SUPPORT_TEMP_DIR_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <unistd.h>

// A fresh folder under $TMPDIR (or /tmp), removed with its content when the object goes.
class TempDir
{
public:
    TempDir()
    {
        const char* base = getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp.
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/kestrel-test-XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is passed as a writable
        // buffer.
        char* made = mkdtemp(&pattern[0]);
        // On failure the path stays empty, and the destructor then removes nothing.
        m_path = made ? std::string(made) + "/" : std::string();
    }
    ~TempDir()
    {
        if (!m_path.empty())
            removeTree(m_path);
    }
    // Not copyable, so two objects never delete the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending with "/".
    const std::string& path() const { return m_path; }

    static void removeTree(const std::string& path)
    {
        // FTW_DEPTH visits contents before their folder, so each folder is already empty when
        // removed. FTW_PHYS removes symbolic links themselves instead of following them. 16 caps
        // the open descriptors.
        nftw(
            path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string m_path;
};

inline void writeFile(const std::string& path, const std::string& content)
{
    // Truncates any existing file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool fileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

#endif
