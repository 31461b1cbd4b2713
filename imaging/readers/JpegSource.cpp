#include "imaging/readers/JpegSource.h"

#include "imaging/Errors.h"
#include "imaging/base/ISException.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"

#include <jerror.h>

#include <utility>

namespace VevArevoz {

namespace {

constexpr size_t kBufferSize = 4096;

struct ISJPEGSource {
    jpeg_source_mgr pub;
    CISIO* source;
    bool swapBytes;
    bool seekBack;
    bool startOfFile;
    bool fakeEnd; // the buffer holds the end-of-image marker put in after the data ran out
    JOCTET* buffer;
};

ISJPEGSource* Manager(j_decompress_ptr decompress)
{
    return reinterpret_cast<ISJPEGSource*>(decompress->src);
}

void InitSource(j_decompress_ptr decompress)
{
    Manager(decompress)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr decompress)
{
    ISJPEGSource* manager = Manager(decompress);
    size_t count = manager->source->Read(manager->buffer, kBufferSize);
    manager->fakeEnd = count == 0;
    if (count == 0) {
        if (manager->startOfFile)
            ERREXIT(decompress, JERR_INPUT_EMPTY);
        // The data ended early: finish the image with an end-of-image marker.
        WARNMS(decompress, JWRN_JPEG_EOF);
        manager->buffer[0] = 0xFF;
        manager->buffer[1] = JPEG_EOI;
        count = 2;
    } else if (manager->swapBytes) {
        for (size_t i = 0; i + 1 < count; i += 2)
            std::swap(manager->buffer[i], manager->buffer[i + 1]);
    }
    manager->pub.next_input_byte = manager->buffer;
    manager->pub.bytes_in_buffer = count;
    manager->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr decompress, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* pub = decompress->src;
    while (static_cast<size_t>(count) > pub->bytes_in_buffer) {
        count -= static_cast<long>(pub->bytes_in_buffer);
        FillInputBuffer(decompress);
    }
    pub->next_input_byte += count;
    pub->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr decompress)
{
    ISJPEGSource* manager = Manager(decompress);
    if (manager && manager->seekBack && !manager->fakeEnd && manager->pub.bytes_in_buffer > 0)
        manager->source->Seek(-static_cast<LONG>(manager->pub.bytes_in_buffer), kISSeekCurrent);
}

} // namespace

void ISJPEGInstallSource(j_decompress_ptr decompress, CISIO* source, bool swapBytes, bool seekBack)
{
    if (!decompress->src) {
        auto* manager = static_cast<ISJPEGSource*>(
            (*decompress->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompress), JPOOL_PERMANENT,
                                            sizeof(ISJPEGSource)));
        manager->buffer = static_cast<JOCTET*>((*decompress->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompress), JPOOL_PERMANENT, kBufferSize));
        decompress->src = &manager->pub;
    }
    ISJPEGSource* manager = Manager(decompress);
    manager->pub.init_source = InitSource;
    manager->pub.fill_input_buffer = FillInputBuffer;
    manager->pub.skip_input_data = SkipInputData;
    manager->pub.resync_to_restart = jpeg_resync_to_restart;
    manager->pub.term_source = TermSource;
    manager->pub.bytes_in_buffer = 0;
    manager->pub.next_input_byte = nullptr;
    manager->source = source;
    manager->swapBytes = swapBytes;
    manager->seekBack = seekBack;
    manager->startOfFile = true;
    manager->fakeEnd = false;
}

void ISJPGErrorExit(j_common_ptr common)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*common->err->format_message)(common, message);
    ISLogMessage(message, ISErrJPEG, kISLogLevelError);
    throw ISException(message);
}

} // namespace VevArevoz
