#include "zip/ZipCompressor.h"

#include "zip/ZipCryptograph.h"
#include "zip/ZipException.h"
#include "zip/ZipFileHeader.h"
#include "zip/ZipStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void CZipCompressor::RaiseCompressorError(int code, bool libraryCode) const
{
    if (libraryCode)
        code = ToZipErrorCode(code);
    RaiseZipError(code, m_pStorage && m_pStorage->IsOpen() ? m_pStorage->CurrentPath() : CString());
}

void CZipCompressor::PrepareBuffer(DWORD size)
{
    m_buffer.Prepare(size ? size : 131072);
}

void CZipCompressor::BeginCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    m_pHeader = header;
    m_pCryptograph = cryptograph;
    m_compressedLeft = 0;
}

void CZipCompressor::BeginDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    m_pHeader = header;
    m_pCryptograph = cryptograph;
    DWORD encryption = header->EncryptionHeaderSize();
    if (header->m_compressedSize < encryption)
        RaiseCompressorError(CZipException::damagedArchive, false);
    m_compressedLeft = header->m_compressedSize - encryption;
    m_uncompressedLeft = header->m_uncompressedSize;
    m_runningCrc = 0;
}

namespace ZipLib {

CBaseLibCompressor::~CBaseLibCompressor()
{
    ReleaseAllocations();
}

void CBaseLibCompressor::BeginDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    CZipCompressor::BeginDecompression(header, cryptograph);
    m_endOfStream = false;
}

void* CBaseLibCompressor::Allocate(void* opaque, UINT items, UINT size)
{
    ULONGLONG bytes = static_cast<ULONGLONG>(items) * size;
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return nullptr;
    void* block = malloc(static_cast<size_t>(bytes));
    if (block && opaque) {
        try {
            static_cast<std::vector<void*>*>(opaque)->push_back(block);
        } catch (...) {
            free(block);
            return nullptr;
        }
    }
    return block;
}

void CBaseLibCompressor::Release(void* opaque, void* block)
{
    if (opaque) {
        auto* list = static_cast<std::vector<void*>*>(opaque);
        auto it = std::find(list->begin(), list->end(), block);
        if (it != list->end())
            list->erase(it);
    }
    free(block);
}

void CBaseLibCompressor::ReleaseAllocations()
{
    for (void* block : m_allocations)
        free(block);
    m_allocations.clear();
}

CDeflateCompressor::CDeflateCompressor(CZipStorage* storage) : CBaseLibCompressor(storage)
{
    m_stream.zalloc = &CBaseLibCompressor::Allocate;
    m_stream.zfree = &CBaseLibCompressor::Release;
}

void CDeflateCompressor::ApplyOptions(const CZipCompressor::COptions* options)
{
    if (options && options->GetType() == m_options.GetType())
        m_options = *static_cast<const COptions*>(options);
}

int CDeflateCompressor::ToZipErrorCode(int libraryCode) const
{
    switch (libraryCode) {
    case Z_STREAM_END: return CZipException::zlibStreamEnd;
    case Z_NEED_DICT: return CZipException::zlibNeedDict;
    case Z_ERRNO: return CZipException::zlibErrno;
    case Z_STREAM_ERROR: return CZipException::zlibStreamError;
    case Z_DATA_ERROR: return CZipException::zlibDataError;
    case Z_MEM_ERROR: return CZipException::noMemory;
    case Z_BUF_ERROR: return CZipException::zlibBufferError;
    case Z_VERSION_ERROR: return CZipException::zlibVersionError;
    default: return CZipException::generalError;
    }
}

void CDeflateCompressor::CheckCode(int code) const
{
    if (!IsCodeOK(code))
        RaiseCompressorError(code, true);
}

void CDeflateCompressor::BeginCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    CZipCompressor::BeginCompression(level, header, cryptograph);
    PrepareBuffer(m_options.m_bufferSize);
    m_stream.opaque = m_options.m_trackAllocations ? &m_allocations : nullptr;
    m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
    m_stream.avail_out = m_buffer.GetSize();
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    m_totalIn = m_totalOut = 0;
    m_deflatedElsewhere = false;
    // The stream is made when the first data comes: an entry deflated ahead on another
    // thread never needs one (making one costs a quarter of a megabyte and clearing it).
    m_streamPending = header->m_method == 8;
    m_pendingLevel = level;
}

