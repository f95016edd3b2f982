#pragma once

// Component-category helpers: enter a category, mark a class as implementing one.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

inline constexpr com::CATID CATID_SafeForScripting =
    com::GuidLiteral("{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
inline constexpr com::CATID CATID_SafeForInitializing =
    com::GuidLiteral("{7DD95802-9882-11CF-9FA9-00AA006C42C4}");

com::HRESULT CreateComponentCategory(const com::CATID& catid, const char16_t* catDescription);
com::HRESULT RegisterCLSIDInCategory(const com::CLSID& clsid, const com::CATID& catid);
