// The process-wide keys derived from the password, and the stop byte of the file
// cipher. Shared by the UI thread, the job worker and the viewer loaders without
// locks: the UI writes the keys before it starts a job, the others only read them.
#pragma once

#include <windows.h>

#include <atomic>

// Bytes 0-31: SHA-256 of the password's UTF-8 bytes; the rest zero; all zero without
// a password. Read as a NUL-terminated byte string (only the digest bytes before its
// first zero byte count), as the file-key source and as the folder-name key.
extern BYTE g_nameKey[1024];
// Words 0-3: the 16-byte file key (XXTEA key and XOR mask of every block); word 4 is
// always zero. All zero means that no key is set.
extern DWORD g_fileKey[5];
// Non-zero asks every running cipher loop to stop before its next full data block.
extern std::atomic<BYTE> g_cipherStop;

// Wipes g_nameKey; for a non-empty password stores the SHA-256 of its UTF-8 bytes.
void SetNameKeyFromPassword(LPCWSTR password);
// Clears the file key, then sets it to the MD5 of the bytes before the first zero
// byte of `hash` (at most 1024 bytes are read).
void SetFileKeyFromHash(const BYTE* hash);
void ClearFileKey();
bool IsFileKeySet();
