#include "imaging/io/FileSource.h"

#include "imaging/base/Platform.h"

#include <cstring>
#include <string>

namespace VevArevoz {

bool CISIO_File::Opened(FILE* stream, const char* name)
{
    if (!stream)
        return false;
    m_stream = stream;
    kind = kISSourceFile;
    writable = 0;
    // Only the extension of the name is ever read; a longer name is cut.
    strncpy(m_name, name, sizeof m_name - 1);
    m_name[sizeof m_name - 1] = '\0';
    return true;
}

bool CISIO_File::Open(const char* name)
{
    if (!name || !*name)
        return false;
    m_wideName.clear();
    return Opened(fopen(name, "rb"), name);
}

bool CISIO_File::OpenW(const wchar_t* name)
{
    if (!name || !*name)
        return false;
    if (!Opened(ISOpenFileForReading(name), ISWideToAnsi(name).c_str()))
        return false;
    m_wideName = name;
    return true;
}

void CISIO_File::CopyFrom(const CISIO_File& other)
{
    CISIO::operator=(other);
    m_stream = other.m_stream;
    memcpy(m_name, other.m_name, sizeof m_name);
    m_wideName = other.m_wideName;
}

DWORD CISIO_File::Read(void* buffer, DWORD count)
{
    if (!m_stream)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (count == 1 || count == 2) {
        DWORD got = 0;
        for (; got < count; ++got) {
            int c = getc(m_stream);
            if (c == EOF)
                break;
            bytes[got] = static_cast<unsigned char>(c);
        }
        return got;
    }
    return static_cast<DWORD>(fread(buffer, 1, count, m_stream));
}

DWORD CISIO_File::ReadAt(uint64_t position, void* buffer, DWORD count)
{
    return m_stream ? ISFileReadAt(m_stream, position, buffer, count) : 0;
}

bool CISIO_File::Seek(LONG offset, int origin)
{
    if (!m_stream)
        return false;
    // From the start the offset is the position's low 32 bits (positions up to 4 GiB).
    if (origin == kISSeekStart)
        return ISFileSetPosition(m_stream, static_cast<uint32_t>(offset));
    if (origin != kISSeekCurrent && origin != kISSeekEnd)
        return false;
    return fseek(m_stream, offset, origin == kISSeekCurrent ? SEEK_CUR : SEEK_END) == 0;
}

bool CISIO_File::GetSize(DWORD& size)
{
    size = 0;
    if (!m_stream)
        return false;
    if (writable)
        fflush(m_stream);
    uint64_t length = 0;
    if (!ISFileLength(m_stream, length) || length > 0xFFFFFFFFu)
        return false;
    size = static_cast<DWORD>(length);
    return true;
}

bool CISIO_File::GetPos(DWORD& position)
{
    position = 0;
    uint64_t at = 0;
    if (!m_stream || !ISFileGetPosition(m_stream, at) || at > 0xFFFFFFFFu)
        return false;
    position = static_cast<DWORD>(at);
    return true;
}

bool CISIO_File::AtEnd()
{
    return m_stream && feof(m_stream);
}

bool CISIO_File::Write(const void* buffer, DWORD elementSize, DWORD count)
{
    return writable && m_stream && fwrite(buffer, elementSize, count, m_stream) == count;
}

bool CISIO_File::Close()
{
    kind = kISSourceClosed;
    if (!m_stream)
        return false;
    int result = fclose(m_stream);
    m_stream = nullptr;
    return result == 0;
}

} // namespace VevArevoz
