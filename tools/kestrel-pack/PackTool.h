#ifndef __KESTREL_PACK_TOOL_H__
#define __KESTREL_PACK_TOOL_H__

#include <cstdio>
#include <string>
#include <vector>

namespace kestrelpack
{

// One resource of a game: where it is, under which name the host finds it, and its content.
struct SourceFile
{
    std::string path;   // on disk
    std::string origin; // relative to the game source, "/"-separated
    std::string name;   // the file-name part of origin: the key the host looks up
    std::string md5;    // of the plain content: the content file's name
    unsigned long size; // of the plain content
};

struct Options
{
    bool quiet = false;
    FILE* progress = stdout;
};

// Every step reports a failure through `error` (one line, no program name) and returns false.

// Walks a plain game folder (hidden entries skipped) in path order and hashes every file. A name
// the host would refuse is an error, and so are two files with the same file name unless
// `uniqueNames` is false.
bool scanSource(const std::string& sourceDir, std::vector<SourceFile>& files, const Options& options,
                std::string& error, bool uniqueNames = true);

// The scrambled manifest text for these files.
std::string manifestText(const std::vector<SourceFile>& files);

// GAME_SOURCE -> OUT/assets/: md5-named scrambled content files and "preload.xml". OUT/assets is
// replaced only once everything is written.
bool packGame(const std::string& sourceDir, const std::string& outDir, const Options& options,
              std::string& error);

// The update set for a writable folder: the content files of NEW whose content BASE does not have,
// and NEW's full manifest. An existing OUT keeps its other files; the manifest is moved in last.
bool packUpdate(const std::string& baseDir, const std::string& newDir, const std::string& outDir,
                const Options& options, std::string& error);

// Back to a plain folder: every manifest entry of ASSETS_DIR written to OUT/<origin>, checked
// against its md5.
bool unpackAssets(const std::string& assetsDir, const std::string& outDir, const Options& options,
                  std::string& error);

} // namespace kestrelpack

#endif
