// The thumbnail browser: its grid and scrolling, the listing of plain and encrypted
// pictures (filtered by the names the user sees), thumbnails of encrypted pictures made
// in memory only, the loader's hand-over and cancel, the type-ahead filter and the
// painting of cells, scroll bar and shadow checked by pixel.
#include "viewers/MultipleSelectorBrowser.h"

#include "core/FileCipher.h"
#include "framework/gdi/DC.h"
#include "imaging/base/ThreadState.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/ImageTestSupport.h"
#include "viewers/BrowserGrid.h"
#include "viewers/ThumbnailMaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

std::pair<LONG, LONG> Dims(CSize size)
{
    return {size.cx, size.cy};
}
using Size = std::pair<LONG, LONG>;

// ---- Grid and scrolling ----

struct GridCase {
    int clientWidth, requested;
    int columns, cellWidth, cellHeight;
};

class GridLayout : public testing::TestWithParam<GridCase> {};

TEST_P(GridLayout, ColumnsAndCells)
{
    const GridCase& c = GetParam();
    CBrowserGrid grid;
    grid.m_requestedWidth = c.requested;
    grid.RecalcColumns(c.clientWidth);
    EXPECT_EQ(c.columns, grid.m_columns);
    EXPECT_EQ(c.cellWidth, grid.CellWidth(c.clientWidth));
    EXPECT_EQ(c.cellHeight, grid.CellHeight(c.clientWidth));
}

INSTANTIATE_TEST_SUITE_P(Browser, GridLayout,
                         testing::Values(GridCase{700, 170, 4, 172, 129}, GridCase{700, 360, 1, 690, 517},
                                         GridCase{2000, 170, 8, 248, 186}, GridCase{100, 170, 1, 90, 67},
                                         GridCase{730, 240, 3, 240, 180}));

TEST(BrowserGrid, HitTestFollowsTheScrollOffset)
{
    CBrowserGrid grid;
    grid.RecalcColumns(700);   // 4 columns of 172 x 129
    EXPECT_EQ(0, grid.HitTest(700, CPoint(0, 0)));
    EXPECT_EQ(3, grid.HitTest(700, CPoint(690, 10)));   // the last column reaches the scroll bar
    EXPECT_EQ(5, grid.HitTest(700, CPoint(172, 129)));
    grid.m_offset = -129;
    EXPECT_EQ(4, grid.HitTest(700, CPoint(1, 1)));
    grid.m_offset = 50;   // bouncing: nothing above the first row
    EXPECT_EQ(-1, grid.HitTest(700, CPoint(10, 20)));
    EXPECT_EQ(-1, grid.HitTest(700, CPoint(-3, 60)));
}

TEST(BrowserGrid, WheelKeysAndPages)
{
    CBrowserGrid grid;
    grid.RecalcColumns(700);
    grid.UpdateExtent(700, 500, 40);   // 10 rows of 129: minimum 500 - 1290
    EXPECT_EQ(129, grid.m_rowHeight);
    EXPECT_EQ(-790, grid.m_minOffset);
    for (short delta : {-120, -1, -2400}) {   // one row a message, whatever the delta
        const int before = grid.m_offset;
        grid.ScrollByWheel(delta);
        EXPECT_EQ(before - 129, grid.m_offset);
    }
    grid.ScrollByWheel(0);
    EXPECT_EQ(-387, grid.m_offset);
    grid.ScrollByWheel(120);
    EXPECT_EQ(-258, grid.m_offset);
    grid.PageDown(500);   // 3 rows a page, on a row boundary
    EXPECT_EQ(-645, grid.m_offset);
    grid.PageDown(500);
    EXPECT_EQ(-790, grid.m_offset);   // clamped at the end
    grid.PageUp(500);
    EXPECT_EQ(-387 + 129 - 129, grid.m_offset);
    grid.ScrollLine(700, true);
    EXPECT_EQ(-258, grid.m_offset);
    for (int i = 0; i < 5; ++i)
        grid.ScrollLine(700, true);
    EXPECT_EQ(0, grid.m_offset);
    grid.UpdateExtent(700, 500, 3);   // the grid fits: always at the top
    grid.m_offset = -40;
    grid.Clamp();
    EXPECT_EQ(0, grid.m_offset);
}

