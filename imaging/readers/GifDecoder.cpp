// The GIF decoder's file structure: header, screen descriptor, colour tables, the
// block loop with its extensions, image descriptors, and the two cores built on them,
// the dimension query and the read of the first image.
#include "imaging/readers/GifDecoder.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"

#include <cstring>

namespace VevArevoz {

namespace {

bool ReadByte(CISIO* source, BYTE& value)
{
    return source->ReadExact(&value, 1);
}

// Reads one data sub-block (its length byte, then the bytes) into `block`; 0 for the
// terminator or when the source ends.
UINT ReadSubBlock(CISIO* source, BYTE* block)
{
    BYTE length = 0;
    if (!ReadByte(source, length) || length == 0 || !source->ReadExact(block, length))
        return 0;
    return length;
}

} // namespace

void ISGIFOutputPalette(const ISGIFColourTable& table, int transparent, RGBQUAD* palette)
{
    for (int i = 0; i < 256; ++i)
        palette[i] = {table.blue[i], table.green[i], table.red[i], static_cast<BYTE>(i == transparent ? 0 : 255)};
}

ISGIFDecoder::ISGIFDecoder()
{
    ISEnterCall();
}

ISGIFDecoder::~ISGIFDecoder()
{
    // The tables and the window hold pieces of the image.
    ISWipe(m_window, sizeof m_window);
    ISWipe(m_suffix, 4096);
    ISWipe(m_stack, 4097);
    ISWipe(m_prefix, 4096 * sizeof(WORD));
    delete[] m_prefix;
    delete[] m_suffix;
    delete[] m_stack;
    ISLeaveCall();
}

void ISGIFDecoder::ClearPending()
{
    transparentIndex = 0;
    transparency = false;
    delay = 0;
    userInput = 0;
    disposal = 0;
}

bool ISGIFDecoder::ReadTable(CISIO* source, UINT count, ISGIFColourTable& table)
{
    BYTE entries[3 * 256];
    table = {};
    if (count > 256 || !source->ReadExact(entries, 3 * count)) {
        error = ISErrBadGIF;
        return false;
    }
    for (UINT i = 0; i < count; ++i) {
        table.red[i] = entries[3 * i];
        table.green[i] = entries[3 * i + 1];
        table.blue[i] = entries[3 * i + 2];
    }
    table.count = count;
    return true;
}

bool ISGIFDecoder::ReadHeader(CISIO* source, int badVersion, int unreadable, bool checkSize)
{
    BYTE header[6];
    if (!source->ReadExact(header, sizeof header)) {
        error = unreadable;
        return false;
    }
    if (std::memcmp(header, "GIF", 3) != 0) {
        error = ISErrBadGIF;
        return false;
    }
    if (std::memcmp(header + 3, "87a", 3) != 0 && std::memcmp(header + 3, "89a", 3) != 0) {
        error = badVersion;
        return false;
    }
    BYTE screen[7];
    if (!source->ReadExact(screen, sizeof screen)) {
        error = unreadable;
        return false;
    }
    screenWidth = ISLoad16LE(screen);
    screenHeight = ISLoad16LE(screen + 2);
    screenPacked = screen[4];
    background = screen[5];
    aspect = screen[6];
    if (checkSize && (screenWidth == 0 || screenHeight == 0)) {
        error = ISErrBadGIF;
        return false;
    }
    global = {};
    if (screenPacked & 0x80)
        return ReadTable(source, 2u << (screenPacked & 7), global);
    return true;
}

void ISGIFDecoder::SkipSubBlocks(CISIO* source)
{
    BYTE block[255];
    while (ReadSubBlock(source, block) != 0) {
    }
    ISWipe(block, sizeof block);
}

void ISGIFDecoder::ReadExtension(CISIO* source)
{
    BYTE label = 0;
    if (!ReadByte(source, label))
        return;
    BYTE block[255];
    const UINT length = ReadSubBlock(source, block);
    if (length == 0)
        return; // the terminator, or the source's end
    bool more = true;
    if (label == 0xF9 && length >= 4) {
        // Graphic control: the settings of the next image.
        disposal = (block[0] >> 2) & 7;
        userInput = (block[0] >> 1) & 1;
        transparency = block[0] & 1;
        delay = ISLoad16LE(block + 1);
        transparentIndex = transparency ? block[3] : 0;
    } else if (label == 0xFF && length >= 11 && std::memcmp(block, "NETSCAPE2.0", 11) == 0) {
        const UINT next = ReadSubBlock(source, block);
        if (next >= 3)
            loopCount = ISLoad16LE(block + 1);
        more = next != 0;
    }
    ISWipe(block, sizeof block);
    if (more)
        SkipSubBlocks(source);
}

int ISGIFDecoder::NextBlock(CISIO* source, bool stopAtTrailer)
{
    for (;;) {
        BYTE introducer = 0;
        if (!ReadByte(source, introducer)) {
            error = ISErrRead;
            return -1;
        }
        if (introducer == kISGIFImage || (stopAtTrailer && introducer == kISGIFTrailer))
            return introducer;
        if (introducer == kISGIFExtension)
            ReadExtension(source);
        // Any other byte between blocks is skipped.
    }
}

bool ISGIFDecoder::ReadImageDesc(CISIO* source, ISGIFImageDesc& desc, ISGIFColourTable& local)
{
    BYTE bytes[9];
    if (!source->ReadExact(bytes, sizeof bytes)) {
        error = ISErrRead;
        return false;
    }
    desc.left = ISLoad16LE(bytes);
    desc.top = ISLoad16LE(bytes + 2);
    desc.width = ISLoad16LE(bytes + 4);
    desc.height = ISLoad16LE(bytes + 6);
    desc.localTable = bytes[8] & 0x80;
    desc.interlaced = bytes[8] & 0x40;
    desc.localCount = desc.localTable ? 1u << ((bytes[8] & 7) + 1) : 0;
    local = {};
    return !desc.localTable || ReadTable(source, desc.localCount, local);
}

BOOL ISGIFDecoder::GetDims(CISIO* source, bool screenSize, int* width, int* height, int* bitsPerPixel,
                           int* backgroundIndex, int* transparent, RGBQUAD* palette, int* interlaced)
{
    error = ISErrNone;
    if (!source || !width || !height || !bitsPerPixel || !backgroundIndex || !interlaced) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ReadHeader(source, ISErrBadGIF, ISErrRead, false))
        return FALSE;
    *bitsPerPixel = (screenPacked & 7) + 1;
    *backgroundIndex = background;
    ISGIFImageDesc desc;
    ISGIFColourTable local;
    if (NextBlock(source, false) < 0 || !ReadImageDesc(source, desc, local))
        return FALSE;
    *width = static_cast<int>(screenSize ? screenWidth : desc.width);
    *height = static_cast<int>(screenSize ? screenHeight : desc.height);
    *interlaced = desc.interlaced ? 1 : 0;
    const int index = transparency ? transparentIndex : -1;
    if (transparent)
        *transparent = index;
    if (palette) {
        std::memset(palette, 0, 256 * sizeof(RGBQUAD));
        if (desc.localTable || global.count)
            ISGIFOutputPalette(desc.localTable ? local : global, index, palette);
    }
    return TRUE;
}

