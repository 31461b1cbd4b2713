// Entry compression: CZipCompressor is the interface the archive engine drives;
// ZipLib::CDeflateCompressor stores (method 0) or deflates (method 8) through zlib's
// raw streams. The compressor owns the buffer between the caller and the storage and
// keeps the entry's CRC-32 and sizes in its header. Totals are 64-bit; an entry that
// would pass the format's 32-bit sizes is refused with 212.
#pragma once

#include "core/ZipAutoBuffer.h"

#include <zlib.h>

#include <map>
#include <memory>
#include <vector>

class CZipCryptograph;
class CZipFileHeader;
class CZipStorage;

class CZipCompressor {
public:
    class COptions {
    public:
        virtual ~COptions() = default;
        virtual int GetType() const = 0;
        virtual COptions* Clone() const = 0;
    };
    // Compressor type -> owned options.
    class COptionsMap : public std::map<int, std::unique_ptr<COptions>> {
    public:
        void Set(const COptions& options) { (*this)[options.GetType()].reset(options.Clone()); }
        const COptions* Get(int type) const
        {
            auto it = find(type);
            return it == end() ? nullptr : it->second.get();
        }
    };

    explicit CZipCompressor(CZipStorage* storage) : m_pStorage(storage) {}
    virtual ~CZipCompressor() = default;
    CZipCompressor(const CZipCompressor&) = delete;
    CZipCompressor& operator=(const CZipCompressor&) = delete;

    virtual bool HandlesMethod(WORD method) const = 0;
    virtual void BeginCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph);
    virtual void BeginDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph);
    virtual void Compress(const void* data, DWORD count) = 0;
    virtual DWORD Decompress(void* buffer, DWORD capacity) = 0;
    virtual void EndCompression(bool afterException) {}
    // Takes the whole entry as a raw deflate stream made elsewhere from `size` bytes of
    // CRC-32 `crc`, in place of Compress calls; writes it as its own output would be
    // written. False, with nothing done, when the entry is not a plain deflated one
    // that has received no data yet.
    virtual bool CompressDeflated(const BYTE* data, size_t count, DWORD crc, ULONGLONG size) { return false; }
    virtual void EndDecompression(bool afterException) {}
    virtual const COptions* GetOptions() const { return nullptr; }
    virtual void ApplyOptions(const COptions* options) {}
    virtual int ToZipErrorCode(int libraryCode) const { return libraryCode; }

    // Bytes of the entry still to be produced by decompression.
    ULONGLONG UncompressedLeft() const { return m_uncompressedLeft; }
    DWORD RunningCrc() const { return m_runningCrc; }

protected:
    [[noreturn]] void RaiseCompressorError(int code, bool libraryCode) const;
    void PrepareBuffer(DWORD defaultSize);

    CZipStorage* m_pStorage;
    CZipAutoBuffer m_buffer;
    CZipCryptograph* m_pCryptograph = nullptr;
    CZipFileHeader* m_pHeader = nullptr;
    ULONGLONG m_uncompressedLeft = 0;
    ULONGLONG m_compressedLeft = 0;  // decompression: not yet read; compression: buffered
    DWORD m_runningCrc = 0;
};

namespace ZipLib {

class CBaseLibCompressor : public CZipCompressor {
public:
    class COptions : public CZipCompressor::COptions {
    public:
        DWORD m_bufferSize = 131072;
        bool m_trackAllocations = true;
        bool m_checkLastBlock = true;
    };

    explicit CBaseLibCompressor(CZipStorage* storage) : CZipCompressor(storage) {}
    ~CBaseLibCompressor() override;

    void BeginDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    virtual bool IsCodeOK(int code) const = 0;

protected:
    static void* Allocate(void* opaque, UINT items, UINT size);
    static void Release(void* opaque, void* block);
    void ReleaseAllocations();

    bool m_endOfStream = false;
    std::vector<void*> m_allocations;
};

class CDeflateCompressor : public CBaseLibCompressor {
public:
    class COptions : public CBaseLibCompressor::COptions {
    public:
        int GetType() const override { return 1; }
        CZipCompressor::COptions* Clone() const override { return new COptions(*this); }
    };

    explicit CDeflateCompressor(CZipStorage* storage);

    bool HandlesMethod(WORD method) const override { return method == 0 || method == 8; }
    void BeginCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    void BeginDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    void Compress(const void* data, DWORD count) override;
    DWORD Decompress(void* buffer, DWORD capacity) override;
    void EndCompression(bool afterException) override;
    bool CompressDeflated(const BYTE* data, size_t count, DWORD crc, ULONGLONG size) override;
    void EndDecompression(bool afterException) override;
    const CZipCompressor::COptions* GetOptions() const override { return &m_options; }
    void ApplyOptions(const CZipCompressor::COptions* options) override;
    int ToZipErrorCode(int libraryCode) const override;
    bool IsCodeOK(int code) const override { return code == Z_OK || code == Z_NEED_DICT; }

private:
    void FlushBuffer();
    void CheckCode(int code) const;
    void AddTotals(ULONGLONG in, ULONGLONG out);
    // Makes the entry's deflate stream when it is still pending.
    void StartStream();

    COptions m_options;
    z_stream m_stream{};
    bool m_streamActive = false;
    bool m_streamPending = false;      // a deflated entry begun, its stream not made yet
    int m_pendingLevel = 0;
    bool m_deflatedElsewhere = false;  // CompressDeflated gave the whole stream
    ULONGLONG m_totalIn = 0;
    ULONGLONG m_totalOut = 0;
};

} // namespace ZipLib
