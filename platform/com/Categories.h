#pragma once

// The standard component category manager: a class of the component system itself, created
// in-process by its class id, that enters categories and the categories a class implements
// in the registry. Categories are kept under "Component Categories\{catid}" (the description
// as the value named by the locale in hex, "409"); a class's marks under
// "CLSID\{clsid}\Implemented Categories\{catid}".

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

namespace com {

using LCID = uint32_t;

inline constexpr CLSID CLSID_StdComponentCategoriesMgr =
    GuidLiteral("{0002E005-0000-0000-C000-000000000046}");
inline constexpr IID IID_ICatRegister = GuidLiteral("{0002E012-0000-0000-C000-000000000046}");

struct CATEGORYINFO {
    CATID catid;
    LCID lcid = 0;
    char16_t szDescription[128] = {}; // terminated
};

class ICatRegister : public IUnknown {
public:
    virtual HRESULT RegisterCategories(ULONG count, const CATEGORYINFO* categories) = 0;
    virtual HRESULT RegisterClassImplCategories(const CLSID& clsid, ULONG count,
                                                const CATID* categories) = 0;

protected:
    ~ICatRegister() = default;
};

// The manager's class object, for the component system's own lookup.
IUnknown* StandardCategoryManagerClass();

} // namespace com
