// The PNM reader: magic number, header numbers, plain and raw rows.
#include "imaging/readers/PnmReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ISException.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/dib/Dib.h"
#include "imaging/readers/PnmPipe.h"
#include "imaging/readers/RowOutput.h"

#include <netpbm/pnm.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>

namespace VevArevoz {

namespace {

constexpr UINT kMaxValueLimit = 65535;

static_assert(sizeof(gray) == sizeof(UINT) && sizeof(pixel) == 3 * sizeof(UINT) && sizeof(bit) == 1,
              "libnetpbm's samples are read straight into the reader's buffers");

// libnetpbm keeps its error hook, its jump buffer and its message hooks process-wide:
// one parse step at a time holds them.
std::mutex g_netpbmLock;
char g_netpbmMessage[256];

void KeepNetpbmError(const char* message)
{
    std::snprintf(g_netpbmMessage, sizeof g_netpbmMessage, "%s", message);
}

void DropNetpbmMessage(const char*) {}

// The call between setjmp and libnetpbm's jump: nothing here has a destructor.
bool JumpGuardedCall(void (*call)(void*), void* context)
{
    jmp_buf jump;
    if (setjmp(jump) != 0)
        return false;
    pm_setjmpbuf(&jump);
    g_netpbmMessage[0] = '\0';
    call(context);
    return true;
}

// Runs one libnetpbm call (`call` with `context`; it holds nothing that needs a
// destructor, since an error jumps straight back here) and turns its error into
// ISPNMFail with libnetpbm's message.
void NetpbmCall(void (*call)(void*), void* context)
{
    char message[sizeof g_netpbmMessage] = {};
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(g_netpbmLock);
        pm_setusererrormsgfn(KeepNetpbmError);
        pm_setusermessagefn(DropNetpbmMessage);
        failed = !JumpGuardedCall(call, context);
        if (failed)
            std::memcpy(message, g_netpbmMessage, sizeof message);
        pm_setjmpbuf(nullptr);
    }
    if (failed)
        ISPNMFail(message[0] ? message : "malformed netpbm file");
}

struct HeaderCall {
    FILE* file;
    int cols, rows, format;
    xelval maxValue;
};

ISPNMHeader ReadHeader(FILE* file)
{
    // Only PBM, PGM and PPM: libnetpbm would also take (and, when it fails, leak a
    // little of) a PAM header. Both bytes go back into the stream's buffer.
    const int first = std::getc(file);
    const int second = std::getc(file);
    if (first != 'P' || second < '1' || second > '6' || std::ungetc(second, file) == EOF ||
        std::ungetc(first, file) == EOF)
        ISPNMFail("bad magic number - not a PPM, PGM, or PBM file");
    HeaderCall header = {file, 0, 0, 0, 0};
    NetpbmCall([](void* context) {
        auto* h = static_cast<HeaderCall*>(context);
        pnm_readpnminit(h->file, &h->cols, &h->rows, &h->maxValue, &h->format);
    }, &header);
    const int format = header.format;
    if (format != PBM_FORMAT && format != RPBM_FORMAT && format != PGM_FORMAT && format != RPGM_FORMAT &&
        format != PPM_FORMAT && format != RPPM_FORMAT)
        ISPNMFail("bad magic number - not a PPM, PGM, or PBM file");
    if (header.maxValue > kMaxValueLimit)
        ISPNMFail("maxval is too large");
    if (header.maxValue == 0)
        ISPNMFail("maxval of input image is zero");
    if (header.cols <= 0 || header.rows <= 0)
        ISPNMFail("image has no pixels");
    const bool bitmap = format == PBM_FORMAT || format == RPBM_FORMAT;
    return {format, static_cast<UINT>(header.cols), static_cast<UINT>(header.rows),
            bitmap ? 1u : static_cast<UINT>(header.maxValue)};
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

bool CISPNMReader::Init(FILE* input, const ISPNMHeader& header, UINT outBits, DWORD flags)
{
    m_input = input;
    m_header = header;
    m_outBits = outBits;
    m_flags = flags;
    const uint64_t count = static_cast<uint64_t>(header.width) * header.Samples();
    return count <= 0xFFFFFFFF / sizeof(UINT) && m_samples.Resize(static_cast<UINT>(count)) &&
           (!header.Bitmap() || m_bits.Resize(header.width));
}

namespace {

struct RowCall {
    FILE* file;
    void* row;
    int cols;
    UINT maxValue;
    int format;
};

} // namespace

void CISPNMReader::ReadSamples()
{
    UINT* samples = m_samples.Data();
    const UINT count = m_samples.Count();
    RowCall row = {m_input, samples, static_cast<int>(m_header.width), m_header.maxValue, m_header.format};
    if (m_header.Bitmap()) {
        row.row = m_bits.Data();
        NetpbmCall([](void* context) {
            auto* r = static_cast<RowCall*>(context);
            pbm_readpbmrow(r->file, static_cast<bit*>(r->row), r->cols, r->format);
        }, &row);
        for (UINT i = 0; i < count; ++i)
            samples[i] = m_bits.Data()[i] == PBM_BLACK ? 1 : 0;
    } else if (m_header.Samples() == 1) {
        NetpbmCall([](void* context) {
            auto* r = static_cast<RowCall*>(context);
            pgm_readpgmrow(r->file, static_cast<gray*>(r->row), r->cols, r->maxValue, r->format);
        }, &row);
    } else {
        NetpbmCall([](void* context) {
            auto* r = static_cast<RowCall*>(context);
            ppm_readppmrow(r->file, static_cast<pixel*>(r->row), r->cols, r->maxValue, r->format);
        }, &row);
    }
    const UINT maxValue = m_header.maxValue;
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

bool CISPNMPlusReaderMono::Init(FILE* input, const ISPNMHeader& header, UINT outBits, DWORD flags)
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
    CISPnmPipe input;
    if (!input.Open(source)) {
        error = ISErrNoMemory;
        return FALSE;
    }
    ISPNMHeader header = {};
    if (!Parse(error, [&] { header = ReadHeader(input.File()); }))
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
    CISPnmPipe input;
    if (!input.Open(source)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    ISPNMHeader header = {};
    if (!Parse(error, [&] { header = ReadHeader(input.File()); }))
        return nullptr;
    const int kind = header.Kind();
    const UINT typeDepth = kind % 3 == 1 ? 1 : kind % 3 == 2 ? 8 : 24;
    if (dib)
        depth = typeDepth;
    else if (depth != typeDepth && !(depth == 16 && typeDepth == 8) && !(depth == 48 && typeDepth == 24)) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }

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
    if (!rows->Init(input.File(), header, depth, dib ? flags | kISPNMBlueFirst : flags)) {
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
