// Prints the Windows resources a module carries, read as the system reads them: the toolbox
// bitmap's size and depth, strings 1, 2 and 200, dialog 200's size in dialog units, and the
// version block's values and translation. A test compares them with resources/.
//   orvex-resource-dump.exe MODULE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// With a length the text is counted rather than terminated; the default of -1 reads up to the
// terminating null instead. Each wide character is cut to one char, so ASCII comes through
// unchanged, and a null pointer gives an empty string.
std::string Narrow(const wchar_t* wide, int length = -1) {
    std::string out;
    for (int i = 0; wide && (length < 0 ? wide[i] != 0 : i < length); ++i)
        out += char(wide[i]);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    // Mapped as data, the module's resources can be read without running its DllMain or resolving
    // its imports.
    HMODULE module =
        LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr)
        return 1;
    // Type 2 is RT_BITMAP. A bitmap resource has no BITMAPFILEHEADER, so its data starts directly
    // with the info header.
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(2))) {
        const auto* info =
            static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
        std::printf("bitmap 1 %ldx%ld %u bits\n", static_cast<long>(info->biWidth),
                    static_cast<long>(info->biHeight), info->biBitCount);
    }
    for (UINT id : {1u, 2u, 200u}) {
        const wchar_t* text = nullptr;
        // A buffer size of 0 makes LoadStringW store a pointer to the resource's own text and
        // return its length. That text need not end in a null, so the length goes along to Narrow.
        const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
        std::printf("string %u \"%s\"\n", id, Narrow(text, length).c_str());
    }
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(200), MAKEINTRESOURCEW(5))) {
        const auto* dialog =
            static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
        std::printf("dialog 200 %dx%d, %d controls%s\n", dialog->cx, dialog->cy, dialog->cdit,
                    (dialog->style & WS_CHILD) ? ", child" : "");
    }
    wchar_t path[MAX_PATH];
    // The version functions search for a bare file name as LoadLibrary does, so the path is made
    // absolute first.
    GetFullPathNameW(argv[1], MAX_PATH, path, nullptr);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> block(size);
    if (size && GetFileVersionInfoW(path, 0, size, block.data())) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // VerQueryValueW returns pointers into block, which must outlive them; none is freed
        // separately. Each DWORD packs two parts: 0x00010002 prints as 1.2.
        if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length))
            std::printf("version %u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwFileVersionMS)),
                        unsigned(LOWORD(fixed->dwFileVersionMS)),
                        unsigned(HIWORD(fixed->dwFileVersionLS)),
                        unsigned(LOWORD(fixed->dwFileVersionLS)));
        struct Translation {
            WORD language;
            WORD codePage;
        }* translation = nullptr;
        if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translation), &length) &&
            length >= sizeof *translation) {
            std::printf("translation %04X %04X\n", translation->language, translation->codePage);
            for (const wchar_t* name :
                 {L"FileVersion", L"ProductVersion", L"FileDescription", L"ProductName",
                  L"InternalName", L"OriginalFilename", L"CompanyName"}) {
                wchar_t query[128];
                // The string table is named after the first translation pair: language 0409 with
                // code page 04b0 asks for \StringFileInfo\040904b0\FileVersion. A name the table
                // lacks prints no line.
                swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                         translation->codePage, name);
                wchar_t* value = nullptr;
                if (VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length))
                    std::printf("%s \"%s\"\n", Narrow(name).c_str(), Narrow(value).c_str());
            }
        }
    }
    FreeLibrary(module);
    return 0;
}
