#include "framework/Accessible.h"

#include "framework/Wnd.h"
#include "framework/base/ExceptionGuard.h"

#include <oleacc.h>

#include <new>

// The interface identifier comes from __uuidof, not from IID_IAccessible: the 64-bit MinGW
// runtime defines that symbol in both liboleacc and libuuid, and a program linking both
// would not link.

namespace {

// Delegates everything to the standard client object except the name, which the window
// object may answer. The window object is looked up at each call: it may be gone while
// an accessibility client still holds this object.
class CAccessibleProxy : public IAccessible {
public:
    CAccessibleProxy(HWND hWnd, IAccessible* inner) : m_hWnd(hWnd), m_inner(inner) {}
    virtual ~CAccessibleProxy() { m_inner->Release(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
            *ppv = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* p) override { return m_inner->GetTypeInfoCount(p); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** p) override { return m_inner->GetTypeInfo(i, l, p); }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override
    {
        return m_inner->GetIDsOfNames(r, n, c, l, d);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                                     UINT* a) override
    {
        return m_inner->Invoke(d, r, l, f, p, v, e, a);
    }

    // IAccessible
    // The window object's answer runs our code: it is guarded like a window procedure.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT varChild, BSTR* pszName) override
    {
        return ComGuard(L"accessible get_accName", [&] {
            if (CWnd* pWnd = CWnd::FromHandlePermanent(m_hWnd)) {
                HRESULT hr = pWnd->get_accName(varChild, pszName);
                if (hr == S_OK)
                    return hr;
            }
            return m_inner->get_accName(varChild, pszName);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return m_inner->get_accParent(p); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* p) override { return m_inner->get_accChildCount(p); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT v, IDispatch** p) override { return m_inner->get_accChild(v, p); }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT v, BSTR* p) override { return m_inner->get_accValue(v, p); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT v, BSTR* p) override { return m_inner->get_accDescription(v, p); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT v, VARIANT* p) override { return m_inner->get_accRole(v, p); }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT v, VARIANT* p) override { return m_inner->get_accState(v, p); }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT v, BSTR* p) override { return m_inner->get_accHelp(v, p); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT v, long* t) override
    {
        return m_inner->get_accHelpTopic(f, v, t);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT v, BSTR* p) override
    {
        return m_inner->get_accKeyboardShortcut(v, p);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* p) override { return m_inner->get_accFocus(p); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* p) override { return m_inner->get_accSelection(p); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT v, BSTR* p) override
    {
        return m_inner->get_accDefaultAction(v, p);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long f, VARIANT v) override { return m_inner->accSelect(f, v); }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT v) override
    {
        return m_inner->accLocation(x, y, w, h, v);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long n, VARIANT s, VARIANT* e) override { return m_inner->accNavigate(n, s, e); }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* p) override { return m_inner->accHitTest(x, y, p); }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT v) override { return m_inner->accDoDefaultAction(v); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT v, BSTR n) override { return m_inner->put_accName(v, n); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT v, BSTR n) override { return m_inner->put_accValue(v, n); }

private:
    LONG m_refs = 1;
    HWND m_hWnd;
    IAccessible* m_inner;
};

} // namespace

LRESULT AfxAccessibleClientResult(CWnd* pWnd, WPARAM wParam, LPARAM)
{
    IAccessible* inner = nullptr;
    if (FAILED(::CreateStdAccessibleObject(pWnd->m_hWnd, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&inner))))
        return 0;
    auto* proxy = new (std::nothrow) CAccessibleProxy(pWnd->m_hWnd, inner);
    if (!proxy) {
        inner->Release();
        return 0;
    }
    LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, proxy);
    proxy->Release();
    return result;
}

HRESULT CWnd::get_accName(VARIANT, BSTR*)
{
    return S_FALSE;
}
