// The pipe of the PNM reader on Windows: a CRT pipe.
#include "imaging/readers/PnmPipe.h"

#include <fcntl.h>
#include <io.h>

namespace VevArevoz {

bool ISPipeCreate(int fds[2])
{
    return _pipe(fds, 65536, _O_BINARY | _O_NOINHERIT) == 0;
}

long ISPipeWrite(int fd, const char* data, unsigned count)
{
    return _write(fd, data, count);
}

void ISPipeClose(int fd)
{
    _close(fd);
}

FILE* ISPipeReadStream(int fd)
{
    return _fdopen(fd, "rb");
}

void ISPipeWriterStart() {}

} // namespace VevArevoz
