// SDL2_mixer is opened when the audio engine first needs it instead of being linked: its decoders
// (FluidSynth, JACK, PulseAudio, Berkeley DB and more behind them) made a dozen libraries every
// start of the host loaded, sound or not. The SDL2_mixer entry points the host calls are defined
// here and forward to the library, opened (once, by its ABI name) on the first call. Without the
// library the device never opens, with SDL's error saying why, and every other call does nothing.
#include <SDL2/SDL_mixer.h>

#include "platform/linux/CCLibraryLoader.h"

namespace
{
// The library's ABI name, the only name the loader is given to open; "SDL2_mixer" and "there is no
// sound" go with it to the loader as its wording.
const char* const kLibraryName = "libSDL2_mixer-2.0.so.0";

// Return type, name, parameters, arguments, answer without the library.
#define KESTREL_MIXER_FUNCTIONS(X)                                                                           \
    X(int, Mix_Init, (int flags), (flags), 0)                                                                \
    X(int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),                       \
      (frequency, format, channels, chunksize), -1)                                                          \
    X(int, Mix_AllocateChannels, (int numchans), (numchans), 0)                                              \
    X(int, Mix_HaltChannel, (int channel), (channel), 0)                                                     \
    X(int, Mix_HaltMusic, (void), (), 0)                                                                     \
    X(int, Mix_Paused, (int channel), (channel), 0)                                                          \
    X(int, Mix_PausedMusic, (void), (), 0)                                                                   \
    X(int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops), -1)         \
    X(int, Mix_PlayMusic, (Mix_Music * music, int loops), (music, loops), -1)                                \
    X(int, Mix_Playing, (int channel), (channel), 0)                                                         \
    X(int, Mix_PlayingMusic, (void), (), 0)                                                                  \
    X(int, Mix_Volume, (int channel, int volume), (channel, volume), 0)                                      \
    X(int, Mix_VolumeMusic, (int volume), (volume), 0)                                                       \
    X(Mix_MusicType, Mix_GetMusicType, (const Mix_Music* music), (music), MUS_NONE)                          \
    X(Mix_Chunk*, Mix_LoadWAV, (const char* file), (file), nullptr)

// Entry points that answer nothing: without the library they simply return, so their rows carry no
// failure answer.
#define KESTREL_MIXER_PROCEDURES(X)                                                                          \
    X(Mix_Quit, (void), ())                                                                                  \
    X(Mix_CloseAudio, (void), ())                                                                            \
    X(Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))                                                           \
    X(Mix_FreeMusic, (Mix_Music * music), (music))                                                           \
    X(Mix_Pause, (int channel), (channel))                                                                   \
    X(Mix_PauseMusic, (void), ())                                                                            \
    X(Mix_Resume, (int channel), (channel))                                                                  \
    X(Mix_ResumeMusic, (void), ())                                                                           \
    X(Mix_RewindMusic, (void), ())

// One function pointer per forwarded entry point, all null until bound. `loaded` is true only when
// the loader finished; otherwise every pointer stays null.
struct MixerLibrary
{
    bool loaded = false;
// Each row becomes a member named like the entry point, e.g. the Mix_Init row gives int(SDLCALL*
// Mix_Init)(int flags) = nullptr.
#define KESTREL_MIXER_POINTER(type, name, params, args, failed) type(SDLCALL* name) params = nullptr;
#define KESTREL_MIXER_PROCEDURE_POINTER(name, params, args) void(SDLCALL * name) params = nullptr;
    KESTREL_MIXER_FUNCTIONS(KESTREL_MIXER_POINTER)
    KESTREL_MIXER_PROCEDURES(KESTREL_MIXER_PROCEDURE_POINTER)
    Mix_Music*(SDLCALL* Mix_LoadMUS_RW)(SDL_RWops*, int) = nullptr;
    Mix_Chunk*(SDLCALL* Mix_LoadWAV_RW)(SDL_RWops*, int) = nullptr;
};

