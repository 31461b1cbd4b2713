// Maker notes: the private directory a camera writes into the MakerNote tag. Its
// layout depends on the maker, found from the Make tag's whole text; notes of other
// makers are left unread.
#include "imaging/metadata/RawEXIFParse.h"

#include <cstring>

namespace VevArevoz {

namespace {

struct MakeName {
    const char* text;
    int maker;
};

// Compared with the Make tag's whole text, trailing spaces included.
const MakeName kMakers[] = {
    {"Canon", kISEXIFMakerCanon},
    {"NIKON", kISEXIFMakerNikon},
    {"NIKON CORPORATION", kISEXIFMakerNikon},
    {"FUJIFILM", kISEXIFMakerFuji},
    {"OLYMPUS OPTICAL CO.,LTD", kISEXIFMakerOlympus},
    {"OLYMPUS IMAGING CORP.  ", kISEXIFMakerOlympus},
    {"OLYMPUS CORPORATION    ", kISEXIFMakerOlympus},
    {"CASIO", kISEXIFMakerCasio},
    {"CASIO COMPUTER CO.,LTD ", kISEXIFMakerCasioNew},
};

int MakerOf(const std::string& make)
{
    for (const MakeName& m : kMakers)
        if (make == m.text)
            return m.maker;
    return kISEXIFMakerNone;
}

} // namespace

bool CISRawEXIFParse::ParseMakerNote()
{
    const CISEXIFData::CEXIFTagBase* make = m_directories[kISEXIFDirIFD0].Find(kISEXIFTagMake);
    const CISEXIFData::CEXIFTagBase* note = m_directories[kISEXIFDirExif].Find(kISEXIFTagMakerNote);
    if (!note)
        note = m_directories[kISEXIFDirIFD0].Find(kISEXIFTagMakerNote);
    if (!note)
        note = m_directories[kISEXIFDirIFD1].Find(kISEXIFTagMakerNote);
    if (!make || !note)
        return true;

    const uint64_t start = 10 + uint64_t(note->rawValue);
    WORD first = 0;
    if (!Read16(start, first))
        return false;
    int maker = MakerOf(make->ToText(false));
    if (maker == kISEXIFMakerNone)
        return true;

    // Where the note's directory lies and where its offsets count from; some layouts
    // carry their own byte order.
    auto has = [&](uint64_t at, const char* bytes, size_t length) {
        return at + length <= m_size && std::memcmp(m_block + at, bytes, length) == 0;
    };
    const bool savedSwap = m_swap;
    uint64_t ifd = start;
    uint64_t base = 10;
    bool ok = true;
    switch (maker) {
    case kISEXIFMakerNikon:
        if (has(start, "Nikon", 6) && start + 7 <= m_size && m_block[start + 6] == 2) {
            // A TIFF header of its own at byte 10 of the note.
            base = start + 10;
            DWORD offset = 0;
            if (has(base, "MM", 2))
                m_swap = true;
            else if (has(base, "II", 2))
                m_swap = false;
            else
                ok = false;
            ok = ok && Read32(start + 14, offset);
            ifd = base + offset;
            maker = kISEXIFMakerNikonNew;
        } else if (has(start, "Nikon", 6)) {
            ifd = start + 8;
        } else {
            maker = kISEXIFMakerNikonNew;
        }
        break;
    case kISEXIFMakerFuji: {
        // Always little-endian; the directory's offset at byte 8 and every offset count
        // from the note's start.
        m_swap = false;
        DWORD offset = 0;
        ok = Read32(start + 8, offset);
        ifd = start + offset;
        base = start;
        break;
    }
    case kISEXIFMakerOlympus:
        if (has(start, "OLYMPUS", 8) && (has(start + 8, "II", 2) || has(start + 8, "MM", 2))) {
            m_swap = m_block[start + 8] == 'M';
            ifd = start + 12;
            base = start;
        } else {
            ifd = start + 8;
        }
        break;
    case kISEXIFMakerCasioNew:
        ifd = start + 6;
        break;
    default: // Canon and the older Casio notes: a directory at the note's start
        break;
    }

    WORD n = 0;
    if (ok && Read16(ifd, n)) {
        ISEXIFDirectory& directory = m_directories[kISEXIFDirMakerNote];
        for (WORD i = 0; i < n; ++i) {
            Entry entry;
            if (!ReadEntry(ifd + 2 + 12ull * i, entry))
                break; // the later entries lie further out still
            std::unique_ptr<CISEXIFData::CEXIFTagBase> tag = Decode(entry, base, kISEXIFKindMakerNote, maker);
            if (!tag)
                continue;
            Record(*tag, entry, base);
            directory.Append(std::move(tag));
        }
    } else {
        ok = false;
    }
    m_swap = savedSwap;
    return ok;
}

} // namespace VevArevoz
