/*
 * Packs a game's source folder into an assets folder and, for one run of the tool, either builds a
 * full set, builds an update set, or unpacks a set again. In a set, each distinct content is
 * stored once, scrambled, in a file named by the MD5 of its plain bytes, beside a scrambled
 * preload.xml that lists every source file's md5, relative origin path, file name and size.
 * scanSource walks and hashes the source, and writeSet writes contents and manifest into a scratch
 * folder. packGame and packUpdate then move that scratch folder into place, so a failure leaves
 * any earlier output as it was. unpackAssets runs the same scramble over the manifest and
 * contents, checks each against its md5 and writes it back under its origin path.
 */
#include "PackTool.h"

#include "ExpatParser.h"
#include "PackageScramble.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestrelpack
{

namespace
{

const char* const kManifestName = "preload.xml";

// Progress lines at most twice a second, so that small games print nothing but the summary.
class Progress
{
public:
    // The 500 ms window starts at construction, so a run that ends within half a second prints no
    // progress line at all.
    Progress(const Options& options, const char* verb, size_t total)
        : m_options(options), m_verb(verb), m_total(total), m_last(std::chrono::steady_clock::now())
    {
    }

    // `done` is printed against the total given at construction; callers pass a running index, so
    // skipped entries still count toward it.
    void step(size_t done)
    {
        if (m_options.quiet || !m_options.progress)
        {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(500))
        {
            return;
        }
        m_last = now;
        fprintf(m_options.progress, "kestrel-pack: %s %zu/%zu files\n", m_verb, done, m_total);
        fflush(m_options.progress);
    }

private:
    // A reference, so the Options must outlive this object; every Progress here is a local in a
    // function that receives the options by reference.
    const Options& m_options;
    const char* m_verb;
    size_t m_total;
    std::chrono::steady_clock::time_point m_last;
};

// One line to the progress stream, muted by `quiet` like the progress lines.
void say(const Options& options, const std::string& line)
{
    if (!options.quiet && options.progress)
    {
        fprintf(options.progress, "kestrel-pack: %s\n", line.c_str());
        fflush(options.progress);
    }
}

bool readFile(const fs::path& path, std::string& data, std::string& error)
{
    std::error_code ec;
    // Asking the size first lets a missing or unreadable path fail with the system's reason before
    // any stream is opened.
    uintmax_t size = fs::file_size(path, ec);
    if (ec)
    {
        error = "cannot read '" + path.string() + "': " + ec.message();
        return false;
    }
    // The host reads a file into one buffer whose length is an int.
    if (size > static_cast<uintmax_t>(INT_MAX))
    {
        error = "'" + path.string() + "' is too large (2 GiB at most)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized up front and filled by one read; for an empty file the read is skipped,
    // so `in` only needs to have opened.
    data.assign(static_cast<size_t>(size), '\0');
    if (!in || (size && !in.read(&data[0], static_cast<std::streamsize>(size))))
    {
        error = "cannot read '" + path.string() + "'";
        return false;
    }
    return true;
}

bool writeFile(const fs::path& path, const std::string& data, std::string& error)
{
    // A failed open, write or close each leaves `out` failed, so the single test below covers all
    // three.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
    {
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
    }
    if (!out)
    {
        error = "cannot write '" + path.string() + "'";
        return false;
    }
    return true;
}

std::string md5Of(const std::string& data)
{
    Poco::MD5Engine engine;
    engine.update(data.data(), data.size());
    // Poco gives the digest as 32 lowercase hex characters, which also serve as the content file's
    // name.
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// Takes its argument by value and returns the scrambled copy; an empty string is passed as NULL
// with length 0.
std::string scrambled(std::string data)
{
    cocos2d::scrambleBuffer(data.empty() ? NULL : &data[0], data.size());
    return data;
}

// Tab, newline and carriage return are written as character references because an XML parser
// normalizes them to spaces inside attribute values; single quotes stay as they are since every
// attribute is double-quoted.
std::string xmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        switch (ch)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

bool isDirectory(const std::string& dir, const char* what, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
    {
        error = std::string(what) + " '" + dir + "' is not a folder";
        return false;
    }
    return true;
}

// A scratch folder beside `target` (same file system, so a rename finishes the job).
fs::path scratchBeside(const fs::path& target, const char* tag)
{
    // For target /out/assets and tag "new" in process 4242 this is /out/.assets.new-4242: the dot
    // hides it from scanSource, and the pid keeps two concurrent runs apart.
    fs::path parent = target.parent_path();
    return parent / ("." + target.filename().string() + "." + tag + "-" + std::to_string(getpid()));
}

// Manifest text is UTF-8 XML: a path must be well-formed UTF-8 without control characters, or the
// host's parse of the manifest would stop at its entry.
bool isXmlSafePath(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        // Tab and newline fall under 0x20 too, so they are refused here even though xmlEscape
        // could write them.
        if (ch < 0x20 || ch == 0x7F)
        {
            return false;
        }
        if (ch < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        // Lead bytes 0xC0 and 0xC1 are left out because they could only encode code points below
        // 0x80, and bytes from 0xF5 up would start values beyond 0x10FFFF.
        if (ch >= 0xC2 && ch <= 0xDF)
        {
            extra = 1;
        }
        else if (ch >= 0xE0 && ch <= 0xEF)
        {
            extra = 2;
        }
        else if (ch >= 0xF0 && ch <= 0xF4)
        {
            extra = 3;
        }
        else
        {
            return false;
        }
        // The last continuation byte sits at i + extra, so it must be a valid index: a lead byte
        // of three extra bytes with only two left is refused.
        if (i + extra >= text.size())
        {
            return false;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // extra bytes; for "é" (C3 A9) the code becomes 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        unsigned long code = ch & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates, and the two non-characters XML refuses.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Counts the "file" elements of a manifest text.
class EntryCounter : public cocos2d::XMLHandler
{
public:
    void elementStart(const std::string& element, const cocos2d::XMLAttributes&) override
    {
        // The comparison adds 1 or 0, so the count includes nested or repeated "file" elements
        // alike.
        count += element == "file";
    }
    size_t count = 0;
};

// Writes the content files of `files` (one per md5, skipping those in `skip`) and the manifest.
bool writeSet(const fs::path& dir, const std::vector<SourceFile>& files, const std::set<std::string>& skip,
              const Options& options, size_t& written, std::string& error)
{
    // `done` holds the md5s written in this call, so two source files with identical bytes share
    // one content file.
    std::set<std::string> done;
    Progress progress(options, "wrote", files.size());
    size_t index = 0;
    written = 0;
    for (const SourceFile& file : files)
    {
        ++index;
        // `skip` holds contents the target already has; in an update these are the base's md5s,
        // and only their content files are left out.
        if (skip.count(file.md5) || !done.insert(file.md5).second)
        {
            continue;
        }
        std::string data;
        if (!readFile(file.path, data, error))
        {
            return false;
        }
        // The content may have changed since it was hashed; the name must stay true.
        if (md5Of(data) != file.md5)
        {
            error = "'" + file.path + "' changed while packing";
            return false;
        }
        if (!writeFile(dir / file.md5, scrambled(data), error))
        {
            return false;
        }
        ++written;
        progress.step(index);
    }
    // The host must be able to read every entry back.
    std::string manifest = manifestText(files);
    EntryCounter counter;
    ExpatParser parser;
    // Parsing the unscrambled text with the same parser type and requiring one element per entry
    // catches any path that would end the host's parse early.
    if (!parser.parseXMLData(counter, manifest.data(), static_cast<int>(manifest.size())) ||
        counter.count != files.size())
    {
        error = "the manifest written would not read back whole";
        return false;
    }
    // The manifest is written last; until then the scratch folder holds no manifest.
    return writeFile(dir / kManifestName, scrambled(manifest), error);
}

// Reads a manifest (scrambled, as the host finds it) into entries.
class ManifestReader : public cocos2d::XMLHandler
{
public:
    // Missing attributes become empty strings or a size of 0; unpackAssets treats size 0 as
    // unknown and skips the size check.
    void elementStart(const std::string& element, const cocos2d::XMLAttributes& attributes) override
    {
        if (element != "file")
        {
            return;
        }
        SourceFile file;
        file.md5 = attributes.getValueAsString("md5", "");
        file.origin = attributes.getValueAsString("origin", "");
        file.name = attributes.getValueAsString("name", "");
        file.size = static_cast<unsigned int>(attributes.getValueAsInteger("size", 0));
        entries.push_back(file);
    }

    std::vector<SourceFile> entries;
};

// Accepts upper- and lowercase hex, so only length and character set are checked before the md5 is
// used as a file name.
bool isHexDigest(const std::string& text)
{
    if (text.size() != 32)
    {
        return false;
    }
    for (char ch : text)
    {
        if (!isxdigit(static_cast<unsigned char>(ch)))
        {
            return false;
        }
    }
    return true;
}

// A relative path without "." or ".." segments: safe to join to the output folder.
bool isSafeRelativePath(const std::string& path)
{
    // std::filesystem yields an empty last element for a trailing slash, so "a/" is refused by the
    // empty-part test below.
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
    {
        return false;
    }
    for (const fs::path& part : fs::path(path))
    {
        if (part == ".." || part == "." || part.empty())
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool scanSource(const std::string& sourceDir, std::vector<SourceFile>& files, const Options& options,
                std::string& error, bool uniqueNames)
{
    if (!isDirectory(sourceDir, "game source", error))
    {
        return false;
    }
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    // Errors from the constructor and from each increment land in `ec`, which ends the loop and is
    // reported after it.
    fs::recursive_directory_iterator it(sourceDir, fs::directory_options::follow_directory_symlink, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const fs::path& path = it->path();
        // Hidden entries (.git, .DS_Store, editor files) are not part of a game.
        if (path.filename().string()[0] == '.')
        {
            if (it->is_directory())
            {
                // Hidden folders are not descended into, so nothing under .git is ever listed.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!it->is_regular_file())
        {
            continue;
        }
        found.emplace_back(fs::relative(path, sourceDir).generic_string(), path);
    }
    if (ec)
    {
        error = "cannot walk '" + sourceDir + "': " + ec.message();
        return false;
    }
    // Sorting by relative path fixes the manifest order and decides which of two clashing files is
    // named first in the error.
    std::sort(found.begin(), found.end());

    // The host looks resources up by file name only: two files of one name cannot both be found.
    std::map<std::string, std::string> byName;
    for (const auto& entry : found)
    {
        std::string name = fs::path(entry.first).filename().string();
        if (!isXmlSafePath(entry.first))
        {
            error = "'" + entry.first + "': a path must be UTF-8 without control characters";
            return false;
        }
        // The host joins names with forward slashes only, so a backslash inside one POSIX file
        // name could not be matched.
        if (name.find('\\') != std::string::npos)
        {
            error = "'" + entry.first + "': a file name with a backslash cannot be looked up by the host";
            return false;
        }
        auto inserted = byName.emplace(name, entry.first);
        if (!inserted.second && uniqueNames)
        {
            error = "two source files share the file name '" + name + "': '" + inserted.first->second +
                    "' and '" + entry.first + "' (the host finds resources by file name only; rename one)";
            return false;
        }
    }

    files.clear();
    files.reserve(found.size());
    Progress progress(options, "hashed", found.size());
    // Each file is read whole into memory to hash it; readFile's 2 GiB limit keeps the size below
    // in range.
    for (const auto& entry : found)
    {
        SourceFile file;
        file.path = entry.second.string();
        file.origin = entry.first;
        file.name = fs::path(entry.first).filename().string();
        std::string data;
        if (!readFile(entry.second, data, error))
        {
            return false;
        }
        file.md5 = md5Of(data);
        file.size = static_cast<unsigned long>(data.size());
        files.push_back(file);
        progress.step(files.size());
    }
    return true;
}

std::string manifestText(const std::vector<SourceFile>& files)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preload>\n";
    for (const SourceFile& file : files)
    {
        text += "  <file md5=\"" + file.md5 + "\" origin=\"" + xmlEscape(file.origin) + "\" name=\"" +
                xmlEscape(file.name) + "\" size=\"" + std::to_string(file.size) + "\"/>\n";
    }
    text += "</preload>\n";
    return text;
}

bool packGame(const std::string& sourceDir, const std::string& outDir, const Options& options,
              std::string& error)
{
    std::vector<SourceFile> files;
    if (!scanSource(sourceDir, files, options, error))
    {
        return false;
    }
    std::error_code ec;
    // An error here is not read; the folder test that follows reports any failure.
    fs::create_directories(outDir, ec);
    if (!isDirectory(outDir, "output", error))
    {
        return false;
    }
    const fs::path assets = fs::absolute(fs::path(outDir) / "assets");
    // Packing into the source itself would pack the output next time.
    fs::path source = fs::weakly_canonical(fs::absolute(sourceDir));
    fs::path target = fs::weakly_canonical(assets);
    std::string sourceText = source.generic_string() + "/";
    if ((target.generic_string() + "/").compare(0, sourceText.size(), sourceText) == 0)
    {
        error = "the output '" + assets.string() + "' lies inside the game source '" + sourceDir + "'";
        return false;
    }

    const fs::path scratch = scratchBeside(assets, "new");
    const fs::path old = scratchBeside(assets, "old");
    // Leftovers from an earlier run with the same pid would make create_directory fail or mix
    // stale files in.
    fs::remove_all(scratch, ec);
    fs::remove_all(old, ec);
    if (!fs::create_directory(scratch, ec))
    {
        error = "cannot create '" + scratch.string() + "': " + ec.message();
        return false;
    }
    size_t written = 0;
    if (!writeSet(scratch, files, std::set<std::string>(), options, written, error))
    {
        fs::remove_all(scratch, ec);
        return false;
    }
    bool hadAssets = fs::exists(assets, ec);
    if (hadAssets)
    {
        // The old assets are moved aside rather than deleted so that a failed rename of the new
        // set can put them back.
        fs::rename(assets, old, ec);
        if (ec)
        {
            error = "cannot move the old '" + assets.string() + "' aside: " + ec.message();
            fs::remove_all(scratch, ec);
            return false;
        }
    }
    fs::rename(scratch, assets, ec);
    if (ec)
    {
        error = "cannot put '" + assets.string() + "' in place: " + ec.message();
        std::error_code ignored;
        if (hadAssets)
        {
            fs::rename(old, assets, ignored);
        }
        fs::remove_all(scratch, ignored);
        return false;
    }
    // The old set is removed only once the new one is in place.
    fs::remove_all(old, ec);
    say(options, "packed " + std::to_string(files.size()) + " files (" + std::to_string(written) +
                     " content files) into " + assets.string());
    return true;
}

// The update holds content files for every md5 of `newDir` that `baseDir` lacks, plus a manifest
// describing all of `newDir`.
bool packUpdate(const std::string& baseDir, const std::string& newDir, const std::string& outDir,
                const Options& options, std::string& error)
{
    std::vector<SourceFile> newFiles;
    std::vector<SourceFile> baseFiles;
    // The base only tells which contents the bundle has already; a name clash there is no matter.
    if (!scanSource(newDir, newFiles, options, error) ||
        !scanSource(baseDir, baseFiles, options, error, false))
    {
        return false;
    }
    std::set<std::string> bundled;
    for (const SourceFile& file : baseFiles)
    {
        bundled.insert(file.md5);
    }

    const fs::path out = fs::absolute(outDir);
    std::error_code ec;
    if (out.has_parent_path())
    {
        fs::create_directories(out.parent_path(), ec);
    }
    // For an outDir written with a trailing slash the filename is empty, so "/x/upd/" yields the
    // scratch folder /x/.upd.update-PID beside it.
    const fs::path scratch = scratchBeside(out.filename().empty() ? out.parent_path() : out, "update");
    fs::remove_all(scratch, ec);
    if (!fs::create_directory(scratch, ec))
    {
        error = "cannot create '" + scratch.string() + "': " + ec.message();
        return false;
    }
    size_t written = 0;
    if (!writeSet(scratch, newFiles, bundled, options, written, error))
    {
        fs::remove_all(scratch, ec);
        return false;
    }
    // A new output folder is made by renaming the whole scratch folder; an existing one is merged
    // into below.
    if (!fs::exists(out, ec))
    {
        fs::rename(scratch, out, ec);
        if (ec)
        {
            error = "cannot put '" + out.string() + "' in place: " + ec.message();
            fs::remove_all(scratch, ec);
            return false;
        }
    }
    else
    {
        if (!isDirectory(out.string(), "output", error))
        {
            fs::remove_all(scratch, ec);
            return false;
        }
        // Content files first, the manifest last: a host never reads a manifest whose files are
        // not there yet.
        std::vector<fs::path> moves;
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch, ec))
        {
            if (entry.path().filename() != kManifestName)
            {
                moves.push_back(entry.path());
            }
        }
        moves.push_back(scratch / kManifestName);
        for (const fs::path& from : moves)
        {
            // A rename over an existing content file of the same name replaces it; since names are
            // md5s, the bytes are the same.
            fs::rename(from, out / from.filename(), ec);
            if (ec)
            {
                error = "cannot move '" + from.filename().string() + "' into '" + out.string() +
                        "': " + ec.message();
                std::error_code ignored;
                fs::remove_all(scratch, ignored);
                return false;
            }
        }
        fs::remove_all(scratch, ec);
    }
    say(options, "update of " + std::to_string(newFiles.size()) + " files: " + std::to_string(written) +
                     " changed content files and preload.xml in " + out.string());
    return true;
}

bool unpackAssets(const std::string& assetsDir, const std::string& outDir, const Options& options,
                  std::string& error)
{
    if (!isDirectory(assetsDir, "assets", error))
    {
        return false;
    }
    std::string manifest;
    // The manifest is read, unscrambled and parsed before any output folder is made, so a wrong
    // seed leaves nothing behind.
    if (!readFile(fs::path(assetsDir) / kManifestName, manifest, error))
    {
        return false;
    }
    manifest = scrambled(manifest);
    ManifestReader reader;
    ExpatParser parser;
    if (!parser.parseXMLData(reader, manifest.data(), static_cast<int>(manifest.size())))
    {
        error = "'" + (fs::path(assetsDir) / kManifestName).string() +
                "' is not a manifest (damaged, or scrambled with other seed words)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!isDirectory(outDir, "output", error))
    {
        return false;
    }
    size_t bad = 0;
    Progress progress(options, "unpacked", reader.entries.size());
    size_t index = 0;
    for (const SourceFile& entry : reader.entries)
    {
        ++index;
        // Entries without an origin are placed flat under their file name.
        std::string target = entry.origin.empty() ? entry.name : entry.origin;
        // Unsafe entries are counted and skipped instead of stopping, so one bad entry still lets
        // the rest unpack.
        if (!isHexDigest(entry.md5) || !isSafeRelativePath(target))
        {
            fprintf(stderr, "kestrel-pack: skipped an unsafe entry (name '%s', origin '%s', md5 '%s')\n",
                    entry.name.c_str(), entry.origin.c_str(), entry.md5.c_str());
            ++bad;
            continue;
        }
        std::string data;
        std::string readError;
        if (!readFile(fs::path(assetsDir) / entry.md5, data, readError))
        {
            fprintf(stderr, "kestrel-pack: %s\n", readError.c_str());
            ++bad;
            continue;
        }
        data = scrambled(data);
        // A mismatch is counted but the bytes are still written below; the run then ends with an
        // error.
        if (md5Of(data) != entry.md5 || (entry.size && entry.size != data.size()))
        {
            fprintf(stderr, "kestrel-pack: '%s' does not match its md5 or size\n", target.c_str());
            ++bad;
        }
        fs::path path = fs::path(outDir) / target;
        fs::create_directories(path.parent_path(), ec);
        // Failing to write stops the run at once, unlike read and check failures, which are
        // counted.
        if (!writeFile(path, data, error))
        {
            return false;
        }
        progress.step(index);
    }
    // Any counted entry makes the whole run fail after all others were written.
    if (bad)
    {
        error =
            std::to_string(bad) + " of " + std::to_string(reader.entries.size()) + " entries were not right";
        return false;
    }
    say(options, "unpacked " + std::to_string(reader.entries.size()) + " files into " + outDir);
    return true;
}

} // namespace kestrelpack
