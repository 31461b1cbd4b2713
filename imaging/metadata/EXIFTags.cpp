// The typed EXIF tags: appending values from EXIF data in either byte order, their
// text, copies and the directory entries that write them.
#include "imaging/metadata/EXIFTags.h"

#include "imaging/Errors.h"
#include "imaging/base/ISException.h"
#include "imaging/base/Platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace VevArevoz {

namespace CISEXIFData {

namespace {

template <typename T>
T SwapBytes(T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
        const unsigned char b = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = b;
    }
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// A rational's two halves are separate 32-bit values.
template <>
ISEXIFURational SwapBytes(ISEXIFURational value)
{
    return {SwapBytes(value.numerator), SwapBytes(value.denominator)};
}

template <>
ISEXIFSRational SwapBytes(ISEXIFSRational value)
{
    return {SwapBytes(value.numerator), SwapBytes(value.denominator)};
}

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...)
{
    char small[64];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof small) {
        out.append(small, length);
        return;
    }
    // Only "%.5f" of a very large double needs more than the small buffer.
    std::string big(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), length);
}

// Throws what growing a vector past its limit throws; counts come from the file, so
// the check runs before any allocation.
void CheckGrowth(size_t held, UINT count, size_t limit)
{
    if (count > limit - held)
        throw std::length_error("vector<T> too long");
}

void PutWord(BYTE* at, WORD value, bool swap)
{
    if (swap)
        value = SwapBytes(value);
    std::memcpy(at, &value, 2);
}

void PutDword(BYTE* at, DWORD value, bool swap)
{
    if (swap)
        value = SwapBytes(value);
    std::memcpy(at, &value, 4);
}

// Places the entry and finds where its values go: in the entry, or inside the buffer at
// `dataPosition`.
BYTE* PlaceEntry(const CEXIFTagBase& tag, BYTE* entry, BYTE* buffer, UINT entryPosition, UINT dataPosition,
                 UINT bufferSize, UINT& dataSize, bool swap)
{
    BYTE* data = nullptr;
    tag.BuildEntry(entry, bufferSize, dataPosition, data, dataSize, swap);
    if (uint64_t(entryPosition) + 12 > bufferSize ||
        (dataSize != 0 && uint64_t(dataPosition) + dataSize > bufferSize))
        throw ISException("Out of bounds in EXIF tag write", ISErrUnsupported);
    return dataSize != 0 ? buffer + dataPosition : data;
}

bool AllocateCopy(size_t bytes, void*& block, UINT& size)
{
    block = nullptr;
    size = 0;
    if (bytes == 0 || bytes > kISEXIFMaxCopyBytes)
        return false;
    block = ISGlobalAllocZeroed(bytes);
    if (!block)
        return false;
    size = static_cast<UINT>(bytes);
    return true;
}

} // namespace

UINT CEXIFTagBase::AppendValues(const void* values, UINT count)
{
    AppendRaw(values, count, false);
    return ValueCount();
}

// The entry's tag, type and count; the value field zero. Values that fit go into the
// value field, the others at `dataPosition`, which the value field then holds.
void CEXIFTagBase::BuildEntry(BYTE* entry, UINT capacity, UINT dataPosition, BYTE*& data, UINT& dataSize,
                              bool swap) const
{
    PutWord(entry, tag, swap);
    PutWord(entry + 2, writeAsUndefined ? WORD(kISTIFFUndefined) : type, swap);
    PutDword(entry + 4, count, swap);
    PutDword(entry + 8, 0, false);
    const UINT size = DataSize();
    if (size < 5) {
        data = entry + 8;
        dataSize = 0;
        return;
    }
    if (capacity < size)
        throw ISException("Tag data size greater than allocated buffer", ISErrUnsupported);
    PutDword(entry + 8, dataPosition, swap);
    dataSize = size;
}

void CEXIFTagBase::CopyFieldsTo(CEXIFTagBase& other) const
{
    other.name = name;
    other.tag = tag;
    other.type = type;
    other.count = count;
    other.rawValue = rawValue;
    other.entryPosition = entryPosition;
    other.offsetBase = offsetBase;
    other.bigEndian = bigEndian;
    other.fromTIFF = fromTIFF;
    other.writeAsUndefined = writeAsUndefined;
}

// ---- Numeric tags ------------------------------------------------------------------

void ISEXIFU8Traits::AppendText(std::string& out, BYTE value, bool)
{
    AppendFormat(out, value < 16 ? "x0%x" : "x%x", unsigned(value));
}

void ISEXIFI8Traits::AppendText(std::string& out, signed char value, bool)
{
    AppendFormat(out, "%d", int(value));
}

