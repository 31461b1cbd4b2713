// The Huffman-coded residuals of the Photo CD reader's two highest stored levels.
#include "imaging/readers/PcdReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/ReaderLayout.h"

namespace VevArevoz {

namespace {

// The source read in sectors through a 32-bit window, most significant bit first,
// refilled byte by byte whenever 24 or fewer bits are waiting. `end` is set once the
// source has no byte left for the window.
class PCDBitReader {
public:
    explicit PCDBitReader(CISIO* source) : m_source(source) { Fill(); }
    ~PCDBitReader() { ISWipe(m_block, sizeof m_block); }
    PCDBitReader(const PCDBitReader&) = delete;
    PCDBitReader& operator=(const PCDBitReader&) = delete;

    void Skip(int n)
    {
        if (n > m_bits) {
            end = true;
            window = 0;
            m_bits = 0;
            return;
        }
        window = n == 32 ? 0 : window << n;
        m_bits -= n;
        Fill();
    }

    // Moves to the next sync marker: whole bytes while the window's bits 12 to 23 are
    // not all set, then bit by bit until its top 23 bits are.
    void Search()
    {
        while (!end && (window & 0x00FFF000u) != 0x00FFF000u)
            Skip(8);
        while (!end && window < kSync)
            Skip(1);
    }

    static constexpr uint32_t kSync = 0xFFFFFE00u;
    uint32_t window = 0;
    bool end = false;

private:
    void Fill()
    {
        while (m_bits <= 24) {
            if (m_at == m_count) {
                m_count = m_source->Read(m_block, sizeof m_block);
                m_at = 0;
                if (m_count == 0) {
                    end = true;
                    return;
                }
            }
            window |= static_cast<uint32_t>(m_block[m_at++]) << (24 - m_bits);
            m_bits += 8;
        }
    }

    CISIO* m_source;
    BYTE m_block[kISPCDSector] = {};
    DWORD m_count = 0;
    DWORD m_at = 0;
    int m_bits = 0;
};

struct HuffmanEntry {
    uint32_t mask; // the code's length as leading one bits
    uint32_t code; // left-aligned in 32 bits
    int length;
    signed char value;
};

struct HuffmanTable {
    HuffmanEntry entries[256];
    UINT count;
};

} // namespace

bool ISPCDReader::DecodeResiduals(CISIO* source, UINT width, UINT height, UINT stride, uint64_t planeBytes,
                                  BYTE* luminance, BYTE* chroma1, BYTE* chroma2)
{
    const UINT tableCount = width == 1536 ? 1 : 3;
    CISArray<HuffmanTable> tables(tableCount);
    if (tables.IsEmpty()) {
        error = ISErrNoMemory;
        return false;
    }
    PCDBitReader bits(source);
    for (UINT t = 0; t < tableCount; ++t) {
        HuffmanTable& table = tables[t];
        table.count = (bits.window >> 24) + 1;
        bits.Skip(8);
        for (UINT i = 0; i < table.count; ++i) {
            const UINT length = (bits.window >> 24) + 1;
            bits.Skip(8);
            if (length > 16) {
                error = ISErrBadPCD;
                return false;
            }
            table.entries[i].mask = ~0u << (32 - length);
            table.entries[i].length = static_cast<int>(length);
            table.entries[i].code = (bits.window >> 16) << 16;
            bits.Skip(16);
            table.entries[i].value = static_cast<signed char>(bits.window >> 24);
            bits.Skip(8);
        }
    }

    BYTE* const planes[4] = {luminance, nullptr, chroma1, chroma2};
    const HuffmanTable* table = nullptr;
    BYTE* plane = nullptr;
    uint64_t at = 0; // the next sample's offset in `plane`
    bits.Search();
    while (!bits.end) {
        if (bits.window >= PCDBitReader::kSync) {
            bits.Skip(16);
            const UINT row = (bits.window >> 9) & 0x1FFF;
            if (row == height)
                break;
            bits.Skip(8);
            const UINT number = bits.window >> 30;
            bits.Skip(16);
            // Plane 1 does not exist, the 4base level codes luminance only, and a row
            // past the image could address no sample.
            const UINT index = number == 0 ? 0 : number - 1;
            if (number == 1 || index >= tableCount || row > height) {
                error = ISErrBadPCD;
                return false;
            }
            table = &tables[index];
            plane = planes[number];
            at = static_cast<uint64_t>(number == 0 ? row : row / 2) * stride;
            continue;
        }
        const HuffmanEntry* match = nullptr;
        for (UINT i = 0; table && i < table->count && !match; ++i)
            if ((bits.window & table->entries[i].mask) == table->entries[i].code)
                match = &table->entries[i];
        if (!match) {
            bits.Search();
            continue;
        }
        // Samples run on past a row's end into the next; never past the plane.
        if (at < planeBytes) {
            const int value = plane[at] + match->value;
            plane[at] = static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
        ++at;
        bits.Skip(match->length);
    }
    return true;
}

} // namespace VevArevoz
