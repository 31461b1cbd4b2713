// The edit control on a text of 100,000 lines: loading the text (WM_SETTEXT and the
// first paint), then typing, deleting a character, breaking lines, inserting a line and
// deleting a line (selected, then Delete), each in microseconds per operation (the best
// of five rounds), at the text's start, middle and end, next to the 5 ms each may take.
// The control is visible and the messages are pumped after every operation, so each
// operation's repaints (its row, the rows below, the scroll bar) are included; typing is
// also timed without its repaint. Needs a display.
#include "editctrl/CodeEditCtrl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

double Seconds(const std::function<void()>& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

} // namespace

int wmain()
{
    CWnd host;
    if (!host.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                       nullptr, nullptr)) {
        printf("edit control: no window (no display?)\n");
        return 1;
    }
    CCodeEditCtrl edit;
    edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 660), &host, 1);
    edit.SetWordColor(L"int", 0xFF0000, CODE_EDIT_DEFAULT_COLOR, TRUE);
    edit.AddColorBlock(L"//", L"", FALSE, 0x008000, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE);

    const int lines = 100000;
    std::wstring text;
    for (int i = 0; i < lines; ++i)
        text += L"    int value" + std::to_wstring(i) + L" = compute(" + std::to_wstring(i) + L"); // note\n";
    double setText = Seconds([&] {
        edit.SetWindowText(text.c_str());
        Pump();
    });
    printf("edit control, %d lines (%.1f MB of text): loading (WM_SETTEXT and the first paint) %.1f ms, "
           "at most 300 ms\n",
           lines, text.size() * 2 / 1e6, setText * 1000);
    printf("  each operation at most 5000 us\n");

    const int rounds = 5, count = 100;
    auto perOperation = [&](int row, const std::function<void()>& operation) {
        double best = 1e9;
        for (int round = 0; round < rounds; ++round) {
            edit.MoveCaretToOffset(edit.GetRowStartOffset(row, FALSE) + 4, TRUE, TRUE);
            Pump();
            best = std::min(best, Seconds([&] {
                                for (int i = 0; i < count; ++i) {
                                    operation();
                                    Pump();
                                }
                            }) / count);
        }
        return best * 1e6;
    };
    const int rowsAt[] = {10, lines / 2, lines - 10};
    const char* names[] = {"start", "middle", "end"};
    for (int at = 0; at < 3; ++at) {
        int row = rowsAt[at];
        double type = perOperation(row, [&] { edit.InsertChar(L'x', TRUE); });
        double typeQuiet = perOperation(row, [&] { edit.InsertChar(L'x', FALSE); });
        double remove = perOperation(row, [&] { edit.DeleteChar(TRUE, FALSE); });
        double enter = perOperation(row, [&] { edit.InsertNewLine(TRUE, FALSE, edit.GetCaretOffset(), TRUE); });
        double insert = perOperation(row, [&] {
            edit.InsertText(L"int inserted = 1; // a line\n", -1, TRUE, FALSE, TRUE, FALSE, TRUE);
        });
        double removeLine = perOperation(row, [&] {
            int start = edit.GetLineStart(edit.GetCaretOffset(), FALSE);
            edit.SetSelection(start, edit.GetLineEnd(start, FALSE) + 1, FALSE, FALSE);
            edit.DeleteChar(TRUE, FALSE);
        });
        printf("  at the %-6s  type %7.1f us (without repaint %6.1f us)  delete %7.1f us  new line %7.1f us  "
               "insert line %7.1f us  delete line %7.1f us\n",
               names[at], type, typeQuiet, remove, enter, insert, removeLine);
    }
    edit.DestroyWindow();
    host.DestroyWindow();
    return 0;
}
