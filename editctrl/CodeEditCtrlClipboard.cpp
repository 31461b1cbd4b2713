// CCodeEditCtrl clipboard: copy, cut and paste of the selection. Copied text carries
// CR LF line ends, and a line too long for the control goes whole: the breaks the control
// made in it are no line ends, and pasting it breaks it again where it then lands. A
// column block also goes as "CODE_TEXT", which paste prefers.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"
#include "framework/base/Exception.h"
#include "framework/OleDataObject.h"

#include <cstdint>
#include <cwchar>
#include <new>
#include <vector>

BOOL CCodeEditCtrl::IsPasteAllowed() const
{
    return !m_bReadOnly && (::IsClipboardFormatAvailable(CF_UNICODETEXT) ||
                            (g_editCodeTextFormat && ::IsClipboardFormatAvailable(g_editCodeTextFormat)));
}

BOOL CCodeEditCtrl::CopySelection()
{
    if (IsCopyAllowed() && m_nSelStart >= 0 && m_nSelEnd >= 0) {
        CString text;
        GetSelectedText(text);
        BOOL ok = PutTextOnClipboard(text);
        WipeEditString(text);
        return ok;
    }
    // Without a selection: the caret's line or the whole text, the lines as the file
    // holds them (a long line whole, not the rows it is shown in).
    if (m_nSelStart < 0 && m_bCopyCurrentLine) {
        CString line = GetFileText(GetFileLineStart(m_nCaret, FALSE), GetFileLineEnd(m_nCaret, FALSE));
        if (!line.IsEmpty()) {
            line += L'\n';
            BOOL ok = PutTextOnClipboard(line);
            WipeEditString(line);
            return ok;
        }
    } else if (m_nSelStart < 0 && m_bCopyWholeText) {
        CString text = GetFileText(0, m_strText.GetLength());
        BOOL ok = PutTextOnClipboard(text, text.GetLength());
        WipeEditString(text);
        return ok;
    }
    NotifyOperationFailed(EDIT_FAIL_COPY);
    return FALSE;
}

BOOL CCodeEditCtrl::CutSelection()
{
    if (!IsCutAllowed()) {
        NotifyOperationFailed(EDIT_FAIL_COPY);
        return FALSE;
    }
    SetCurrentOperation(EDIT_OP_CUT);
    return DeleteSelection(TRUE, TRUE, FALSE);
}

