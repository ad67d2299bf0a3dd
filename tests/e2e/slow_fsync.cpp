// Loaded with LD_PRELOAD by an end-to-end run: every fsync(2) of the program
// waits two seconds first, a signal handler's run included, so that the run
// can send signals while a save is in progress.
#include <dlfcn.h>

#include <cerrno>
#include <ctime>

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    timespec left{2, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return real != nullptr ? real(fd) : 0;
}