TEST(BrowserGrid, HomeAndEndOvershootAndBounceBack)
{
    CBrowserGrid grid;
    grid.RecalcColumns(700);
    grid.UpdateExtent(700, 500, 40);
    grid.ScrollHome();
    EXPECT_EQ(129, grid.m_offset);
    int steps = 0;
    while (grid.BounceStep())
        ++steps;
    EXPECT_EQ(0, grid.m_offset);
    EXPECT_GE(steps, 8);
    EXPECT_LE(steps, 12);

    grid.ScrollEnd();
    EXPECT_EQ(-790 - 129, grid.m_offset);
    steps = 0;
    while (grid.BounceStep())
        ++steps;
    EXPECT_EQ(-790, grid.m_offset);
    EXPECT_GE(steps, 8);
    EXPECT_LE(steps, 20);
}

TEST(BrowserGrid, ScrollBarThumb)
{
    CBrowserGrid grid;
    grid.RecalcColumns(700);
    grid.UpdateExtent(700, 500, 40);   // minimum -790
    EXPECT_EQ(20, grid.ThumbHeight(500));
    EXPECT_EQ(0, grid.ThumbTop(500));
    grid.m_offset = -790;
    EXPECT_EQ(480, grid.ThumbTop(500));
    grid.ScrollThumbTo(500, 250);   // the thumb's centre to the middle of the track
    EXPECT_EQ(-395, grid.m_offset);
    grid.ScrollThumbTo(500, 5000);
    EXPECT_EQ(-790, grid.m_offset);
}

TEST(ThumbnailFit, KeepsTheAspectAndEnlargesSmallPictures)
{
    EXPECT_EQ(Size(160, 108), Dims(CThumbnailMaker::FitSize(80, 54, 160, 108)));
    EXPECT_EQ(Size(145, 109), Dims(CThumbnailMaker::FitSize(4000, 3000, 162, 109)));
    EXPECT_EQ(Size(1, 109), Dims(CThumbnailMaker::FitSize(1, 5000, 162, 109)));
}

// ---- Files ----

class BrowserFiles : public testing::Test {
protected:
    // The samples are made before any test's own folder exists (they go into the folder
    // of the test that asks first).
    static void SetUpTestSuite() { SampleFolder(); }
    void SetUp() override
    {
        UseKey(L"browser password");
        std::filesystem::create_directories(std::filesystem::path(m_dir) / L"Zeta");
        std::filesystem::create_directories(std::filesystem::path(m_dir) / L"alpha");
        std::filesystem::create_directories(std::filesystem::path(m_dir) / L".git");
        Copy(L"photo.jpg", L"photo.JPEG");
        Copy(L"solid.png", L"b.png");
        WriteFileBytes(m_dir + L"\\movie.mpg", Bytes(100, 7));
        WriteFileBytes(m_dir + L"\\notes.txt", Bytes(10, 'x'));
    }
    void TearDown() override { UseKey(L""); }
    void Copy(const wchar_t* sample, const wchar_t* name)
    {
        std::filesystem::copy_file(Sample(sample), m_dir + L"\\" + name);
    }
    // Encrypts a sample into the folder under an encrypted file's name that it returns.
    std::wstring Encrypt(const wchar_t* sample, const wchar_t* storedName)
    {
        // The stored name is the name the plain file had; it is made beside the folder.
        const std::wstring scratch = m_dir + L"-plain";
        std::filesystem::create_directories(scratch);
        const std::wstring plain = scratch + L"\\" + storedName;
        std::filesystem::copy_file(Sample(sample), plain, std::filesystem::copy_options::overwrite_existing);
        const std::wstring path = m_dir + L"\\" + std::wstring(CFileCipher::MakeRandomName());
        CString name;
        EXPECT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), path.c_str(), 0, name, nullptr, TRUE));
        std::filesystem::remove(plain);
        return path;
    }
    std::vector<std::wstring> Captions(const CMultipleSelectorBrowser& browser)
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < browser.GetEntryCount(); ++i) {
            const CBrowserEntry* entry = browser.GetEntry(i);
            names.push_back(std::wstring(NameOfPath(entry->IsEncrypted() ? entry->m_displayName : entry->m_path)));
        }
        return names;
    }
    std::wstring m_dir = TestFolder();
};

