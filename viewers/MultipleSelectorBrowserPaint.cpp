// CMultipleSelectorBrowser: painting. Everything is drawn off screen through a CMemDC2
// and copied once; only visible cells are drawn, and only their thumbnails are wanted.
#include "viewers/MultipleSelectorBrowser.h"

#include "framework/gdi/PaintDC.h"
#include "viewers/MemDC2.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kHoverFill = 0xFFF3E7, kHoverFrame = 0xCCCBCB;
constexpr COLORREF kEncryptedGradient = 0xDDDBF8, kGifGradient = 0xF3DED4;
constexpr COLORREF kFocusEncrypted = 0x9A9AED, kFocusFill = 0xF3C698, kFocusFrame = 0xE19A54, kFocusInner = 0xF7EEE6;
constexpr COLORREF kHoverEncrypted = 0xBFC6F5;
constexpr COLORREF kEncryptedCaption = 0x5937DD;
constexpr COLORREF kLoadingPlain = 0xF3E6DA, kLoadingEncrypted = 0xDAE0F3;
constexpr COLORREF kGifBadge = 0xEF9753;
constexpr COLORREF kTrack = 0xFAEDE6, kTrackIdle = 0x827570;
constexpr COLORREF kThumb = 0xB4A7A2, kThumbHot = 0xFF9831, kThumbDragged = 0xD8812A;
constexpr COLORREF kEnlargedOutline = 0x101010, kEnlargedCaption = 0xCCCAC8;
constexpr COLORREF kSearchBand = 0x645550, kSearchPill = 0xE6D9D4, kSearchButton = 0x645752, kSearchText = 0x505050;
constexpr COLORREF kClientFrame = 0x404040;
constexpr UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr int kCaptionHeight = 13;
// The spinner turns a frame at most this often (milliseconds), when the grid repaints.
constexpr DWORD kSpinnerStep = 50;

void FrameRectColour(CDC* dc, const CRect& rect, COLORREF colour)
{
    dc->Draw3dRect(rect, colour, colour);
}

// A rounded rectangle filled and outlined in one colour.
void FillRounded(CDC* dc, const CRect& rect, COLORREF colour, int ellipse)
{
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = dc->SelectObject(brush), oldPen = dc->SelectObject(pen);
    RoundRect(*dc, rect.left, rect.top, rect.right, rect.bottom, ellipse, ellipse);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// The system's menu font at the given height.
HFONT MenuFont(int height)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        font = metrics.lfMenuFont;
    else
        wcscpy_s(font.lfFaceName, L"Tahoma");
    font.lfHeight = height;
    font.lfWidth = 0;
    return CreateFontIndirectW(&font);
}

bool EndsWithNoCase(const CString& text, const wchar_t* ending)
{
    const int length = static_cast<int>(wcslen(ending));
    return text.GetLength() > length && text.Right(length).CompareNoCase(ending) == 0;
}

} // namespace

void CMultipleSelectorBrowser::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC2 dc(&paint, client);
    PaintTo(&dc, client);
}

