// Builds EXIF blocks for the EXIF tests, laid out as a JPEG APP1 marker: FF E1, the
// length, "Exif" and two zero bytes, then a TIFF structure in either byte order.
// Directories are written in order (IFD0, its linked directories, IFD1), each followed
// by its out-of-line values, so that tests know where every entry lies.
#pragma once

#include "tests/imaging/TestBytes.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class ExifBlock {
public:
    struct Field {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        Bytes value; // in the block's byte order
    };
    struct Link;
    struct Ifd {
        std::vector<Field> fields;
        // Directories this one points to through a LONG pointer tag (Exif, GPS, ...).
        std::vector<Link> links;
    };
    struct Link {
        uint16_t tag;
        Ifd ifd;
    };

    // The TIFF structure starts at this offset of the block.
    static constexpr size_t kTIFF = 10;

    explicit ExifBlock(bool bigEndian) : m_big(bigEndian) {}

    Bytes U16(uint64_t v) const { return Put(v, 2); }
    Bytes U32(uint64_t v) const { return Put(v, 4); }

    Field Short(uint16_t tag, std::initializer_list<uint16_t> values) const
    {
        return Numbers(tag, 3, 2, values.begin(), values.size());
    }
    Field Long(uint16_t tag, std::initializer_list<uint32_t> values) const
    {
        return Numbers(tag, 4, 4, values.begin(), values.size());
    }
    Field Ascii(uint16_t tag, const std::string& text) const
    {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        return {tag, 2, static_cast<uint32_t>(b.size()), b};
    }
    Field Raw(uint16_t tag, uint16_t type, uint32_t count, Bytes value) const { return {tag, type, count, value}; }
    Field Rational(uint16_t tag, uint16_t type, std::initializer_list<std::pair<uint32_t, uint32_t>> values) const
    {
        Bytes b;
        for (const auto& [n, d] : values) {
            Append(b, Put(n, 4));
            Append(b, Put(d, 4));
        }
        return {tag, type, static_cast<uint32_t>(values.size()), b};
    }

    // The whole block. `ifd1` is written when it has fields.
    Bytes Build(const Ifd& ifd0, const Ifd& ifd1 = {}) const
    {
        Bytes tiff = {static_cast<unsigned char>(m_big ? 'M' : 'I'), static_cast<unsigned char>(m_big ? 'M' : 'I')};
        Append(tiff, Put(42, 2));
        Append(tiff, Put(8, 4));
        const size_t next = WriteIfd(tiff, ifd0);
        if (!ifd1.fields.empty()) {
            Patch(tiff, next, tiff.size());
            WriteIfd(tiff, ifd1);
        }
        Bytes block = {0xFF, 0xE1};
        Append(block, Big16(tiff.size() + 8));
        for (char c : std::string("Exif\0\0", 6))
            block.push_back(static_cast<unsigned char>(c));
        Append(block, tiff);
        return block;
    }

    // A block's n-th IFD0 entry starts here when IFD0 is the first directory.
    static size_t Ifd0Entry(size_t n) { return kTIFF + 8 + 2 + 12 * n; }

private:
    template <typename T>
    Field Numbers(uint16_t tag, uint16_t type, int size, const T* values, size_t n) const
    {
        Bytes b;
        for (size_t i = 0; i < n; ++i)
            Append(b, Put(values[i], size));
        return {tag, type, static_cast<uint32_t>(n), b};
    }

    Bytes Put(uint64_t v, int size) const
    {
        Bytes b(size);
        for (int i = 0; i < size; ++i)
            b[m_big ? size - 1 - i : i] = static_cast<unsigned char>(v >> (8 * i));
        return b;
    }
    static Bytes Big16(size_t v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }
    static void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
    void Patch(Bytes& tiff, size_t at, size_t value) const
    {
        const Bytes b = Put(value, 4);
        std::memcpy(&tiff[at], b.data(), 4);
    }

    // Writes the directory, its values and its linked directories; answers where its
    // next-IFD offset lies.
    size_t WriteIfd(Bytes& tiff, const Ifd& ifd) const
    {
        const size_t start = tiff.size();
        const size_t n = ifd.fields.size() + ifd.links.size();
        Append(tiff, Put(n, 2));
        tiff.resize(start + 2 + 12 * n + 4, 0);
        size_t entry = start + 2;
        std::vector<std::pair<size_t, const Ifd*>> pending;
        for (const Field& f : ifd.fields) {
            Bytes e = Put(f.tag, 2);
            Append(e, Put(f.type, 2));
            Append(e, Put(f.count, 4));
            std::memcpy(&tiff[entry], e.data(), 8);
            if (f.value.size() <= 4) {
                std::memcpy(&tiff[entry + 8], f.value.data(), f.value.size());
            } else {
                Patch(tiff, entry + 8, tiff.size());
                Append(tiff, f.value);
            }
            entry += 12;
        }
        for (const auto& [tag, child] : ifd.links) {
            Bytes e = Put(tag, 2);
            Append(e, Put(4, 2));
            Append(e, Put(1, 4));
            std::memcpy(&tiff[entry], e.data(), 8);
            pending.push_back({entry + 8, &child});
            entry += 12;
        }
        for (const auto& [at, child] : pending) {
            Patch(tiff, at, tiff.size());
            WriteIfd(tiff, *child);
        }
        return start + 2 + 12 * n;
    }

    bool m_big;
};

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Helpers of the EXIF tests: patching numbers, text bytes, and a block with a thumbnail.

inline void Put16(Bytes& b, size_t at, bool big, uint16_t v)
{
    b[at + (big ? 1 : 0)] = static_cast<unsigned char>(v);
    b[at + (big ? 0 : 1)] = static_cast<unsigned char>(v >> 8);
}

inline void Put32(Bytes& b, size_t at, bool big, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (big ? 3 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
}

inline Bytes Text(const char* s, size_t n)
{
    return Bytes(s, s + n);
}

// A block whose IFD1 points at a small JPEG inside it; `change` may alter the offset
// and length written.
inline Bytes WithThumbnail(bool big, Bytes* thumbnail = nullptr,
                           const std::function<void(uint32_t&, uint32_t&)>& change = {})
{
    const ExifBlock b(big);
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 0xFF, 0xD9};
    ExifBlock::Ifd ifd1 = {{b.Long(513, {0}), b.Long(514, {0}), b.Raw(0xC000, 1, uint32_t(jpeg.size()), jpeg)}};
    Bytes block = b.Build({{b.Short(274, {1})}}, ifd1);
    const size_t at = std::search(block.begin(), block.end(), jpeg.begin(), jpeg.end()) - block.begin();
    const size_t ifd1Entries = block.size() - jpeg.size() - 4 - 3 * 12;
    uint32_t offset = uint32_t(at - 10), length = uint32_t(jpeg.size());
    if (change)
        change(offset, length);
    Put32(block, ifd1Entries + 8, big, offset);
    Put32(block, ifd1Entries + 12 + 8, big, length);
    if (thumbnail)
        *thumbnail = jpeg;
    return block;
}