void ISEXIFU16Traits::AppendText(std::string& out, WORD value, bool)
{
    AppendFormat(out, "%d", int(value));
}

void ISEXIFI16Traits::AppendText(std::string& out, short value, bool)
{
    AppendFormat(out, "%d", int(value));
}

void ISEXIFU32Traits::AppendText(std::string& out, DWORD value, bool)
{
    AppendFormat(out, "%u", unsigned(value));
}

void ISEXIFI32Traits::AppendText(std::string& out, LONG value, bool)
{
    AppendFormat(out, "%d", int(value));
}

void ISEXIFURatTraits::AppendText(std::string& out, ISEXIFURational value, bool decimal)
{
    if (!decimal)
        AppendFormat(out, "%u/%u", unsigned(value.numerator), unsigned(value.denominator));
    else if (value.denominator == 0)
        out += "0.0";
    else
        AppendFormat(out, "%.5f", double(value.numerator) / double(value.denominator));
}

void ISEXIFSRatTraits::AppendText(std::string& out, ISEXIFSRational value, bool decimal)
{
    if (!decimal)
        AppendFormat(out, "%d/%d", int(value.numerator), int(value.denominator));
    else if (value.denominator == 0)
        out += "0.0";
    else
        AppendFormat(out, "%.5f", double(value.numerator) / double(value.denominator));
}

void ISEXIFR4Traits::AppendText(std::string& out, float value, bool)
{
    AppendFormat(out, "%.5f", double(value));
}

void ISEXIFR8Traits::AppendText(std::string& out, double value, bool)
{
    AppendFormat(out, "%.5f", value);
}

template <class Traits>
void CEXIFTagValues<Traits>::AppendRaw(const void* values, UINT count, bool swap)
{
    CheckGrowth(m_values.size(), count, m_values.max_size());
    m_values.reserve(m_values.size() + count);
    const BYTE* from = static_cast<const BYTE*>(values);
    for (UINT i = 0; i < count; ++i) {
        Element value;
        std::memcpy(&value, from + size_t(i) * sizeof(Element), sizeof(Element));
        m_values.push_back(swap ? SwapBytes(value) : value);
    }
    this->count = ValueCount();
}

template <class Traits>
UINT CEXIFTagValues<Traits>::DataSize() const
{
    const size_t bytes = m_values.size() * sizeof(Element);
    return Traits::kSizeAlways || bytes > 4 ? static_cast<UINT>(bytes) : 0;
}

template <class Traits>
std::string CEXIFTagValues<Traits>::ToText(bool decimal) const
{
    std::string out;
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (i != 0)
            out += ", ";
        Traits::AppendText(out, m_values[i], decimal);
    }
    return out;
}

template <class Traits>
bool CEXIFTagValues<Traits>::CopyOut(void*& block, UINT& size) const
{
    if (!AllocateCopy(m_values.size() * sizeof(Element), block, size))
        return false;
    std::memcpy(block, m_values.data(), size);
    return true;
}

template <class Traits>
std::unique_ptr<CEXIFTagBase> CEXIFTagValues<Traits>::Clone() const
{
    auto copy = std::make_unique<CEXIFTagValues<Traits>>();
    CopyFieldsTo(*copy);
    copy->m_values = m_values;
    return copy;
}

template <class Traits>
UINT CEXIFTagValues<Traits>::Write(BYTE* buffer, UINT entryPosition, UINT dataPosition, UINT bufferSize,
                                   UINT& dataSize, bool swap)
{
    BYTE entry[12];
    BYTE* data = PlaceEntry(*this, entry, buffer, entryPosition, dataPosition, bufferSize, dataSize, swap);
    for (size_t i = 0; i < m_values.size(); ++i) {
        const Element value = swap ? SwapBytes(m_values[i]) : m_values[i];
        std::memcpy(data + i * sizeof(Element), &value, sizeof(Element));
    }
    std::memcpy(buffer + entryPosition, entry, sizeof entry);
    return dataSize + 12;
}

template class CEXIFTagValues<ISEXIFU8Traits>;
template class CEXIFTagValues<ISEXIFI8Traits>;
template class CEXIFTagValues<ISEXIFU16Traits>;
template class CEXIFTagValues<ISEXIFI16Traits>;
template class CEXIFTagValues<ISEXIFU32Traits>;
template class CEXIFTagValues<ISEXIFI32Traits>;
template class CEXIFTagValues<ISEXIFURatTraits>;
template class CEXIFTagValues<ISEXIFSRatTraits>;
template class CEXIFTagValues<ISEXIFR4Traits>;
template class CEXIFTagValues<ISEXIFR8Traits>;

