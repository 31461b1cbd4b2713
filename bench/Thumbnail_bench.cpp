// Speed of the thumbnail browser on a folder of photographs, half of them encrypted:
// the time until the first screen of thumbnails shows in a real browser window, the
// loader's work for every photo of the folder (one thread, as the loader runs), and the
// time of one frame while the grid scrolls. scripts/bench makes the photos (plain
// JPEGs named p000.jpg ...) and times the reference tools on the same photos after
// this program.
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "framework/gdi/DC.h"
#include "imaging/ImgApi.h"
#include "viewers/MultipleSelectorBrowser.h"
#include "viewers/ThumbnailMaker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The photos of the folder, every second one encrypted, in a new folder beside it.
std::wstring MakeMixedFolder(const std::wstring& photos, int& count, int& encrypted)
{
    const std::wstring mixed = photos + L"-mixed";
    CreateDirectoryW(mixed.c_str(), nullptr);
    count = encrypted = 0;
    for (int i = 0;; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\p%03d.jpg", i);
        const std::wstring source = photos + name;
        if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        ++count;
        if (i % 2) {
            CString stored;
            const CString target = CString(mixed.c_str()) + L"\\" + CFileCipher::MakeRandomName();
            if (CFileCipher().ProcessFile(source.c_str(), target, 0, stored, nullptr, TRUE) == 0)
                ++encrypted;
        } else {
            CopyFileW(source.c_str(), (mixed + name).c_str(), FALSE);
        }
    }
    return mixed;
}

// Processor time of the calling thread, in seconds.
double ThreadSeconds()
{
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0;
    auto value = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (value(kernel) + value(user)) / 1e7;
}

bool WantedLoaded(const CMultipleSelectorBrowser& browser, int& wanted)
{
    wanted = 0;
    bool all = true;
    for (int i = 0; i < CMultipleSelectorBrowser::kSlotCount; ++i) {
        const CThumbSlot& slot = browser.GetSlot(i);
        if (slot.m_keyPath.IsEmpty() || !slot.m_bWanted)
            continue;
        ++wanted;
        all = all && slot.m_bLoaded;
    }
    return all && wanted > 0;
}

} // namespace

int wmain()
{
    const wchar_t* photos = _wgetenv(L"QUORVEL_BENCH_PHOTOS");
    if (!photos) {
        std::puts("  thumbnails: QUORVEL_BENCH_PHOTOS is not set (scripts/bench makes the photos)");
        return 0;
    }
    img_Initialize();
    SetNameKeyFromPassword(L"thumbnail bench");
    SetFileKeyFromHash(g_nameKey);
    int count = 0, encrypted = 0;
    const std::wstring mixed = MakeMixedFolder(photos, count, encrypted);

    // The program's view at 1280 x 1024 less the frame, the toolbars and the Folders pane.
    const int width = 1000, height = 760;
    HWND host = CreateWindowW(L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                              nullptr);
    auto* browser = new CMultipleSelectorBrowser;
    browser->CreateAndShow(CRect(0, 0, width, height), CWnd::FromHandle(host));
    browser->RecalcLayout();
    browser->SetupThumbnailCells();
    Pump();

    // First screen: from listing the folder until every visible thumbnail is drawn.
    auto start = Clock::now();
    browser->BrowseFolder(mixed.c_str());
    browser->UpdateWindow();
    int visible = 0;
    while (!WantedLoaded(*browser, visible) && Seconds(start) < 60) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    browser->UpdateWindow();
    const double firstScreen = Seconds(start);

    // Scrolling: one wheel step a frame, painted at once; 30 rows down and back. First
    // while thumbnails of the rows coming in are being made, then with the loader paused
    // (the painting alone).
    auto scroll = [&] {
        std::vector<double> frames;
        for (int i = 0; i < 60; ++i) {
            browser->ScrollByWheel(0, i < 30 ? -120 : 120, 0, 0);
            const auto frame = Clock::now();
            browser->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            frames.push_back(Seconds(frame) * 1000);
            Pump();
        }
        std::sort(frames.begin(), frames.end());
        return frames;
    };
    const std::vector<double> frames = scroll();
    browser->PauseLoading();
    const std::vector<double> idleFrames = scroll();
    const UINT boxWidth = browser->m_thumbWidth, boxHeight = browser->m_thumbHeight;
    std::vector<CString> paths;
    for (int i = 0; i < browser->GetEntryCount(); ++i)
        if (!browser->GetEntry(i)->m_bFolder)
            paths.push_back(browser->GetEntryPath(i));
    browser->DestroyWindow();
    delete browser;
    DestroyWindow(host);

    // Every photo of the folder through the loader's work, on one thread; plain and
    // encrypted photos timed apart too, in wall-clock and processor time.
    CThumbnailMaker maker;
    CISImageEx thumbnail;
    int made = 0;
    double wall[2] = {}, processor[2] = {};
    int kinds[2] = {};
    start = Clock::now();
    for (const CString& path : paths) {
        const int kind = IsEncryptedFilePath(path) ? 1 : 0;
        const auto one = Clock::now();
        const double before = ThreadSeconds();
        made += maker.Make(path, boxWidth, boxHeight, thumbnail) ? 1 : 0;
        processor[kind] += ThreadSeconds() - before;
        wall[kind] += Seconds(one);
        ++kinds[kind];
    }
    const double all = Seconds(start);

    // The same through as many decoders as the browser's loader runs, each on its own
    // thread taking the next photo, as the loader's decoders take the next request.
    const int decoders = static_cast<int>(CMultipleSelectorBrowser().m_loader->decoders.size());
    std::atomic<size_t> next{0};
    start = Clock::now();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < decoders; ++t)
            threads.emplace_back([&] {
                CThumbnailMaker own;
                CISImageEx picture;
                for (size_t i = next++; i < paths.size(); i = next++)
                    own.Make(paths[i], boxWidth, boxHeight, picture);
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    const double parallel = Seconds(start);

    std::printf("  thumbnails of %d photos (%d encrypted), box %ux%u\n", count, encrypted, boxWidth, boxHeight);
    std::printf("  first screen (%d thumbnails)       %6.2f s\n", visible, firstScreen);
    std::printf("  all %d, one thread (%d made)    %6.2f s  (%.1f ms a photo)\n", static_cast<int>(paths.size()), made,
                all, paths.empty() ? 0.0 : all * 1000 / paths.size());
    for (int kind = 0; kind < 2; ++kind)
        std::printf("    %-9s %3d: %6.1f ms a photo, %6.1f ms of processor time\n", kind ? "encrypted" : "plain",
                    kinds[kind], kinds[kind] ? wall[kind] * 1000 / kinds[kind] : 0.0,
                    kinds[kind] ? processor[kind] * 1000 / kinds[kind] : 0.0);
    std::printf("  all %d, the loader's %d decoders       %6.2f s\n", static_cast<int>(paths.size()), decoders, parallel);
    for (const auto* times : {&frames, &idleFrames})
        std::printf("  scroll frame, %-21s %6.2f ms median, %.2f ms at 90%%, %.2f ms slowest of %d\n",
                    times == &frames ? "loader at work" : "loader paused", (*times)[times->size() / 2],
                    (*times)[times->size() * 9 / 10], times->back(), static_cast<int>(times->size()));
    std::fflush(stdout);
    img_ShutdownLibrary();
    return 0;
}
