#pragma once

// The identifiers of the module's classes and automation types. Fixed once and never changed:
// hosts store them. The type library (resources/ORVEXLib.typelib) gives the same values, which
// a test checks.

#include "platform/com/Guid.h"

inline constexpr com::GUID LIBID_ORVEXLib =
    com::GuidLiteral("{5861CB68-1D45-4CF0-B974-14C4F56C21D0}");
inline constexpr com::IID IID__DOrvex = com::GuidLiteral("{541EAA92-6475-4C97-BD04-F780368DC767}");
inline constexpr com::IID IID__DOrvexEvents =
    com::GuidLiteral("{B0C8F198-7683-451A-B8C5-DD9347CC44DA}");
inline constexpr com::CLSID CLSID_Orvex =
    com::GuidLiteral("{4579AA3F-1CF1-4B27-805F-7AFEA132F00D}");
inline constexpr com::CLSID CLSID_OrvexPropPage =
    com::GuidLiteral("{662B7610-9F63-41F7-A92A-6D6481AAD3C0}");

inline constexpr uint16_t kOrvexLibMajor = 1;
inline constexpr uint16_t kOrvexLibMinor = 0;
