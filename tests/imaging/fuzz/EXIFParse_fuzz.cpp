// Fuzz target of the EXIF reader: the input is read as one raw EXIF block (maker
// notes, thumbnail and user comment included, then once more with the orientation
// filter) and as a JPEG stream, and every tag it yields is formatted, copied, cloned
// and written back, so that the fuzzer finds faults in the tags' handling of what the
// parser let through as well as in the parser.
#include "imaging/base/ISException.h"
#include "imaging/base/Platform.h"
#include "imaging/io/MemorySource.h"
#include "imaging/metadata/EXIFReader.h"

#include <cstdint>
#include <vector>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Exercise(const CISEXIFData::CEXIFTagBase& tag)
{
    tag.ToText(false);
    tag.ToText(true);
    void* block = nullptr;
    UINT size = 0;
    if (tag.CopyOut(block, size)) {
        Check(size != 0);
        ISGlobalFreeBlock(block);
    }
    std::unique_ptr<CISEXIFData::CEXIFTagBase> copy = tag.Clone();
    Check(copy->ToText(false) == tag.ToText(false));
    // Room for the entry and its values, and once with one byte too few.
    const UINT need = 12 + (copy->DataSize() < 5 ? 0 : copy->DataSize());
    std::vector<BYTE> buffer(need);
    UINT dataSize = 0;
    Check(copy->Write(buffer.data(), 0, 12, need, dataSize, tag.bigEndian != 0) == need);
    try {
        copy->Write(buffer.data(), 0, 12, need - 1, dataSize, true);
        Check(false);
    } catch (const ISException& e) {
        Check(e.Code() == 17);
    }
}

void ExerciseAll(const CISEXIFReader& reader)
{
    for (int d = 0; d < kISEXIFDirCount; ++d)
        for (size_t i = 0; i < reader.Directory(d).Count(); ++i)
            Exercise(*reader.Directory(d).At(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x100000)
        return 0;
    // A copy of exactly the input, so that reading past it is caught.
    const std::vector<BYTE> block(data, data + size);
    const int all = kISEXIFThumbnail | kISEXIFMakerNote | kISEXIFUserComment;
    {
        CISEXIFReader reader;
        if (reader.ParseBlock(block.data(), DWORD(size), all)) {
            ExerciseAll(reader);
            if (reader.Thumbnail())
                Check(reader.ThumbnailSize() != 0 && reader.ThumbnailSize() < size);
            UINT commentSize = 0;
            if (void* comment = reader.TakeUserComment(commentSize))
                ISGlobalFreeBlock(comment);
        }
        std::string text;
        reader.Lookup(274, 63, text, true);
    }
    {
        CISEXIFReader reader;
        reader.SetOnlyTag(274);
        reader.ParseBlock(block.data(), DWORD(size), 0);
        size_t tags = 0;
        for (int d = 0; d < kISEXIFDirCount; ++d)
            tags += reader.Directory(d).Count();
        Check(tags <= 1);
    }
    {
        CISIO_Memory source;
        source.OpenRead(block.data(), DWORD(size));
        CISEXIFReader reader;
        if (reader.ReadFromSource(&source, all, 0))
            ExerciseAll(reader);
    }
    return 0;
}
