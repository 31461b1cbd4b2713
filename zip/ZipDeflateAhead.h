// CZipDeflateAhead: deflates the files an archive is about to receive on threads of
// its own, in the order given, while the archive writes the entries before them. The
// archive takes each result when it adds that file and writes it as it would have
// written its own deflate output: the same zlib stream (same level, window and memory
// level, fed in pieces of the same size), so the entry's bytes do not depend on
// whether a file was deflated ahead. A file that is not in the list, a folder, or a
// file that cannot be read or is larger than kMaxFileBytes is not prepared, and the
// archive deflates it itself as before.
//
// Memory is bounded whatever the number of files. The files ahead of the archive (in
// work or waiting to be taken) are at most CZipAheadLimits::files, and together they
// count for at most CZipAheadLimits::bytes: a waiting result for its buffer plus
// kEntryBytes, a file in work for the most its deflated form may take plus
// kEntryBytes. Only the file the archive asks for next may go beyond the byte budget
// (else the archive and the threads would wait for each other), by itself: at most
// kMaxFileBytes and a little. Besides, each thread (eight at most) keeps one zlib
// stream and its buffers from file to file, about 0.4 MB and an output buffer of at
// most 1 MB. Every buffer is wiped when released: it holds the files' data.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// One file deflated ahead: the raw deflate stream, the CRC-32 and the size of the data.
struct CZipDeflatedFile {
    std::vector<BYTE> data;
    DWORD crc = 0;
    ULONGLONG size = 0;

    CZipDeflatedFile() = default;
    CZipDeflatedFile(CZipDeflatedFile&&) = default;
    CZipDeflatedFile& operator=(CZipDeflatedFile&&) = default;
    ~CZipDeflatedFile() { Wipe(); }
    void Wipe();
};

// How far deflating ahead may go: the files ahead of the archive and the bytes they
// count for. The defaults let the threads work far enough ahead that they stay busy
// while the archive writes many small files, within a few tens of MB.
struct CZipAheadLimits {
    size_t files = 8192;
    size_t bytes = 48u << 20;
};

class CZipDeflateAhead {
public:
    static constexpr ULONGLONG kMaxFileBytes = 16ull << 20;
    // What a file ahead counts for besides its data: its slot, its result's heap block.
    static constexpr size_t kEntryBytes = 256;

    // Files ahead of the archive and the bytes they count for (see above).
    struct Usage {
        size_t files = 0;
        size_t bytes = 0;
    };

    // Starts deflating `paths` at `level` (1-9, -1 zlib's default), reading each in
    // pieces of `pieceSize` bytes.
    CZipDeflateAhead(std::vector<CString> paths, int level, DWORD pieceSize,
                     CZipAheadLimits limits = CZipAheadLimits());
    // Stops the threads; results not taken are wiped.
    ~CZipDeflateAhead();
    CZipDeflateAhead(const CZipDeflateAhead&) = delete;
    CZipDeflateAhead& operator=(const CZipDeflateAhead&) = delete;

    int Level() const { return m_level; }
    DWORD PieceSize() const { return m_pieceSize; }
    // The deflated form of `path`, waiting for it when it is still in work. Results of
    // listed files before it that were not asked for are dropped. False when `path`
    // was not prepared.
    bool Take(const CString& path, CZipDeflatedFile& out);
    // What the files ahead hold now, and the most they have held together.
    Usage Held() const;
    Usage Peak() const;

private:
    enum class State { waiting, ready, skipped };
    struct Slot {
        State state = State::waiting;
        size_t counted = 0;  // bytes this file counts for while it is ahead
        CZipDeflatedFile file;
    };
    class CDeflater;

    void Work();
    // Counts `bytes` for the file at `index` once the budget has room for them; false
    // when the archive has passed the file or the threads stop.
    bool Reserve(size_t index, size_t bytes);
    // Ends the file at `index` in work: its result waits to be taken, or it is dropped.
    void Finish(size_t index, bool ok, CZipDeflatedFile& file);
    // A file ahead no longer counts; the threads held back are woken when there is room.
    void Uncount(Slot& slot);

    const std::vector<CString> m_paths;
    const int m_level;
    const DWORD m_pieceSize;
    const CZipAheadLimits m_limits;
    // Threads held back by the file count go on once it is down to this, so that they
    // are woken once for many files, not once for each file the archive takes.
    const size_t m_resumeFiles;
    std::vector<Slot> m_slots;
    size_t m_next = 0;   // the next path a thread takes up
    size_t m_taken = 0;  // the next path the archive may ask for
    Usage m_held, m_peak;
    bool m_full = false;         // m_limits.files ahead, and not yet down to m_resumeFiles
    size_t m_reserving = 0;      // threads waiting for room in the byte budget
    bool m_stop = false;
    mutable std::mutex m_lock;
    std::condition_variable m_room;      // the threads wait for room in the budget
    std::condition_variable m_finished;  // the archive waits for a file in work
    std::vector<std::thread> m_threads;
};
