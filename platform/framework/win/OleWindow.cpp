#include "platform/framework/win/OleWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace framework::win {
namespace {

constexpr const wchar_t* kWindowClass = L"OrvexControlWindow";
// Window timers run from 10 ms (USER_TIMER_MINIMUM) to 0x7FFFFFFF ms.
constexpr uint32_t kMinPeriodMs = 10;
constexpr uint32_t kMaxPeriodMs = 0x7FFFFFFF;

HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

bool RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = Module();
        c.hCursor = LoadCursor(nullptr, IDC_ARROW);
        c.lpszClassName = kWindowClass;
        return RegisterClassExW(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

} // namespace

bool ControlWindow::Create(HWND parent, const RECT& place) {
    if (window_ != nullptr)
        return true;
    if (!RegisterWindowClass())
        return false;
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                              place.left, place.top, place.right - place.left,
                              place.bottom - place.top, parent, nullptr, Module(), nullptr);
    if (window_ == nullptr)
        return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    bridge_.SetSite(this);
    if (bridge_.WindowCreated() == -1) {
        Destroy();
        return false;
    }
    return true;
}

void ControlWindow::Destroy() {
    if (window_ == nullptr)
        return;
    bridge_.WindowDestroying();
    HWND window = window_;
    window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

void ControlWindow::Move(const RECT& place) {
    if (window_ != nullptr)
        MoveWindow(window_, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, TRUE);
}

void ControlWindow::ClientSize(int& width, int& height) const {
    RECT r{};
    if (window_ != nullptr)
        GetClientRect(window_, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void ControlWindow::Invalidate() {
    if (window_ != nullptr)
        InvalidateRect(window_, nullptr, FALSE);
}

uint32_t ControlWindow::StartTimer(uint32_t id, uint32_t periodMs) {
    if (window_ == nullptr || id == 0)
        return 0;
    const uint32_t period = std::clamp(periodMs, kMinPeriodMs, kMaxPeriodMs);
    return SetTimer(window_, id, period, nullptr) != 0 ? id : 0;
}

void ControlWindow::StopTimer(uint32_t id) {
    if (window_ != nullptr)
        KillTimer(window_, id);
}

void ControlWindow::MessageBox(const std::string& text) {
    MessageBoxW(window_, Wide(text).c_str(), L"Orvex", MB_OK);
}

void ControlWindow::CopyPicture(ControlBridge& bridge, HDC target, int x, int y, int width,
                                int height) {
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint32_t> pixels;
    bridge.Paint(width, height, pixels);
    // 0x00RRGGBB in memory is the blue, green, red, unused byte order of a 32-bit DIB.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(target, x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                      pixels.data(), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK ControlWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, w, l);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        int width = 0, height = 0;
        self->ClientSize(width, height);
        CopyPicture(self->bridge_, dc, 0, 0, width, height);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the picture covers the whole window
    case WM_TIMER:
        self->bridge_.TimerTicked(uint32_t(w));
        return 0;
    case WM_LBUTTONDOWN:
        self->bridge_.LeftButtonDown(uint32_t(w), GET_X_LPARAM(l), GET_Y_LPARAM(l));
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

} // namespace framework::win
