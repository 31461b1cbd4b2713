// The PNM reader: magic number, header numbers, plain and raw rows.
#include "imaging/readers/PnmReader.h"

#include "imaging/DataSource.h"
#include "imaging/Dib.h"
#include "imaging/Errors.h"
#include "imaging/ISException.h"
#include "imaging/ImgOp.h"
#include "imaging/ThreadState.h"
#include "imaging/readers/RowOutput.h"

#include <cstring>
#include <memory>

namespace VevArevoz {

namespace {

constexpr UINT kMaxHeaderNumber = 0x7FFFFFFF;
constexpr UINT kMaxValueLimit = 65535;

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next byte, a comment ('#' to the end of its line) read as the line end.
int NextSkippingComment(CISByteReader& input)
{
    int c = input.Next();
    if (c == '#') {
        do
            c = input.Next();
        while (c != -1 && c != '\n' && c != '\r');
    }
    return c;
}

// An unsigned decimal number after whitespace and comments; the byte after its digits
// is consumed.
UINT ReadNumber(CISByteReader& input)
{
    int c;
    do
        c = NextSkippingComment(input);
    while (IsSpace(c));
    if (c == -1)
        ISPNMFail("EOF where an unsigned integer should be");
    if (c < '0' || c > '9')
        ISPNMFail("junk in file where an unsigned integer should be");
    uint64_t value = 0;
    do {
        value = value * 10 + static_cast<UINT>(c - '0');
        if (value > kMaxHeaderNumber)
            ISPNMFail("ASCII decimal integer in file is too large to be processed");
        c = input.Next();
    } while (c >= '0' && c <= '9');
    return static_cast<UINT>(value);
}

int ReadMagic(CISByteReader& input)
{
    const int first = input.Next();
    const int second = input.Next();
    if (first != 'P' || second < '1' || second > '6')
        ISPNMFail("bad magic number - not a PPM, PGM, or PBM file");
    return first << 8 | second;
}

ISPNMHeader ReadHeader(CISByteReader& input, int format)
{
    ISPNMHeader header = {format, 0, 0, 1};
    header.width = ReadNumber(input);
    header.height = ReadNumber(input);
    if (!header.Bitmap()) {
        header.maxValue = ReadNumber(input);
        if (header.maxValue > kMaxValueLimit)
            ISPNMFail("maxval is too large");
        if (header.maxValue == 0)
            ISPNMFail("maxval of input image is zero");
    }
    if (header.width == 0 || header.height == 0)
        ISPNMFail("image has no pixels");
    return header;
}

// Runs a parse step, turning a failure into error 78; false after a failure.
template <typename Step>
bool Parse(int& error, Step step)
{
    try {
        step();
        return true;
    } catch (const ISException&) {
        error = ISErrBadPNM;
        return false;
    }
}

} // namespace

void ISPNMFail(const char* message)
{
    ISLogMessage(message, ISErrBadPNM, kISLogLevelError);
    throw ISException(message, ISErrBadPNM);
}

CISPNMReader::~CISPNMReader()
{
    ISWipe(m_samples.Data(), static_cast<uint64_t>(m_samples.Count()) * sizeof(UINT));
}

bool CISPNMReader::Init(CISByteReader* input, const ISPNMHeader& header, UINT outBits, DWORD flags)
{
    m_input = input;
    m_header = header;
    m_outBits = outBits;
    m_flags = flags;
    const uint64_t count = static_cast<uint64_t>(header.width) * header.Samples();
    return count <= 0xFFFFFFFF / sizeof(UINT) && m_samples.Resize(static_cast<UINT>(count));
}

void CISPNMReader::ReadSamples()
{
    UINT* samples = m_samples.Data();
    const UINT count = m_samples.Count();
    const UINT maxValue = m_header.maxValue;
    if (m_header.Kind() == 1) {
        // Plain bits: '0' or '1', whitespace between them optional.
        for (UINT i = 0; i < count; ++i) {
            int c;
            do
                c = NextSkippingComment(*m_input);
            while (IsSpace(c));
            if (c != '0' && c != '1')
                ISPNMFail(c == -1 ? "EOF reading a PBM row" : "junk in file where bits should be");
            samples[i] = static_cast<UINT>(c - '0');
        }
    } else if (m_header.Kind() == 4) {
        for (UINT i = 0; i < count; i += 8) {
            const int byte = m_input->Next();
            if (byte < 0)
                ISPNMFail("EOF reading a PBM row");
            for (UINT bit = 0; bit < 8 && i + bit < count; ++bit)
                samples[i + bit] = (static_cast<UINT>(byte) >> (7 - bit)) & 1;
        }
    } else if (!m_header.Raw()) {
        for (UINT i = 0; i < count; ++i)
            samples[i] = ReadNumber(*m_input);
    } else {
        const bool wide = maxValue > 255;
        for (UINT i = 0; i < count; ++i) {
            const int high = m_input->Next();
            const int low = wide ? m_input->Next() : 0;
            if (high < 0 || low < 0)
                ISPNMFail("EOF reading a row of a raw PGM or PPM file");
            samples[i] = wide ? static_cast<UINT>(high << 8 | low) : static_cast<UINT>(high);
        }
    }
    for (UINT i = 0; i < count; ++i)
        if (samples[i] > maxValue)
            ISPNMFail("sample value out of bounds");
}

UINT CISPNMReader::Scale(UINT value, UINT top) const
{
    if ((m_flags & kISPNMRawValues) || m_header.maxValue == top)
        return value;
    return static_cast<UINT>(static_cast<uint64_t>(value) * top / m_header.maxValue);
}

bool CISPNMPlusReaderMono::Init(CISByteReader* input, const ISPNMHeader& header, UINT outBits, DWORD flags)
{
    return CISPNMReader::Init(input, header, outBits, flags) && m_bytes.Resize(header.width);
}

void CISPNMPlusReaderMono::ReadRow(BYTE* target)
{
    ReadSamples();
    for (UINT x = 0; x < m_header.width; ++x)
        m_bytes.Data()[x] = static_cast<BYTE>(Scale(m_samples.Data()[x], 255));
    CISImgOp op;
    op.ISPackBitsRows(m_bytes.Data(), m_header.width, 1, m_header.width, target, 1, TRUE, (m_header.width + 7) / 8);
}

void CISPNMPlusReaderGray::ReadRow(BYTE* target)
{
    ReadSamples();
    const UINT* samples = m_samples.Data();
    if (m_outBits == 16) {
        for (UINT x = 0; x < m_header.width; ++x) {
            const WORD value = static_cast<WORD>(Scale(samples[x], 65535));
            std::memcpy(target + 2 * x, &value, 2);
        }
    } else {
        for (UINT x = 0; x < m_header.width; ++x)
            target[x] = static_cast<BYTE>(Scale(samples[x], 255));
    }
}

void CISPNMReaderColor::ReadRow(BYTE* target)
{
    ReadSamples();
    const UINT* samples = m_samples.Data();
    const bool blueFirst = m_flags & kISPNMBlueFirst;
    for (UINT x = 0; x < m_header.width; ++x) {
        for (UINT c = 0; c < 3; ++c) {
            const UINT value = samples[3 * x + (blueFirst ? 2 - c : c)];
            if (m_outBits == 48) {
                const WORD wide = static_cast<WORD>(Scale(value, 65535));
                std::memcpy(target + 6 * x + 2 * c, &wide, 2);
            } else {
                target[3 * x + c] = static_cast<BYTE>(Scale(value, 255));
            }
        }
    }
}

CISPNMFile::CISPNMFile()
{
    ISEnterCall();
}

CISPNMFile::~CISPNMFile()
{
    ISLeaveCall();
}

BOOL CISPNMFile::GetDims(CISIO* source, int* width, int* height, int* maxValue, int* format)
{
    error = ISErrNone;
    if (!source || !width || !height || !maxValue || !format) {
        error = ISErrBadParam;
        return FALSE;
    }
    CISByteReader input(source);
    ISPNMHeader header = {};
    if (!Parse(error, [&] { header = ReadHeader(input, ReadMagic(input)); }))
        return FALSE;
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    *maxValue = static_cast<int>(header.maxValue);
    *format = header.format;
    return TRUE;
}

BYTE* CISPNMFile::Read(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    error = ISErrNone;
    const bool dib = flags & kISReadDIB;
    const bool pad = dib || (flags & kISPNMPadRows);
    if (!source || !width || !height || ((depth == 16 || depth == 48) && pad)) {
        error = ISErrBadParam;
        return nullptr;
    }
    CISByteReader input(source);
    int format = 0;
    if (!Parse(error, [&] { format = ReadMagic(input); }))
        return nullptr;
    const int kind = (format & 0xFF) - '0';
    const UINT typeDepth = kind % 3 == 1 ? 1 : kind % 3 == 2 ? 8 : 24;
    if (dib)
        depth = typeDepth;
    else if (depth != typeDepth && !(depth == 16 && typeDepth == 8) && !(depth == 48 && typeDepth == 24)) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    ISPNMHeader header = {};
    if (!Parse(error, [&] { header = ReadHeader(input, format); }))
        return nullptr;

    ISRowLayout layout;
    if (!ISImageLayout(header.width, header.height, depth, pad, layout, error))
        return nullptr;
    const UINT colours = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    CISRowOutput output;
    if (!output.Alloc(layout, dib ? kISDIBHeaderSize + 4 * colours : 0, dib || (flags & kISPNMBottomUp), error))
        return nullptr;
    if (dib) {
        RGBQUAD palette[256];
        for (UINT i = 0; i < 256; ++i) {
            const BYTE level = depth == 1 ? static_cast<BYTE>(i == 0 ? 255 : 0) : static_cast<BYTE>(i);
            palette[i] = {level, level, level, 255};
        }
        output.PutDIBHeader(depth, colours, palette);
    }

    std::unique_ptr<CISPNMReader> rows;
    if (depth == 1)
        rows = std::make_unique<CISPNMPlusReaderMono>();
    else if (depth <= 16)
        rows = std::make_unique<CISPNMPlusReaderGray>();
    else
        rows = std::make_unique<CISPNMReaderColor>();
    if (!rows->Init(&input, header, depth, dib ? flags | kISPNMBlueFirst : flags)) {
        error = ISErrNoMemory;
        output.Discard();
        return nullptr;
    }
    for (UINT y = 0; y < layout.height; ++y)
        if (!Parse(error, [&] { rows->ReadRow(output.Row(y)); }))
            break;
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    return output.Data();
}

} // namespace VevArevoz
