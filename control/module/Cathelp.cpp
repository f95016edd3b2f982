/*
 * Writes component categories and class memberships to the registry through COM's standard
 * category manager. Each function creates its own in-process manager, makes one registration call
 * on it and releases it, so the two share no state. A failure to create the manager is returned as
 * it came; otherwise the result is that of the registration call.
 */
#include "control/module/Cathelp.h"

#include "platform/com/Categories.h"
#include "platform/com/ObjectCreation.h"

namespace {
constexpr com::LCID kEnglishUS = 0x0409;
constexpr size_t kMaxDescription = 127;
} // namespace

com::HRESULT CreateComponentCategory(const com::CATID& catid, const char16_t* catDescription) {
    com::ICatRegister* pcr = nullptr;
    com::HRESULT hr = com::CoCreateInstance(com::CLSID_StdComponentCategoriesMgr, nullptr,
                                            com::CLSCTX_INPROC_SERVER, com::IID_ICatRegister,
                                            reinterpret_cast<void**>(&pcr));
    if (com::FAILED(hr))
        return hr;

    com::CATEGORYINFO catinfo;
    catinfo.catid = catid;
    catinfo.lcid = kEnglishUS;
    size_t length = 0;
    // At most 127 characters are copied, which leaves room for the terminator: a text of 200 is
    // cut to its first 127, with the zero at index 127. The text must not be null.
    while (length < kMaxDescription && catDescription[length] != 0)
        ++length;
    for (size_t k = 0; k < length; ++k)
        catinfo.szDescription[k] = catDescription[k];
    catinfo.szDescription[length] = 0;

    hr = pcr->RegisterCategories(1, &catinfo);
    pcr->Release();
    return hr;
}

com::HRESULT RegisterCLSIDInCategory(const com::CLSID& clsid, const com::CATID& catid) {
    com::ICatRegister* pcr = nullptr;
    com::HRESULT hr = com::CoCreateInstance(com::CLSID_StdComponentCategoriesMgr, nullptr,
                                            com::CLSCTX_INPROC_SERVER, com::IID_ICatRegister,
                                            reinterpret_cast<void**>(&pcr));
    if (com::SUCCEEDED(hr)) {
        com::CATID rgcatid[1] = {catid};
        hr = pcr->RegisterClassImplCategories(clsid, 1, rgcatid);
    }
    if (pcr != nullptr)
        pcr->Release();
    return hr;
}
