// CSettingsDlg: the program's settings as six check boxes. It only exchanges them; the
// view fills them before and stores them after (see CParvettoView::OnSettings).
#pragma once

#include "framework/Dialog.h"
#include "res/Resource.h"

class CSettingsDlg : public CDialogEx {
    DECLARE_DYNAMIC(CSettingsDlg)
public:
    enum { IDD = IDD_SETTINGS };

    explicit CSettingsDlg(CWnd* pParent = nullptr);

    int m_bAllowRoot = 0;
    int m_bDoubleClickOpens = 0;
    int m_bAsyncVideo = 0;
    int m_bAutoPreview = 0;
    int m_bImageView = 0;
    int m_bTextView = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
