#pragma once

#include <cstdint>

// The scalar types of the automation world, with the widths the control's record relies on.
using BOOL = int;           // 0 or 1
using LONG = int32_t;       // a 32-bit "long", whatever the compiler's long is
using OLE_COLOR = uint32_t; // 0x00BBGGRR, or 0x80000000 | system-colour index
using DISPID = int32_t;
using VARIANT_BOOL = int16_t; // TRUE is -1

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

namespace framework {

constexpr VARIANT_BOOL kVariantTrue = -1;
constexpr VARIANT_BOOL kVariantFalse = 0;

constexpr LONG kReadyStateComplete = 4;
constexpr DISPID kDispidReadyStateChange = -609;

} // namespace framework
