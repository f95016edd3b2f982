// The control in Wine's own ATL container: a window of class AtlAxWin (after AtlAxWinInit)
// whose text is the control's ProgID creates, activates and draws it. The test loads a sound
// through the control's IDispatch, copies what the screen shows of the control into a BMP, then
// clicks into the cycle and copies it again: the click sets the start point, which the control
// draws as a line where the click was. One line a check; the exit status is the number of
// failures, the last line counts the checks.
//   orvex-atl-test.exe SOUND BEFORE.bmp AFTER.bmp
#include <ocidl.h>
#include <windows.h>

#include "tests/windows/ProgramChecks.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace wintest;

namespace {

// Names are resolved with IdOf on each call, so callers write arguments in reading order and pass
// either DISPATCH_METHOD or DISPATCH_PROPERTYPUT. The VARIANTs are copied bit for bit, so a BSTR
// inside one still belongs to the caller.
HRESULT Call(IDispatch* control, const wchar_t* name, std::vector<VARIANT> args, WORD flags,
             VARIANT* result = nullptr) {
    // IDispatch takes its arguments last to first: {url, loop, mono} goes out as mono, loop, url.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A property put must name its new value DISPID_PROPERTYPUT and count it as one named
    // argument. A method call passes no named arguments.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                 UINT(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    return control->Invoke(IdOf(control, name), IID_NULL, LOCALE_USER_DEFAULT, flags, &p, result,
                           nullptr, nullptr);
}

