// CCodeEditCtrl: reading a text file (or memory file) into the control and writing the
// text back, and serialization through an archive.
//
// A file is UTF-16 little-endian when IsTextUnicode says so (a leading FF FE is dropped);
// otherwise it is text in the ANSI code page. Its line ends (CR LF, LF or a lone CR) all
// become "\n" and are remembered line by line (CCodeLineEnds), as are the breaks made in
// lines too long for the control. It is written back in the form last read, UTF-16 with
// FF FE or ANSI, with CR LF line ends, or with each line's own end and its long lines
// whole, and no terminating zero. Every buffer that held the text on the way is wiped: the
// secure editor loads decrypted text here.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"
#include "framework/base/Archive.h"
#include "framework/base/File.h"
#include "framework/base/FileBeside.h"
#include "framework/base/MessageBox.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <utility>
#include <vector>

namespace {

// The largest file the control reads: its characters, as UTF-16, must leave room in a
// 32-bit process for the text, its undo copy and the conversion buffers.
constexpr ULONGLONG kMaxTextFileBytes = 0x10000000;   // 256 MiB

// A zero-filled buffer wiped when it goes out of scope.
template <typename T>
class CWipedBuffer {
public:
    explicit CWipedBuffer(size_t count) : m_data(count) {}
    ~CWipedBuffer() { ::SecureZeroMemory(m_data.data(), m_data.size() * sizeof(T)); }
    CWipedBuffer(const CWipedBuffer&) = delete;
    CWipedBuffer& operator=(const CWipedBuffer&) = delete;
    T* Get() { return m_data.data(); }

private:
    std::vector<T> m_data;
};

// Reads up to count bytes; fewer only at the file's end.
UINT ReadAll(CFile& file, BYTE* buffer, UINT count)
{
    UINT total = 0;
    while (total < count) {
        UINT n = file.Read(buffer + total, count - total);
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

// Writes the NUL-terminated content of a global block made by MakeClipboardBlock, then
// wipes and frees the block.
void WriteAndFreeBlock(CFile& file, HGLOBAL block, BOOL bWide)
{
    struct Release {
        HGLOBAL block;
        void* data = nullptr;
        ~Release()
        {
            if (data) {
                ::SecureZeroMemory(data, ::GlobalSize(block));
                ::GlobalUnlock(block);
            }
            ::GlobalFree(block);
        }
    } release{block};
    release.data = ::GlobalLock(block);
    if (!release.data)
        throw new CMemoryException;
    size_t bytes = bWide ? std::wcslen(static_cast<const wchar_t*>(release.data)) * sizeof(wchar_t)
                         : std::strlen(static_cast<const char*>(release.data));
    if (bytes > 0)
        file.Write(release.data, static_cast<UINT>(bytes));
}

}  // namespace

BOOL CCodeEditCtrl::LoadTextFile(LPCWSTR lpszPath)
{
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    return LoadTextFromFile(file);
}

BOOL CCodeEditCtrl::LoadTextFromFile(CFile& file)
{
    try {
        ULONGLONG length = file.GetLength();
        if (length > kMaxTextFileBytes) {
            AfxMessageBox(L"The file is too large to be edited.", MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        auto n = static_cast<UINT>(length);
        // Two zero bytes after the content end it as UTF-16 too.
        CWipedBuffer<BYTE> bytes(static_cast<size_t>(n) + 2);
        n = ReadAll(file, bytes.Get(), n);
        if (n == 0) {
            SetWindowText(L"");
            m_lineEnds = CCodeLineEnds();
            return TRUE;
        }
        if (::IsTextUnicode(bytes.Get(), static_cast<int>(n), nullptr)) {
            int tests = IS_TEXT_UNICODE_SIGNATURE;
            ::IsTextUnicode(bytes.Get(), static_cast<int>(n), &tests);
            auto chars = reinterpret_cast<wchar_t*>(bytes.Get());
            if (tests & IS_TEXT_UNICODE_SIGNATURE)
                ++chars;
            m_bLoadedAsUnicode = TRUE;
            ShowLoadedText(chars);
            return TRUE;
        }
        m_bLoadedAsUnicode = FALSE;
        CWipedBuffer<wchar_t> wide(static_cast<size_t>(n) + 1);
        int converted = ::MultiByteToWideChar(::GetACP(), 0, reinterpret_cast<LPCSTR>(bytes.Get()), static_cast<int>(n),
                                              wide.Get(), static_cast<int>(n) + 1);
        if (converted < 1)
            return FALSE;
        wide.Get()[converted] = 0;
        ShowLoadedText(wide.Get());
        return TRUE;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
    }
    return FALSE;
}

// A file written under its own name would be cut to nothing first: a drive that then
// cannot store the new text (full, removed, failing) would leave neither text. The caller
// tells the user, with the path it knows and the reason left here.
BOOL CCodeEditCtrl::SaveTextFile(LPCWSTR lpszPath)
{
    CFileBeside file;
    if (!file.OpenBeside(lpszPath))
        return FALSE;
    DWORD failure = ERROR_SUCCESS;
    if (!WriteText(file, FALSE, &failure)) {
        file.Discard();
        ::SetLastError(failure);
        return FALSE;
    }
    if (!file.PutInPlace(true))
        return FALSE;
    MarkSavePoint();
    return TRUE;
}

void CCodeEditCtrl::ShowLoadedText(wchar_t* chars)
{
    const int length = static_cast<int>(std::wcslen(chars));
    CCodeLineEnds ends;
    const int taken = ends.Take(chars, length);
    SetWindowText(chars);
    // Lines longer than the control holds were broken on the way in.
    ends.Align(chars, taken, m_strText);
    m_lineEnds = std::move(ends);
}

BOOL CCodeEditCtrl::SaveTextToFile(CFile& file)
{
    if (!WriteText(file, FALSE))
        return FALSE;
    MarkSavePoint();
    return TRUE;
}

BOOL CCodeEditCtrl::WriteTextWithLineEnds(CFile& file)
{
    return WriteText(file, TRUE);
}

BOOL CCodeEditCtrl::WriteText(CFile& file, BOOL bOwnLineEnds, DWORD* pFailure)
{
    // The reason for a caller that tells the user itself: the file's own error, or lack
    // of memory for any other failure.
    auto fail = [pFailure](DWORD error) {
        if (pFailure)
            *pFailure = error;
        return FALSE;
    };
    // The text as the file gets it is a second copy of it: with its own line ends, or
    // with CR LF ends; either way a long line that the control shows as several rows goes
    // back whole.
    struct Ended {
        CString text;
        ~Ended() { WipeEditString(text); }
    } ended;
    try {
        if (bOwnLineEnds)
            ended.text = m_lineEnds.Apply(m_strText);
        else
            ended.text = m_lineEnds.Join(m_strText.GetString(), m_strText.GetLength(), 0);
        const CString& text = ended.text;
        if (text.IsEmpty()) {
            file.SetLength(0);
        } else if (m_bLoadedAsUnicode) {
            CString marked = CString(L'\xFEFF') + text;
            HGLOBAL block = MakeClipboardBlock(marked, marked.GetLength(), !bOwnLineEnds, FALSE);
            WipeEditString(marked);
            if (!block)
                return fail(ERROR_NOT_ENOUGH_MEMORY);
            WriteAndFreeBlock(file, block, TRUE);
        } else {
            HGLOBAL block = MakeClipboardBlock(text, text.GetLength(), !bOwnLineEnds, TRUE);
            if (!block)
                return fail(ERROR_NOT_ENOUGH_MEMORY);
            WriteAndFreeBlock(file, block, FALSE);
        }
    } catch (CException* e) {
        DWORD error = ERROR_NOT_ENOUGH_MEMORY;
        if (auto* fileError = dynamic_cast<CFileException*>(e)) {
            // A write that stored fewer bytes than it was given has no code of its own.
            error = fileError->m_lOsError > 0 ? static_cast<DWORD>(fileError->m_lOsError) : ERROR_DISK_FULL;
        }
        if (!pFailure)
            e->ReportError();
        e->Delete();
        return fail(error);
    } catch (const std::bad_alloc&) {
        if (!pFailure)
            CMemoryException().ReportError();
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return TRUE;
}

void CCodeEditCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        SaveTextToFile(*ar.GetFile());
    else
        LoadTextFromFile(*ar.GetFile());
}
