#include "zip/ZipDeflateAhead.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// Threads besides the one that writes the archive.
size_t ThreadCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t processors = info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
    return std::clamp<size_t>(processors - 1, 1, 8);
}

// A thread's output buffer is kept for the next file up to this size; a larger one,
// made for a large file, is released after it.
constexpr size_t kKeptOutputBytes = 1u << 20;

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

// Wipes and frees a buffer.
void Release(std::vector<BYTE>& buffer)
{
    if (!buffer.empty())
        SecureZeroMemory(buffer.data(), buffer.size());
    std::vector<BYTE>().swap(buffer);
}

} // namespace

void CZipDeflatedFile::Wipe()
{
    Release(data);
}

// One thread's zlib stream and buffers, kept from file to file: deflateReset gives the
// stream a new deflateInit2 would. Making them anew for each file costs time and, with
// many small results allocated in between, scatters the heap over far more memory than
// the results hold.
class CZipDeflateAhead::CDeflater {
public:
    CDeflater(int level, DWORD pieceSize) : m_piece(pieceSize)
    {
        // The stream the archive's compressor makes: raw deflate, window 15, memory level 8.
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~CDeflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
        Release(m_piece);
        Release(m_output);
    }
    CDeflater(const CDeflater&) = delete;
    CDeflater& operator=(const CDeflater&) = delete;

    bool Ready() const { return m_ready; }
    // The most the deflated form of `size` bytes takes.
    size_t Bound(ULONGLONG size) { return static_cast<size_t>(deflateBound(&m_stream, static_cast<uLong>(size))) + 64; }
    // Deflates the open file, measured at `size` bytes, into `out`; false when it cannot
    // be read or has grown since.
    bool Deflate(HANDLE file, ULONGLONG size, CZipDeflatedFile& out);

private:
    // Runs deflate over the input given until it has taken all of it (with Z_FINISH:
    // until the stream ends); false when the output would go beyond the bound.
    bool Run(int flush);

    z_stream m_stream{};
    bool m_ready = false;
    std::vector<BYTE> m_piece;
    std::vector<BYTE> m_output;
};

bool CZipDeflateAhead::CDeflater::Run(int flush)
{
    for (;;) {
        int code = deflate(&m_stream, flush);
        if (code == Z_STREAM_END)
            return true;
        if (code != Z_OK)
            return false;
        if (flush == Z_NO_FLUSH && m_stream.avail_in == 0)
            return true;
        if (m_stream.avail_out == 0)
            return false;  // beyond deflateBound: never the case for a sound stream
    }
}

bool CZipDeflateAhead::CDeflater::Deflate(HANDLE file, ULONGLONG size, CZipDeflatedFile& out)
{
    if (deflateReset(&m_stream) != Z_OK)
        return false;
    const size_t bound = Bound(size);
    if (m_output.size() < bound) {
        Release(m_output);
        m_output.resize(bound);
    }
    m_stream.next_out = m_output.data();
    m_stream.avail_out = static_cast<uInt>(m_output.size());
    uLong crc = crc32(0, nullptr, 0);
    const DWORD pieceSize = static_cast<DWORD>(m_piece.size());
    bool ok = true;
    for (bool more = true; ok && more;) {
        // Pieces as the archive reads them: whole pieces, then a shorter last one.
        DWORD done = 0, got = 0;
        while (ok && done < pieceSize) {
            ok = ReadFile(file, m_piece.data() + done, pieceSize - done, &got, nullptr) != FALSE;
            if (!ok || got == 0)
                break;
            done += got;
        }
        more = done == pieceSize;
        out.size += done;
        if (!ok || out.size > size)  // unreadable, or grown beyond what was counted for it
            ok = false;
        else if (done > 0) {
            crc = crc32(crc, m_piece.data(), done);
            m_stream.next_in = m_piece.data();
            m_stream.avail_in = done;
            ok = Run(Z_NO_FLUSH);
        }
    }
    // The archive finishes the stream with no input of its own.
    if (ok)
        ok = Run(Z_FINISH);
    const size_t produced = std::min<size_t>(m_stream.total_out, m_output.size());
    SecureZeroMemory(m_piece.data(), m_piece.size());
    out.crc = static_cast<DWORD>(crc);
    if (ok && m_output.size() > kKeptOutputBytes) {
        // A buffer this thread would not keep goes with the result, uncopied. It was
        // made for this file: nothing lies beyond what deflate wrote.
        out.data.swap(m_output);
        out.data.resize(produced);
        return true;
    }
    if (ok)
        out.data.assign(m_output.begin(), m_output.begin() + produced);
    SecureZeroMemory(m_output.data(), produced);
    if (m_output.size() > kKeptOutputBytes)
        Release(m_output);
    if (!ok)
        out.Wipe();
    return ok;
}