TEST_F(BrowserFiles, FoldersFirstThenPicturesUnderTheirShownNames)
{
    const std::wstring secret = Encrypt(L"rgb.png", L"a-secret.png");
    CMultipleSelectorBrowser browser;
    browser.BrowseFolder(m_dir.c_str());
    EXPECT_EQ(CString(m_dir.c_str()) + L"\\", browser.m_strCurrentFolder);
    // ".." first, folders by name (".git" hidden), then files by the name shown;
    // the encrypted file under its stored name, notes.txt not at all.
    EXPECT_EQ((std::vector<std::wstring>{L"..", L"alpha", L"Zeta", L"a-secret.png", L"b.png", L"movie.mpg",
                                         L"photo.JPEG"}),
              Captions(browser));
    const CBrowserEntry* encrypted = browser.GetEntry(3);
    EXPECT_EQ(CString(secret.c_str()), encrypted->m_path);
    EXPECT_FALSE(encrypted->m_bFolder);

    // Without the key the encrypted file has no name to show and is not listed.
    UseKey(L"");
    browser.BrowseFolder(m_dir.c_str());
    EXPECT_EQ(6, browser.GetEntryCount());

    // ".." goes to the parent folder; a folder that is gone gives the root view.
    browser.BrowseFolder((m_dir + L"\\alpha\\..").c_str());
    EXPECT_EQ(CString(m_dir.c_str()) + L"\\", browser.m_strCurrentFolder);
    browser.BrowseFolder((m_dir + L"\\gone").c_str());
    EXPECT_TRUE(browser.m_strCurrentFolder.IsEmpty());
    bool drive = false;
    for (int i = 0; i < browser.GetEntryCount(); ++i)
        drive = drive || browser.GetEntryPath(i) == L"C:\\";
    EXPECT_TRUE(drive);
}

TEST_F(BrowserFiles, TypingFiltersByTheNamesTheUserSees)
{
    Encrypt(L"rgb.png", L"holiday.png");
    CMultipleSelectorBrowser browser;
    browser.BrowseFolder(m_dir.c_str());
    const int all = browser.GetEntryCount();
    // The filter matches the stored name, never the enciphered name on disk.
    for (UINT key : {'H', 'O', 'L'})
        EXPECT_TRUE(browser.HandleKey(key, false));
    EXPECT_EQ(CString(L"hol"), browser.m_strSearch);
    EXPECT_EQ((std::vector<std::wstring>{L"holiday.png"}), Captions(browser));
    browser.HandleKey(VK_BACK, false);
    browser.HandleKey(VK_BACK, false);
    browser.HandleKey(VK_BACK, false);
    EXPECT_EQ(all, browser.GetEntryCount());   // no filter: ".." again
    browser.HandleKey('D', false);
    browser.HandleKey('A', false);
    browser.HandleKey('T', false);   // the disk names end in ".dat"
    EXPECT_EQ(0, browser.GetEntryCount());
    browser.HandleKey(VK_ESCAPE, false);
    EXPECT_TRUE(browser.m_strSearch.IsEmpty());
    EXPECT_EQ(all, browser.GetEntryCount());

    // At most 11 characters; Ctrl or Alt keys and arrows are not typed.
    for (int i = 0; i < 13; ++i)
        browser.HandleKey('Z', false);
    EXPECT_EQ(11, browser.m_strSearch.GetLength());
    EXPECT_FALSE(browser.HandleKey('A', true));
    EXPECT_FALSE(browser.HandleKey(VK_DOWN, false));
    EXPECT_EQ(11, browser.m_strSearch.GetLength());
    // A click selects the filter: the next key starts a new one.
    browser.m_bSearchSelected = TRUE;
    browser.HandleKey('X', false);
    EXPECT_EQ(CString(L"x"), browser.m_strSearch);
}

TEST_F(BrowserFiles, ImageFileTestTable)
{
    const std::wstring secretGif = Encrypt(L"rgb.png", L"anim.GIF");
    const std::wstring secretVideo = Encrypt(L"rgb.png", L"clip.mpg");
    CMultipleSelectorBrowser browser;
    struct {
        std::wstring path;
        bool listed;
        bool named;
    } cases[] = {
        {m_dir + L"\\a.jpg", true, false},   {m_dir + L"\\a.JPEG", true, false}, {m_dir + L"\\a.tiff", true, false},
        {m_dir + L"\\a.mpg", true, false},   {m_dir + L"\\a.txt", false, false}, {m_dir + L"\\a.jpe", false, false},
        {secretGif, true, true},
        // An encrypted video is not listed: only pictures are read from encrypted files.
        {secretVideo, false, true},
    };
    for (const auto& c : cases) {
        CString display;
        EXPECT_EQ(c.listed, browser.IsImageFile(c.path.c_str(), display)) << Utf8(c.path);
        EXPECT_EQ(c.named, !display.IsEmpty()) << Utf8(c.path);
    }
}

// Counts the freed pixel buffers that still held something.
size_t g_unwiped = 0;
void CountUnwiped(const BYTE* pixels, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (pixels[i]) {
            ++g_unwiped;
            return;
        }
}