// What the screen shows of `window`, rows top-down, 0x00RRGGBB.
std::vector<uint32_t> Capture(HWND window, int& width, int& height) {
    RECT r{};
    GetClientRect(window, &r);
    width = r.right;
    height = r.bottom;
    // GetDC covers the client area only, which matches the size GetClientRect gives.
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back first.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows top-down, so pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so one uint32_t per pixel is the exact size:
    // 400 x 100 gives 40000.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

bool WriteBmp(const wchar_t* path, const std::vector<uint32_t>& pixels, int width, int height) {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // Negative here too, because Capture delivers the top row first.
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD bytes = DWORD(pixels.size() * 4);
    BITMAPFILEHEADER file{};
    // Stored low byte first, this puts the letters "BM" at the start of the file.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes. For 400 x 100 pixels the
    // data is 160000 bytes and the whole file 160054.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    FILE* out = _wfopen(path, L"wb");
    if (out == nullptr)
        return false;
    fwrite(&file, sizeof file, 1, out);
    fwrite(&info, sizeof info, 1, out);
    fwrite(pixels.data(), 1, bytes, out);
    return fclose(out) == 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::printf("usage: orvex-atl-test SOUND BEFORE.bmp AFTER.bmp\n");
        return 100;
    }
    // Creating and activating a control in place needs OLE initialised on this thread, so this
    // comes before ATL is asked for anything.
    OleInitialize(nullptr);
    HMODULE atl = LoadLibraryW(L"atl.dll");
    using Init = BOOL(WINAPI*)();
    using GetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
    auto init =
        reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    auto getControl = reinterpret_cast<GetControl>(
        reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl")));
    // The chain stops at the first null, so init is called only when both entry points were found.
    // The call registers the AtlAxWin class, which the host window below depends on.
    Check("ATL's container is there", atl && init && getControl && init());
    if (!getControl)
        return 100;

    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = DefWindowProcW;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.lpszClassName = L"OrvexAtlTest";
    frameClass.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&frameClass);
    // The frame is 420 x 120 and the host sits at (10, 10) with 400 x 100, which leaves a grey
    // margin of 10 on each side.
    HWND frame = CreateWindowW(L"OrvexAtlTest", L"ATL container", WS_POPUP | WS_VISIBLE, 40, 40,
                               420, 120, nullptr, nullptr, frameClass.hInstance, nullptr);
    HWND host = CreateWindowW(L"AtlAxWin", L"ORVEX.OrvexCtrl.1", WS_CHILD | WS_VISIBLE, 10, 10, 400,
                              100, frame, nullptr, frameClass.hInstance, nullptr);
    Pump(300);
    IUnknown* unknown = nullptr;
    IDispatch* control = nullptr;
    // This yields two references, one from AtlAxGetControl and one from QueryInterface, and both
    // are released at the end.
    Check(
        "AtlAxWin created the control",
        host && SUCCEEDED(getControl(host, &unknown)) && unknown &&
            SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&control))));
    if (!control)
        return 100;
    HWND window = FindWindowExW(host, nullptr, L"OrvexControlWindow", nullptr);
    Check("the control is active in place, in ATL's window", window != nullptr);
    if (!window)
        return 100;

    // Only url owns memory, a BSTR that is freed by VariantClear after the last use. The booleans
    // need no clearing.
    VARIANT url, loop, mono, result;
    V_VT(&url) = VT_BSTR;
    V_BSTR(&url) = SysAllocString(argv[1]);
    V_VT(&loop) = VT_BOOL;
    V_BOOL(&loop) = VARIANT_TRUE;
    V_VT(&mono) = VT_BOOL;
    V_BOOL(&mono) = VARIANT_FALSE;
    VariantInit(&result);
    Call(control, L"initBass", {}, DISPATCH_METHOD, &result);
    // The cycle is drawn while bTalaTimer is set, as the Linux renderer sets it.
    Call(control, L"bTalaTimer", {loop}, DISPATCH_PROPERTYPUT);
    // Emptied again so that the check below can't read what initBass left: if SetURL writes
    // nothing, the type stays VT_EMPTY and the check fails.
    VariantInit(&result);
    Call(control, L"SetURL", {url, loop, mono}, DISPATCH_METHOD, &result);
    // Success is a short with the value 0, so both the type and the value are tested.
    Check("the sound loads", V_VT(&result) == VT_I2 && V_I2(&result) == 0);
    InvalidateRect(window, nullptr, FALSE);
    Pump(300);

    // What the control draws for its container, into a bitmap of the container's.
    IViewObject2* view = nullptr;
    // Stays 0 when the control has no IViewObject2, which makes the check after the block fail.
    size_t viewDrawn = 0;
    if (SUCCEEDED(unknown->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view)))) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 400;
        info.bmiHeader.biHeight = -100;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC memory = CreateCompatibleDC(nullptr);
        // A DIB section exposes its pixels through bits, so they can be counted without a
        // GetDIBits call.
        HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, section);
        RECTL bounds{0, 0, 400, 100};
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr,
                   nullptr, 0);
        // GDI may batch its drawing. It has to be finished before the program reads the section's
        // memory directly.
        GdiFlush();
        // The mask leaves out the top byte, which carries no colour in this format. Each pixel
        // that isn't white adds 1.
        for (size_t i = 0; i < 400 * 100; ++i)
            viewDrawn += (static_cast<uint32_t*>(bits)[i] & 0xFFFFFF) != 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(section);
        DeleteDC(memory);
        view->Release();
    }
    Check("the control draws for its container", viewDrawn > 100,
          std::to_string(viewDrawn) + " drawn pixels");

    int width = 0, height = 0;
    const std::vector<uint32_t> before = Capture(window, width, height);
    WriteBmp(argv[2], before, width, height);
    // The control's own background colour fills most of it; the cycle is drawn on it.
    size_t background = 0, drawn = 0;
    // White counts as background and any other colour as drawn, so the two sums add up to the
    // number of pixels.
    for (uint32_t p : before)
        (p & 0xFFFFFF) == 0xFFFFFF ? ++background : ++drawn;
    // With 40000 pixels, more than 20000 must be white and more than 100 must not be.
    Check("the cycle is drawn on the control's background",
          width == 400 && height == 100 && background > before.size() / 2 && drawn > 100,
          std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(drawn) +
              " drawn pixels");

    // A click three quarters along the cycle.
    const int clickX = width * 3 / 4, clickY = height / 2;
    // At 400 x 100 the click is at (300, 50). Both messages are only queued here and are handled
    // during the Pump that follows.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(clickX, clickY));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(clickX, clickY));
    Pump(300);
    // The comparison below uses one index for both captures, so the window must still have the
    // size it had before the click.
    const std::vector<uint32_t> after = Capture(window, width, height);
    WriteBmp(argv[3], after, width, height);
    // A column counts once however many of its pixels differ. With the click at 300, columns 297
    // to 303 count as near it.
    int changedColumns = 0, nearClick = 0;
    for (int x = 0; x < width; ++x) {
        bool changed = false;
        for (int y = 0; y < height && !changed; ++y)
            changed = before[size_t(y) * width + x] != after[size_t(y) * width + x];
        changedColumns += changed;
        nearClick += changed && x >= clickX - 3 && x <= clickX + 3;
    }
    // The upper limit tells a thin line from a general redraw: a cycle that moved or changed
    // colour would alter far more than 12 of the 400 columns.
    Check("the click draws the start point where it was", nearClick > 0 && changedColumns <= 12,
          std::to_string(changedColumns) + " columns changed, " + std::to_string(nearClick) +
              " near the click");

    // The sound is shut down while the control can still be called. Then the references go, then
    // the frame with its child windows, and OLE last.
    Call(control, L"freeBass", {}, DISPATCH_METHOD);
    VariantClear(&url);
    control->Release();
    unknown->Release();
    DestroyWindow(frame);
    OleUninitialize();
    return Finish();
}