// Binds every pointer by its exported name into a local copy. On failure a fresh, all-null object
// is returned, so no half-bound table is ever used.
MixerLibrary open()
{
    MixerLibrary lib;
    cocos2d::CCLibraryLoader loader("SDL2_mixer", kLibraryName, "there is no sound");
    loader.bind(lib.Mix_LoadMUS_RW, "Mix_LoadMUS_RW");
    loader.bind(lib.Mix_LoadWAV_RW, "Mix_LoadWAV_RW");
#define KESTREL_MIXER_BIND(type, name, params, args, failed) loader.bind(lib.name, #name);
#define KESTREL_MIXER_PROCEDURE_BIND(name, params, args) loader.bind(lib.name, #name);
    KESTREL_MIXER_FUNCTIONS(KESTREL_MIXER_BIND)
    KESTREL_MIXER_PROCEDURES(KESTREL_MIXER_PROCEDURE_BIND)
    if (!loader.finish())
    {
        // Discards whatever binds did succeed; callers see `loaded` false and null pointers only.
        return MixerLibrary();
    }
    lib.loaded = true;
    return lib;
}

const MixerLibrary& library()
{
    // A function-local static: open runs once, on the first forwarded call, and C++ makes that
    // first initialization thread-safe. A failed open is kept too, so a missing library is never
    // looked for again.
    static const MixerLibrary s_library = open();
    return s_library;
}

// A loader that owns its source closes it, whether the library is there or not.
template <typename Result>
Result* loadOwningSource(Result*(SDLCALL* load)(SDL_RWops*, int), SDL_RWops* src, int freesrc)
{
    // A null loader stands for the missing library.
    if (!load)
    {
        // A nonzero freesrc hands the source to the loader, which closes it whatever the outcome;
        // doing the same here keeps callers from leaking it.
        if (src && freesrc)
        {
            SDL_RWclose(src);
        }
        SDL_SetError("SDL2_mixer is not available");
        return nullptr;
    }
    // With the library present, both the source and its closing pass to the real loader.
    return load(src, freesrc);
}
} // namespace

// C linkage gives these definitions the unmangled names SDL_mixer's header declares, so the host's
// calls reach them instead of the library.
extern "C"
{

// Without the library the forwarder records an SDL error and returns its row's failure answer;
// e.g. Mix_OpenAudio answers -1, which the audio engine treats as a device that cannot be opened
// and logs with that error text.
#define KESTREL_MIXER_DEFINE(type, name, params, args, failed)                                               \
    type SDLCALL name params                                                                                 \
    {                                                                                                        \
        const MixerLibrary& lib = library();                                                                 \
        if (!lib.loaded)                                                                                     \
        {                                                                                                    \
            SDL_SetError("SDL2_mixer is not available");                                                     \
            return failed;                                                                                   \
        }                                                                                                    \
        return lib.name args;                                                                                \
    }
// Procedures forward only when the library loaded, and are silent otherwise.
#define KESTREL_MIXER_PROCEDURE_DEFINE(name, params, args)                                                   \
    void SDLCALL name params                                                                                 \
    {                                                                                                        \
        const MixerLibrary& lib = library();                                                                 \
        if (lib.loaded)                                                                                      \
        {                                                                                                    \
            lib.name args;                                                                                   \
        }                                                                                                    \
    }
    // Expands both lists into one exported definition per row.
    KESTREL_MIXER_FUNCTIONS(KESTREL_MIXER_DEFINE)
    KESTREL_MIXER_PROCEDURES(KESTREL_MIXER_PROCEDURE_DEFINE)

    Mix_Music* SDLCALL Mix_LoadMUS_RW(SDL_RWops* src, int freesrc)
    {
        const MixerLibrary& lib = library();
        // Passing null when the library did not load sends the call down the path that closes the
        // source.
        return loadOwningSource(lib.loaded ? lib.Mix_LoadMUS_RW : nullptr, src, freesrc);
    }

    Mix_Chunk* SDLCALL Mix_LoadWAV_RW(SDL_RWops* src, int freesrc)
    {
        const MixerLibrary& lib = library();
        return loadOwningSource(lib.loaded ? lib.Mix_LoadWAV_RW : nullptr, src, freesrc);
    }

} // extern "C"
