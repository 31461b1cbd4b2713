// The EXIF front end: finding the block in a JPEG stream, raw blocks, lookups.
#include "imaging/metadata/EXIFReader.h"

#include "imaging/DataSource.h"
#include "imaging/Errors.h"
#include "imaging/Platform.h"
#include "imaging/metadata/WipingAllocator.h"

#include <exception>
#include <vector>

namespace VevArevoz {

namespace {

using WipedBytes = std::vector<BYTE, ISWipingAllocator<BYTE>>;

enum SourceType { kOther, kJPEG, kTIFF };

// Tells apart only the two kinds of file that carry EXIF: a JPEG's start-of-image
// marker and a TIFF header in either byte order.
SourceType DetectType(CISIO& source)
{
    BYTE head[4] = {};
    if (!source.Rewind() || !source.ReadExact(head, 4))
        return kOther;
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return kJPEG;
    if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
        (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))
        return kTIFF;
    return kOther;
}

void FreeWiped(void*& block, UINT& size)
{
    if (block) {
        ISWipeBytes(block, size);
        ISGlobalFreeBlock(block);
    }
    block = nullptr;
    size = 0;
}

} // namespace

CISEXIFReader::~CISEXIFReader()
{
    Clear();
    FreeUserComment();
}

void CISEXIFReader::FreeThumbnail()
{
    FreeWiped(m_thumbnail, m_thumbnailSize);
}

void CISEXIFReader::FreeUserComment()
{
    FreeWiped(m_userComment, m_userCommentSize);
}

void CISEXIFReader::Clear()
{
    for (ISEXIFDirectory& d : m_directories)
        d.Clear();
    FreeThumbnail();
    m_onlyTag = -1;
}

void* CISEXIFReader::TakeUserComment(UINT& size)
{
    void* block = m_userComment;
    size = m_userCommentSize;
    m_userComment = nullptr;
    m_userCommentSize = 0;
    return block;
}

bool CISEXIFReader::Lookup(WORD tag, int mask, std::string& out, bool decimal)
{
    m_error = ISErrNone;
    try {
        for (int i = 0; i < kISEXIFDirCount; ++i)
            if ((mask & (1 << i)) && m_directories[i].Format(tag, out, decimal))
                return true;
        m_error = ISErrEXIFTagNotFound;
    } catch (const std::exception&) {
        m_error = ISErrNoMemory; // the text of a tag with very many values
    }
    out.clear();
    return false;
}

bool CISEXIFReader::ParseBlock(const BYTE* block, DWORD size, int flags)
{
    try {
        return Parse(block, size, flags);
    } catch (const std::exception&) {
        // Entries are decoded under their own guard; this is a directory that could not
        // grow.
        m_error = ISErrNoMemory;
        return false;
    }
}

bool CISEXIFReader::Parse(const BYTE* block, DWORD size, int flags)
{
    m_error = ISErrNone;
    FreeThumbnail();
    CISRawEXIFParse parse(m_directories);
    if (m_onlyTag != -1)
        parse.SetOnlyTag(m_onlyTag);
    if (!parse.Parse(block, size, (flags & kISEXIFMakerNote) != 0))
        return false;
    m_bigEndian = parse.IsBigEndian();
    if (flags & kISEXIFThumbnail) {
        if (parse.ExtractThumbnail(m_thumbnail, m_thumbnailSize) != ISErrNone)
            m_error = ISErrNoEXIFThumbnail;
    }
    if (flags & kISEXIFUserComment) {
        void* comment = nullptr;
        UINT commentSize = 0;
        if (parse.CopyUserComment(comment, commentSize) != ISErrNone) {
            m_error = ISErrNoUserComment;
        } else {
            FreeUserComment();
            m_userComment = comment;
            m_userCommentSize = commentSize;
        }
    }
    return true;
}

bool CISEXIFReader::ReadFromSource(CISIO* source, int flags, int page)
{
    (void)page; // pages exist in TIFF files only
    m_error = ISErrNone;
    FreeThumbnail();
    if (!source || !source->IsValid()) {
        m_error = ISErrBadParam;
        return false;
    }
    try {
        if (flags & kISEXIFRawSource)
            return ReadRawSource(*source, flags);
        switch (DetectType(*source)) {
        case kJPEG:
            return ReadJPEGMarkers(*source, flags);
        case kTIFF:
            // The EXIF fields of TIFF files are read with the TIFF reader, not here.
            m_error = ISErrUnsupported;
            return false;
        default:
            m_error = ISErrBadParam;
            return false;
        }
    } catch (const std::exception&) {
        // A source larger than memory, or a marker copy that could not be made.
        m_error = ISErrNoMemory;
        return false;
    }
}

bool CISEXIFReader::ReadRawSource(CISIO& source, int flags)
{
    DWORD size = 0;
    if (!source.Rewind() || !source.GetSize(size) || size == 0) {
        m_error = ISErrRead;
        return false;
    }
    WipedBytes block(size);
    const DWORD read = source.Read(block.data(), size);
    if (read == 0) {
        m_error = ISErrRead;
        return false;
    }
    return ParseBlock(block.data(), read, flags);
}

// Walks the marker segments from the start of image up to the first scan, and parses
// each APP1 segment (from its marker bytes on) until one holds EXIF. Every segment
// consumes at least two bytes, so the walk ends with the stream.
bool CISEXIFReader::ReadJPEGMarkers(CISIO& source, int flags)
{
    BYTE b[2];
    if (!source.Rewind() || !source.ReadExact(b, 2)) {
        m_error = ISErrRead;
        return false;
    }
    for (;;) {
        // Any number of 0xFF fill bytes may precede a marker code.
        if (!source.ReadExact(b, 1))
            return false;
        if (b[0] != 0xFF)
            continue;
        BYTE marker = 0xFF;
        while (marker == 0xFF)
            if (!source.ReadExact(&marker, 1))
                return false;
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
            return false;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows these
        if (!source.ReadExact(b, 2))
            return false;
        const DWORD length = DWORD(b[0]) << 8 | b[1];
        if (length < 2)
            return false;
        if (marker != 0xE1) {
            if (length > 2 && !source.Seek(static_cast<LONG>(length - 2), kISSeekCurrent))
                return false;
            continue;
        }
        // The block starts with the marker and its length, as the parser expects.
        WipedBytes segment(length + 2);
        segment[0] = 0xFF;
        segment[1] = marker;
        segment[2] = b[0];
        segment[3] = b[1];
        const DWORD read = source.Read(segment.data() + 4, length - 2);
        if (ParseBlock(segment.data(), read + 4, flags))
            return true;
        if (read != length - 2)
            return false;
    }
}

} // namespace VevArevoz
