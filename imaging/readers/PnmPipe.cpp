// The pipe's writer thread and the stream over its reading end.
#include "imaging/readers/PnmPipe.h"

#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/ReaderLayout.h"

namespace VevArevoz {

namespace {

bool WriteAll(int fd, const char* data, unsigned count)
{
    while (count > 0) {
        const long written = ISPipeWrite(fd, data, count);
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<unsigned>(written);
    }
    return true;
}

} // namespace

CISPnmPipe::~CISPnmPipe()
{
    if (m_file)
        std::fclose(m_file); // the writer sees a broken pipe and stops
    if (m_writer.joinable())
        m_writer.join();
    ISWipe(m_streamBuffer, sizeof m_streamBuffer);
}

bool CISPnmPipe::Open(CISIO* source)
{
    int fds[2];
    if (!ISPipeCreate(fds))
        return false;
    m_file = ISPipeReadStream(fds[0]);
    if (!m_file) {
        ISPipeClose(fds[0]);
        ISPipeClose(fds[1]);
        return false;
    }
    std::setvbuf(m_file, m_streamBuffer, _IOFBF, sizeof m_streamBuffer);
    try {
        m_writer = std::thread(&CISPnmPipe::Feed, this, source, fds[1]);
    } catch (...) {
        ISPipeClose(fds[1]);
        return false;
    }
    return true;
}

void CISPnmPipe::Feed(CISIO* source, int fd)
{
    ISPipeWriterStart();
    char chunk[kChunk];
    for (;;) {
        const DWORD count = source->Read(chunk, sizeof chunk);
        if (count == 0 || count > sizeof chunk || !WriteAll(fd, chunk, count))
            break;
    }
    ISWipe(chunk, sizeof chunk);
    ISPipeClose(fd);
}

} // namespace VevArevoz
