// CZipDeflateAhead: deflates the files an archive is about to receive on threads of
// its own, in the order given, while the archive writes the entries before them. The
// archive takes each result when it adds that file and writes it as it would have
// written its own deflate output: the same zlib stream (same level, window and memory
// level, fed in pieces of the same size), so the entry's bytes do not depend on
// whether a file was deflated ahead. A file that is not in the list, a folder, or a
// file that cannot be read or is larger than kMaxFileBytes is not prepared, and the
// archive deflates it itself as before.
//
// Memory: results wait until taken, at most about kWindowBytes of them (plus one file
// per thread in work). Every buffer is wiped when released: it holds the files' data.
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

class CZipDeflateAhead {
public:
    static constexpr ULONGLONG kMaxFileBytes = 64ull << 20;
    static constexpr size_t kWindowBytes = 48u << 20;

    // Starts deflating `paths` at `level` (1-9, -1 zlib's default), reading each in
    // pieces of `pieceSize` bytes.
    CZipDeflateAhead(std::vector<CString> paths, int level, DWORD pieceSize);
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

private:
    enum class State { waiting, ready, skipped };
    struct Slot {
        State state = State::waiting;
        CZipDeflatedFile file;
    };

    void Work();
    bool Deflate(const CString& path, CZipDeflatedFile& out) const;
    void Release(Slot& slot);

    const std::vector<CString> m_paths;
    const int m_level;
    const DWORD m_pieceSize;
    std::vector<Slot> m_slots;
    size_t m_next = 0;   // the next path a thread takes up
    size_t m_taken = 0;  // the next path the archive may ask for
    size_t m_heldBytes = 0;
    bool m_stop = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
};
