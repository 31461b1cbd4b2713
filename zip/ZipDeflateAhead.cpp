#include "zip/ZipDeflateAhead.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Threads besides the one that writes the archive.
size_t ThreadCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t processors = info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
    return std::clamp<size_t>(processors - 1, 1, 8);
}

// Owns an open file handle.
struct CReadHandle {
    HANDLE h;
    explicit CReadHandle(const CString& path)
        : h(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
    {
    }
    ~CReadHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

} // namespace

void CZipDeflatedFile::Wipe()
{
    if (!data.empty())
        SecureZeroMemory(data.data(), data.size());
    std::vector<BYTE>().swap(data);
}

CZipDeflateAhead::CZipDeflateAhead(std::vector<CString> paths, int level, DWORD pieceSize)
    : m_paths(std::move(paths)), m_level(level), m_pieceSize(pieceSize ? pieceSize : 65536), m_slots(m_paths.size())
{
    const size_t threads = std::min(ThreadCount(), m_paths.size());
    for (size_t i = 0; i < threads; ++i)
        m_threads.emplace_back(&CZipDeflateAhead::Work, this);
}

CZipDeflateAhead::~CZipDeflateAhead()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CZipDeflateAhead::Release(Slot& slot)
{
    m_heldBytes -= std::min(m_heldBytes, slot.file.data.size());
    slot.file.Wipe();
}

void CZipDeflateAhead::Work()
{
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] { return m_stop || m_next >= m_paths.size() || m_heldBytes < kWindowBytes; });
            if (m_stop || m_next >= m_paths.size())
                return;
            index = m_next++;
        }
        CZipDeflatedFile file;
        bool ok = false;
        try {
            ok = Deflate(m_paths[index], file);
        } catch (...) {  // out of memory: the archive deflates this file itself
            ok = false;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Slot& slot = m_slots[index];
            if (ok && index >= m_taken) {
                m_heldBytes += file.data.size();
                slot.file = std::move(file);
                slot.state = State::ready;
            } else {
                slot.state = State::skipped;
            }
        }
        m_changed.notify_all();
    }
}

bool CZipDeflateAhead::Deflate(const CString& path, CZipDeflatedFile& out) const
{
    CReadHandle file(path);
    LARGE_INTEGER size;
    if (file.h == INVALID_HANDLE_VALUE || GetFileType(file.h) != FILE_TYPE_DISK || !GetFileSizeEx(file.h, &size) ||
        size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes)
        return false;
    // The stream the archive's compressor makes: raw deflate, window 15, memory level 8.
    z_stream stream{};
    if (deflateInit2(&stream, m_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<BYTE> piece(m_pieceSize);
    out.data.resize(static_cast<size_t>(deflateBound(&stream, static_cast<uLong>(size.QuadPart)) + 64));
    stream.next_out = out.data.data();
    stream.avail_out = static_cast<uInt>(out.data.size());
    uLong crc = crc32(0, nullptr, 0);
    // Runs deflate over the input given until it has taken all of it (with Z_FINISH:
    // until the stream ends), growing the output as needed.
    auto run = [&](int flush) {
        for (;;) {
            if (stream.avail_out == 0) {
                size_t used = out.data.size();
                out.data.resize(used + used / 2 + 65536);
                stream.next_out = out.data.data() + used;
                stream.avail_out = static_cast<uInt>(out.data.size() - used);
            }
            int code = deflate(&stream, flush);
            if (code == Z_STREAM_END)
                return true;
            if (code != Z_OK && code != Z_BUF_ERROR)
                return false;
            if (code == Z_BUF_ERROR && flush == Z_FINISH && stream.avail_out != 0)
                return false;  // no progress possible: never the case for a sound stream
            if (flush == Z_NO_FLUSH && stream.avail_in == 0 && stream.avail_out != 0)
                return true;
        }
    };
    bool ok = true;
    for (bool more = true; ok && more;) {
        // Pieces as the archive reads them: whole pieces, then a shorter last one.
        DWORD done = 0, got = 0;
        while (ok && done < m_pieceSize) {
            ok = ReadFile(file.h, piece.data() + done, m_pieceSize - done, &got, nullptr) != FALSE;
            if (!ok || got == 0)
                break;
            done += got;
        }
        more = done == m_pieceSize;
        out.size += done;
        if (!ok || out.size > kMaxFileBytes)  // unreadable, or grown on the way
            ok = false;
        else if (done > 0) {
            crc = crc32(crc, piece.data(), done);
            stream.next_in = piece.data();
            stream.avail_in = done;
            ok = run(Z_NO_FLUSH);
        }
    }
    // The archive finishes the stream with no input of its own.
    if (ok)
        ok = run(Z_FINISH);
    SecureZeroMemory(piece.data(), piece.size());
    if (ok)
        out.data.resize(stream.total_out);
    deflateEnd(&stream);
    out.crc = static_cast<DWORD>(crc);
    if (!ok)
        out.Wipe();
    return ok;
}

bool CZipDeflateAhead::Take(const CString& path, CZipDeflatedFile& out)
{
    std::unique_lock<std::mutex> hold(m_lock);
    size_t index = m_taken;
    while (index < m_paths.size() && m_paths[index].CompareNoCase(path) != 0)
        ++index;
    if (index >= m_paths.size())
        return false;
    // The files before it will not be asked for.
    for (; m_taken < index; ++m_taken)
        Release(m_slots[m_taken]);
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_slots[index].state != State::waiting; });
    Slot& slot = m_slots[index];
    const bool ready = slot.state == State::ready;
    if (ready) {
        m_heldBytes -= std::min(m_heldBytes, slot.file.data.size());
        out = std::move(slot.file);
    }
    slot.state = State::skipped;
    m_taken = index + 1;
    m_changed.notify_all();
    return ready;
}
