// CISPNMFile: reads netpbm images (PBM, PGM and PPM, plain and raw: "P1" to "P6") from
// a data source as 1-bit rows (1 black), 8- or 16-bit gray, 24- or 48-bit colour, or a
// packed DIB. libnetpbm parses the header and the rows from a stream over an in-memory
// pipe (PnmPipe.h); its errors come back through its jump hook, and a malformed or cut
// file stops the parse through ISPNMFail, which logs the message (code 78) and throws
// ISException. Every sample is checked against the maximum value. Reads start at the
// source's current position and may consume the whole rest of the source.
// Error-first operation object (see ImgOp.h); it raises the thread's nesting depth
// while it lives.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/ReaderLayout.h"

#include <cstdio>

namespace VevArevoz {

class CISIO;

// Flags of a PNM read beyond the DIB flag (2).
constexpr DWORD kISPNMRawValues = 8;     // samples are not scaled to the output range
constexpr DWORD kISPNMBlueFirst = 16;    // colour rows blue, green, red
constexpr DWORD kISPNMBottomUp = 32;     // rows from the last line upwards
constexpr DWORD kISPNMPadRows = 0x80000000; // rows padded to 4 bytes

// The magic numbers as 16-bit values: 'P' then the digit.
constexpr int kISPNMPlainPBM = 0x5031;
constexpr int kISPNMRawPBM = 0x5034;

struct ISPNMHeader {
    int format;   // the magic number
    UINT width;
    UINT height;
    UINT maxValue; // 1 for PBM
    int Kind() const { return (format & 0xFF) - '0'; } // 1 to 6
    bool Raw() const { return Kind() >= 4; }
    UINT Samples() const { return Kind() % 3 == 0 ? 3 : 1; }
    bool Bitmap() const { return Kind() % 3 == 1; }
};

// Stops a parse: logs `message` with code 78 and throws ISException.
[[noreturn]] void ISPNMFail(const char* message);

// Reads one row of samples at a time, after the header.
class CISPNMReader {
public:
    virtual ~CISPNMReader();
    // Settings of the rows to deliver; false when a row buffer cannot be had.
    virtual bool Init(FILE* input, const ISPNMHeader& header, UINT outBits, DWORD flags);
    // Reads the next row into `target` (throws through ISPNMFail).
    virtual void ReadRow(BYTE* target) = 0;

protected:
    // The file's next row of samples into m_samples.
    void ReadSamples();
    // A sample scaled to 0 .. `top` unless raw values were asked for or the maximum
    // value already is `top`.
    UINT Scale(UINT value, UINT top) const;

    FILE* m_input = nullptr;
    ISPNMHeader m_header = {};
    UINT m_outBits = 0;
    DWORD m_flags = 0;
    CISArray<UINT> m_samples; // width x samples of the current row
    CISScratchBytes m_bits;   // a PBM row as libnetpbm delivers it, one byte a pixel
};

class CISPNMPlusReaderMono : public CISPNMReader {
public:
    bool Init(FILE* input, const ISPNMHeader& header, UINT outBits, DWORD flags) override;
    void ReadRow(BYTE* target) override;

private:
    CISScratchBytes m_bytes;
};

class CISPNMPlusReaderGray : public CISPNMReader {
public:
    void ReadRow(BYTE* target) override;
};

class CISPNMReaderColor : public CISPNMReader {
public:
    void ReadRow(BYTE* target) override;
};

class CISPNMFile {
public:
    CISPNMFile();
    ~CISPNMFile();
    CISPNMFile(const CISPNMFile&) = delete;
    CISPNMFile& operator=(const CISPNMFile&) = delete;

    int error = 0;

    // Width, height, maximum value (1 for PBM) and the magic number.
    BOOL GetDims(CISIO* source, int* width, int* height, int* maxValue, int* format);
    // Depth 1 (PBM), 8 or 16 (PGM), 24 or 48 (PPM); flag 2 a DIB at the file's depth
    // (palettes: 1-bit white, black; 8-bit a gray ramp); other flags above.
    BYTE* Read(CISIO* source, int* width, int* height, UINT depth, DWORD flags);
};

} // namespace VevArevoz
