// EXIF tags as typed objects: CISEXIFData::CEXIFTagBase with one subclass per TIFF
// field type, and ISEXIFDirectory, the list of tags read from one image file directory.
// A tag keeps its values in machine order whatever the byte order of the block it came
// from; it can format them as text, copy them out, and build the 12-byte directory
// entry and out-of-line data that would write it back in either byte order.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Wipe.h"

#include <memory>
#include <string>
#include <vector>

namespace VevArevoz {

// TIFF field type codes.
enum ISTIFFType : WORD {
    kISTIFFByte = 1,
    kISTIFFAscii = 2,
    kISTIFFShort = 3,
    kISTIFFLong = 4,
    kISTIFFRational = 5,
    kISTIFFSByte = 6,
    kISTIFFUndefined = 7,
    kISTIFFSShort = 8,
    kISTIFFSLong = 9,
    kISTIFFSRational = 10,
    kISTIFFFloat = 11,
    kISTIFFDouble = 12,
};

// Bytes per value of a TIFF type; 0 for an unknown type.
UINT ISEXIFTypeSize(WORD type);

// The largest block CopyOut makes.
constexpr size_t kISEXIFMaxCopyBytes = 2147348478;

struct ISEXIFURational {
    DWORD numerator;
    DWORD denominator;
};

struct ISEXIFSRational {
    LONG numerator;
    LONG denominator;
};

namespace CISEXIFData {

class CEXIFTagBase {
public:
    CEXIFTagBase(const char* typeName, WORD type) : typeName(typeName), type(type) {}
    virtual ~CEXIFTagBase() = default;
    CEXIFTagBase(const CEXIFTagBase&) = delete;
    CEXIFTagBase& operator=(const CEXIFTagBase&) = delete;

    // Appends `count` values given in machine order and answers how many are held.
    // ASCII tags append one string of the `count` characters up to the first zero.
    virtual UINT AppendValues(const void* values, UINT count);
    // Appends `count` values as they lie in EXIF data, byte-swapping each value (each
    // half of a rational) when `swap` is set; byte and ASCII tags ignore `swap`.
    virtual void AppendRaw(const void* values, UINT count, bool swap) = 0;
    // Removes every value; the count field keeps its value.
    virtual void Clear() = 0;
    // Writes the entry at buffer + entryPosition and out-of-line values at
    // buffer + dataPosition (bufferSize bytes in all); answers the bytes used, the
    // out-of-line ones in `dataSize`. Throws ISException (17) when they do not fit.
    virtual UINT Write(BYTE* buffer, UINT entryPosition, UINT dataPosition, UINT bufferSize, UINT& dataSize,
                       bool swap) = 0;
    // The values' byte size when they do not fit the entry's 4-byte value field, else 0
    // (SBYTE and ASCII tags always give their size). Below 5 means they fit.
    virtual UINT DataSize() const = 0;
    // The values as text joined by ", "; `decimal` writes rationals as quotients.
    virtual std::string ToText(bool decimal) const = 0;
    // Copies the values' bytes (ASCII: each string with its zero byte) into a new
    // zero-filled global-memory block that the caller frees with GlobalFree. False,
    // with nothing allocated, when there are no values or no memory.
    virtual bool CopyOut(void*& block, UINT& size) const = 0;
    virtual std::unique_ptr<CEXIFTagBase> Clone() const = 0;
    // Fills the 12-byte entry. Values that fit go into its value field: `data` then
    // points there and `dataSize` is 0. Others are placed at `dataPosition`: the value
    // field holds that position and `dataSize` their size; `data` is left as given.
    // Throws ISException (17) when the values need more than `capacity` bytes.
    virtual void BuildEntry(BYTE* entry, UINT capacity, UINT dataPosition, BYTE*& data, UINT& dataSize,
                            bool swap) const;

    // The number of values held (characters of an ASCII tag's strings, bytes of a byte
    // tag).
    virtual UINT ValueCount() const = 0;

    std::string name;
    const char* typeName;
    WORD tag = 0;
    WORD type;
    DWORD count = 0;          // values as read (characters for ASCII, bytes for bytes)
    DWORD rawValue = 0;       // the entry's value-or-offset field, in machine order
    int entryPosition = -1;   // of the 12-byte entry from the block's start
    int offsetBase = -1;      // of the directory's reference point from the block's start
    BYTE bigEndian = 0;       // the block was "MM" ordered
    BYTE fromTIFF = 0;        // built from a TIFF file's fields
    BYTE writeAsUndefined = 0; // entries are written with type 7

protected:
    void CopyFieldsTo(CEXIFTagBase& other) const;
};

// What distinguishes the numeric tag classes: element, type code, type name, the
// text of one value, and whether DataSize counts values that fit the entry.
#define IS_EXIF_TRAITS(Name, ElementType, TypeCode, TypeText, SizeAlways)                        \
    struct Name {                                                                                \
        using Element = ElementType;                                                             \
        static constexpr WORD kType = TypeCode;                                                  \
        static constexpr const char* kTypeName = TypeText;                                       \
        static constexpr bool kSizeAlways = SizeAlways;                                          \
        static void AppendText(std::string& out, Element value, bool decimal);                   \
    };
IS_EXIF_TRAITS(ISEXIFU8Traits, BYTE, kISTIFFByte, "U8", false)
IS_EXIF_TRAITS(ISEXIFI8Traits, signed char, kISTIFFSByte, "I8", true)
IS_EXIF_TRAITS(ISEXIFU16Traits, WORD, kISTIFFShort, "U16", false)
IS_EXIF_TRAITS(ISEXIFI16Traits, short, kISTIFFSShort, "I16", false)
IS_EXIF_TRAITS(ISEXIFU32Traits, DWORD, kISTIFFLong, "U32", false)
IS_EXIF_TRAITS(ISEXIFI32Traits, LONG, kISTIFFSLong, "I32", false)
IS_EXIF_TRAITS(ISEXIFURatTraits, ISEXIFURational, kISTIFFRational, "UR", false)
IS_EXIF_TRAITS(ISEXIFSRatTraits, ISEXIFSRational, kISTIFFSRational, "SR", false)
IS_EXIF_TRAITS(ISEXIFR4Traits, float, kISTIFFFloat, "R4", false)
IS_EXIF_TRAITS(ISEXIFR8Traits, double, kISTIFFDouble, "R8", false)
#undef IS_EXIF_TRAITS

// A tag of one numeric element type.
template <class Traits>
class CEXIFTagValues final : public CEXIFTagBase {
public:
    using Element = typename Traits::Element;

