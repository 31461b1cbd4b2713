// CEditorWindow: Save (back into the file the text came from), Save Decrypted As and
// Print.
#include "viewers/EditorWindow.h"

#include "core/Sha256Digest.h"
#include "framework/CommonDialogs.h"
#include "framework/PrintInfo.h"
#include "framework/base/MemFile.h"
#include "framework/gdi/DC.h"
#include "viewers/CustomEditCtrl.h"
#include "viewers/SecureTextSave.h"

#include <shlwapi.h>

#include <cstring>
#include <vector>

namespace {

// The control's text as Save writes it (its loaded encoding, each line with the end it
// was read with), in a buffer that is wiped when it goes.
class CTextBytes {
public:
    explicit CTextBytes(CCodeEditCtrl& edit)
    {
        CMemFile file;
        edit.WriteTextWithLineEnds(file);
        m_bytes.resize(static_cast<size_t>(file.GetLength()));
        file.SeekToBegin();
        if (!m_bytes.empty())
            file.Read(m_bytes.data(), static_cast<UINT>(m_bytes.size()));
        file.Close();
    }
    ~CTextBytes()
    {
        if (!m_bytes.empty())
            ::SecureZeroMemory(m_bytes.data(), m_bytes.size());
    }
    CTextBytes(const CTextBytes&) = delete;
    CTextBytes& operator=(const CTextBytes&) = delete;

    const BYTE* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
};

// SHA-256 of all that decides what Save writes: the encoding, each line's end and the
// text, read where the control keeps them (a text of 100 MB is not copied for this).
void DigestText(const CCodeEditCtrl& edit, BYTE out[32])
{
    CSha256Digest digest;
    const BYTE unicode = edit.IsLoadedAsUnicode() ? 1 : 0;
    digest.AddData(&unicode, 1);
    const std::vector<BYTE>& ends = edit.m_lineEnds.GetEnds();
    const uint32_t count = static_cast<uint32_t>(ends.size());
    digest.AddData(&count, sizeof count);
    digest.AddData(ends.data(), ends.size());
    const CString& text = edit.GetTextBuffer();
    digest.AddData(text.GetString(), static_cast<size_t>(text.GetLength()) * sizeof(wchar_t));
    digest.Finish(out);
}

// Whether the text converts to the ANSI code page without a character replaced.
bool FitsAnsiCodePage(const CString& text)
{
    if (text.IsEmpty())
        return true;
    BOOL replaced = FALSE;
    ::WideCharToMultiByte(::GetACP(), WC_NO_BEST_FIT_CHARS, text, text.GetLength(), nullptr, 0, nullptr, &replaced);
    return !replaced;
}

} // namespace

void CEditorWindow::RememberSavedText()
{
    if (m_pEditCtrl)
        DigestText(*m_pEditCtrl, m_savedDigest);
}