BYTE* ISGIFDecoder::ReadImage(CISIO* source, int* width, int* height, int* transparent, RGBQUAD* palette,
                              DWORD flags)
{
    error = ISErrNone;
    const bool dib = flags & kISGIFDIB;
    const bool pad = flags & kISGIFPadRows;
    if (!source || !width || !height || (dib && pad) || (!dib && !palette)) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!ReadHeader(source, ISErrBadGIF, ISErrBadGIF, true))
        return nullptr;
    ISGIFImageDesc desc;
    ISGIFColourTable local;
    if (NextBlock(source, false) < 0 || !ReadImageDesc(source, desc, local))
        return nullptr;
    if (desc.width == 0 || desc.height == 0) {
        error = ISErrBadGIF;
        return nullptr;
    }
    uint64_t stride = desc.width;
    if (dib)
        stride = (static_cast<uint64_t>(desc.width) * 8 + 31) / 32 * 4;
    else if (pad)
        stride = (stride + 3) / 4 * 4;
    const uint64_t header = dib ? sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) : 0;
    const uint64_t bytes = stride * desc.height + header;
    CISOutBufAllocator out;
    if (bytes > kISMaxOutputBytes || !out.Alloc(bytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    // A block from the thread's hooks is not zero-filled; rows the data does not
    // reach and the padding are index 0.
    BYTE* block = out.Data();
    std::memset(block, 0, static_cast<size_t>(bytes));
    if (dib) {
        const BITMAPINFOHEADER info = ISInfoHeader(desc.width, desc.height, 8, stride * desc.height, 256);
        std::memcpy(block, &info, sizeof info);
    }
    const ISGIFColourTable& table = desc.localTable ? local : global;
    Decode(source, block + header, desc.width, desc.height, stride, desc.interlaced, dib, table.count);
    *width = static_cast<int>(desc.width);
    *height = static_cast<int>(desc.height);
    const int index = transparency ? transparentIndex : -1;
    if (transparent)
        *transparent = index;
    ISGIFOutputPalette(table, index, dib ? reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER)) : palette);
    return block;
}

} // namespace VevArevoz