CZipDeflateAhead::CZipDeflateAhead(std::vector<CString> paths, int level, DWORD pieceSize, CZipAheadLimits limits)
    : m_paths(std::move(paths)),
      m_level(level),
      m_pieceSize(pieceSize ? pieceSize : 65536),
      m_limits{std::max<size_t>(limits.files, 1), limits.bytes},
      m_resumeFiles(m_limits.files * 3 / 4),
      m_slots(m_paths.size())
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
    m_room.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

CZipDeflateAhead::Usage CZipDeflateAhead::Held() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_held;
}

CZipDeflateAhead::Usage CZipDeflateAhead::Peak() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_peak;
}

void CZipDeflateAhead::Uncount(Slot& slot)
{
    m_held.files -= std::min<size_t>(m_held.files, 1);
    m_held.bytes -= std::min(m_held.bytes, slot.counted);
    const bool freedBytes = slot.counted > 0;
    slot.counted = 0;
    slot.file.Wipe();
    if (m_full && m_held.files <= m_resumeFiles) {
        m_full = false;
        m_room.notify_all();
    } else if (freedBytes && m_reserving) {
        m_room.notify_all();
    }
}

void CZipDeflateAhead::Work()
{
    // Without memory for its stream a thread passes its files on to the archive.
    std::unique_ptr<CDeflater> deflater;
    try {
        deflater = std::make_unique<CDeflater>(m_level, m_pieceSize);
    } catch (...) {
    }
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_room.wait(hold, [&] { return m_stop || m_next >= m_paths.size() || !m_full; });
            if (m_stop || m_next >= m_paths.size())
                return;
            index = m_next++;
            ++m_held.files;
            m_full = m_held.files >= m_limits.files;
            m_peak.files = std::max(m_peak.files, m_held.files);
        }
        CZipDeflatedFile file;
        bool ok = false;
        try {
            CReadHandle handle(m_paths[index]);
            LARGE_INTEGER size;
            ok = deflater && deflater->Ready() && handle.h != INVALID_HANDLE_VALUE &&
                 GetFileType(handle.h) == FILE_TYPE_DISK && GetFileSizeEx(handle.h, &size) && size.QuadPart >= 0 &&
                 static_cast<ULONGLONG>(size.QuadPart) <= kMaxFileBytes &&
                 Reserve(index, deflater->Bound(size.QuadPart) + kEntryBytes) &&
                 deflater->Deflate(handle.h, size.QuadPart, file);
        } catch (...) {  // out of memory: the archive deflates this file itself
            ok = false;
        }
        Finish(index, ok, file);
    }
}

bool CZipDeflateAhead::Reserve(size_t index, size_t bytes)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The file the archive asks for next goes ahead whatever the others hold: they are
    // not taken before it.
    ++m_reserving;
    m_room.wait(hold, [&] { return m_stop || index <= m_taken || m_held.bytes + bytes <= m_limits.bytes; });
    --m_reserving;
    if (m_stop || index < m_taken)
        return false;
    m_slots[index].counted = bytes;
    m_held.bytes += bytes;
    m_peak.bytes = std::max(m_peak.bytes, m_held.bytes);
    return true;
}

void CZipDeflateAhead::Finish(size_t index, bool ok, CZipDeflatedFile& file)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        Slot& slot = m_slots[index];
        if (ok && index >= m_taken) {
            // The result counts for its data now, no more than was counted for it in work.
            m_held.bytes -= std::min(m_held.bytes, slot.counted);
            slot.counted = file.data.capacity() + kEntryBytes;
            m_held.bytes += slot.counted;
            slot.file = std::move(file);
            slot.state = State::ready;
            if (m_reserving)
                m_room.notify_all();
        } else {
            Uncount(slot);
            slot.state = State::skipped;
        }
    }
    m_finished.notify_all();
}

bool CZipDeflateAhead::Take(const CString& path, CZipDeflatedFile& out)
{
    std::unique_lock<std::mutex> hold(m_lock);
    size_t index = m_taken;
    while (index < m_paths.size() && m_paths[index].CompareNoCase(path) != 0)
        ++index;
    if (index >= m_paths.size())
        return false;
    // The files before it will not be asked for: their results go, and those not yet
    // taken up are passed over.
    for (; m_taken < index; ++m_taken) {
        Slot& slot = m_slots[m_taken];
        if (slot.state == State::ready) {
            Uncount(slot);
            slot.state = State::skipped;
        }
    }
    m_next = std::max(m_next, index);
    // A thread waiting to count this file's bytes may now go on.
    if (m_reserving)
        m_room.notify_all();
    m_finished.wait(hold, [&] { return m_slots[index].state != State::waiting; });
    Slot& slot = m_slots[index];
    const bool ready = slot.state == State::ready;
    if (ready) {
        out = std::move(slot.file);
        Uncount(slot);
    }
    slot.state = State::skipped;
    m_taken = index + 1;
    return ready;
}
