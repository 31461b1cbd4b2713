// Scoped owners of the GDI objects the drawing code takes for the length of one call:
// device contexts, objects to delete, and palettes or objects selected into a DC,
// which are put back when the scope ends.
#pragma once

#include <windows.h>

namespace VevArevoz {

// A memory DC (deleted) or the screen DC (released).
class CISScopedDC {
public:
    static CISScopedDC Memory(HDC compatibleWith) { return CISScopedDC(CreateCompatibleDC(compatibleWith), false); }
    static CISScopedDC Screen() { return CISScopedDC(GetDC(nullptr), true); }
    CISScopedDC(CISScopedDC&& other) noexcept : m_dc(other.m_dc), m_screen(other.m_screen) { other.m_dc = nullptr; }
    ~CISScopedDC()
    {
        if (m_dc && m_screen)
            ReleaseDC(nullptr, m_dc);
        else if (m_dc)
            DeleteDC(m_dc);
    }
    CISScopedDC(const CISScopedDC&) = delete;
    CISScopedDC& operator=(const CISScopedDC&) = delete;

    HDC Get() const { return m_dc; }

private:
    CISScopedDC(HDC dc, bool screen) : m_dc(dc), m_screen(screen) {}
    HDC m_dc;
    bool m_screen;
};

// A GDI object (bitmap, palette) deleted at the end of the scope unless released.
template <typename Handle>
class CISScopedObject {
public:
    explicit CISScopedObject(Handle handle = nullptr) : m_handle(handle) {}
    ~CISScopedObject()
    {
        if (m_handle)
            DeleteObject(m_handle);
    }
    CISScopedObject(const CISScopedObject&) = delete;
    CISScopedObject& operator=(const CISScopedObject&) = delete;

    void Reset(Handle handle)
    {
        if (m_handle)
            DeleteObject(m_handle);
        m_handle = handle;
    }
    Handle Get() const { return m_handle; }
    Handle Release()
    {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    Handle m_handle;
};

// A palette selected into a DC (in the foreground) and realised; the DC's previous
// palette is selected back at the end of the scope. A null palette selects nothing.
class CISSelectedPalette {
public:
    CISSelectedPalette(HDC dc, HPALETTE palette) : m_dc(dc), m_old(palette ? SelectPalette(dc, palette, FALSE) : nullptr)
    {
        if (m_old)
            RealizePalette(dc);
    }
    ~CISSelectedPalette()
    {
        if (m_old)
            SelectPalette(m_dc, m_old, FALSE);
    }
    CISSelectedPalette(const CISSelectedPalette&) = delete;
    CISSelectedPalette& operator=(const CISSelectedPalette&) = delete;

private:
    HDC m_dc;
    HPALETTE m_old;
};

// An object (a bitmap) selected into a DC; the previous one is selected back at the
// end of the scope or by Restore.
class CISSelectedObject {
public:
    CISSelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~CISSelectedObject() { Restore(); }
    CISSelectedObject(const CISSelectedObject&) = delete;
    CISSelectedObject& operator=(const CISSelectedObject&) = delete;

    bool Selected() const { return m_old != nullptr && m_old != HGDI_ERROR; }
    void Restore()
    {
        if (Selected())
            SelectObject(m_dc, m_old);
        m_old = nullptr;
    }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

} // namespace VevArevoz
