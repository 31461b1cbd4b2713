// Small GIF files built byte by byte for the GIF reader's tests: a header with an
// optional global table, control and looping blocks, images with optional local
// tables whose pixels are coded as literal LZW codes (with the code size growing as a
// decoder expects and a clear code before the table fills), and the trailer.
#pragma once

#include "tests/imaging/ReaderTests.h"

#include <string>
#include <vector>

struct GifColour {
    BYTE red, green, blue;
};

class GifBuilder {
public:
    // "GIF" + version, the screen and its global table (none when empty; the table's
    // size is rounded up to a power of two of at least 2 entries).
    GifBuilder(UINT width, UINT height, const std::vector<GifColour>& global, BYTE background = 0,
               const char* version = "89a")
    {
        bytes.insert(bytes.end(), {'G', 'I', 'F'});
        bytes.insert(bytes.end(), version, version + 3);
        Put16(bytes, width);
        Put16(bytes, height);
        const int bits = TableBits(global.size());
        bytes.push_back(static_cast<BYTE>(global.empty() ? 0 : 0x80 | (bits - 1)));
        bytes.push_back(background);
        bytes.push_back(0);
        Table(global, bits);
    }

    GifBuilder& Control(int disposal, UINT delay, int transparent = -1)
    {
        bytes.insert(bytes.end(), {0x21, 0xF9, 4});
        bytes.push_back(static_cast<BYTE>(disposal << 2 | (transparent >= 0 ? 1 : 0)));
        Put16(bytes, delay);
        bytes.push_back(static_cast<BYTE>(transparent >= 0 ? transparent : 0));
        bytes.push_back(0);
        return *this;
    }

    GifBuilder& Loop(UINT count)
    {
        bytes.insert(bytes.end(), {0x21, 0xFF, 11});
        const std::string id = "NETSCAPE2.0";
        bytes.insert(bytes.end(), id.begin(), id.end());
        bytes.insert(bytes.end(), {3, 1});
        Put16(bytes, count);
        bytes.push_back(0);
        return *this;
    }

    GifBuilder& Comment(const std::string& text)
    {
        bytes.insert(bytes.end(), {0x21, 0xFE, static_cast<BYTE>(text.size())});
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }

    // An image of `pixels` (width x height, top-down) at (left, top). With `interlaced`
    // the pixels are stored in the four-pass order. `endCode`: whether the stream
    // ends with the end code.
    GifBuilder& Image(UINT left, UINT top, UINT width, UINT height, const Bytes& pixels,
                      const std::vector<GifColour>& local = {}, bool interlaced = false, int minCodeSize = 8,
                      bool endCode = true)
    {
        bytes.push_back(0x2C);
        Put16(bytes, left);
        Put16(bytes, top);
        Put16(bytes, width);
        Put16(bytes, height);
        const int bits = TableBits(local.size());
        bytes.push_back(static_cast<BYTE>((local.empty() ? 0 : 0x80 | (bits - 1)) | (interlaced ? 0x40 : 0)));
        Table(local, bits);
        Bytes order;
        if (interlaced) {
            static const UINT start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (UINT row = start[pass]; row < height; row += step[pass])
                    order.insert(order.end(), pixels.begin() + row * width, pixels.begin() + (row + 1) * width);
        } else {
            order = pixels;
        }
        bytes.push_back(static_cast<BYTE>(minCodeSize));
        SubBlocks(Literals(order, minCodeSize, endCode));
        return *this;
    }

    GifBuilder& Trailer()
    {
        bytes.push_back(0x3B);
        return *this;
    }

    // The data split into sub-blocks of at most 255 bytes, then the terminator.
    void SubBlocks(const Bytes& data)
    {
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            bytes.push_back(static_cast<BYTE>(n));
            bytes.insert(bytes.end(), data.begin() + at, data.begin() + at + n);
        }
        bytes.push_back(0);
    }

    // Every pixel as a literal code.
    static Bytes Literals(const Bytes& pixels, int minCodeSize, bool endCode)
    {
        Bytes out;
        uint32_t acc = 0;
        int held = 0;
        auto put = [&](int code, int size) {
            acc |= static_cast<uint32_t>(code) << held;
            held += size;
            while (held >= 8) {
                out.push_back(static_cast<BYTE>(acc));
                acc >>= 8;
                held -= 8;
            }
        };
        const int clear = 1 << minCodeSize;
        int size = minCodeSize + 1, next = clear + 2, limit = 2 * clear;
        bool first = true;
        put(clear, size);
        for (BYTE pixel : pixels) {
            put(pixel, size);
            if (first) {
                first = false;
            } else if (next < 4096) {
                ++next;
                if (next >= limit && limit < 4096) {
                    ++size;
                    limit *= 2;
                }
            }
            if (next >= 4000) {
                put(clear, size);
                size = minCodeSize + 1;
                next = clear + 2;
                limit = 2 * clear;
                first = true;
            }
        }
        if (endCode)
            put(clear + 1, size);
        if (held > 0)
            out.push_back(static_cast<BYTE>(acc));
        return out;
    }

    Bytes bytes;

private:
    static int TableBits(size_t entries)
    {
        int bits = 1;
        while ((1u << bits) < entries)
            ++bits;
        return bits;
    }

    void Table(const std::vector<GifColour>& table, int bits)
    {
        if (table.empty())
            return;
        for (UINT i = 0; i < (1u << bits); ++i) {
            const GifColour c = i < table.size() ? table[i] : GifColour{0, 0, 0};
            bytes.insert(bytes.end(), {c.red, c.green, c.blue});
        }
    }
};
