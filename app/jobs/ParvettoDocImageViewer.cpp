// The document's side of the secure image viewer: one viewer window at a time, which
// decrypts an encrypted picture into memory with the file key in effect.
#include "app/jobs/ParvettoDoc.h"

#include "core/FileCipher.h"
#include "viewers/FullImgView.h"

void CParvettoDoc::OpenImageViewer(LPCWSTR path)
{
    // The viewer open gives way to the new one, which opens where it was.
    if (m_pImageViewer)
        m_pImageViewer->Close();
    auto* viewer = new CFullImgView;
    viewer->m_ppOwnerSlot = &m_pImageViewer;
    viewer->m_strPath = path;
    if (IsEncryptedFilePath(path))
        viewer->m_strDisplayName = CFileCipher().ReadStoredName(path);
    m_pImageViewer = viewer;
    // A window that was made and went again has deleted itself and cleared the pointer.
    if (!viewer->CreateModeless(nullptr) && m_pImageViewer == viewer) {
        m_pImageViewer = nullptr;
        delete viewer;
    }
}

void CParvettoDoc::CloseImageViewer()
{
    if (m_pImageViewer)
        m_pImageViewer->Close();
}
