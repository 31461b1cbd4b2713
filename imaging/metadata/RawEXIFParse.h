// CISRawEXIFParse: reads one EXIF block, as found in a JPEG APP1 marker, into typed
// tags sorted into six directories (IFD0, Exif, Interoperability, IFD1, GPS and, on
// request, the camera maker's note). The block comes from outside: every offset and
// count is checked against it, damaged entries are dropped one by one, and a damaged
// directory below IFD0 is left short or empty without failing the whole block.
//
// Block layout, offsets from the block's start: 0-3 the marker and its length (not
// read), 4 "Exif", 10 the TIFF header ("II" or "MM", 42, the 32-bit offset of IFD0).
// Offsets inside the block count from the TIFF header, except inside maker notes that
// carry their own reference point.
#pragma once

#include "imaging/metadata/EXIFTags.h"
#include "imaging/metadata/EXIFTagNames.h"

#include <memory>
#include <string>

namespace VevArevoz {

// The directories of an EXIF reader; a lookup mask has bit (1 << index) for each.
enum ISEXIFDirectoryIndex : int {
    kISEXIFDirIFD0 = 0,
    kISEXIFDirExif = 1,
    kISEXIFDirInterop = 2,
    kISEXIFDirIFD1 = 3,
    kISEXIFDirGPS = 4,
    kISEXIFDirMakerNote = 5,
    kISEXIFDirCount = 6,
};

// Tag numbers the parser follows or reads.
enum ISEXIFTagNumber : WORD {
    kISEXIFTagMake = 271,
    kISEXIFTagOrientation = 274,
    kISEXIFTagThumbnailOffset = 513,
    kISEXIFTagThumbnailLength = 514,
    kISEXIFTagExposureTime = 33434,
    kISEXIFTagExifIFD = 34665,
    kISEXIFTagGPSIFD = 34853,
    kISEXIFTagMakerNote = 37500,
    kISEXIFTagUserComment = 37510,
    kISEXIFTagInteropIFD = 40965,
};

class CISRawEXIFParse {
public:
    // The directories the tags are appended to; they stay the caller's.
    explicit CISRawEXIFParse(ISEXIFDirectory (&directories)[kISEXIFDirCount]);
    virtual ~CISRawEXIFParse() = default;
    CISRawEXIFParse(const CISRawEXIFParse&) = delete;
    CISRawEXIFParse& operator=(const CISRawEXIFParse&) = delete;

    // Keeps only the first entry with this tag number and stops reading directories
    // once it has it (-1 keeps every entry). Pointer tags are dropped with the rest, so
    // a filter finds tags of IFD0 and IFD1 only.
    void SetOnlyTag(int tag) { m_onlyTag = tag; }

    // False, with error 56, when the block is not EXIF or IFD0 cannot be read. A maker
    // note that cannot be read sets error 56 but the parse still succeeds. The block
    // must stay alive for ExtractThumbnail and CopyUserComment.
    bool Parse(const BYTE* block, DWORD size, bool parseMakerNote);

    // The JPEG thumbnail of IFD1 in a new zero-filled global-memory block: 0, 5 before a
    // parse, 57 when there is none that lies inside the block or no memory.
    int ExtractThumbnail(void*& block, UINT& size) const;
    // The UserComment bytes of the Exif directory in a new global-memory block, with
    // the same codes.
    int CopyUserComment(void*& block, UINT& size) const;

    static std::string TagName(WORD tag, int kind, int maker) { return ISEXIFTagName(tag, kind, maker); }

    int Error() const { return m_error; }
    // The block's byte order, as found in its header.
    bool IsBigEndian() const { return m_swap; }

private:
    // Entry fields in machine order.
    struct Entry {
        uint64_t position; // of the 12-byte entry in the block
        WORD tag;
        WORD type;
        DWORD count;
        DWORD value;
    };

    bool Read16(uint64_t position, WORD& value) const;
    bool Read32(uint64_t position, DWORD& value) const;
    bool ReadEntry(uint64_t position, Entry& entry) const;
    // Reads the n entries that follow an IFD's count into `directory`; false when one
    // of them does not lie inside the block (the tags read so far stay).
    bool ReadEntries(uint64_t first, WORD n, int kind, ISEXIFDirectory& directory);
    // Reads the IFD at `pointerTag`'s offset (a tag of `from`) into `to`.
    void ReadLinkedIFD(const ISEXIFDirectory& from, WORD pointerTag, int kind, ISEXIFDirectory& to);
    // The tag of one entry, or null when the entry is dropped. `base` is where its
    // offsets count from.
    std::unique_ptr<CISEXIFData::CEXIFTagBase> Decode(const Entry& entry, uint64_t base, int kind, int maker);
    void Record(CISEXIFData::CEXIFTagBase& tag, const Entry& entry, uint64_t base) const;
    bool ParseMakerNote();

    int m_error = 0;
    ISEXIFDirectory (&m_directories)[kISEXIFDirCount];
    bool m_swap = true; // the block (or the maker note being read) is big-endian
    const BYTE* m_block = nullptr;
    uint64_t m_size = 0;
    int m_onlyTag = -1;
    bool m_found = false;
    // Value bytes the block may still decode. Entries can share their data, so without
    // a bound a small block could ask for gigabytes of tags.
    uint64_t m_valueBudget = 0;
};

} // namespace VevArevoz
