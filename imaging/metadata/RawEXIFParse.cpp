// The EXIF block parser: header, IFD0 and IFD1, the Exif, Interoperability and GPS
// directories they point to, entry decoding, thumbnail and user comment.
#include "imaging/metadata/RawEXIFParse.h"

#include "imaging/Errors.h"
#include "imaging/base/ISException.h"
#include "imaging/base/Platform.h"

#include <cstdlib>
#include <cstring>

namespace VevArevoz {

namespace {

constexpr uint64_t kTIFFHeader = 10; // where the block's offsets count from

} // namespace

CISRawEXIFParse::CISRawEXIFParse(ISEXIFDirectory (&directories)[kISEXIFDirCount]) : m_directories(directories) {}

bool CISRawEXIFParse::Read16(uint64_t position, WORD& value) const
{
    if (position + 2 > m_size)
        return false;
    std::memcpy(&value, m_block + position, 2);
    if (m_swap)
        value = WORD(value >> 8 | value << 8);
    return true;
}

bool CISRawEXIFParse::Read32(uint64_t position, DWORD& value) const
{
    if (position + 4 > m_size)
        return false;
    std::memcpy(&value, m_block + position, 4);
    if (m_swap)
        value = __builtin_bswap32(value);
    return true;
}

bool CISRawEXIFParse::ReadEntry(uint64_t position, Entry& entry) const
{
    entry.position = position;
    return position + 12 <= m_size && Read16(position, entry.tag) && Read16(position + 2, entry.type) &&
           Read32(position + 4, entry.count) && Read32(position + 8, entry.value);
}

std::unique_ptr<CISEXIFData::CEXIFTagBase> CISRawEXIFParse::Decode(const Entry& entry, uint64_t base, int kind,
                                                                   int maker)
{
    const uint64_t valueSize = ISEXIFTypeSize(entry.type);
    if (valueSize == 0 || entry.count > 0x7FFFFFFFu || entry.count >= m_size)
        return nullptr;
    try {
        std::unique_ptr<CISEXIFData::CEXIFTagBase> tag = CISEXIFData::NewTagForType(entry.type);
        tag->name = TagName(entry.tag, kind, maker);
        const BYTE* field = m_block + entry.position + 8;
        const BYTE* data = field;
        uint64_t values = entry.count;
        const bool inStandardIFD = kind != kISEXIFKindMakerNote && kind != kISEXIFKindGPS;
        if (entry.type == kISTIFFUndefined && inStandardIFD &&
            (entry.tag == 2 || entry.tag == 36864 || entry.tag == 40960)) {
            values = 4; // version numbers: four characters in the value field
        } else if (entry.type == kISTIFFUndefined && inStandardIFD && (entry.tag == 41728 || entry.tag == 41729)) {
            values = 1; // FileSource and SceneType: one byte in the value field
        } else if (values * valueSize > 4) {
            const uint64_t start = base + entry.value;
            if (start + values * valueSize > m_size)
                throw ISException("Invalid offset reading EXIF data");
            data = m_block + start;
        }
        const uint64_t bytes = values * valueSize;
        if (bytes > m_valueBudget)
            return nullptr;
        m_valueBudget -= bytes;
        tag->AppendRaw(data, static_cast<UINT>(values), m_swap);
        tag->tag = entry.tag;
        tag->count = entry.count;
        tag->rawValue = entry.value;
        return tag;
    } catch (...) {
        // A bad offset or a failed allocation drops this entry only.
        return nullptr;
    }
}

void CISRawEXIFParse::Record(CISEXIFData::CEXIFTagBase& tag, const Entry& entry, uint64_t base) const
{
    tag.entryPosition = static_cast<int>(entry.position);
    tag.offsetBase = static_cast<int>(base);
    tag.bigEndian = m_swap ? 1 : 0;
}

bool CISRawEXIFParse::ReadEntries(uint64_t first, WORD n, int kind, ISEXIFDirectory& directory)
{
    if (m_found)
        return true;
    for (WORD i = 0; i < n; ++i) {
        Entry entry;
        if (!ReadEntry(first + 12ull * i, entry))
            return false;
        if (m_onlyTag != -1 && m_onlyTag != entry.tag)
            continue;
        std::unique_ptr<CISEXIFData::CEXIFTagBase> tag = Decode(entry, kTIFFHeader, kind, kISEXIFMakerNone);
        if (!tag)
            continue;
        Record(*tag, entry, kTIFFHeader);
        directory.Append(std::move(tag));
        if (m_onlyTag != -1) {
            m_found = true;
            return true;
        }
    }
    return true;
}

void CISRawEXIFParse::ReadLinkedIFD(const ISEXIFDirectory& from, WORD pointerTag, int kind, ISEXIFDirectory& to)
{
    const CISEXIFData::CEXIFTagBase* pointer = from.Find(pointerTag);
    if (!pointer || pointer->rawValue >= m_size)
        return;
    const uint64_t ifd = kTIFFHeader + pointer->rawValue;
    WORD n = 0;
    if (!Read16(ifd, n)) {
        to.Clear();
        return;
    }
    ReadEntries(ifd + 2, n, kind, to);
}

bool CISRawEXIFParse::Parse(const BYTE* block, DWORD size, bool parseMakerNote)
{
    m_found = false;
    m_error = ISErrBadEXIF;
    if (!block || size < 12 || std::memcmp(block + 4, "Exif", 4) != 0)
        return false;
    m_block = block;
    m_size = size;
    m_valueBudget = 4ull * size + 4096;
    if (block[10] == 'I' && block[11] == 'I')
        m_swap = false;
    else if (block[10] == 'M' && block[11] == 'M')
        m_swap = true;
    else
        return false;
    // 42 is accepted in either byte order.
    WORD magic = 0;
    if (!Read16(12, magic) || (magic != 42 && magic != 10752))
        return false;

    DWORD offset = 0, next = 0;
    WORD n = 0;
    if (!Read32(14, offset) || !Read16(kTIFFHeader + offset, n))
        return false;
    const uint64_t ifd0 = kTIFFHeader + offset;
    if (!ReadEntries(ifd0 + 2, n, kISEXIFKindIFD0, m_directories[kISEXIFDirIFD0]) ||
        !Read32(ifd0 + 2 + 12ull * n, next))
        return false;

    if (next != 0 && next < m_size) {
        ISEXIFDirectory& ifd1 = m_directories[kISEXIFDirIFD1];
        if (Read16(kTIFFHeader + next, n))
            ReadEntries(kTIFFHeader + next + 2, n, kISEXIFKindIFD1, ifd1);
        else
            ifd1.Clear();
    }
    ReadLinkedIFD(m_directories[kISEXIFDirIFD0], kISEXIFTagExifIFD, kISEXIFKindExif, m_directories[kISEXIFDirExif]);
    ReadLinkedIFD(m_directories[kISEXIFDirExif], kISEXIFTagInteropIFD, kISEXIFKindInterop,
                  m_directories[kISEXIFDirInterop]);
    ReadLinkedIFD(m_directories[kISEXIFDirIFD0], kISEXIFTagGPSIFD, kISEXIFKindGPS, m_directories[kISEXIFDirGPS]);

    m_error = ISErrNone;
    if (parseMakerNote && !ParseMakerNote())
        m_error = ISErrBadEXIF;
    return true;
}

int CISRawEXIFParse::ExtractThumbnail(void*& block, UINT& size) const
{
    block = nullptr;
    size = 0;
    if (!m_block)
        return ISErrBadParam;
    std::string offsetText, lengthText;
    const ISEXIFDirectory& ifd1 = m_directories[kISEXIFDirIFD1];
    if (!ifd1.Format(kISEXIFTagThumbnailOffset, offsetText, false) ||
        !ifd1.Format(kISEXIFTagThumbnailLength, lengthText, false))
        return ISErrEXIFTagNotFound;
    const long long offset = std::strtoll(offsetText.c_str(), nullptr, 10);
    const long long length = std::strtoll(lengthText.c_str(), nullptr, 10);
    if (offset <= 0 || length <= 0 || uint64_t(offset) > m_size || uint64_t(length) > m_size ||
        kTIFFHeader + offset + length > m_size)
        return ISErrEXIFTagNotFound;
    block = ISGlobalAllocZeroed(static_cast<size_t>(length));
    if (!block)
        return ISErrEXIFTagNotFound;
    std::memcpy(block, m_block + kTIFFHeader + offset, static_cast<size_t>(length));
    size = static_cast<UINT>(length);
    return ISErrNone;
}

int CISRawEXIFParse::CopyUserComment(void*& block, UINT& size) const
{
    block = nullptr;
    size = 0;
    if (!m_block)
        return ISErrBadParam;
    const auto* comment =
        dynamic_cast<const CISEXIFData::CEXIFTagU8*>(m_directories[kISEXIFDirExif].Find(kISEXIFTagUserComment));
    if (!comment || comment->ValueCount() == 0 || !comment->CopyOut(block, size))
        return ISErrEXIFTagNotFound;
    return ISErrNone;
}

} // namespace VevArevoz
