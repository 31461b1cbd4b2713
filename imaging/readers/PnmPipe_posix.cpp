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

bool ISPipeWriteAll(int fd, const char* data, unsigned count)
{
    while (count > 0) {
        const ssize_t written = write(fd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<unsigned>(written);
    }
    return true;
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
