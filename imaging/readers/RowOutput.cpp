#include "imaging/readers/RowOutput.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"

#include <algorithm>

#include <cstring>

namespace VevArevoz {

CISByteReader::~CISByteReader()
{
    ISWipe(m_buffer, sizeof m_buffer);
}

bool CISByteReader::Fill()
{
    m_pos = 0;
    m_end = m_source->Read(m_buffer, sizeof m_buffer);
    return m_end > 0;
}

DWORD CISByteReader::Read(BYTE* target, DWORD count)
{
    DWORD done = 0;
    while (done < count) {
        if (m_pos == m_end && !Fill())
            break;
        const DWORD take = std::min(count - done, m_end - m_pos);
        std::memcpy(target + done, m_buffer + m_pos, take);
        m_pos += take;
        done += take;
    }
    return done;
}

bool CISByteReader::SeekTo(DWORD offset)
{
    m_pos = m_end = 0;
    return m_source->Seek(static_cast<LONG>(offset), kISSeekStart);
}

bool CISRowOutput::Alloc(const ISRowLayout& layout, UINT headerBytes, bool bottomUp, int& error)
{
    m_layout = layout;
    m_headerBytes = headerBytes;
    m_bottomUp = bottomUp;
    const uint64_t bytes = headerBytes + layout.stride * layout.height;
    if (bytes > kISMaxOutputBytes || !m_block.Alloc(bytes)) {
        error = ISErrNoMemory;
        return false;
    }
    return true;
}

void CISRowOutput::PutDIBHeader(UINT bits, UINT colours, const RGBQUAD* palette)
{
    const BITMAPINFOHEADER header =
        ISInfoHeader(m_layout.width, m_layout.height, bits, m_layout.stride * m_layout.height, colours);
    std::memcpy(m_block.Data(), &header, sizeof header);
    if (colours)
        std::memcpy(m_block.Data() + sizeof header, palette, colours * sizeof(RGBQUAD));
}

} // namespace VevArevoz
