// Why a file could not be opened in the secure text editor, in words for the user: the
// password does not open it, it is too large for the editor, or it cannot be read; and
// why a damaged one opens read-only.
#pragma once

#include "framework/base/String.h"

// `result` is what reading the file for the editor gave: for an encrypted file the file
// cipher's result of decrypting it to memory, for a plain one -1 (larger than the editor
// takes) or -2 (cannot be read). For an encrypted file that did not decrypt (-1), the
// header tells a wrong password, a text over the memory limit and a cut file apart.
CString DescribeEditorOpenFailure(LPCWSTR path, bool encrypted, int result);

// An encrypted file whose text does not match the CRC stored with it: that it is damaged,
// that its recovery record (when it was given one) may restore it, and that the text
// opens read-only meanwhile. `name` is the stored original name.
CString DescribeDamagedEditorText(LPCWSTR path, LPCWSTR name);