TEST_F(BrowserFiles, EncryptedThumbnailsOnlyInMemory)
{
    const std::wstring secret = Encrypt(L"box1000x750.jpg", L"big.jpg");
    const PrivateTempFolder privateTemp(m_dir + L"\\alpha");
    const std::set<std::wstring> temp = FilesUnder(privateTemp.Path()), beside = FilesUnder(m_dir);
    g_unwiped = 0;
    SetImageFreeHook(CountUnwiped);
    {
        CThumbnailMaker maker;
        CISImageEx thumbnail;
        ASSERT_TRUE(maker.Make(secret.c_str(), 162, 109, thumbnail));
        // Decoded at a quarter (250 x 188), then reduced into the box.
        EXPECT_EQ(Size(144, 109), Dims(thumbnail.GetSize()));
        EXPECT_EQ(24u, thumbnail.GetBitsPerPixel());
        // The same picture from its plain file gives the same thumbnail.
        CISImageEx plain;
        ASSERT_TRUE(maker.Make(Sample(L"box1000x750.jpg").c_str(), 162, 109, plain));
        EXPECT_EQ(RgbOf(plain), RgbOf(thumbnail));
    }
    SetImageFreeHook(nullptr);
    EXPECT_EQ(0u, g_unwiped);
    EXPECT_EQ(temp, FilesUnder(privateTemp.Path()));
    EXPECT_EQ(beside, FilesUnder(m_dir));
}

// The thumbnail of an encrypted TGA without the optional footer (read from memory, where
// no extension tells the format) is that of the bitmap of the same picture.
TEST_F(BrowserFiles, EncryptedTgaWithoutFooterHasItsBitmapsThumbnail)
{
    CThumbnailMaker maker;
    for (const wchar_t* name : {L"magick-raw24", L"magick-rle24", L"magick-raw32", L"magick-rle32", L"netpbm-raw24",
                                L"netpbm-rle24", L"netpbm-map8"}) {
        SCOPED_TRACE(Utf8(name));
        const std::wstring tga = std::wstring(name) + L".tga", bmp = std::wstring(name) + L".bmp";
        CISImageEx bitmap, thumbnail;
        ASSERT_TRUE(maker.Make(Sample(bmp.c_str()).c_str(), 162, 109, bitmap));
        EXPECT_TRUE(maker.Make(Encrypt(tga.c_str(), tga.c_str()).c_str(), 162, 109, thumbnail));
        EXPECT_EQ(Dims(bitmap.GetSize()), Dims(thumbnail.GetSize()));
        EXPECT_EQ(RgbOf(bitmap), RgbOf(thumbnail));
    }
}

TEST_F(BrowserFiles, FilesThatDoNotLoadGetTheFailureTile)
{
    WriteFileBytes(m_dir + L"\\broken.jpg", Bytes(300, 0x55));
    UseKey(L"browser password");
    const std::wstring secret = Encrypt(L"rgb.png", L"c.png");
    CThumbnailMaker maker;
    for (const std::wstring& path : {m_dir + L"\\broken.jpg", m_dir + L"\\movie.mpg", std::wstring(secret)}) {
        if (path == secret)
            UseKey(L"another password");   // does not decrypt
        CISImageEx thumbnail;
        EXPECT_FALSE(maker.Make(path.c_str(), 30, 20, thumbnail)) << Utf8(path);
        ASSERT_EQ(Size(30, 20), Dims(thumbnail.GetSize()));
        const BYTE* pixel = thumbnail.GetPixels() + (10 * 30 + 15) * 3;
        EXPECT_EQ(132, pixel[0]);
        EXPECT_EQ(139, pixel[1]);
        EXPECT_EQ(149, pixel[2]);
    }
}

TEST_F(BrowserFiles, StopAndStaleSlotsCancelTheDecode)
{
    CMultipleSelectorBrowser browser;
    CThumbnailMaker maker;
    CISImageEx thumbnail;
    const std::wstring big = Sample(L"box1600x1200.jpg");
    CThumbDecoder& decoder = *browser.m_loader->decoders[0];
    VevArevoz::ISSetProgressCallback(&CThumbLoader::Progress, &decoder);
    EXPECT_TRUE(maker.Make(big.c_str(), 162, 109, thumbnail));

    // A slot given to another request meanwhile.
    browser.RequestThumbnail(L"C:\\first.jpg");
    decoder.slot = 0;
    decoder.generation = browser.GetSlot(0).m_generation.load();
    EXPECT_TRUE(maker.Make(big.c_str(), 162, 109, thumbnail));
    browser.ResetThumbnails();
    EXPECT_FALSE(maker.Make(big.c_str(), 162, 109, thumbnail));
    decoder.slot = -1;

    browser.m_loader->Pause(0);
    EXPECT_FALSE(maker.Make(big.c_str(), 162, 109, thumbnail));
    browser.m_loader->Resume();
    EXPECT_TRUE(maker.Make(big.c_str(), 162, 109, thumbnail));
    browser.m_loader->Stop();
    EXPECT_FALSE(maker.Make(big.c_str(), 162, 109, thumbnail));
    VevArevoz::ISSetProgressCallback(nullptr, nullptr);
    EXPECT_TRUE(maker.Make(big.c_str(), 162, 109, thumbnail));
}

