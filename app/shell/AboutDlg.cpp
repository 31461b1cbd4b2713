#include "app/shell/AboutDlg.h"

#include "res/Resource.h"

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}
