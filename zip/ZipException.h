// CZipException: the one error the ZIP library throws (as a heap pointer, caught as
// CException* and released with Delete). It carries an errno-style code (1-30), a
// library code (200-223) or a zlib code (500-507), the archive path and the system
// error that was current when it was thrown.
#pragma once

#include "framework/base/Exception.h"

class CZipException : public CException {
    DECLARE_DYNAMIC(CZipException)
public:
    enum Code {
        generalError = 200,
        damagedArchive = 201,
        crcMismatch = 202,
        noVolumeCallback = 203,
        noVolumeSize = 204,
        volumeChangeAborted = 205,
        actionAborted = 206,
        actionAbortedSafely = 207,
        notRemovableDevice = 208,
        tooManyVolumes = 209,
        tooManyEntries = 210,
        fieldTooLong = 211,
        fileTooLarge = 212,
        wrongPassword = 213,
        folderWithData = 214,
        internalError = 215,
        fileError = 216,
        volumeMissing = 217,
        removeFailed = 218,
        renameFailed = 219,
        hostNotSupported = 220,
        noEndRecord = 221,
        zip64Required = 222,
        aesRequired = 223,
        zlibStreamEnd = 500,
        zlibNeedDict = 501,
        zlibErrno = 502,
        zlibStreamError = 503,
        zlibDataError = 504,
        noMemory = 505,
        zlibBufferError = 506,
        zlibVersionError = 507,
    };

    CZipException(int code = generalError, LPCWSTR archivePath = nullptr, DWORD systemError = 0);

    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

    // The message of `code`; with `fromSystem` an unknown code reads "Unspecified
    // error" instead of the system's text.
    CString CodeText(int code, bool fromSystem) const;
    // The system's message for the stored system error, or errno's text without one.
    CString SystemText() const;

    int m_iCause;
    CString m_szFileName;
    DWORD m_iSystemError;
};

// Throws a new CZipException with `code`, `path` ("" for null) and GetLastError().
[[noreturn]] void RaiseZipError(int code, LPCWSTR path = nullptr);