// ---- The window ----

class BrowserWindow : public BrowserFiles {
protected:
    void SetUp() override
    {
        BrowserFiles::SetUp();
        // Shown: the bounce runs on from paint to paint.
        m_host = CreateWindowW(L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_TRUE(m_host);
        m_browser = std::make_unique<CMultipleSelectorBrowser>();
        ASSERT_TRUE(m_browser->CreateAndShow(CRect(0, 0, 700, 500), CWnd::FromHandle(m_host)));
        m_browser->RecalcLayout();
        m_browser->SetupThumbnailCells();
    }
    void TearDown() override
    {
        if (m_browser && m_browser->m_hWnd)
            m_browser->DestroyWindow();
        m_browser.reset();
        DestroyWindow(m_host);
        CWnd::DeleteTempMap();
        BrowserFiles::TearDown();
    }
    // Paints the client area into a bitmap and returns the colour at each point asked.
    struct Canvas {
        HDC dc;
        HBITMAP bitmap;
        HGDIOBJ old;
        ~Canvas()
        {
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
        COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    };
    std::unique_ptr<Canvas> Paint()
    {
        auto canvas = std::make_unique<Canvas>();
        HDC screen = GetDC(nullptr);
        canvas->dc = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 700, -500, 1, 32, BI_RGB};
        void* bits = nullptr;
        canvas->bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        canvas->old = SelectObject(canvas->dc, canvas->bitmap);
        m_browser->PaintTo(CDC::FromHandle(canvas->dc), CRect(0, 0, 700, 500));
        return canvas;
    }
    // One cell of an outline picture (16 by 8: black, a middle band, transparent): its
    // shown name, its left edge and the row through the middle of its thumbnail.
    struct OutlineCell {
        CString name;
        int left, y;
    };
    // Browses the folder and paints it once every visible thumbnail is loaded; the cells
    // of the entries whose shown names hold "outline" or start with "shadow".
    std::unique_ptr<Canvas> PaintOutlines(std::vector<OutlineCell>& cells)
    {
        m_browser->BrowseFolder(m_dir.c_str());
        Paint();
        EXPECT_TRUE(PumpUntil([&] { return AllWantedLoaded(); }, 20000));
        auto canvas = Paint();
        for (int index = 0; index < m_browser->GetEntryCount(); ++index) {
            const CBrowserEntry* entry = m_browser->GetEntry(index);
            const CString shown = NameOfPath(entry->IsEncrypted() ? entry->m_displayName : entry->m_path);
            // 16 by 8 fitted into the 162 by 109 box: 162 by 81, drawn 5 pixels in and 20
            // down in its 172 by 129 cell.
            if (shown.Find(L"outline") >= 0 || shown.Find(L"shadow") == 0)
                cells.push_back({shown, index % 4 * 172, index / 4 * 129 + 60});
        }
        return canvas;
    }
    bool AllWantedLoaded()
    {
        bool any = false;
        for (int i = 0; i < CMultipleSelectorBrowser::kSlotCount; ++i) {
            const CThumbSlot& slot = m_browser->GetSlot(i);
            if (!slot.m_keyPath.IsEmpty()) {
                any = true;
                if (!slot.m_bLoaded)
                    return false;
            }
        }
        return any;
    }
    HWND m_host = nullptr;
    std::unique_ptr<CMultipleSelectorBrowser> m_browser;
};

TEST_F(BrowserWindow, LoaderHandsThumbnailsOverAndCellsPaint)
{
    Encrypt(L"box300x200.jpg", L"c.jpg");
    m_browser->BrowseFolder(m_dir.c_str());
    EXPECT_EQ(162u, m_browser->m_thumbWidth);
    EXPECT_EQ(109u, m_browser->m_thumbHeight);
    Paint();   // requests the visible thumbnails
    ASSERT_TRUE(PumpUntil([&] { return AllWantedLoaded(); }, 20000));
    int loaded = 0;
    for (int i = 0; i < CMultipleSelectorBrowser::kSlotCount; ++i)
        loaded += m_browser->GetSlot(i).m_bitmap.IsValid() ? 1 : 0;
    EXPECT_EQ(4, loaded);   // b.png, the encrypted picture, movie.mpg (a tile), photo.JPEG

    const auto canvas = Paint();
    // Entry 4 (row 1, column 0; after "..", two folders and b.png) is the encrypted
    // picture: its cell's gradient runs from white to 0xDDDBF8 at the bottom.
    EXPECT_EQ(RGB(255, 255, 255), canvas->At(2, 129));
    EXPECT_EQ(0x00404040u, canvas->At(0, 0));   // the frame
    // The grid fits: the scroll bar's track has its idle colour.
    EXPECT_EQ(0x827570u, canvas->At(695, 250));
    const COLORREF bottom = canvas->At(2, 129 + 127);
    EXPECT_NEAR(0xF8, GetRValue(bottom), 3);
    EXPECT_NEAR(0xDB, GetGValue(bottom), 3);
    EXPECT_NEAR(0xDD, GetBValue(bottom), 3);

    // A stale picture (its slot given away since) is dropped.
    m_browser->ResetThumbnails();
    m_browser->RequestThumbnail(L"C:\\x.jpg");
    int slot = -1;
    for (int i = 0; i < CMultipleSelectorBrowser::kSlotCount; ++i)
        if (m_browser->GetSlot(i).m_keyPath == L"C:\\x.jpg")
            slot = i;
    ASSERT_GE(slot, 0);
    auto stale = std::make_unique<CThumbResult>();
    stale->slot = slot;
    stale->generation = m_browser->GetSlot(slot).m_generation - 1;
    ASSERT_EQ(0, stale->image.Allocate(4, 4, 24));
    m_browser->m_loader->HandOver(std::move(stale));
    PumpPending();
    // The slot holds nothing, or the failure tile of its own request (no such file).
    EXPECT_NE(4, m_browser->GetSlot(slot).m_bitmap.GetWidth());
}

// Thumbnails of pictures with transparent pixels show their cell there (white, or the
// gradient of a GIF's cell), plain or encrypted; the enlarged view shows its frame.
TEST_F(BrowserWindow, TransparentPixelsShowWhatIsBehindThem)
{
    for (const wchar_t* name : {L"outline.png", L"outline16.png", L"outline-gray.png", L"outline-key.png",
                                L"outline-pal.png", L"outline-pal1.png", L"outline.tga", L"outline.gif",
                                L"outline-anim.gif"})
        Copy(name, name);
    Encrypt(L"outline.png", L"shadow.png");
    std::vector<OutlineCell> cells;
    const auto canvas = PaintOutlines(cells);
    for (const OutlineCell& cell : cells) {
        SCOPED_TRACE(Utf8(cell.name.GetString()));
        // Black on the left, transparent on the right.
        EXPECT_EQ(RGB(0, 0, 0), canvas->At(cell.left + 5 + 40, cell.y));
        EXPECT_EQ(canvas->At(cell.left + 2, cell.y), canvas->At(cell.left + 5 + 150, cell.y));
    }
    EXPECT_EQ(10u, cells.size());

    // The enlarged picture, unscaled in the middle of the 690 by 500 area.
    for (int index = 0; index < m_browser->GetEntryCount(); ++index)
        if (NameOfPath(m_browser->GetEntry(index)->m_path) == L"outline.png")
            m_browser->ShowEnlarged(index);
    ASSERT_TRUE(m_browser->m_enlarged.IsValid());
    const auto enlarged = Paint();
    EXPECT_EQ(RGB(0, 0, 0), enlarged->At(340, 250));
    EXPECT_EQ(CMultipleSelectorBrowser::kEnlargedFrame, enlarged->At(350, 250));
}

// Thumbnails of TIFF pictures with alpha, associated or unassociated, 8 or 16 bits a
// sample, plain or encrypted: the transparent part shows the cell, the half-transparent
// band is blended over it once (an associated alpha's premultiplied colours are not
// multiplied again).
TEST_F(BrowserWindow, TiffAlphaShowsTheCellBehindIt)
{
    for (const wchar_t* name : {L"outline-unassociated8.tif", L"outline-associated8.tif", L"outline-unassociated16.tif",
                                L"outline-associated16.tif", L"outline-gray8.tif", L"outline-gray16.tif"})
        Copy(name, name);
    Encrypt(L"outline-associated8.tif", L"shadow.tif");
    std::vector<OutlineCell> cells;
    const auto canvas = PaintOutlines(cells);
    for (const OutlineCell& cell : cells) {
        SCOPED_TRACE(Utf8(cell.name.GetString()));
        const COLORREF cellColour = canvas->At(cell.left + 2, cell.y);
        EXPECT_EQ(RGB(0, 0, 0), canvas->At(cell.left + 5 + 40, cell.y));
        EXPECT_EQ(cellColour, canvas->At(cell.left + 5 + 150, cell.y));
        // Red (white in the gray pictures) at alpha 128 over the cell.
        const bool gray = cell.name.Find(L"gray") >= 0;
        const COLORREF middle = canvas->At(cell.left + 5 + 100, cell.y);
        const auto over = [](int colour, int behind) { return (colour * 128 + behind * 127) / 255; };
        EXPECT_NEAR(over(255, GetRValue(cellColour)), GetRValue(middle), 2);
        EXPECT_NEAR(over(gray ? 255 : 0, GetGValue(cellColour)), GetGValue(middle), 2);
        EXPECT_NEAR(over(gray ? 255 : 0, GetBValue(cellColour)), GetBValue(middle), 2);
    }
    EXPECT_EQ(7u, cells.size());

    // Enlarged, unscaled in the middle of the 690 by 500 area: the frame shows through.
    for (int index = 0; index < m_browser->GetEntryCount(); ++index)
        if (NameOfPath(m_browser->GetEntry(index)->m_path) == L"outline-associated16.tif")
            m_browser->ShowEnlarged(index);
    ASSERT_TRUE(m_browser->m_enlarged.IsValid());
    const auto enlarged = Paint();
    EXPECT_EQ(RGB(0, 0, 0), enlarged->At(340, 250));
    EXPECT_EQ(CMultipleSelectorBrowser::kEnlargedFrame, enlarged->At(350, 250));
}

// A decrypted picture shown enlarged goes as soon as the user turns away: with Esc
// (wherever the mouse is), with a change of folder, and when another window takes the
// focus, as the password dialog does.
TEST_F(BrowserWindow, TheEnlargedPictureClosesWhenTheUserTurnsAway)
{
    Encrypt(L"box300x200.jpg", L"secret.jpg");
    auto frameShown = [&] {
        const auto canvas = Paint();
        for (int x = 0; x < 700; ++x)
            if (canvas->At(x, 250) == CMultipleSelectorBrowser::kEnlargedFrame)
                return true;
        return false;
    };
    auto escape = [&] {
        MSG msg{m_browser->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {1000, 900}};   // the mouse outside the browser
        EXPECT_TRUE(CWnd::WalkPreTranslateTree(m_host, &msg)) << "the key is the browser's";
    };
    const struct {
        const char* what;
        std::function<void()> turnAway;
    } cases[] = {
        {"Esc", escape},
        {"a change of folder", [&] { m_browser->BrowseFolder((m_dir + L"\alpha").c_str()); }},
        {"another window takes the focus", [&] { SetFocus(m_host); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_browser->BrowseFolder(m_dir.c_str());
        SetFocus(m_host);   // a right-click does not move the focus by itself
        for (int index = 0; index < m_browser->GetEntryCount(); ++index)
            if (NameOfPath(m_browser->GetEntry(index)->m_displayName) == L"secret.jpg")
                m_browser->ShowEnlarged(index);
        ASSERT_TRUE(m_browser->m_enlarged.IsValid());
        EXPECT_EQ(m_browser->m_hWnd, GetFocus()) << "the enlarged view holds the focus";
        EXPECT_TRUE(frameShown());
        c.turnAway();
        EXPECT_FALSE(m_browser->m_enlarged.IsValid());
        EXPECT_FALSE(frameShown());
    }
}

TEST_F(BrowserWindow, PausedForAJobTheLoaderReadsNothing)
{
    for (int i = 0; i < 12; ++i)
        Copy(L"box1000x750.jpg", (L"photo" + std::to_wstring(i) + L".jpg").c_str());
    m_browser->BrowseFolder(m_dir.c_str());
    Paint();
    m_browser->PauseLoading();
    // Nothing is being read now, and nothing more is loaded while paused.
    for (const auto& decoder : m_browser->m_loader->decoders)
        EXPECT_EQ(-1, decoder->slot.load());
    auto loadedCount = [&] {
        int count = 0;
        for (int i = 0; i < CMultipleSelectorBrowser::kSlotCount; ++i)
            count += m_browser->GetSlot(i).m_bLoaded;
        return count;
    };
    const int before = loadedCount();
    PumpUntil([] { return false; }, 400);
    Paint();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(before, loadedCount());
    m_browser->ResumeLoading();
    EXPECT_TRUE(PumpUntil([&] { return AllWantedLoaded(); }, 20000));
}

TEST_F(BrowserWindow, ManyEntriesScrollAndPaintTheThumb)
{
    for (int i = 0; i < 30; ++i)
        Copy(L"solid.png", (L"s" + std::to_wstring(100 + i) + L".png").c_str());
    m_browser->BrowseFolder(m_dir.c_str());
    auto canvas = Paint();
    EXPECT_EQ(0xFAEDE6u, canvas->At(691, 400));   // the track
    EXPECT_EQ(0xB4A7A2u, canvas->At(695, 10));    // the thumb at the top
    m_browser->ScrollByWheel(0, -120, 0, 0);
    EXPECT_EQ(-129, m_browser->m_grid.m_offset);
    m_browser->HandleKey(VK_END, false);
    canvas = Paint();
    // End overshoots by a row; the bounce timer brings it back.
    ASSERT_TRUE(PumpUntil([&] { return m_browser->m_grid.m_offset == m_browser->m_grid.m_minOffset; }, 5000));
}

// A key is the browser's while the mouse is over it, where the key's message says the
// mouse was: wherever the pointer has gone since. A letter goes to the type-ahead filter.
TEST_F(BrowserWindow, KeysAreTheBrowsersWhileTheMouseIsOverIt)
{
    m_browser->BrowseFolder(m_dir.c_str());
    CRect window;
    m_browser->GetWindowRect(&window);
    const struct {
        const char* where;
        POINT mouse;
        BOOL taken;
    } cases[] = {
        {"outside", {window.right + 5, window.top + 5}, FALSE},
        {"inside", {window.left + 5, window.top + 5}, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        MSG msg{m_browser->m_hWnd, WM_KEYDOWN, 'S', 0, 0, c.mouse};
        EXPECT_EQ(c.taken, CWnd::WalkPreTranslateTree(m_host, &msg));
        EXPECT_EQ(CString(c.taken ? L"s" : L""), m_browser->m_strSearch) << "the letter goes to the filter";
    }
}

// A white 32-bit surface to draw on.
class Surface {
public:
    Surface(int width, int height) : dc(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(dc, m_bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Surface()
    {
        SelectObject(dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    HDC dc;

private:
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

TEST(BrowserDrawing, GradientAndShadow)
{
    Surface surface(100, 100);
    HDC dc = surface.dc;
    CDC* pDC = CDC::FromHandle(dc);
    CMultipleSelectorBrowser::FillGradient(pDC, CRect(0, 0, 10, 50), RGB(200, 0, 0), RGB(0, 100, 0), FALSE);
    EXPECT_EQ(RGB(200, 0, 0), GetPixel(dc, 5, 0));
    EXPECT_EQ(RGB(100, 50, 0), GetPixel(dc, 5, 25));
    // The shadow darkens white to 102/256 at the frame's edge and fades outwards.
    CMultipleSelectorBrowser::DrawShadow(pDC, CRect(20, 20, 60, 60), 10);
    EXPECT_EQ(RGB(101, 101, 101), GetPixel(dc, 60, 40));
    EXPECT_EQ(RGB(101, 101, 101), GetPixel(dc, 40, 60));
    EXPECT_GT(GetRValue(GetPixel(dc, 69, 40)), 200);
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 60, 25));   // not above the band's start
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 70, 40));
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
}

// A thumbnail turned into a bitmap keeps its colours, draws one frame of a strip, and
// takes only 24-bit pictures.
TEST(BrowserDrawing, ThumbBitmapColoursAndStripFrames)
{
    CISImageEx strip;
    ASSERT_EQ(0, strip.Allocate(30, 4, 24));
    const COLORREF colours[] = {RGB(200, 10, 20), RGB(5, 150, 60), RGB(30, 40, 250)};
    for (UINT frame = 0; frame < 3; ++frame)
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = frame * 10; x < frame * 10 + 10; ++x) {
                BYTE* pixel = strip.GetPixels() + y * strip.GetRowBytes() + x * 3;
                pixel[0] = GetRValue(colours[frame]);
                pixel[1] = GetGValue(colours[frame]);
                pixel[2] = GetBValue(colours[frame]);
            }
    CThumbBitmap ready;
    ASSERT_TRUE(ready.Make(strip));
    EXPECT_EQ(30, ready.GetWidth());

    Surface surface(60, 10);
    HDC dc = surface.dc;
    ready.Draw(dc, 0, 0);
    ready.DrawStripFrame(dc, 40, 0, 1, 3);
    EXPECT_EQ(colours[0], GetPixel(dc, 0, 0));
    EXPECT_EQ(colours[2], GetPixel(dc, 29, 3));
    EXPECT_EQ(colours[1], GetPixel(dc, 40, 0));
    EXPECT_EQ(colours[1], GetPixel(dc, 49, 3));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 50, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 40, 4));

    CISImageEx grey;
    ASSERT_EQ(0, grey.Allocate(4, 4, 8));
    EXPECT_FALSE(ready.Make(grey));
    EXPECT_FALSE(ready.IsValid());
}

} // namespace