    CEXIFTagValues() : CEXIFTagBase(Traits::kTypeName, Traits::kType) {}

    void AppendRaw(const void* values, UINT count, bool swap) override;
    void Clear() override { m_values.clear(); }
    UINT Write(BYTE* buffer, UINT entryPosition, UINT dataPosition, UINT bufferSize, UINT& dataSize,
               bool swap) override;
    UINT DataSize() const override;
    std::string ToText(bool decimal) const override;
    bool CopyOut(void*& block, UINT& size) const override;
    std::unique_ptr<CEXIFTagBase> Clone() const override;
    UINT ValueCount() const override { return static_cast<UINT>(m_values.size()); }

    const Element* Values() const { return m_values.data(); }

private:
    std::vector<Element, ISWipingAllocator<Element>> m_values;
};

// BYTE and UNDEFINED values are both held as CEXIFTagU8.
using CEXIFTagU8 = CEXIFTagValues<ISEXIFU8Traits>;
using CEXIFTagI8 = CEXIFTagValues<ISEXIFI8Traits>;
using CEXIFTagU16 = CEXIFTagValues<ISEXIFU16Traits>;
using CEXIFTagI16 = CEXIFTagValues<ISEXIFI16Traits>;
using CEXIFTagU32 = CEXIFTagValues<ISEXIFU32Traits>;
using CEXIFTagI32 = CEXIFTagValues<ISEXIFI32Traits>;
using CEXIFTagURat = CEXIFTagValues<ISEXIFURatTraits>;
using CEXIFTagSRat = CEXIFTagValues<ISEXIFSRatTraits>;
using CEXIFTagR4 = CEXIFTagValues<ISEXIFR4Traits>;
using CEXIFTagR8 = CEXIFTagValues<ISEXIFR8Traits>;

// ASCII values: a list of strings, each written with its zero byte.
class CEXIFTagASCII final : public CEXIFTagBase {
public:
    using String = std::basic_string<char, std::char_traits<char>, ISWipingAllocator<char>>;

    CEXIFTagASCII() : CEXIFTagBase("A", kISTIFFAscii) {}

    void AppendRaw(const void* values, UINT count, bool swap) override;
    void Clear() override { m_strings.clear(); }
    UINT Write(BYTE* buffer, UINT entryPosition, UINT dataPosition, UINT bufferSize, UINT& dataSize,
               bool swap) override;
    UINT DataSize() const override;
    std::string ToText(bool decimal) const override;
    bool CopyOut(void*& block, UINT& size) const override;
    std::unique_ptr<CEXIFTagBase> Clone() const override;
    UINT ValueCount() const override;

    const std::vector<String, ISWipingAllocator<String>>& Strings() const { return m_strings; }

private:
    std::vector<String, ISWipingAllocator<String>> m_strings;
};

// A new, empty tag of the class that holds values of the TIFF type; UNDEFINED values
// are kept as bytes. Null for an unknown type.
std::unique_ptr<CEXIFTagBase> NewTagForType(WORD type);

} // namespace CISEXIFData

// The tags read from one image file directory, owned. Null entries are skipped.
class ISEXIFDirectory {
public:
    ISEXIFDirectory() = default;
    ISEXIFDirectory(const ISEXIFDirectory&) = delete;
    ISEXIFDirectory& operator=(const ISEXIFDirectory&) = delete;

    // The first tag with that number, or null.
    CISEXIFData::CEXIFTagBase* Find(WORD tag) const;
    // Replaces `out` by the first such tag's text; false (and `out` empty) when the
    // directory has none.
    bool Format(WORD tag, std::string& out, bool decimal) const;
    void Append(std::unique_ptr<CISEXIFData::CEXIFTagBase> tag) { m_tags.push_back(std::move(tag)); }
    void Clear() { m_tags.clear(); }
    size_t Count() const { return m_tags.size(); }
    CISEXIFData::CEXIFTagBase* At(size_t index) const { return m_tags[index].get(); }

private:
    std::vector<std::unique_ptr<CISEXIFData::CEXIFTagBase>> m_tags;
};

} // namespace VevArevoz