void CMultipleSelectorBrowser::PaintTo(CDC* dc, const CRect& client)
{
    dc->FillSolidRect(client, kWhite);
    const int clientWidth = client.Width();
    const int width = m_grid.CellWidth(clientWidth), height = m_grid.CellHeight(clientWidth);
    m_grid.m_rowHeight = height;
    if (width < 2 || height < 2)
        return;
    const int count = GetEntryCount();
    m_grid.UpdateExtent(clientWidth, client.Height(), count);
    if (m_grid.IsOutOfRange() && !m_bPressed && m_hWnd)
        SetTimer(kBounceTimer, kBounceInterval, nullptr);
    {
        // The cells drawn below want their thumbnails again.
        CThumbLoader::Lock lock(*m_loader);
        for (auto& slot : m_loader->slots)
            slot->m_bWanted = 0;
    }
    if (!m_menuFont)
        m_menuFont = MenuFont(-10);
    HGDIOBJ oldFont = dc->SelectObject(m_menuFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    const int rows = m_grid.RowCount(count);
    for (int row = m_grid.m_offset < 0 ? -m_grid.m_offset / height : 0; row < rows; ++row) {
        const CRect first = m_grid.CellRect(clientWidth, row, 0);
        if (first.top >= client.bottom)
            break;
        if (first.bottom <= client.top)
            continue;
        for (int column = 0; column < m_grid.m_columns; ++column) {
            const int index = row * m_grid.m_columns + column;
            if (index >= count)
                break;
            const CRect cell = m_grid.CellRect(clientWidth, row, column);
            if (index == m_hoverIndex && !m_bScrollBarHot) {
                dc->FillSolidRect(cell, kHoverFill);
                FrameRectColour(dc, cell, kHoverFrame);
            }
            DrawEntryCell(dc, cell, index);
        }
    }
    DrawScrollBar(dc, client);
    if (m_enlarged.IsValid())
        DrawEnlarged(dc, client);
    else if (!m_strSearch.IsEmpty())
        DrawSearchBar(dc, client);
    dc->SelectObject(oldFont);
    FrameRectColour(dc, client, kClientFrame);
}

void CMultipleSelectorBrowser::DrawEntryCell(CDC* dc, const CRect& cell, int index)
{
    const CBrowserEntry* entry = GetEntry(index);
    if (!entry || m_thumbWidth <= 10)
        return;
    const bool folder = entry->m_bFolder != 0;
    const bool encrypted = entry->IsEncrypted();
    bool gif = false;
    if (folder) {
        dc->FillSolidRect(cell, kWhite);
    } else if (encrypted) {
        gif = EndsWithNoCase(entry->m_displayName, L".gif");
        FillGradient(dc, cell, kWhite, gif ? kGifGradient : kEncryptedGradient, FALSE);
    } else if (EndsWithNoCase(entry->m_path, L".gif")) {
        gif = true;
        FillGradient(dc, cell, kWhite, kGifGradient, FALSE);
    }
    dc->SetTextColor(kBlack);
    if (index == m_focusIndex) {
        if (!folder && encrypted) {
            dc->FillSolidRect(cell, kFocusEncrypted);
        } else {
            if (!folder) {
                dc->FillSolidRect(cell, kFocusFill);
                FrameRectColour(dc, cell, kFocusFrame);
            }
            CRect inner = cell;
            inner.DeflateRect(1, 1);
            FrameRectColour(dc, inner, kFocusInner);
        }
    } else if (index == m_hoverIndex && !folder && encrypted) {
        dc->FillSolidRect(CRect(cell.left, cell.top, cell.right - 1, cell.bottom - 1), kHoverEncrypted);
    }

    if (!entry->IsParent()) {
        CString caption = entry->IsEncrypted() ? entry->m_displayName : entry->m_path;
        if (folder && caption.Right(1) == L"\\")
            caption.Truncate(caption.GetLength() - 1);
        caption = NameOfPath(caption);
        if (encrypted) {
            caption += L'*';
            dc->SetTextColor(kEncryptedCaption);
        }
        CRect captionRect(cell.left + 4, cell.bottom - kCaptionHeight, cell.right - 4, cell.bottom);
        dc->DrawText(caption, captionRect, kCaptionFormat);
        dc->SetTextColor(kBlack);
    }

    if (folder) {
        const CISImageEx& tile = entry->IsParent() ? m_parentTile : m_folderTile;
        const CThumbBitmap& bitmap = entry->IsParent() ? m_parentTileBitmap : m_folderTileBitmap;
        if (tile.IsValid()) {
            const int left = cell.left + (cell.Width() - static_cast<int>(tile.GetWidth())) / 2;
            const int top = cell.top + (cell.Height() - kCaptionHeight - static_cast<int>(tile.GetHeight())) / 2;
            if (bitmap.IsValid())
                bitmap.Draw(*dc, left, top);
            else
                tile.Draw(dc, CPoint(left, top));
        }
        return;
    }
    DrawThumbnail(dc, cell, entry->m_path, entry->m_bSelected, encrypted, gif);
}

void CMultipleSelectorBrowser::DrawThumbnail(CDC* dc, const CRect& cell, const CString& path, BOOL /*selected*/,
                                             BOOL encrypted, BOOL gif)
{
    CThumbSlot* found = nullptr;
    for (auto& slot : m_loader->slots) {
        if (slot->m_keyPath == path) {
            found = slot.get();
            break;
        }
    }
    const CRect placeholder(cell.left + 5, cell.top + 5, cell.right - 5, cell.bottom - 15);
    if (!found) {
        RequestThumbnail(path);
        dc->FillSolidRect(placeholder, kBlack);
        return;
    }
    bool loaded = false;
    {
        CThumbLoader::Lock lock(*m_loader);
        found->m_bWanted = 1;
        loaded = found->m_bLoaded != 0;
    }
    if (!loaded) {
        dc->FillSolidRect(placeholder, encrypted ? kLoadingEncrypted : kLoadingPlain);
        if (!m_spinner.IsValid())
            return;
        const int frameWidth = m_spinnerFrame < 0 ? static_cast<int>(m_spinner.GetWidth())
                                                  : static_cast<int>(m_spinner.GetWidth()) / kSpinnerFrames;
        const CPoint at(placeholder.left + (placeholder.Width() - frameWidth) / 2,
                        placeholder.top + (placeholder.Height() - static_cast<int>(m_spinner.GetHeight())) / 2);
        if (m_spinnerFrame < 0) {
            m_spinner.Draw(dc, at);
            return;
        }
        if (m_spinnerBitmap.IsValid())
            m_spinnerBitmap.DrawStripFrame(*dc, at.x, at.y, m_spinnerFrame, kSpinnerFrames);
        else
            m_spinner.DrawStripFrame(dc, at, m_spinnerFrame, kSpinnerFrames);
        const DWORD now = GetTickCount();
        if (now - m_spinnerTick > kSpinnerStep) {
            m_spinnerTick = now;
            m_spinnerFrame = (m_spinnerFrame + 1) % kSpinnerFrames;
        }
        return;
    }
    const CThumbBitmap& bitmap = found->m_bitmap;
    const CISImageEx& image = found->m_image;
    const int imageWidth = bitmap.IsValid() ? bitmap.GetWidth() : static_cast<int>(image.GetWidth());
    const int imageHeight = bitmap.IsValid() ? bitmap.GetHeight() : static_cast<int>(image.GetHeight());
    if ((!bitmap.IsValid() && !image.IsValid()) || imageWidth == 0 || imageHeight == 0)
        return;
    const CRect area(cell.left + 4, cell.top + 4, cell.right - 4, cell.bottom - 14);
    const double aspect = static_cast<double>(imageWidth) / imageHeight;
    int fitWidth = area.Width();
    int fitHeight = static_cast<int>(fitWidth / aspect);
    if (fitHeight > area.Height()) {
        fitHeight = area.Height();
        fitWidth = static_cast<int>(fitHeight * aspect);
    }
    const bool larger = imageWidth > area.Width() || imageHeight > area.Height();
    const int drawWidth = larger ? fitWidth : imageWidth, drawHeight = larger ? fitHeight : imageHeight;
    const int left = area.left + (area.Width() - drawWidth) / 2;
    const int top = area.top + (area.Height() - drawHeight) / 2 + 1;
    const CRect target(left, top, left + drawWidth, top + drawHeight);
    if (bitmap.IsValid())
        bitmap.StretchDraw(*dc, target);
    else if (larger)
        image.StretchDraw(dc, target);
    else
        image.Draw(dc, CPoint(left, top));
    if (gif) {
        const CRect badge(left + 1, top + 1, left + 29, top + 16);
        dc->FillSolidRect(badge, kGifBadge);
        dc->SetTextColor(kWhite);
        CRect text = badge;
        dc->DrawText(L"GIF", text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SetTextColor(kBlack);
    }
}

void CMultipleSelectorBrowser::DrawScrollBar(CDC* dc, const CRect& client)
{
    const int left = client.right - CBrowserGrid::kScrollBarWidth + (client.Width() % 2 ? 1 : 0);
    m_trackRect = CRect(left, client.top, client.right, client.bottom);
    if (m_grid.m_minOffset >= 0) {
        dc->FillSolidRect(m_trackRect, kTrackIdle);
        m_thumbRect.SetRectEmpty();
        return;
    }
    dc->FillSolidRect(m_trackRect, kTrack);
    const int trackHeight = m_trackRect.Height();
    const int thumbHeight = m_grid.ThumbHeight(trackHeight);
    const int top = m_grid.ThumbTop(trackHeight);
    m_thumbRect = CRect(left, std::max(0, top + 1), client.right, std::min(trackHeight, top + thumbHeight));
    CRect thumb = m_thumbRect;
    thumb.DeflateRect(2, 1);
    const COLORREF colour = m_bThumbDrag ? kThumbDragged : m_bScrollBarHot ? kThumbHot : kThumb;
    if (thumb.Width() > 8)
        thumb.DeflateRect(1, 0);
    const int diameter = thumb.Width();
    if (diameter > 3 && thumb.Height() > diameter) {
        // Round ends: discs of the thumb's width at both ends.
        const int centreX = thumb.left + diameter / 2;
        dc->FillSolidRect(CRect(thumb.left, thumb.top + diameter / 2, thumb.right, thumb.bottom - diameter / 2), colour);
        FillDisc(dc, diameter, centreX, thumb.top + diameter / 2, colour);
        FillDisc(dc, diameter, centreX, thumb.bottom - diameter / 2, colour);
    } else {
        dc->FillSolidRect(thumb, colour);
    }
}

void CMultipleSelectorBrowser::DrawEnlarged(CDC* dc, const CRect& client)
{
    const CRect area(client.left, client.top, client.right - CBrowserGrid::kScrollBarWidth, client.bottom);
    const int width = static_cast<int>(m_enlarged.GetWidth()), height = static_cast<int>(m_enlarged.GetHeight());
    const int left = area.left + (area.Width() - width) / 2, top = area.top + (area.Height() - height) / 2;
    const CRect picture(left, top, left + width, top + height);
    CRect frame = picture;
    frame.InflateRect(10, 10);
    frame.bottom += 8;
    DrawShadow(dc, frame, 10);
    dc->FillSolidRect(frame, kEnlargedFrame);
    FrameRectColour(dc, frame, kEnlargedOutline);
    m_enlarged.Draw(dc, CPoint(left, top));
    CRect outline = picture;
    outline.InflateRect(1, 1);
    FrameRectColour(dc, outline, kEnlargedOutline);
    CRect caption = frame;
    caption.DeflateRect(6, 4);
    dc->SetTextColor(kEnlargedCaption);
    dc->DrawText(m_enlargedCaption, caption, DT_SINGLELINE | DT_BOTTOM);
    dc->SetTextColor(kBlack);
}

void CMultipleSelectorBrowser::DrawSearchBar(CDC* dc, const CRect& client)
{
    const CRect band(client.left, client.top + 1, client.right - CBrowserGrid::kScrollBarWidth, client.top + 1 + 17);
    dc->FillSolidRect(band, kSearchBand);
    const CRect pill(band.left + 9, band.top + 1, band.left + 9 + 200, band.bottom - 1);
    FillRounded(dc, pill, kSearchPill, 16);
    m_escRect = CRect(pill.right - 8 - 30, pill.top + 1, pill.right - 8, pill.bottom - 1);
    FillRounded(dc, m_escRect, kSearchButton, 12);
    HFONT font = MenuFont(-12);
    HGDIOBJ oldFont = dc->SelectObject(font);
    dc->SetTextColor(kWhite);
    CRect escText = m_escRect;
    dc->DrawText(L"Esc", escText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(kSearchText);
    CRect label(pill.left + 5, pill.top, m_escRect.left, pill.bottom);
    dc->DrawText(L"Search:  ", label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    CString text = m_strSearch;
    text.MakeLower();
    CRect textRect(label.left + 48, pill.top, m_escRect.left - 2, pill.bottom);
    if (m_bSearchSelected) {
        const CSize extent = dc->GetTextExtent(text);
        dc->FillSolidRect(CRect(textRect.left - 1, textRect.top + 1, std::min(textRect.right, textRect.left + extent.cx + 1),
                                textRect.bottom - 1),
                          kSearchButton);
        dc->SetTextColor(kWhite);
    } else {
        dc->SetTextColor(kBlack);
    }
    dc->DrawText(text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(kBlack);
    dc->SelectObject(oldFont);
    DeleteObject(font);
}

void CMultipleSelectorBrowser::FillGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom, BOOL horizontal)
{
    if (rect.IsRectEmpty())
        return;
    if (top == bottom) {
        dc->FillSolidRect(rect, top);
        return;
    }
    // One colour a row (or column), computed once into a strip one pixel thick that is
    // stretched over the rectangle in one call: a row at a time costs a call a row.
    const int extent = horizontal ? rect.Width() : rect.Height();
    std::vector<DWORD> strip(static_cast<size_t>(extent));
    auto mix = [](int a, int b, double t) { return std::min(255, static_cast<int>(a * t + b * (1 - t))); };
    for (int position = 0; position < extent; ++position) {
        const double t = 1.0 - static_cast<double>(position) / extent;
        strip[static_cast<size_t>(position)] = static_cast<DWORD>(mix(GetRValue(top), GetRValue(bottom), t)) << 16 |
                                               static_cast<DWORD>(mix(GetGValue(top), GetGValue(bottom), t)) << 8 |
                                               static_cast<DWORD>(mix(GetBValue(top), GetBValue(bottom), t));
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = horizontal ? extent : 1;
    info.bmiHeader.biHeight = horizontal ? 1 : -extent;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int oldMode = SetStretchBltMode(*dc, COLORONCOLOR);
    StretchDIBits(*dc, rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, info.bmiHeader.biWidth,
                  horizontal ? 1 : extent, strip.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(*dc, oldMode);
}

namespace {

// Multiplies every pixel of `rect` on the DC by factor(x, y) / 256, through a 32-bit
// copy of the area (one read and one write instead of two calls a pixel).
template <class Factor>
void Darken(CDC* dc, const CRect& rect, Factor factor)
{
    if (rect.IsRectEmpty())
        return;
    HDC work = CreateCompatibleDC(*dc);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), rect.Width(), -rect.Height(), 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(*dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!work || !bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        if (work)
            DeleteDC(work);
        return;
    }
    HGDIOBJ old = SelectObject(work, bitmap);
    BitBlt(work, 0, 0, rect.Width(), rect.Height(), *dc, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    auto* pixels = static_cast<BYTE*>(bits);
    for (int y = 0; y < rect.Height(); ++y) {
        for (int x = 0; x < rect.Width(); ++x) {
            const int f = factor(rect.left + x, rect.top + y);
            BYTE* pixel = pixels + (static_cast<size_t>(y) * rect.Width() + x) * 4;
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<BYTE>(pixel[channel] * f / 256);
        }
    }
    BitBlt(*dc, rect.left, rect.top, rect.Width(), rect.Height(), work, 0, 0, SRCCOPY);
    SelectObject(work, old);
    DeleteObject(bitmap);
    DeleteDC(work);
}

} // namespace

void CMultipleSelectorBrowser::DrawShadow(CDC* dc, const CRect& rect, int width)
{
    if (width <= 0)
        return;
    // Rises from 102 at the inner edge to 255 at the outer one.
    auto factorAt = [width](double distance) {
        return std::min(255, 102 + static_cast<int>(distance * 255 / width * 0.6));
    };
    // The band along the right edge (from `width` below the top), the band along the
    // bottom edge (from `width` in from the left), and the corner square between them,
    // by the distance from its inner corner.
    Darken(dc, CRect(rect.right, rect.top + width, rect.right + width, rect.bottom),
           [&](int x, int) { return factorAt(x - rect.right); });
    Darken(dc, CRect(rect.left + width, rect.bottom, rect.right, rect.bottom + width),
           [&](int, int y) { return factorAt(y - rect.bottom); });
    Darken(dc, CRect(rect.right, rect.bottom, rect.right + width, rect.bottom + width), [&](int x, int y) {
        const int dx = x - rect.right, dy = y - rect.bottom;
        return factorAt(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    });
}

void CMultipleSelectorBrowser::FillDisc(CDC* dc, int diameter, int centreX, int centreY, COLORREF colour)
{
    if (diameter <= 0)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = dc->SelectObject(brush), oldPen = dc->SelectObject(pen);
    const int left = centreX - diameter / 2, top = centreY - diameter / 2;
    Ellipse(*dc, left, top, left + diameter, top + diameter);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}
