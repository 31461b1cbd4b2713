// Temporary plaintext files: which ones a player streams, which ones the preview pane
// shows, and whether a program holds one open.
#pragma once

#include "framework/base/String.h"

#include <vector>

// The last four characters of `path`, in lower case, are one of the media (streaming)
// extensions: ".vlc", ".mp4", ".avi", ".flv", ".mkv", ".mp3", ".mpv", ".m4v", ".wmv",
// ".mpg", ".mov", ".mts", ".wav", ".aac", ".ogg", "flac", "webm".
bool HasMediaExtension(const CString& path);
// The same for the images the preview pane shows: "jpeg", ".jpg", ".png", ".bmp",
// ".tif", "tiff", ".gif", ".psd", ".pcx", ".tga".
bool HasPreviewExtension(const CString& path);
// Whether the file's type runs as a program or script when the shell opens it
// (".exe", ".bat", ".js", ".lnk", ".msi", ".ps1", ...): such a file is decrypted for
// opening only after the user agreed.
bool HasExecutableExtension(const CString& path);
// True when the file opens for reading without sharing: no other program has it open.
bool IsFileFree(LPCWSTR path);

// The plaintext the secure text editor is handed: the bytes with their count and the
// name that titles the window and picks the syntax colouring. Wiped when it goes.
struct CViewerText {
    CViewerText() = default;
    ~CViewerText();
    CViewerText(const CViewerText&) = delete;
    CViewerText& operator=(const CViewerText&) = delete;

    // An encrypted file (encrypted-name form) decrypted in memory under the file key in
    // effect, its CRC tested, named by its stored original name; any other file read as
    // it is, named by its file name. Files above CFileCipher::kMemoryLimit bytes are
    // refused. 0 done, else the cipher's result (-1 a wrong key or too large, -2
    // unreadable, ...). CFileCipher::kCrcMismatch (the data is damaged) still gives the
    // text as decrypted and its name.
    int Load(LPCWSTR path);

    std::vector<BYTE> m_bytes;
    CString m_displayName;
};
