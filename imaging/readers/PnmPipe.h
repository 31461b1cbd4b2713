// CISPnmPipe: a read-only FILE* that delivers a data source's bytes from its current
// position on, through an in-memory pipe fed by a writer thread. The stream's buffer
// and the writer's buffer are wiped when the pipe goes (they may hold a decrypted
// file's bytes); closing the stream early stops the writer.
#pragma once

#include <cstdio>
#include <thread>

namespace VevArevoz {

class CISIO;

class CISPnmPipe {
public:
    CISPnmPipe() = default;
    ~CISPnmPipe();
    CISPnmPipe(const CISPnmPipe&) = delete;
    CISPnmPipe& operator=(const CISPnmPipe&) = delete;

    // Starts the writer; false when no pipe or thread can be had.
    bool Open(CISIO* source);
    FILE* File() const { return m_file; }

private:
    static constexpr unsigned kChunk = 16384;
    void Feed(CISIO* source, int fd);

    FILE* m_file = nullptr;
    std::thread m_writer;
    char m_streamBuffer[kChunk] = {};
};

// The platform's pipe: both ends as descriptors, binary, not inherited.
bool ISPipeCreate(int fds[2]);
// Writes some of `data`: the count written, or below 1 when the reading end is gone.
long ISPipeWrite(int fd, const char* data, unsigned count);
void ISPipeClose(int fd);
FILE* ISPipeReadStream(int fd);
// Called first in the writer thread (a closed reading end must not signal the process).
void ISPipeWriterStart();

} // namespace VevArevoz
