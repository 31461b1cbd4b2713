// The parser of PSD image-resource records: "8BIM", a 16-bit ID, a length-prefixed
// name padded to an even size, a 32-bit data size and the data padded to an even size.
#include "imaging/readers/PsdReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/Wipe.h"
#include "imaging/readers/RowOutput.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

ISImageResource::~ISImageResource()
{
    ISWipe(record.data(), record.size());
}

bool ISImageResourceParser::Parse(const BYTE* data, UINT length, bool keepNone)
{
    records.clear();
    error = ISErrNone;
    if (!data) {
        error = ISErrBadParam;
        return false;
    }
    if (length <= 4) {
        error = ISErrNoResources;
        return false;
    }
    // 0 a record was read, 1 no further signature, 2 a header cut short, 3 data that
    // would run past the end.
    int result = 0;
    bool parsed = false;
    uint64_t pos = 0;
    for (;;) {
        while (length - pos >= 5 && std::memcmp(data + pos, "8BIM", 4) != 0)
            ++pos;
        if (length - pos < 5) {
            result = 1;
            break;
        }
        uint64_t at = pos + 4;
        if (length - at < 3) {
            result = 2;
            break;
        }
        const WORD id = ISLoad16BE(data + at);
        at += 2;
        const UINT nameBytes = (data[at] + 2u) & ~1u; // length byte and text, even
        if (length - at < nameBytes) {
            result = 2;
            break;
        }
        const std::string name(reinterpret_cast<const char*>(data + at + 1), nameBytes - 1);
        at += nameBytes;
        if (length - at < 4) {
            result = 2;
            break;
        }
        const uint64_t size = (ISLoad32BE(data + at) + 1ull) & ~1ull;
        at += 4;
        if (size > length - at) {
            result = 3;
            break;
        }
        bool keep = !keepNone;
        if (keep && !filter.empty())
            keep = std::find(filter.begin(), filter.end(), id) != filter.end();
        if (keep) {
            ISImageResource resource;
            resource.id = id;
            resource.headerLength = static_cast<UINT>(at - pos);
            resource.record.assign(data + pos, data + at + size);
            resource.name = name;
            records.push_back(std::move(resource));
        }
        pos = at + size;
        result = 0;
        parsed = true;
        if (pos == length)
            break;
    }
    if (parsed && result != 2)
        return true;
    error = ISErrNoResources;
    return false;
}

const ISImageResource* ISImageResourceParser::Find(WORD id)
{
    for (const ISImageResource& resource : records)
        if (resource.id == id)
            return &resource;
    error = ISErrBadParam;
    return nullptr;
}

} // namespace VevArevoz
