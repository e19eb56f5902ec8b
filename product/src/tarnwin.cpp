// The Tarnwick graphical front end: a window for the graphical tool named on the command line.
#include "productversion.h"

#include <windows.h>

namespace {

const char ClassName[] = "TarnwickFrontEnd";
// IsDialogMessageA reports Esc as a command with IDCANCEL, so giving the button this id makes Esc
// and a click arrive alike.
const int IdClose = IDCANCEL;

// WindowProc reads this during WM_CREATE, so ReadToolName must run before the window is created.
char Tool[MAX_PATH]; // the tool named on the command line, or ""

// Copies the first argument, without surrounding blanks and quotes, into Tool.
void ReadToolName(const char* cmdLine) {
    const char* p = cmdLine ? cmdLine : "";
    while (*p == ' ' || *p == '\t') ++p;
    const bool quoted = *p == '"';
    if (quoted) ++p;
    size_t n = 0;
    // Stops one short of the array to keep room for the terminator, so a longer name is cut to
    // MAX_PATH - 1 characters. An opening quote lets blanks through: "a b" c gives a b, while a b
    // gives a.
    while (p[n] && n + 1 < sizeof(Tool)) {
        if (quoted ? p[n] == '"' : (p[n] == ' ' || p[n] == '\t')) break;
        Tool[n] = p[n];
        ++n;
    }
    Tool[n] = '\0';
}

// For a child window the menu argument carries the control id. The labels pass -1 because nothing
// looks them up.
HWND MakeChild(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w,
               int h, int id) {
    HWND child = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
    // Without this message the control would draw in the old system font.
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    return child;
}

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        // The 16 extra characters hold the prefix: "Tool: " takes 6, the longest name 259 and the
        // terminator 1, which is 266 of 276.
        char text[MAX_PATH + 16];
        if (*Tool)
            wsprintfA(text, "Tool: %s", Tool);
        else
            lstrcpyA(text, "No tool was named on the command line.");
        MakeChild(wnd, "STATIC", text, SS_LEFT, 16, 16, 312, 20, -1);
        MakeChild(wnd, "STATIC", "Tarnwick " TARNWICK_VERSION, SS_LEFT, 16, 40, 312, 20, -1);
        // Leaves a margin of 16 in the 344 by 118 client area: 248 + 80 + 16 = 344 and 76 + 26 +
        // 16 = 118.
        MakeChild(wnd, "BUTTON", "Close", WS_TABSTOP | BS_DEFPUSHBUTTON, 248, 76, 80, 26, IdClose);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IdClose) DestroyWindow(wnd);
        return 0;
    // Ends the message loop; without it the process would go on running with no window.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int show) {
    ReadToolName(cmdLine);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    // A system colour used as a class brush must be passed as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName;
    if (!RegisterClassA(&wc)) return 1;

    // The client area is sized for the controls; the frame comes on top of it.
    RECT r = {0, 0, 344, 118};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Turns the client rectangle into a window rectangle whose left and top may be negative, so
    // the size below is taken as differences. The style must match the one given to
    // CreateWindowExA.
    AdjustWindowRect(&r, style, FALSE);
    char caption[MAX_PATH + 16] = "Tarnwick";
    if (*Tool) wsprintfA(caption, "Tarnwick - %s", Tool);
    HWND wnd =
        CreateWindowExA(0, ClassName, caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!wnd) return 1;
    ShowWindow(wnd, show);
    UpdateWindow(wnd);

    MSG msg;
    // The comparison with 0 also ends the loop on -1, which GetMessageA returns on an error.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Enter and Esc press Close, Tab moves between controls.
        if (IsDialogMessageA(wnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
