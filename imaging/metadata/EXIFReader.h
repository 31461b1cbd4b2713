// CISEXIFReader: the EXIF front end. It finds the EXIF block of a JPEG source, reads
// the EXIF fields of a TIFF page (or takes a whole source, or a caller's block, as one
// raw block), parses it into its six directories and answers lookups of one tag as
// text. A reader lives for one query:
// construct, optionally SetOnlyTag, read, Lookup any number of times, destroy.
#pragma once

#include "imaging/metadata/RawEXIFParse.h"

#include <string>

namespace VevArevoz {

class CISIO;

// Flags of ReadFromSource and ParseBlock.
enum ISEXIFReadFlags : int {
    kISEXIFThumbnail = 1,    // copy IFD1's JPEG thumbnail
    kISEXIFMakerNote = 2,    // parse the maker note
    kISEXIFUserComment = 4,  // copy the UserComment bytes
    kISEXIFRawSource = 8,    // the whole source is one EXIF block
};

class CISEXIFReader {
public:
    CISEXIFReader() = default;
    virtual ~CISEXIFReader();
    CISEXIFReader(const CISEXIFReader&) = delete;
    CISEXIFReader& operator=(const CISEXIFReader&) = delete;

    // The next read keeps only the first entry with this tag number (-1: every entry).
    void SetOnlyTag(int tag) { m_onlyTag = tag; }

    // Reads the EXIF block of a JPEG source (the first APP1 marker that parses), the
    // fields of TIFF page `page` and of its Exif directory (into IFD0 and the Exif IFD),
    // or with kISEXIFRawSource the whole source as one block. Tags are appended to what
    // the directories hold. False when no block parses: error 5 for a source that is
    // neither JPEG nor TIFF, 3 when the source cannot be read, 1 when memory runs out,
    // the JPEG reader's code when its markers cannot be read, else 0 (a TIFF page that
    // cannot be opened among them). Nothing is thrown.
    bool ReadFromSource(CISIO* source, int flags, int page);
    // Parses one block laid out as a JPEG APP1 marker from its marker bytes on ("Exif"
    // at byte 4, the TIFF header at byte 10). The thumbnail (error 65 when there is
    // none) and the user comment (83) are extras: their absence does not fail it.
    bool ParseBlock(const BYTE* block, DWORD size, int flags);

    // The first tag with this number in the directories of `mask` (bit 1 << index of
    // ISEXIFDirectoryIndex, tried in that order), as text; false with error 57 and
    // `out` empty when there is none.
    bool Lookup(WORD tag, int mask, std::string& out, bool decimal);

    // Empties the directories, frees the thumbnail and resets the only-tag filter.
    void Clear();

    int Error() const { return m_error; }
    const ISEXIFDirectory& Directory(int index) const { return m_directories[index]; }
    // The byte order of the last parsed block.
    bool IsBigEndian() const { return m_bigEndian; }
    // The thumbnail belongs to the reader until its next read or its end.
    const void* Thumbnail() const { return m_thumbnail; }
    UINT ThumbnailSize() const { return m_thumbnailSize; }
    // Hands the user-comment block to the caller, who frees it with GlobalFree; null
    // when there is none. A block not taken is freed with the reader.
    void* TakeUserComment(UINT& size);

private:
    bool Parse(const BYTE* block, DWORD size, int flags);
    void FreeThumbnail();
    void FreeUserComment();
    bool ReadJPEGMarkers(CISIO& source, int flags);
    bool ReadTIFFFields(CISIO& source, int page);
    bool ReadRawSource(CISIO& source, int flags);

    int m_error = 0;
    ISEXIFDirectory m_directories[kISEXIFDirCount];
    bool m_bigEndian = false;
    void* m_thumbnail = nullptr;
    UINT m_thumbnailSize = 0;
    void* m_userComment = nullptr;
    UINT m_userCommentSize = 0;
    int m_onlyTag = -1;
};

} // namespace VevArevoz