BOOL CEditorWindow::SaveText()
{
    if (!m_pEditCtrl)
        return FALSE;
    if (m_bSourceDamaged) {
        MessageBox(L"The text could not be saved.\n" +
                       DescribeTextSaveResult(TextSaveResult::DataDamaged, m_strSourcePath),
                   L"Secure Text Editor", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A text back as it was loaded or last saved is not written again: the file keeps its
    // bytes, its date and whatever follows the text in it.
    BYTE digest[32];
    DigestText(*m_pEditCtrl, digest);
    if (std::memcmp(digest, m_savedDigest, sizeof digest) == 0) {
        m_bModified = 0;
        m_pEditCtrl->MarkSavePoint();
        return TRUE;
    }
    if (m_strSourcePath.IsEmpty()) {
        MessageBox(L"This text has no file to be saved to. Use Save Decrypted As to write it to a new file.",
                   L"Secure Text Editor", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // An ANSI file cannot hold every character the user may have typed: rather than
    // lose them, the file becomes UTF-16 when the user agrees.
    if (!m_pEditCtrl->IsLoadedAsUnicode() && !FitsAnsiCodePage(m_pEditCtrl->GetTextBuffer())) {
        if (MessageBox(L"The text holds characters that its file's encoding (ANSI) cannot hold.\n"
                       L"Save it as Unicode (UTF-16) so that nothing is lost?",
                       L"Secure Text Editor", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        m_pEditCtrl->SetSaveAsUnicode(TRUE);
    }
    TextSaveOutcome outcome = TextSaveResult::Ok;
    {
        CTextBytes bytes(*m_pEditCtrl);
        CString storedName = ::PathFindFileNameW(m_strFileName);
        outcome = m_bSourceEncrypted
                      ? SaveEncryptedText(m_strSourcePath, bytes.Data(), bytes.Size(), storedName, m_openedKeyPrint)
                      : SavePlainText(m_strSourcePath, bytes.Data(), bytes.Size());
    }
    if (outcome.result != TextSaveResult::Ok) {
        MessageBox(L"The text could not be saved.\n" + DescribeTextSaveResult(outcome, m_strSourcePath),
                   L"Secure Text Editor", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    RememberSavedText();
    m_bModified = 0;
    m_pEditCtrl->MarkSavePoint();
    return TRUE;
}

void CEditorWindow::OnFileSave()
{
    SaveText();
}

void CEditorWindow::OnFileSaveDecryptedAs()
{
    if (!m_pEditCtrl)
        return;
    CString name = ::PathFindFileNameW(m_strFileName);
    CString extension = ::PathFindExtensionW(m_strFileName);
    CString filter = L"Original extension (*" + extension + L")|*" + extension + L"|Text file (*.txt)|*.txt||";
    CFileDialog dialog(FALSE, L"*" + extension, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    if (dialog.DoModal() != IDOK || dialog.GetPathName().IsEmpty())
        return;
    // The control writes the text beside the chosen file and renames it over it only once
    // it is on the drive: whatever fails, a file that was there is as it was.
    const CString path = dialog.GetPathName();
    const DWORD attributes = ::GetFileAttributesW(path);
    if (m_pEditCtrl->SaveTextFile(path))
        return;
    TextSaveOutcome outcome(TextSaveResult::NewNotOnDrive, ::GetLastError());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        outcome.result = (attributes & FILE_ATTRIBUTE_READONLY) ? TextSaveResult::ReadOnly : TextSaveResult::NotOnDrive;
    MessageBox(L"The text could not be saved.\n" + DescribeTextSaveResult(outcome, path), L"Secure Text Editor",
               MB_OK | MB_ICONEXCLAMATION);
}

void CEditorWindow::OnFilePrint()
{
    if (!m_pEditCtrl)
        return;
    // The spooler may keep the pages on disk in the clear: the user says once per window
    // that this is what they want.
    if (!m_bPrintConfirmed) {
        if (MessageBox(L"Printing sends the decrypted text to the printer's spooler, which may keep it on disk "
                       L"unencrypted until it is printed.\nPrint anyway?",
                       L"Secure Text Editor", MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        m_bPrintConfirmed = TRUE;
    }
    CPrintDialog dialog(FALSE,
                        PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        this);
    if (dialog.DoModal() != IDOK)
        return;
    HDC hPrinter = dialog.GetPrinterDC();
    if (!hPrinter)
        return;
    CDC dc;
    dc.m_hDC = hPrinter;
    dc.m_bPrinting = TRUE;
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = m_strFileName;
    BOOL good = ::StartDocW(hPrinter, &info) > 0;
    CPrintInfo print;
    print.m_rectDraw.SetRect(0, 0, ::GetDeviceCaps(hPrinter, HORZRES), ::GetDeviceCaps(hPrinter, VERTRES));
    m_pEditCtrl->BeginPrintJob(&dc, &print);
    // The control ends the job itself (the last page, or a page with no room for a row).
    for (UINT page = 1; page <= print.GetMaxPage() && good && print.m_bContinuePrinting; ++page) {
        ::StartPage(hPrinter);
        print.m_nCurPage = page;
        m_pEditCtrl->RenderPrintPage(&dc, &print);
        if (::EndPage(hPrinter) <= 0)
            good = FALSE;
    }
    m_pEditCtrl->EndPrintJob(&dc, &print);
    if (good)
        ::EndDoc(hPrinter);
    else
        ::AbortDoc(hPrinter);
    dc.m_hDC = nullptr;
    ::DeleteDC(hPrinter);
}
