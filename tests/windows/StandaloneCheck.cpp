// Starts the Windows Standalone, waits for its window, checks that the window
// shows the panel (not one flat colour), asks it to close as the close button
// does, and expects the process to end by itself with status 0.
//   kt40-standalone-check <Standalone.exe> <window title>

#include "Utf16.h"

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
    struct Search
    {
        DWORD processId;
        std::wstring title;
        HWND found = nullptr;
    };

    BOOL CALLBACK visit (HWND window, LPARAM context)
    {
        auto& search = *reinterpret_cast<Search*> (context);
        DWORD owner = 0;
        GetWindowThreadProcessId (window, &owner);
        wchar_t title[256] {};
        GetWindowTextW (window, title, 256);

        if (owner == search.processId && IsWindowVisible (window) && search.title == title)
        {
            search.found = window;
            return FALSE;
        }
        return TRUE;
    }

    /** How many different colours the window's client area shows, sampled on a grid. */
    size_t coloursShown (HWND window, RECT client)
    {
        const auto dc = GetDC (window);
        std::set<COLORREF> colours;
        for (int y = 4; y < client.bottom; y += 7)
            for (int x = 4; x < client.right; x += 7)
                colours.insert (GetPixel (dc, x, y));
        ReleaseDC (window, dc);
        return colours.size();
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: kt40-standalone-check <Standalone.exe> <window title>\n");
        return 2;
    }

    auto commandLine = L"\"" + wide (argv[1]) + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};
    if (CreateProcessW (nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) == 0)
    {
        std::printf ("FAIL: the Standalone does not start (error %lu)\n", GetLastError());
        return 1;
    }

    auto failed = false;
    Search search { process.dwProcessId, wide (argv[2]), nullptr };

    // Its first start opens the audio device and the editor: give it time on a loaded machine.
    for (int waited = 0; search.found == nullptr && waited < 600; ++waited)
    {
        if (WaitForSingleObject (process.hProcess, 100) == WAIT_OBJECT_0)
            break;
        EnumWindows (visit, reinterpret_cast<LPARAM> (&search));
    }

    if (search.found == nullptr)
    {
        std::printf ("FAIL: no window titled '%s' appeared\n", argv[2]);
        TerminateProcess (process.hProcess, 1);
        return 1;
    }

    // The panel is drawn once its pictures are decoded.
    RECT client {};
    size_t colours = 0;
    for (int waited = 0; waited < 100 && colours < 50; ++waited)
    {
        Sleep (100);
        GetClientRect (search.found, &client);
        colours = coloursShown (search.found, client);
    }

    std::printf ("the window shows %ld x %ld pixels in %zu colours\n", client.right, client.bottom, colours);
    if (client.right < 300 || client.bottom < 150)
    {
        std::printf ("FAIL: the window is too small for the panel\n");
        failed = true;
    }
    if (colours < 50)
    {
        std::printf ("FAIL: the window does not show the panel\n");
        failed = true;
    }

    PostMessageW (search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject (process.hProcess, 30000) != WAIT_OBJECT_0)
    {
        std::printf ("FAIL: the Standalone did not quit within 30 s of closing its window\n");
        TerminateProcess (process.hProcess, 1);
        return 1;
    }

    DWORD status = 1;
    GetExitCodeProcess (process.hProcess, &status);
    if (status != 0)
    {
        std::printf ("FAIL: the Standalone quit with status %lu\n", status);
        failed = true;
    }

    if (! failed)
        std::printf ("the Standalone started, showed its panel and quit cleanly\n");
    return failed ? 1 : 0;
}
