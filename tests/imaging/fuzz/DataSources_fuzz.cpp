// Fuzz target of the data sources: the input is a block of content and a script of
// reads, seeks and queries, run on a memory source and on a file source over the same
// bytes. Every answer is checked against a model of the source, so the fuzzer finds
// wrong positions, short or overlong reads and bad bytes, besides memory faults.
//
// Input: byte 0 is the content length n (at most the bytes that follow); bytes 1..n the
// content; then steps of 3 bytes: an operation byte and a signed 16-bit argument.
#include "imaging/io/FileSource.h"
#include "imaging/io/MemorySource.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What a source must answer, kept as plain numbers.
struct Model {
    const uint8_t* content;
    int64_t size;
    int64_t position = 0;
    bool memory;
    bool endOfFile = false; // a file source's end-of-file indicator
};

void Read(CISIO& source, Model& model, uint32_t count, bool exact)
{
    std::vector<uint8_t> buffer(count + 1, 0xA5);
    const int64_t left = std::max<int64_t>(0, model.size - model.position);
    const uint32_t expected = static_cast<uint32_t>(std::min<int64_t>(left, count));
    if (exact) {
        Check(source.ReadExact(buffer.data(), count) == (expected == count));
    } else {
        Check(source.Read(buffer.data(), count) == expected);
    }
    Check(memcmp(buffer.data(), model.content + std::min(model.position, model.size), expected) == 0);
    Check(buffer[count] == 0xA5);
    model.position += expected;
    if (expected < count)
        model.endOfFile = true;
}

void Seek(CISIO& source, Model& model, int32_t offset, int origin)
{
    int64_t target = -1;
    bool ok;
    if (model.memory) {
        if (origin == 0 || origin == 1) {
            target = offset + (origin == 1 ? model.position : 0);
            ok = target >= 0 && target < model.size;
        } else if (origin == 2) {
            target = model.size + offset;
            ok = offset <= 0 && target >= 0;
        } else {
            ok = false;
        }
    } else {
        // Files: from the start the offset counts unsigned; a position past the end is
        // allowed, one before the start is not.
        if (origin == 0)
            target = static_cast<uint32_t>(offset);
        else if (origin == 1)
            target = model.position + offset;
        else if (origin == 2)
            target = model.size + offset;
        ok = origin <= 2 && target >= 0;
    }
    Check(source.Seek(offset, origin) == ok);
    if (ok) {
        model.position = target;
        model.endOfFile = false;
    }
}

void Query(CISIO& source, const Model& model)
{
    DWORD value = 0;
    Check(source.GetPos(value) == (model.position <= 0xFFFFFFFF));
    Check(model.position > 0xFFFFFFFF || value == model.position);
    Check(source.GetSize(value) && value == model.size);
    const bool atEnd = model.memory ? model.position >= model.size - 1 : model.endOfFile;
    Check(source.AtEnd() == atEnd);
}

void Run(CISIO& source, Model model, const uint8_t* steps, size_t size)
{
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const int16_t argument = static_cast<int16_t>(steps[i + 1] | (steps[i + 2] << 8));
        switch (steps[i] % 6) {
        case 0:
            Read(source, model, static_cast<uint16_t>(argument) % 300, false);
            break;
        case 1:
            Read(source, model, static_cast<uint16_t>(argument) % 300, true);
            break;
        case 2:
            Seek(source, model, argument, steps[i] / 6 % 4);
            break;
        case 3:
            Query(source, model);
            break;
        case 4:
            Check(source.Rewind());
            model.position = 0;
            model.endOfFile = false;
            break;
        default:
            Check(!source.WriteBytes(steps, 1));
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t length = std::min<size_t>(data[0], size - 1);
    const uint8_t* content = data + 1;
    const uint8_t* steps = content + length;
    const size_t stepBytes = size - 1 - length;

    CISIO_Memory memory;
    Check(memory.OpenRead(content, static_cast<DWORD>(length)) == (length != 0));
    if (length != 0) {
        // A copy of exactly the content, so that reading past it is caught.
        std::vector<uint8_t> block(content, content + length);
        memory.OpenRead(block.data(), static_cast<DWORD>(length));
        Run(memory, Model{block.data(), static_cast<int64_t>(length), 0, true}, steps, stepBytes);
        Check(memory.Close() && !memory.IsValid());
    }

    const int fd = memfd_create("data-source", 0);
    if (fd < 0)
        return 0;
    if (write(fd, content, length) == static_cast<ssize_t>(length)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const std::wstring widePath(path.begin(), path.end());
        CISIO_File file;
        Check(file.OpenW(widePath.c_str()));
        Run(file, Model{content, static_cast<int64_t>(length), 0, false}, steps, stepBytes);
        Check(file.Close() && !file.IsValid());
    }
    close(fd);
    return 0;
}
