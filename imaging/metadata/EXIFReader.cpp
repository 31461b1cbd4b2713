// The EXIF front end: finding the block in a JPEG stream, raw blocks, lookups.
#include "imaging/metadata/EXIFReader.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/readers/FileType.h"
#include "imaging/readers/JpegReader.h"
#include "imaging/metadata/EXIFFromTIFF.h"

#include <exception>
#include <vector>

namespace VevArevoz {

namespace {

using WipedBytes = std::vector<BYTE, ISWipingAllocator<BYTE>>;

void FreeWiped(void*& block, UINT& size)
{
    if (block) {
        ISWipe(block, size);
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
    m_error = ISErrNone;
    FreeThumbnail();
    if (!source || !source->IsValid()) {
        m_error = ISErrBadParam;
        return false;
    }
    try {
        if (flags & kISEXIFRawSource)
            return ReadRawSource(*source, flags);
        if (!source->Rewind()) {
            m_error = ISErrRead;
            return false;
        }
        switch (img_GuessFileType(source)) {
        case kISTypeJPEG:
            return ReadJPEGMarkers(*source, flags);
        case kISTypeTIFF:
            return ReadTIFFFields(*source, page);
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

// Parses the APP1 segments the JPEG reader collects, in file order, until one holds
// EXIF.
bool CISEXIFReader::ReadJPEGMarkers(CISIO& source, int flags)
{
    if (!source.Rewind()) {
        m_error = ISErrRead;
        return false;
    }
    CISJPGReader reader;
    ISJPGMarkerSet markers;
    if (!reader.ReadMarkers(&source, markers)) {
        m_error = reader.error;
        return false;
    }
    for (const auto& marker : markers.markers)
        if (marker->identifier == JPEG_APP0 + 1 && marker->value.Count() > 0 &&
            ParseBlock(marker->value.Data(), marker->value.Count(), flags))
            return true;
    return false;
}

// The fields of a TIFF page and of its Exif directory; a page that cannot be opened
// gives false with the error left at 0.
bool CISEXIFReader::ReadTIFFFields(CISIO& source, int page)
{
    if (!source.Rewind()) {
        m_error = ISErrRead;
        return false;
    }
    ISEXIFFromTIFF tiff(m_directories[kISEXIFDirIFD0], m_directories[kISEXIFDirExif]);
    return tiff.Read(&source, page);
}

} // namespace VevArevoz
