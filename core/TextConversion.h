// Conversions between wide text and bytes of a Windows code page (65001 for UTF-8,
// 0 for ANSI, 1 for OEM). Byte buffers never carry a terminating NUL.
#pragma once

#include "core/ZipAutoBuffer.h"
#include "framework/base/String.h"

// Wide text into `buffer`: the byte count, 0 for empty text, -1 when the text cannot
// be converted (the buffer is then empty).
int ZipWideToBytes(LPCWSTR text, CZipAutoBuffer& buffer, UINT codePage);
// `count` bytes (up to the first NUL when count is negative) into `text`: the number
// of characters, 0 for no bytes, -1 when the bytes cannot be converted.
int ZipBytesToWide(const char* bytes, int count, CString& text, UINT codePage);

int ZipTextToBuffer(LPCWSTR text, CZipAutoBuffer& buffer, UINT codePage);
int ZipBufferToText(const CZipAutoBuffer& buffer, CString& text, UINT codePage);

int NameToUtf8(LPCWSTR text, CZipAutoBuffer& buffer);
int Utf8ToName(const CZipAutoBuffer& buffer, CString& text);