void CDeflateCompressor::StartStream()
{
    if (!m_streamPending)
        return;
    m_streamPending = false;
    CheckCode(deflateInit2_(&m_stream, m_pendingLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                            static_cast<int>(sizeof(z_stream))));
    m_streamActive = true;
}

void CDeflateCompressor::AddTotals(ULONGLONG in, ULONGLONG out)
{
    m_totalIn += in;
    m_totalOut += out;
    // The entry's sizes are 32-bit fields: refuse before they wrap.
    if (m_totalIn > 0xFFFFFFFFull ||
        m_totalOut + m_pHeader->m_compressedSize > 0xFFFFFFFFull)
        RaiseCompressorError(CZipException::fileTooLarge, false);
}

void CDeflateCompressor::FlushBuffer()
{
    DWORD n = static_cast<DWORD>(m_compressedLeft);
    if (n == 0)
        return;
    if (m_pCryptograph)
        m_pCryptograph->EncryptBytes(m_buffer.GetBuffer(), n);
    m_pStorage->WriteBytes(m_buffer.GetBuffer(), n, false);
    m_compressedLeft = 0;
}

void CDeflateCompressor::Compress(const void* data, DWORD count)
{
    m_pHeader->m_crc32 = crc32(m_pHeader->m_crc32, static_cast<const Bytef*>(data), count);
    if (m_pHeader->m_method == 8) {
        StartStream();
        m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        m_stream.avail_in = count;
        while (m_stream.avail_in > 0) {
            if (m_stream.avail_out == 0) {
                FlushBuffer();
                m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
                m_stream.avail_out = m_buffer.GetSize();
            }
            uInt inBefore = m_stream.avail_in;
            uInt outBefore = m_stream.avail_out;
            CheckCode(deflate(&m_stream, Z_NO_FLUSH));
            DWORD produced = outBefore - m_stream.avail_out;
            m_compressedLeft += produced;
            AddTotals(inBefore - m_stream.avail_in, produced);
        }
        return;
    }
    if (count == 0)
        return;
    AddTotals(count, count);
    if (m_pCryptograph) {
        if (m_buffer.GetSize() < count)
            m_buffer.Prepare(count);
        memcpy(m_buffer.GetBuffer(), data, count);
        m_pCryptograph->EncryptBytes(m_buffer.GetBuffer(), count);
        m_pStorage->WriteBytes(m_buffer.GetBuffer(), count, false);
    } else {
        m_pStorage->WriteBytes(data, count, false);
    }
}

bool CDeflateCompressor::CompressDeflated(const BYTE* data, size_t count, DWORD crc, ULONGLONG size)
{
    if (m_pHeader->m_method != 8 || !m_streamPending || m_pCryptograph || m_totalIn || m_totalOut ||
        m_compressedLeft || m_pHeader->m_crc32)
        return false;
    AddTotals(size, count);
    m_pHeader->m_crc32 = crc;
    for (size_t done = 0; done < count;) {
        DWORD n = static_cast<DWORD>(std::min<size_t>(count - done, m_buffer.GetSize()));
        m_pStorage->WriteBytes(data + done, n, false);
        done += n;
    }
    m_deflatedElsewhere = true;
    return true;
}

void CDeflateCompressor::EndCompression(bool afterException)
{
    if (!afterException) {
        // An entry deflated elsewhere never made a stream: nothing to finish.
        if (m_pHeader->m_method == 8 && !m_deflatedElsewhere) {
            StartStream();
            int code;
            do {
                if (m_stream.avail_out == 0) {
                    FlushBuffer();
                    m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
                    m_stream.avail_out = m_buffer.GetSize();
                }
                uInt outBefore = m_stream.avail_out;
                code = deflate(&m_stream, Z_FINISH);
                DWORD produced = outBefore - m_stream.avail_out;
                m_compressedLeft += produced;
                AddTotals(0, produced);
            } while (code == Z_OK);
            if (code == Z_STREAM_END)
                code = Z_OK;
            CheckCode(code);
            FlushBuffer();
            m_streamActive = false;
            CheckCode(deflateEnd(&m_stream));
        }
        m_pHeader->m_compressedSize += static_cast<DWORD>(m_totalOut);
        m_pHeader->m_uncompressedSize = static_cast<DWORD>(m_totalIn);
    }
    m_streamActive = false;
    m_streamPending = false;
    ReleaseAllocations();
    if (m_pCryptograph)
        SecureZeroMemory(m_buffer.GetBuffer(), m_buffer.GetSize());
    m_buffer.FreeData();
}

