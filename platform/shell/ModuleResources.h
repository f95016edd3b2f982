#pragma once

// A module's resources: typed, numbered blobs carried inside the module file (strings, the
// toolbox bitmap, the version block, dialog templates, the type library). They are read from
// the file, so a host can read a module's resources without loading it.
//
// The resources travel as one container in the module's section kResourceSection:
//   "ORVXRES1", u32 count, then per resource: u16 type, i32 id, u32 size, size bytes
// (little-endian). Reading is bounded by the container: a truncated or lying one gives nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace shell {

enum class ResourceType : uint16_t {
    Bitmap = 2,
    Dialog = 5,
    String = 6,
    Version = 16,
    TypeLib = 0x100,
    Registration = 0x101,
};

struct Resource {
    ResourceType type;
    int32_t id;
    std::vector<uint8_t> bytes;
};

inline constexpr const char* kResourceSection = ".orvex.resources";

std::vector<uint8_t> PackResources(const std::vector<Resource>& resources);
std::optional<std::vector<Resource>> UnpackResources(std::span<const uint8_t> container);

// Resource `id` of `type` in the module file at `modulePath`, or nothing.
std::optional<std::vector<uint8_t>> FindResource(const std::string& modulePath, ResourceType type,
                                                 int32_t id);
// String resource `id`, or "" when the module has none.
std::string LoadString(const std::string& modulePath, int32_t id);

// The absolute path of the module file whose code calls this (the running program, or the
// shared module it was linked into).
std::string ModuleFileName();

} // namespace shell