// ---- ASCII tags --------------------------------------------------------------------

void CEXIFTagASCII::AppendRaw(const void* values, UINT count, bool)
{
    const char* text = static_cast<const char*>(values);
    const size_t length = text ? strnlen(text, count) : 0;
    CheckGrowth(m_strings.size(), 1, m_strings.max_size());
    m_strings.emplace_back(text ? text : "", length);
    this->count = static_cast<DWORD>(length);
}

UINT CEXIFTagASCII::ValueCount() const
{
    size_t characters = 0;
    for (const String& s : m_strings)
        characters += s.size();
    return static_cast<UINT>(characters);
}

UINT CEXIFTagASCII::DataSize() const
{
    size_t bytes = 0;
    for (const String& s : m_strings)
        bytes += s.size() + 1;
    return static_cast<UINT>(bytes);
}

std::string CEXIFTagASCII::ToText(bool) const
{
    std::string out;
    for (size_t i = 0; i < m_strings.size(); ++i) {
        if (i != 0)
            out += ", ";
        out.append(m_strings[i].data(), m_strings[i].size());
    }
    return out;
}

bool CEXIFTagASCII::CopyOut(void*& block, UINT& size) const
{
    if (!AllocateCopy(DataSize(), block, size))
        return false;
    // The block is zero-filled, so each string's terminator is already there.
    BYTE* at = static_cast<BYTE*>(block);
    for (const String& s : m_strings) {
        std::memcpy(at, s.data(), s.size());
        at += s.size() + 1;
    }
    return true;
}

std::unique_ptr<CEXIFTagBase> CEXIFTagASCII::Clone() const
{
    auto copy = std::make_unique<CEXIFTagASCII>();
    CopyFieldsTo(*copy);
    copy->m_strings = m_strings;
    return copy;
}

UINT CEXIFTagASCII::Write(BYTE* buffer, UINT entryPosition, UINT dataPosition, UINT bufferSize, UINT& dataSize,
                          bool swap)
{
    BYTE entry[12];
    BYTE* data = PlaceEntry(*this, entry, buffer, entryPosition, dataPosition, bufferSize, dataSize, swap);
    for (const String& s : m_strings) {
        std::memcpy(data, s.data(), s.size());
        data[s.size()] = 0;
        data += s.size() + 1;
    }
    std::memcpy(buffer + entryPosition, entry, sizeof entry);
    return dataSize + 12;
}

std::unique_ptr<CEXIFTagBase> NewTagForType(WORD type)
{
    switch (type) {
    case kISTIFFByte:
    case kISTIFFUndefined:
        return std::make_unique<CEXIFTagU8>();
    case kISTIFFAscii:
        return std::make_unique<CEXIFTagASCII>();
    case kISTIFFShort:
        return std::make_unique<CEXIFTagU16>();
    case kISTIFFLong:
        return std::make_unique<CEXIFTagU32>();
    case kISTIFFRational:
        return std::make_unique<CEXIFTagURat>();
    case kISTIFFSByte:
        return std::make_unique<CEXIFTagI8>();
    case kISTIFFSShort:
        return std::make_unique<CEXIFTagI16>();
    case kISTIFFSLong:
        return std::make_unique<CEXIFTagI32>();
    case kISTIFFSRational:
        return std::make_unique<CEXIFTagSRat>();
    case kISTIFFFloat:
        return std::make_unique<CEXIFTagR4>();
    case kISTIFFDouble:
        return std::make_unique<CEXIFTagR8>();
    default:
        return nullptr;
    }
}

} // namespace CISEXIFData

CISEXIFData::CEXIFTagBase* ISEXIFDirectory::Find(WORD tag) const
{
    for (const auto& t : m_tags)
        if (t && t->tag == tag)
            return t.get();
    return nullptr;
}

bool ISEXIFDirectory::Format(WORD tag, std::string& out, bool decimal) const
{
    out.clear();
    const CISEXIFData::CEXIFTagBase* t = Find(tag);
    if (!t)
        return false;
    out = t->ToText(decimal);
    return true;
}

UINT ISEXIFTypeSize(WORD type)
{
    switch (type) {
    case kISTIFFByte:
    case kISTIFFAscii:
    case kISTIFFSByte:
    case kISTIFFUndefined:
        return 1;
    case kISTIFFShort:
    case kISTIFFSShort:
        return 2;
    case kISTIFFLong:
    case kISTIFFSLong:
    case kISTIFFFloat:
        return 4;
    case kISTIFFRational:
    case kISTIFFSRational:
    case kISTIFFDouble:
        return 8;
    default:
        return 0;
    }
}

} // namespace VevArevoz
