/* Preloaded into the host and into the peer: notes the wall-clock time when the first frame has
 * been handed to the display and ends the process there, so that the run measures start-up only
 * and never the tear-down. The time goes to the file named by FIRST_FRAME_OUT as microseconds of
 * CLOCK_REALTIME (the launching shell's $EPOCHREALTIME is on the same clock), followed by the CPU
 * time the process has used so far (user and system, all threads) in microseconds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static void firstFrameDone(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const char* path = getenv("FIRST_FRAME_OUT");
    if (path)
    {
        struct rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        long long cpu = (long long)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL +
                        ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
        char line[64];
        int n = snprintf(line, sizeof line, "%lld %lld\n",
                         (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000, cpu);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            if (write(fd, line, (size_t)n) != n)
            {
                /* the launcher sees no time and reports the round as failed */
            }
            close(fd);
        }
    }
    _exit(0);
}

/* A window's frame ends in the SDL swap (both programs). */
int SDL_GL_SwapWindow(void* window)
{
    static int (*real)(void*);
    if (!real)
    {
        real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    int rc = real(window);
    firstFrameDone();
    return rc;
}

/* A headless frame of the host ends in a flush or a finish of the GL queue. */
void glFlush(void)
{
    static void (*real)(void);
    if (!real)
    {
        real = (void (*)(void))dlsym(RTLD_NEXT, "glFlush");
    }
    real();
    if (getenv("FIRST_FRAME_ON_FLUSH"))
    {
        firstFrameDone();
    }
}

void glFinish(void)
{
    static void (*real)(void);
    if (!real)
    {
        real = (void (*)(void))dlsym(RTLD_NEXT, "glFinish");
    }
    real();
    if (getenv("FIRST_FRAME_ON_FLUSH"))
    {
        firstFrameDone();
    }
}