void CDeflateCompressor::BeginDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    CBaseLibCompressor::BeginDecompression(header, cryptograph);
    PrepareBuffer(m_options.m_bufferSize);
    m_stream.opaque = m_options.m_trackAllocations ? &m_allocations : nullptr;
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    if (header->m_method == 8) {
        CheckCode(inflateInit2_(&m_stream, -15, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))));
        m_streamActive = true;
    }
}

DWORD CDeflateCompressor::Decompress(void* buffer, DWORD capacity)
{
    if (m_endOfStream || capacity == 0)
        return 0;
    DWORD result = 0;
    if (m_pHeader->m_method == 8) {
        DWORD room = static_cast<DWORD>(std::min<ULONGLONG>(capacity, m_uncompressedLeft));
        m_stream.next_out = static_cast<Bytef*>(buffer);
        m_stream.avail_out = room;
        // With no room left the stream is still driven to its end, so that the final
        // block is consumed and checked.
        bool driveToEnd = room == 0;
        while (m_stream.avail_out > 0 || (driveToEnd && (m_compressedLeft > 0 || m_stream.avail_in > 0))) {
            if (m_stream.avail_in == 0) {
                if (m_compressedLeft == 0)
                    break;
                DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(m_buffer.GetSize(), m_compressedLeft));
                m_pStorage->ReadBytes(m_buffer.GetBuffer(), n, false);
                if (m_pCryptograph)
                    m_pCryptograph->DecryptBytes(m_buffer.GetBuffer(), n);
                m_compressedLeft -= n;
                m_stream.next_in = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
                m_stream.avail_in = n;
            }
            Bytef* start = m_stream.next_out;
            uInt outBefore = m_stream.avail_out;
            int code = inflate(&m_stream, Z_SYNC_FLUSH);
            DWORD produced = outBefore - m_stream.avail_out;
            if (produced) {
                m_runningCrc = crc32(m_runningCrc, start, produced);
                m_uncompressedLeft -= std::min<ULONGLONG>(produced, m_uncompressedLeft);
                result += produced;
            }
            if (code == Z_STREAM_END) {
                m_endOfStream = true;
                return result;
            }
            CheckCode(code);
        }
        if (result == 0 && m_options.m_checkLastBlock) {
            Bytef spare;
            m_stream.next_out = &spare;
            m_stream.avail_out = 0;
            if (inflate(&m_stream, Z_SYNC_FLUSH) != Z_STREAM_END)
                RaiseCompressorError(CZipException::damagedArchive, false);
            m_endOfStream = true;
        }
        return result;
    }
    DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(m_compressedLeft, capacity));
    if (n == 0)
        return 0;
    m_pStorage->ReadBytes(buffer, n, false);
    if (m_pCryptograph)
        m_pCryptograph->DecryptBytes(static_cast<char*>(buffer), n);
    m_runningCrc = crc32(m_runningCrc, static_cast<const Bytef*>(buffer), n);
    m_compressedLeft -= n;
    m_uncompressedLeft -= std::min<ULONGLONG>(n, m_uncompressedLeft);
    return n;
}

void CDeflateCompressor::EndDecompression(bool afterException)
{
    if (!afterException && m_pHeader && m_pHeader->m_method == 8 && m_streamActive)
        inflateEnd(&m_stream);
    m_streamActive = false;
    ReleaseAllocations();
    // The buffer held decrypted data of an encrypted entry.
    if (m_pCryptograph)
        SecureZeroMemory(m_buffer.GetBuffer(), m_buffer.GetSize());
    m_buffer.FreeData();
}

} // namespace ZipLib