BOOL CCodeEditCtrl::PasteFromClipboard(int nOffset)
{
    if (m_bReadOnly) {
        NotifyOperationFailed(EDIT_FAIL_READ_ONLY_PASTE);
        return FALSE;
    }
    COleDataObject data;
    if (!data.AttachClipboard() || (!data.IsDataAvailable(CF_UNICODETEXT) &&
                                     !data.IsDataAvailable(static_cast<CLIPFORMAT>(g_editCodeTextFormat)))) {
        NotifyOperationFailed(EDIT_FAIL_CLIPBOARD_PASTE);
        return FALSE;
    }
    // The pasted text replaces the selection in one undo step.
    DeleteSelection(FALSE, FALSE, TRUE);
    SetCurrentOperation(EDIT_OP_PASTE);
    InsertFromDataObject(&data, nOffset, TRUE, FALSE, TRUE, FALSE);
    SetModified(TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertFromDataObject(COleDataObject* pData, int nOffset, BOOL bRedraw, BOOL bWithoutUndo,
                                         BOOL bShiftMarkers, BOOL)
{
    const CLIPFORMAT codeText = static_cast<CLIPFORMAT>(g_editCodeTextFormat);
    const BOOL column = codeText != 0 && pData->IsDataAvailable(codeText);
    HGLOBAL block = pData->GetGlobalData(column ? codeText : static_cast<CLIPFORMAT>(CF_UNICODETEXT));
    if (!block)
        return FALSE;
    CString text;
    SIZE_T size = ::GlobalSize(block);
    if (auto chars = static_cast<wchar_t*>(::GlobalLock(block))) {
        // NUL-terminated, but never read past the block.
        text = CString(chars, static_cast<int>(::wcsnlen(chars, size / sizeof(wchar_t))));
        ::SecureZeroMemory(chars, size);
        ::GlobalUnlock(block);
    }
    ::GlobalFree(block);   // the reader's own copy
    BOOL ok = column ? InsertColumnText(text, nOffset, bRedraw, bWithoutUndo, bShiftMarkers, FALSE)
                     : InsertText(text, nOffset, bRedraw, bWithoutUndo, bShiftMarkers, FALSE, TRUE);
    WipeEditString(text);
    return ok;
}

BOOL CCodeEditCtrl::PutTextOnClipboard(LPCWSTR lpszText, int nLength)
{
    if (!::OpenClipboard(m_hWnd))
        return FALSE;
    BOOL ok = FALSE;
    try {
        int length = nLength < 0 ? static_cast<int>(std::wcslen(lpszText)) : nLength;
        ok = ::EmptyClipboard() &&
             (!m_bColumnMode || SetClipboardText(lpszText, g_editCodeTextFormat, length, FALSE)) &&
             PutRtfOnClipboard(lpszText) && SetClipboardText(lpszText, CF_UNICODETEXT, length, FALSE);
    } catch (CException* e) {
        e->Delete();
        ok = FALSE;
    } catch (const std::bad_alloc&) {
        ok = FALSE;
    }
    ::CloseClipboard();
    return ok;
}

// The RTF form of the selection, with RTF copy on, for texts of up to 120,000 characters.
// It describes the selection only, so a copy without one (the caret's line, the whole
// text) carries no RTF. FALSE when it could not be set.
BOOL CCodeEditCtrl::PutRtfOnClipboard(LPCWSTR lpszText)
{
    if (!m_bCopyAsRtf || std::wcslen(lpszText) > 120000 || m_nSelStart < 0 || m_nSelEnd < 0 ||
        m_nSelStart == m_nSelEnd)
        return TRUE;
    UINT format = ::RegisterClipboardFormatW(L"Rich Text Format");
    if (!format)
        return TRUE;
    CString rtf;
    BuildRtfText(rtf);
    BOOL ok = SetClipboardText(rtf, format, rtf.GetLength(), TRUE) != nullptr;
    WipeEditString(rtf);
    return ok;
}

HGLOBAL CCodeEditCtrl::SetClipboardText(LPCWSTR lpszText, UINT nFormat, int nLength, BOOL bAnsi)
{
    HGLOBAL block = MakeClipboardBlock(lpszText, nLength, m_bCopyWithCrLf, bAnsi);
    if (block && !::SetClipboardData(nFormat, block)) {
        ::GlobalFree(block);
        return nullptr;
    }
    return block;
}

HGLOBAL CCodeEditCtrl::MakeClipboardBlock(LPCWSTR lpszText, int nLength, BOOL bLfToCrLf, BOOL bAnsi)
{
    if (nLength < 0)
        return nullptr;
    // Room for every character doubled and the NUL.
    const uint64_t bytes = static_cast<uint64_t>(nLength) * 4 + 4;
    if (bytes > SIZE_MAX)
        return nullptr;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(bytes));
    auto target = block ? static_cast<wchar_t*>(::GlobalLock(block)) : nullptr;
    if (!target) {
        if (block)
            ::GlobalFree(block);
        return nullptr;
    }
    SIZE_T used = 0;
    for (int i = 0; i < nLength; ++i) {
        if (lpszText[i] == L'\n' && bLfToCrLf)
            target[used++] = L'\r';
        target[used++] = lpszText[i];
    }
    target[used] = 0;
    SIZE_T usedBytes = (used + 1) * sizeof(wchar_t);
    if (bAnsi) {
        std::vector<wchar_t> wide(target, target + used + 1);
        int n = ::WideCharToMultiByte(::GetACP(), 0, wide.data(), -1, reinterpret_cast<char*>(target),
                                      static_cast<int>(bytes), nullptr, nullptr);
        ::SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
        if (n <= 0) {
            ::GlobalUnlock(block);
            ::GlobalFree(block);
            return nullptr;
        }
        usedBytes = static_cast<SIZE_T>(n);
    }
    ::GlobalUnlock(block);
    // Shrunk to what is used; the larger block stays when that fails.
    if (HGLOBAL shrunk = ::GlobalReAlloc(block, usedBytes, GMEM_MOVEABLE))
        block = shrunk;
    return block;
}
