/*
 * Turns the WM_TIMER messages of a message-only window into calls of a handler. The constructor
 * registers the window class if the process lacks it and stores the object's address in the
 * window, where WndProc finds it. The setters all pass through Update, which stops the running
 * timer and starts another if the settings allow. Ticks arrive only while the creating thread
 * dispatches messages.
 */
#include "classlib/win32/timer.h"

#include "classlib/exceptions.h"

namespace {
const wchar_t kTimerClass[] = L"TTimerWindow";
constexpr UINT_PTR kTimerId = 1;
} // namespace

TTimer::TTimer() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kTimerClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WndProc;
        wc.hInstance = instance;
        wc.lpszClassName = kTimerClass;
        if (!RegisterClassExW(&wc)) RaiseLastOSError();
    }
    window_ = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
    if (!window_) RaiseLastOSError();
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TTimer::~TTimer() {
    if (running_) KillTimer(window_, kTimerId);
    // Cleared before the window goes, so that WndProc cannot reach the dying object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(unsigned milliseconds) {
    // An unchanged value returns early, because Update would start the current wait afresh.
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Update();
}

void TTimer::Update() {
    if (running_) KillTimer(window_, kTimerId);
    // Reset before SetTimer, so that after a throw no timer counts as running.
    running_ = false;
    if (enabled_ && interval_ > 0 && onTimer_) {
        if (!SetTimer(window_, kTimerId, interval_, nullptr))
            throw EOSError("Not enough timers available", LastOSError());
        running_ = true;
    }
}

LRESULT CALLBACK TTimer::WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        auto* self = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && self->onTimer_) {
            // A copy: the handler may replace or clear the event.
            TNotifyEvent handler = self->onTimer_;
            CallGuarded(handler);
        }
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}
