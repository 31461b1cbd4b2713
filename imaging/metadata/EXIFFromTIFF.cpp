// The EXIF fields of a TIFF file: the field table, the private directory reader (it
// follows libtiff's own directory reading: sorted tags, known types and counts) and the
// tags made from the fields.
#include "imaging/metadata/EXIFFromTIFF.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/TiffReader.h"

#include <cstring>
#include <exception>
#include <vector>

namespace VevArevoz {

const ISEXIFField kISEXIFFieldTable[] = {
    {0x0001, 1, kISTIFFLong, "InteroperabilityIndex"},
    {0x0002, 1, kISTIFFLong, "InteroperabilityVersion"},
    {0x0004, 1, kISTIFFLong, "GPS Latitude"},
    {0x0006, 1, kISTIFFLong, "GPS Altitude"},
    {0x0008, 1, kISTIFFLong, "GPS Sattelites"},
    {0x0009, 1, kISTIFFLong, "GPS Status"},
    {0x00FE, 1, kISTIFFLong, "NewSubfileType"},
    {0x00FF, 1, kISTIFFLong, "SubfileType"},
    {0x0100, 1, kISTIFFLong, "ImageWidth"},
    {0x0100, 1, kISTIFFShort, "ImageWidth"},
    {0x0101, 1, kISTIFFLong, "ImageLength"},
    {0x0101, 1, kISTIFFShort, "ImageLength"},
    {0x0102, 3, kISTIFFShort, "BitsPerSample"},
    {0x0103, 1, kISTIFFShort, "Compression"},
    {0x0106, 1, kISTIFFLong, "PhotometricInterpretation"},
    {0x010E, kISEXIFAnyCount, kISTIFFAscii, "ImageDescription"},
    {0x010F, kISEXIFAnyCount, kISTIFFAscii, "Make"},
    {0x0110, kISEXIFAnyCount, kISTIFFAscii, "Model"},
    {0x0111, 1, kISTIFFLong, "StripOffsets"},
    {0x0111, 1, kISTIFFShort, "StripOffsets"},
    {0x0112, 1, kISTIFFShort, "Orientation"},
    {0x0115, 1, kISTIFFShort, "SamplesPerPixel"},
    {0x0116, 1, kISTIFFLong, "RowsPerStrip"},
    {0x0116, 1, kISTIFFShort, "RowsPerStrip"},
    {0x0117, 1, kISTIFFLong, "StripByteConunts"},
    {0x0117, 1, kISTIFFShort, "StripByteConunts"},
    {0x011A, 1, kISTIFFRational, "XResolution"},
    {0x011B, 1, kISTIFFRational, "YResolution"},
    {0x011C, 1, kISTIFFShort, "PlanarConfiguration"},
    {0x0128, 1, kISTIFFShort, "ResolutionUnit"},
    {0x012D, 768, kISTIFFShort, "XferFn"},
    {0x0131, kISEXIFAnyCount, kISTIFFAscii, "Software"},
    {0x0132, 20, kISTIFFAscii, "DateTime"},
    {0x013B, kISEXIFAnyCount, kISTIFFAscii, "Artist"},
    {0x013D, 1, kISTIFFLong, "Predictor"},
    {0x013E, 2, kISTIFFRational, "WhitePoint"},
    {0x013F, 6, kISTIFFRational, "PrimaryChromaticities"},
    {0x0142, 1, kISTIFFLong, "TileWidth"},
    {0x0143, 1, kISTIFFLong, "TileLength"},
    {0x0144, 1, kISTIFFLong, "TileOffsets"},
    {0x0145, 1, kISTIFFLong, "TileByteCounts"},
    {0x014A, 1, kISTIFFLong, "SubIFDs"},
    {0x015B, 1, kISTIFFLong, "JPEGTables"},
    {0x0201, 1, kISTIFFLong, "JpegIFOffset"},
    {0x0202, 1, kISTIFFLong, "JpegIFByteCount"},
    {0x0211, 3, kISTIFFRational, "YCbCrCoefficients"},
    {0x0212, 2, kISTIFFShort, "YCbCrSubSampling"},
    {0x0213, 1, kISTIFFShort, "YCbCrPositioning"},
    {0x0214, 6, kISTIFFRational, "ReferenceBlackWhite"},
    {0x1000, 1, kISTIFFLong, "RelatedImageFileFormat"},
    {0x1001, 1, kISTIFFLong, "RelatedImageWidth"},
    {0x1002, 1, kISTIFFLong, "RelatedImageLength"},
    {0x828D, 1, kISTIFFLong, "CFARepeatPatternDim"},
    {0x828E, 1, kISTIFFLong, "CFAPattern"},
    {0x828F, 1, kISTIFFLong, "BatteryLevel"},
    {0x8298, kISEXIFAnyCount, kISTIFFAscii, "Copyright"},
    {0x829A, 1, kISTIFFRational, "ExposureTime"},
    {0x829D, 1, kISTIFFRational, "FNumber"},
    {0x83BB, 1, kISTIFFLong, "IPTC/NAA"},
    {0x8769, 1, kISTIFFLong, "EXIFOffset"},
    {0x8773, 1, kISTIFFLong, "InterColorProfile"},
    {0x8822, 1, kISTIFFShort, "ExposureProgram"},
    {0x8824, kISEXIFAnyCount, kISTIFFAscii, "SpectralSensitivity"},
    {0x8825, 1, kISTIFFLong, "GPSInfo"},
    {0x8827, kISEXIFAnyCount, kISTIFFShort, "ISOSpeedRatings"},
    {0x8828, kISEXIFAnyCount, kISTIFFUndefined, "OECF"},
    {0x8829, 1, kISTIFFLong, "Interlace"},
    {0x882A, 1, kISTIFFLong, "TimeZoneOffset"},
    {0x882B, 1, kISTIFFLong, "SelfTimerMode"},
    {0x9000, 4, kISTIFFUndefined, "ExifVersion"},
    {0x9003, 20, kISTIFFAscii, "DateTimeOriginal"},
    {0x9004, 20, kISTIFFAscii, "DateTimeDigitized"},
    {0x9101, 4, kISTIFFUndefined, "ComponentsConfiguration"},
    {0x9102, 1, kISTIFFRational, "CompressedBitsPerPixel"},
    {0x9201, 1, kISTIFFSRational, "ShutterSpeedValue"},
    {0x9202, 1, kISTIFFRational, "ApertureValue"},
    {0x9203, 1, kISTIFFSRational, "BrightnessValue"},
    {0x9204, 1, kISTIFFSRational, "ExposureBiasValue"},
    {0x9205, 1, kISTIFFRational, "MaxApertureValue"},
    {0x9206, 1, kISTIFFRational, "SubjectDistance"},
    {0x9207, 1, kISTIFFShort, "MeteringMode"},
    {0x9208, 1, kISTIFFShort, "LightSource"},
    {0x9209, 1, kISTIFFShort, "Flash"},
    {0x920A, 1, kISTIFFRational, "FocalLength"},
    {0x920B, 1, kISTIFFRational, "FlashEnergy"},
    {0x920C, kISEXIFAnyCount, kISTIFFUndefined, "SpatialFrequencyResponse"},
    {0x920D, 1, kISTIFFLong, "Noise"},
    {0x9211, 1, kISTIFFLong, "ImageNumber"},
    {0x9212, 1, kISTIFFLong, "SecurityClassification"},
    {0x9213, 1, kISTIFFLong, "ImageHistory"},
    {0x9214, 1, kISTIFFLong, "SubjectLocation"},
    {0x9215, 1, kISTIFFLong, "ExposureIndex"},
    {0x9216, 1, kISTIFFLong, "TIFF/EPStandardID"},
    {0x927C, kISEXIFAnyCount, kISTIFFUndefined, "MakerNote"},
    {0x9286, kISEXIFAnyCount, kISTIFFUndefined, "UserComment"},
    {0x9290, kISEXIFAnyCount, kISTIFFAscii, "SubsecTime"},
    {0x9291, kISEXIFAnyCount, kISTIFFAscii, "SubsecTimeOriginal"},
    {0x9292, kISEXIFAnyCount, kISTIFFAscii, "SubsecTimeDigitized"},
    {0xA000, 4, kISTIFFUndefined, "FlashPixVersion"},
    {0xA001, 1, kISTIFFShort, "ColorSpace"},
    {0xA002, 1, kISTIFFLong, "ExifImageWidth"},
    {0xA002, 1, kISTIFFShort, "ExifImageWidth"},
    {0xA003, 1, kISTIFFLong, "ExifImageHeight"},
    {0xA003, 1, kISTIFFShort, "ExifImageHeight"},
    {0xA004, 13, kISTIFFAscii, "RelatedSoundFile"},
    {0xA005, 1, kISTIFFLong, "ExifInteroperabilityOffset"},
    {0xA20B, 1, kISTIFFLong, "FlashEnergy"},
    {0xA20C, kISEXIFAnyCount, kISTIFFLong, "SpatialFrequencyResponse"},
    {0xA20E, 1, kISTIFFRational, "FocalPlaneXResolution"},
    {0xA20F, 1, kISTIFFRational, "FocalPlaneYResolution"},
    {0xA210, 1, kISTIFFShort, "FocalPlaneResolutionUnit"},
    {0xA214, 1, kISTIFFShort, "SubjectLocation"},
    {0xA215, 1, kISTIFFRational, "ExposureIndex"},
    {0xA217, 1, kISTIFFShort, "SensingMethod"},
    {0xA300, 1, kISTIFFUndefined, "FileSource"},
    {0xA301, 1, kISTIFFUndefined, "SceneType"},
    {0xA302, kISEXIFAnyCount, kISTIFFUndefined, "CFAPattern"},
};
const size_t kISEXIFFieldCount = sizeof kISEXIFFieldTable / sizeof kISEXIFFieldTable[0];

namespace {

// Values from the file's byte order into machine order, in place.
void ToMachineOrder(BYTE* values, DWORD count, WORD type, bool swap)
{
    if (!swap)
        return;
    const UINT size = ISEXIFTypeSize(type);
    // Rationals are two 32-bit halves; everything else one value of its size.
    const UINT unit = (type == kISTIFFRational || type == kISTIFFSRational) ? 4 : size;
    if (unit < 2)
        return;
    for (uint64_t at = 0; at + unit <= uint64_t{count} * size; at += unit)
        for (UINT i = 0; i < unit / 2; ++i)
            std::swap(values[at + i], values[at + unit - 1 - i]);
}

uint16_t Swapped16(uint16_t v, bool swap)
{
    return swap ? static_cast<uint16_t>(v << 8 | v >> 8) : v;
}

uint32_t Swapped32(uint32_t v, bool swap)
{
    return swap ? (v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24) : v;
}

// The handle's client file access.
class CClientFile {
public:
    explicit CClientFile(TIFF* tiff)
        : m_handle(TIFFClientdata(tiff)), m_read(TIFFGetReadProc(tiff)), m_seek(TIFFGetSeekProc(tiff)),
          m_size(TIFFGetSizeProc(tiff))
    {
    }
    bool Seek(uint64_t offset) { return m_seek(m_handle, offset, SEEK_SET) == offset; }
    bool Read(void* buffer, uint64_t bytes)
    {
        return bytes <= 0x7FFFFFFF && m_read(m_handle, buffer, static_cast<tmsize_t>(bytes)) == tmsize_t(bytes);
    }
    uint64_t Size() { return m_size(m_handle); }

private:
    thandle_t m_handle;
    TIFFReadWriteProc m_read;
    TIFFSeekProc m_seek;
    TIFFSizeProc m_size;
};

// A value buffer of libtiff's allocator, zeroed before it is released.
struct CValueBuffer {
    BYTE* data = nullptr;
    size_t size = 0;
    ~CValueBuffer()
    {
        if (data) {
            ISWipe(data, size);
            _TIFFfree(data);
        }
    }
};

// The values of one entry in machine order: in `slot` for a count of 1 (or 0), else in
// `buffer`. False after an error message when they cannot be read.
bool FetchValues(TIFF* tiff, CClientFile& file, const BYTE* entry, WORD type, DWORD count, const char* name,
                 bool swap, BYTE (&slot)[8], CValueBuffer& buffer, const BYTE*& values)
{
    const char* module = TIFFFileName(tiff);
    const bool text = type == kISTIFFAscii || type == kISTIFFUndefined;
    const uint64_t bytes = uint64_t{count} * ISEXIFTypeSize(type);
    BYTE* target = slot;
    std::memset(slot, 0, sizeof slot);
    if (count > 1) {
        // Values beyond the file's end cannot be there: refused before allocating.
        if (bytes > file.Size()) {
            TIFFError(module, "Error fetching data for field \"%s\"", name);
            return false;
        }
        buffer.size = static_cast<size_t>(bytes + (text ? 1 : 0));
        buffer.data = static_cast<BYTE*>(_TIFFmalloc(static_cast<tmsize_t>(buffer.size)));
        if (!buffer.data) {
            TIFFError(module, "No space %s",
                      type == kISTIFFRational || type == kISTIFFSRational ? "to fetch array of rationals"
                                                                          : "to fetch tag value");
            return false;
        }
        std::memset(buffer.data, 0, buffer.size);
        target = buffer.data;
    }
    if (bytes <= 4) {
        std::memcpy(target, entry + 8, static_cast<size_t>(bytes));
    } else {
        uint32_t offset = 0;
        std::memcpy(&offset, entry + 8, 4);
        offset = Swapped32(offset, swap);
        if (!file.Seek(offset) || !file.Read(target, bytes)) {
            TIFFError(module, "Error fetching data for field \"%s\"", name);
            return false;
        }
    }
    ToMachineOrder(target, count, type, swap);
    values = target;
    return true;
}

} // namespace

int ISReadTIFFPrivateDirectory(TIFF* tiff, uint64_t offset, const ISEXIFField* table, size_t rows,
                               ISEXIFTagCallback callback, void* context)
{
    const char* module = TIFFFileName(tiff);
    // A BigTIFF directory has another layout; only classic directories are read.
    if (TIFFIsBigTIFF(tiff))
        return 0;
    const bool swap = TIFFIsByteSwapped(tiff) != 0;
    CClientFile file(tiff);
    if (!file.Seek(offset)) {
        TIFFError(module, "Seek error accessing TIFF private subdirectory");
        return 0;
    }
    uint16_t count = 0;
    if (!file.Read(&count, 2)) {
        TIFFError(module, "Can not read TIFF private subdirectory count");
        return 0;
    }
    count = Swapped16(count, swap);
    CValueBuffer entries;
    entries.size = size_t{count} * 12;
    entries.data = static_cast<BYTE*>(_TIFFmalloc(static_cast<tmsize_t>(entries.size ? entries.size : 1)));
    if (!entries.data) {
        TIFFError(module, "No space %s", "to read TIFF private subdirectory");
        return 0;
    }
    if (!file.Read(entries.data, entries.size)) {
        TIFFError(module, "Can not read TIFF private subdirectory");
        return 0;
    }
    uint32_t next = 0;
    file.Read(&next, 4); // the next directory's offset is not followed
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    size_t row = 0;
    bool warnedOrder = false;
    for (uint16_t i = 0; i < count; ++i) {
        const BYTE* entry = entries.data + size_t{i} * 12;
        uint16_t tag = 0, type = 0;
        uint32_t valueCount = 0;
        std::memcpy(&tag, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        std::memcpy(&valueCount, entry + 4, 4);
        tag = Swapped16(tag, swap);
        type = Swapped16(type, swap);
        valueCount = Swapped32(valueCount, swap);
        if (row < rows && tag < table[row].tag) {
            if (!warnedOrder)
                TIFFWarning(module, "invalid TIFF private subdirectory; tags are not sorted in ascending order");
            warnedOrder = true;
            row = 0;
        }
        while (row < rows && table[row].tag < tag)
            ++row;
        if (row >= rows || table[row].tag != tag) {
            TIFFWarning(module, "unknown field with tag %d (0x%x) in private subdirectory ignored", tag, tag);
            row = 0;
            continue;
        }
        size_t match = row;
        while (match < rows && table[match].tag == tag && table[match].type != type && table[match].type != 0)
            ++match;
        if (match >= rows || table[match].tag != tag) {
            TIFFWarning(module, "wrong data type %d for \"%s\"; tag ignored", type, table[row].name);
            continue;
        }
        const ISEXIFField& field = table[match];
        if (field.count != kISEXIFAnyCount) {
            const uint32_t expected = field.count == kISEXIFSamplesCount ? samples : static_cast<uint32_t>(field.count);
            if (valueCount != expected) {
                TIFFWarning(module, "incorrect count for field \"%s\" (%u, expecting %u); tag ignored", field.name,
                            valueCount, expected);
                continue;
            }
        }
        BYTE slot[8];
        CValueBuffer buffer;
        const BYTE* values = nullptr;
        if (!FetchValues(tiff, file, entry, type, valueCount, field.name, swap, slot, buffer, values) ||
            !callback(tiff, context, tag, valueCount, values))
            return 0;
    }
    return 1;
}

int ISEXIFFromTIFF::AddEXIFTag(TIFF*, void* context, WORD tag, DWORD count, const void* values)
{
    auto* self = static_cast<ISEXIFFromTIFF*>(context);
    if (!self)
        return 0;
    const ISEXIFField* field = nullptr;
    for (size_t i = 0; i < kISEXIFFieldCount && !field; ++i)
        if (kISEXIFFieldTable[i].tag == tag)
            field = &kISEXIFFieldTable[i];
    if (!field)
        return 1;
    // UNDEFINED fields of a TIFF file are kept as text, like ASCII ones.
    const WORD type = field->type == kISTIFFUndefined ? WORD(kISTIFFAscii) : field->type;
    try {
        std::unique_ptr<CISEXIFData::CEXIFTagBase> made = CISEXIFData::NewTagForType(type);
        if (!made)
            return 0;
        made->AppendValues(values, count);
        made->count = count;
        made->tag = tag;
        made->type = field->type;
        made->rawValue = 0;
        made->name = field->name;
        made->fromTIFF = 1;
        made->entryPosition = -1;
        made->offsetBase = -1;
        self->m_target->Append(std::move(made));
    } catch (const std::exception&) {
        self->error = ISErrNoMemory;
        return 0;
    }
    return 1;
}

bool ISEXIFFromTIFF::Read(CISIO* source, int page)
{
    CISCallScope scope;
    error = ISErrNone;
    ISTIFFReader reader;
    ISTIFFReadContext* context = reader.Open(source, page, 0);
    if (!context) {
        error = reader.error;
        return false;
    }
    TIFF* tiff = context->tiff;
    if (!TIFFSetDirectory(tiff, static_cast<tdir_t>(page))) {
        error = ISErrBadParam;
        reader.Close(context);
        return false;
    }
    uint64_t exifOffset = 0; // libtiff holds this tag as a 64-bit directory offset
    if (TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exifOffset)) {
        m_target = &m_ifd0;
        ISReadTIFFPrivateDirectory(tiff, TIFFCurrentDirOffset(tiff), kISEXIFFieldTable, kISEXIFFieldCount,
                                   AddEXIFTag, this);
        m_target = &m_exif;
        ISReadTIFFPrivateDirectory(tiff, exifOffset, kISEXIFFieldTable, kISEXIFFieldCount, AddEXIFTag, this);
    }
    reader.Close(context);
    return true;
}

} // namespace VevArevoz
