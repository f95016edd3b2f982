#pragma once

// What the Windows test programs share: one printed line a check, counted, and a message loop
// that runs for a while so that the control's window messages (timers, paints) arrive.

#include <windows.h>

#include <cstdio>
#include <string>

namespace wintest {

inline int checks = 0;
inline int failures = 0;

inline void Check(const char* name, bool ok, const std::string& detail = {}) {
    ++checks;
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name, ok ? "" : ": ",
                ok ? "" : detail.c_str());
    if (!ok)
        ++failures;
}

// The last line a test program prints: a run that stops short of it has failed.
inline int Finish() {
    std::printf("checks %d, failures %d\n", checks, failures);
    return failures;
}

inline void Pump(DWORD milliseconds) {
    const DWORD until = GetTickCount() + milliseconds;
    while (GetTickCount() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline DISPID IdOf(IDispatch* control, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

} // namespace wintest
