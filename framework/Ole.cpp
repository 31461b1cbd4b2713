#include "framework/Ole.h"

#include <ole2.h>

namespace {

bool g_oleInitialized = false;

} // namespace

BOOL AfxOleInit()
{
    HRESULT hr = ::OleInitialize(nullptr);
    g_oleInitialized = SUCCEEDED(hr);
    return g_oleInitialized;
}

void AfxOleTerm(BOOL bJustRevoke)
{
    if (!g_oleInitialized || bJustRevoke)
        return;
    ::OleUninitialize();
    g_oleInitialized = false;
}
