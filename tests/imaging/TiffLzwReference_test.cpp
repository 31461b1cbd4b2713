// The TIFF LZW strip decoder against libtiff's own decoder on the same strips: streams
// built code by code around the places a decoder can go wrong (the widths changing at
// entries 511, 1023 and 2047, the code being defined right there, clears at each width,
// a table that fills up, strings longer than a copy step, strips that end without the
// end code or inside a string, codes that are not in the table). Each strip is put in a
// one-row gray page and read by libtiff from memory. Where the decoder takes a strip it
// must give libtiff's bytes; a strip libtiff refuses it must leave to libtiff (which then
// reports it), and the table says which strips it takes.
#include "imaging/readers/TiffLzw.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace VevArevoz;

namespace {

// Codes as a TIFF writer puts them: 9 bits after a clear, one bit more once the entry
// just defined makes the next one the last the width can name, 12 at most.
class CodeStream {
public:
    CodeStream() { Clear(); }
    void Clear()
    {
        Put(256);
        m_width = 9;
        m_next = 0; // no entry yet: the first code after a clear defines none
    }
    // A code; it defines entry Next() unless it is the first after a clear.
    void Code(unsigned code)
    {
        Put(code);
        if (m_next == 0)
            m_next = 258;
        else if (m_next < 4096 && ++m_next == (1u << m_width) - 1 && m_width < 12)
            ++m_width;
    }
    // Single bytes until the next code defines entry `entry`.
    void LiteralsUntil(unsigned entry)
    {
        while (m_next != entry)
            Code(m_literal++ & 0xFF);
    }
    void End() { Put(257); }
    unsigned Next() const { return m_next; }
    Bytes Packed() const
    {
        Bytes out = m_bytes;
        if (m_held)
            out.push_back(static_cast<unsigned char>(m_bits << (8 - m_held)));
        return out;
    }

private:
    void Put(unsigned code)
    {
        m_bits = m_bits << m_width | code;
        for (m_held += m_width; m_held >= 8; m_held -= 8)
            m_bytes.push_back(static_cast<unsigned char>(m_bits >> (m_held - 8)));
    }

    Bytes m_bytes;
    uint32_t m_bits = 0;
    unsigned m_held = 0;
    unsigned m_width = 9;
    unsigned m_next = 0;
    unsigned m_literal = 0;
};

// A little-endian TIFF of one gray row `width` bytes wide whose only strip is `strip`,
// LZW compressed.
Bytes OneStripTIFF(const Bytes& strip, uint32_t width)
{
    const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {
        {256, 4, width}, {257, 4, 1}, {258, 3, 8}, {259, 3, 5}, {262, 3, 1},
        {273, 4, dataAt}, {277, 3, 1}, {278, 4, 1}, {279, 4, static_cast<uint32_t>(strip.size())},
    };
    Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(1, 4);
        put(e.value, 4);
    }
    put(0, 4);
    file.insert(file.end(), strip.begin(), strip.end());
    return file;
}

