#include "core/TextConversion.h"

#include <cstring>

int ZipWideToBytes(LPCWSTR text, CZipAutoBuffer& buffer, UINT codePage)
{
    int length = text ? static_cast<int>(wcslen(text)) : 0;
    if (length == 0) {
        buffer.FreeData();
        return 0;
    }
    int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        buffer.FreeData();
        return -1;
    }
    buffer.Prepare(static_cast<DWORD>(size), true);
    int written = WideCharToMultiByte(codePage, 0, text, length, buffer.GetBuffer(), size, nullptr, nullptr);
    return written > 0 ? written : -1;
}

int ZipBytesToWide(const char* bytes, int count, CString& text, UINT codePage)
{
    text.Empty();
    if (count < 0)
        count = bytes ? static_cast<int>(strlen(bytes)) : 0;
    if (count == 0 || !bytes)
        return 0;
    DWORD flags = (codePage == CP_ACP || codePage == CP_OEMCP) ? MB_PRECOMPOSED : 0;
    int size = MultiByteToWideChar(codePage, flags, bytes, count, nullptr, 0);
    if (size <= 0)
        return -1;
    int written = MultiByteToWideChar(codePage, flags, bytes, count, text.GetBufferSetLength(size), size);
    if (written <= 0) {
        text.Empty();
        return -1;
    }
    text.ReleaseBuffer(written);
    return written;
}

int ZipTextToBuffer(LPCWSTR text, CZipAutoBuffer& buffer, UINT codePage)
{
    return ZipWideToBytes(text, buffer, codePage);
}

int ZipBufferToText(const CZipAutoBuffer& buffer, CString& text, UINT codePage)
{
    if (buffer.GetSize() == 0) {
        text.Empty();
        return 0;
    }
    return ZipBytesToWide(buffer.GetBuffer(), static_cast<int>(buffer.GetSize()), text, codePage);
}

int NameToUtf8(LPCWSTR text, CZipAutoBuffer& buffer)
{
    return ZipTextToBuffer(text, buffer, CP_UTF8);
}

int Utf8ToName(const CZipAutoBuffer& buffer, CString& text)
{
    return ZipBufferToText(buffer, text, CP_UTF8);
}
