// The pipe of the PNM reader on POSIX systems.
#include "imaging/readers/PnmPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace VevArevoz {

bool ISPipeCreate(int fds[2])
{
    return pipe2(fds, O_CLOEXEC) == 0;
}

long ISPipeWrite(int fd, const char* data, unsigned count)
{
    ssize_t written;
    do
        written = write(fd, data, count);
    while (written < 0 && errno == EINTR);
    return static_cast<long>(written);
}

void ISPipeClose(int fd)
{
    close(fd);
}

FILE* ISPipeReadStream(int fd)
{
    return fdopen(fd, "rb");
}

void ISPipeWriterStart()
{
    // A write to a closed pipe then fails with EPIPE instead of ending the process; the
    // signal left pending on this thread goes with it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

} // namespace VevArevoz