// libtiff's client procedures over a file in memory.
struct MemoryFile {
    const Bytes* bytes;
    uint64_t at;
};
tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const uint64_t left = file->at < file->bytes->size() ? file->bytes->size() - file->at : 0;
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), left));
    std::memcpy(buffer, file->bytes->data() + file->at, taken);
    file->at += taken;
    return static_cast<tmsize_t>(taken);
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    file->at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file->at + offset : file->bytes->size() + offset;
    return file->at;
}
int CloseNothing(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes->size(); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The strip as libtiff decodes it; false when libtiff cannot.
bool LibtiffDecode(const Bytes& strip, uint32_t size, std::string& out)
{
    const Bytes file = OneStripTIFF(strip, size);
    MemoryFile memory = {&file, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("strip", "rm", &memory, ReadMemory, WriteNothing, SeekMemory, CloseNothing,
                                   MemorySize, MapNothing, UnmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return false;
    out.assign(size, '\0');
    const bool decoded = TIFFReadEncodedStrip(tiff, 0, out.data(), size) == static_cast<tmsize_t>(size);
    TIFFClose(tiff);
    return decoded;
}

// The strip's output when the encoder's stream is decoded to its end.
size_t DecodedSize(const Bytes& strip)
{
    std::string out;
    size_t low = 1, high = 1 << 20; // the largest size libtiff fills
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (LibtiffDecode(strip, static_cast<uint32_t>(middle), out))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

struct Case {
    const char* what;
    Bytes strip;
    size_t size;   // the strip's bytes; 0: all that the codes give
    bool taken;    // whether the decoder takes the strip (else libtiff decodes or refuses it)
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    {
        // At each width change the code being defined (a string and its own first
        // byte): the last entries of one width and the first of the next.
        CodeStream s;
        for (unsigned edge : {511u, 1023u, 2047u}) {
            s.LiteralsUntil(edge - 2);
            for (int i = 0; i < 4; ++i)
                s.Code(s.Next());
        }
        s.LiteralsUntil(4000);
        s.End();
        cases.push_back({"the code being defined where the widths change", s.Packed(), 0, true});
    }
    {
        // A clear at 9, 10, 11 and 12 bits, each followed by strings from the new table.
        CodeStream s;
        for (unsigned edge : {300u, 700u, 1500u, 4000u}) {
            s.LiteralsUntil(edge);
            s.Clear();
            s.Code('q');
            s.Code(258);
            s.Code('r');
            s.Code(259);
        }
        s.End();
        cases.push_back({"clears at every width", s.Packed(), 0, true});
    }
    {
        // Entries up to 4095, then codes that define none, as long as libtiff takes them.
        CodeStream s;
        s.LiteralsUntil(4096);
        for (unsigned code : {4095u, 4094u, 300u, 120u, 4095u, 258u})
            s.Code(code);
        s.End();
        cases.push_back({"a table that fills up without a clear", s.Packed(), 0, true});
    }
    {
        // A run: each code the one being defined, strings growing past several groups.
        CodeStream s;
        s.Code('z');
        for (int i = 0; i < 120; ++i)
            s.Code(s.Next());
        s.End();
        const Bytes strip = s.Packed();
        cases.push_back({"a run of strings each the code being defined", strip, 0, true});
        cases.push_back({"a strip that ends inside a long string", strip, 120 * 121 / 2 - 40, true});
    }
    {
        // Long strings from the table: a run, then its longest entries again.
        CodeStream s;
        s.Code('m');
        for (int i = 0; i < 60; ++i)
            s.Code(s.Next());
        for (unsigned code = 318; code > 290; code -= 3)
            s.Code(code);
        s.End();
        cases.push_back({"long strings from the table", s.Packed(), 0, true});
    }
    {
        CodeStream s;
        s.LiteralsUntil(600);
        s.Code(400);
        cases.push_back({"a strip full without the end code", s.Packed(), 0, true});
        cases.push_back({"a strip full one byte in", s.Packed(), 1, true});
    }
    {
        CodeStream s;
        s.LiteralsUntil(600);
        s.Code(s.Next() + 1);
        s.LiteralsUntil(620);
        s.End();
        cases.push_back({"a code beyond the next entry", s.Packed(), 400, false});
    }
    {
        CodeStream s;
        s.LiteralsUntil(2000);
        s.Clear();
        s.Code(300);
        s.End();
        cases.push_back({"a string code right after a clear", s.Packed(), 2000, false});
    }
    {
        CodeStream s;
        s.LiteralsUntil(600);
        s.End();
        cases.push_back({"the end code before the strip is full", s.Packed(), 1000, false});
    }
    {
        // libtiff reads a clear after a clear; the decoder leaves it to libtiff.
        CodeStream s;
        s.Clear();
        s.LiteralsUntil(400);
        s.End();
        cases.push_back({"two clears in a row", s.Packed(), 0, false});
    }
    return cases;
}

} // namespace

TEST(TiffLzwReference, SameBytesAsLibtiff)
{
    for (const Case& c : Cases()) {
        const size_t size = c.size ? c.size : DecodedSize(c.strip);
        std::string theirs;
        const bool libtiff = LibtiffDecode(c.strip, static_cast<uint32_t>(size), theirs);
        std::string ours(size, '\0');
        const bool taken = ISTIFFDecodeLZW(c.strip.data(), c.strip.size(), reinterpret_cast<BYTE*>(ours.data()), size);
        EXPECT_EQ(c.taken, taken) << c.what;
        if (taken) {
            EXPECT_TRUE(libtiff) << c.what;
            EXPECT_TRUE(ours == theirs) << c.what << ": the bytes differ from libtiff's";
        }
        if (!libtiff) {
            EXPECT_FALSE(taken) << c.what;
        }
    }
}
