// kestrel-pack: turns a plain game folder into the bundle folder the host runs, builds update sets
// for the writable folder, and unpacks a bundle for inspection.
#include "PackTool.h"

#include "PackageScramble.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Help text printed to stdout by -h and --help; the exit statuses it lists are the ones main
// returns: 0, 1 from a failed step, and 2 from usageError.
const char* const kUsage =
    "Usage: kestrel-pack [-q] GAME_SOURCE OUT\n"
    "       kestrel-pack [-q] --update BASE_SOURCE NEW_SOURCE OUT\n"
    "       kestrel-pack [-q] --unpack ASSETS_DIR OUT\n"
    "\n"
    "Packs a plain game folder (scripts under their module paths, images, fonts, plists...) into\n"
    "OUT/assets/, the bundle folder that `kestrel OUT` runs: every file is stored scrambled under the\n"
    "md5 of its plain content, and the scrambled manifest preload.xml names each one by its path\n"
    "(origin) and its file name. The host finds resources by file name only, so two files with the\n"
    "same file name in different folders are an error. OUT/assets is replaced only once everything\n"
    "is written. Hidden files and folders are skipped.\n"
    "\n"
    "  --update BASE NEW OUT  write the update set of a writable folder into OUT: the content files\n"
    "                         of NEW whose content BASE (the source of the bundle) does not have, and\n"
    "                         NEW's full preload.xml, which the host reads before the bundle's. OUT\n"
    "                         may be an existing writable folder; its other files stay.\n"
    "  --unpack ASSETS OUT    write every entry of a packed ASSETS folder back to OUT/<origin>,\n"
    "                         checking each against its md5 (exit status 1 when one does not match)\n"
    "  -q, --quiet            no progress or summary lines\n"
    "  -h, --help             this text\n"
    "\n"
    "The scrambling seed words are those of the host: the built-in default, or sixteen comma-separated\n"
    "hex words in KESTREL_SCRAMBLE_SEED.\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing half-written), 2 usage error.\n";

// Writes the message and a pointer to --help on stderr, then returns 2 so that main can return its
// result directly as the usage exit status.
int usageError(const std::string& message)
{
    fprintf(stderr, "kestrel-pack: %s\nTry 'kestrel-pack --help' for more information.\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Pack is the default; --update or --unpack selects another mode, and giving either twice,
    // even the same one, is a usage error.
    enum Mode
    {
        kPack,
        kUpdate,
        kUnpack
    } mode = kPack;
    kestrelpack::Options options;
    std::vector<std::string> operands;
    bool modeGiven = false;
    bool endOfOptions = false;
    // Options and operands may come in any order. After "--" every argument is an operand, so a
    // path starting with '-' can be given; an empty argument or a lone "-" is always an operand.
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-")
        {
            operands.push_back(arg);
        }
        else if (arg == "--")
        {
            endOfOptions = true;
        }
        else if (arg == "-h" || arg == "--help")
        {
            // Help exits at once with status 0 and ignores later arguments, but an unknown option
            // or a repeated mode seen earlier has already returned 2.
            fputs(kUsage, stdout);
            return 0;
        }
        else if (arg == "-q" || arg == "--quiet")
        {
            options.quiet = true;
        }
        else if (arg == "--update" || arg == "--unpack")
        {
            if (modeGiven)
            {
                return usageError("--update and --unpack cannot be combined");
            }
            modeGiven = true;
            mode = arg == "--update" ? kUpdate : kUnpack;
        }
        else
        {
            return usageError("unknown option '" + arg + "'");
        }
    }
    // The count is checked only after the whole loop, so the mode flag can come after its
    // operands. For example, "--update a b" leaves 2 operands where 3 are wanted, which gives
    // usage status 2.
    size_t wanted = mode == kUpdate ? 3 : 2;
    if (operands.size() != wanted)
    {
        const char* what = mode == kUpdate   ? "--update takes BASE_SOURCE, NEW_SOURCE and OUT"
                           : mode == kUnpack ? "--unpack takes ASSETS_DIR and OUT"
                                             : "expected GAME_SOURCE and OUT";
        return usageError(what);
    }

    // Packing with the default words when other ones were meant would make assets no host reads.
    const char* seed = getenv("KESTREL_SCRAMBLE_SEED");
    // The seed is checked before any pack step runs, so a malformed value fails with status 2 and
    // nothing is written. An unset or empty variable skips the check, and the default words apply.
    unsigned int words[cocos2d::kScrambleSeedWords];
    if (seed && *seed && !cocos2d::parseScrambleSeed(seed, words))
    {
        return usageError("KESTREL_SCRAMBLE_SEED is not sixteen comma-separated hex words");
    }

    std::string error;
    bool ok = false;
    // Operands are passed in command-line order, which matches each function's source, new and
    // output parameters.
    switch (mode)
    {
    case kPack:
        ok = kestrelpack::packGame(operands[0], operands[1], options, error);
        break;
    case kUpdate:
        ok = kestrelpack::packUpdate(operands[0], operands[1], operands[2], options, error);
        break;
    case kUnpack:
        ok = kestrelpack::unpackAssets(operands[0], operands[1], options, error);
        break;
    }
    // Every step leaves a one-line error without the program name, so the prefix is added here
    // before exiting with status 1.
    if (!ok)
    {
        fprintf(stderr, "kestrel-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
