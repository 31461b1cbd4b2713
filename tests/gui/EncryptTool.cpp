// Makes encrypted test files for the end-to-end tests, large ones too (the format's
// Python implementation is far too slow for tens of megabytes): qencrypt PLAIN TARGET
// PASSWORD encrypts PLAIN into TARGET under PASSWORD with the program's own cipher; the
// stored original name is PLAIN's file name. Exit code: the cipher's result.
#include "core/FileCipher.h"
#include "core/FileKeys.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    SetNameKeyFromPassword(argv[3]);
    SetFileKeyFromHash(g_nameKey);
    CFileCipher cipher;
    CString name;
    BYTE crc[4] = {};
    return cipher.ProcessFile(argv[1], argv[2], 0, name, crc, TRUE);
}
