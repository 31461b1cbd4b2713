// Framework exceptions. They are thrown as heap pointers (`throw new CFileException(...)`)
// and caught as `CException*`; the catcher releases them with Delete().
#pragma once

#include "framework/base/Object.h"
#include "framework/base/String.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}

    // Frees a heap exception; a stack or static one (autoDelete FALSE) stays.
    void Delete();
    // Writes the message into `error` (at most maxError characters, NUL included).
    virtual BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const;
    // Shows the message in a message box (or `messageId`'s text when there is none).
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0) const;

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr);

    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

    // Maps a system error code to one of the causes above.
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// Thrown after the user has been told what is wrong (a failed data exchange): catchers
// release it without reporting anything.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

// A window resource (class, menu, bitmap, ...) could not be made.
class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
};

// Copies `text` into a caller's message buffer as GetErrorMessage does.
BOOL AfxCopyErrorMessage(const CString& text, LPWSTR error, UINT maxError);

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCWSTR fileName = nullptr);
