/*
 * Packs typed, numbered blobs into one byte container and reads them back out of a section of an
 * ELF file. A lookup goes from FindResource to SectionOf, which copies the section's bytes through
 * libelf, then to UnpackResources, which walks them with a Cursor, and ends at the first matching
 * type and id. Nothing is cached but the table of libelf functions, so each lookup opens and
 * parses the file again. Failures on the way come back as an empty optional, which LoadString
 * turns into an empty string.
 */
#include "platform/shell/ModuleResources.h"

#include "platform/shell/SystemLibrary.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <gelf.h>
#include <libelf.h>
#include <link.h>
#include <system_error>
#include <unistd.h>

namespace shell {

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'X', 'R', 'E', 'S', '1'};

// Appends the low `bytes` bytes of `value`, lowest first, whatever the machine's byte order:
// 0x0102 in two bytes becomes 02 01.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Reads forward through a span it does not own, so the bytes must outlive it. A read that does not
// fit returns nothing and leaves the position where it was.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::optional<uint32_t> Take(int width) {
        // `at_` never passes the end, so the subtraction cannot wrap, whereas adding a huge length
        // to `at_` could.
        if (bytes_.size() - at_ < size_t(width))
            return std::nullopt;
        uint32_t value = 0;
        // Mirrors Put: 02 01 gives 0x02 | 0x01 << 8 = 0x0102. The 32-bit result limits `width` to
        // 4.
        for (int i = 0; i < width; ++i)
            value |= uint32_t(bytes_[at_ + size_t(i)]) << (8 * i);
        at_ += size_t(width);
        return value;
    }
    std::optional<std::span<const uint8_t>> Bytes(size_t n) {
        if (bytes_.size() - at_ < n)
            return std::nullopt;
        auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// libelf, loaded when the first resource is read: a process that reads none (a render) does
// not load it, nor the zlib it brings.
struct LibelfApi {
    decltype(&elf_version) version = nullptr;
    decltype(&elf_begin) begin = nullptr;
    decltype(&elf_end) end = nullptr;
    decltype(&elf_kind) kind = nullptr;
    decltype(&elf_getshdrstrndx) getShdrStrndx = nullptr;
    decltype(&elf_nextscn) nextScn = nullptr;
    decltype(&elf_strptr) strPtr = nullptr;
    decltype(&elf_getdata) getData = nullptr;
    decltype(&gelf_getshdr) getShdr = nullptr;

    bool loaded = false; // every one of them found
};

// The table is filled once, by the first caller, and a failed load is remembered too, not retried.
// The pointers stay valid after `library` goes out of scope because SystemLibrary does not unload.
const LibelfApi& Libelf() {
    static const LibelfApi api = [] {
        LibelfApi found;
        SystemLibrary library("libelf.so.1");
        library.Resolve(found.version, "elf_version");
        library.Resolve(found.begin, "elf_begin");
        library.Resolve(found.end, "elf_end");
        library.Resolve(found.kind, "elf_kind");
        library.Resolve(found.getShdrStrndx, "elf_getshdrstrndx");
        library.Resolve(found.nextScn, "elf_nextscn");
        library.Resolve(found.strPtr, "elf_strptr");
        library.Resolve(found.getData, "elf_getdata");
        library.Resolve(found.getShdr, "gelf_getshdr");
        found.loaded = library.Complete();
        return found;
    }();
    return api;
}

// The bytes of the named section of an ELF file, or nothing.
std::optional<std::vector<uint8_t>> SectionOf(const std::string& path, const char* name) {
    const LibelfApi& lib = Libelf();
    // The `loaded` test must come first, since the pointers may be null otherwise. libelf requires
    // elf_version to be called before elf_begin.
    if (!lib.loaded || lib.version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    Elf* elf = lib.begin(fd, ELF_C_READ, nullptr);
    size_t names = 0;
    if (elf != nullptr && lib.kind(elf) == ELF_K_ELF && lib.getShdrStrndx(elf, &names) == 0) {
        // Passing null yields the first section; the walk stops once a section has given its
        // bytes.
        for (Elf_Scn* scn = lib.nextScn(elf, nullptr); scn != nullptr && !result;
             scn = lib.nextScn(elf, scn)) {
            GElf_Shdr header;
            if (lib.getShdr(scn, &header) == nullptr)
                continue;
            // Section headers hold only an offset into the string table whose section index is
            // `names`.
            const char* sectionName = lib.strPtr(elf, names, header.sh_name);
            // A SHT_NOBITS section has a size but no bytes in the file.
            if (sectionName == nullptr || std::strcmp(sectionName, name) != 0 ||
                header.sh_type == SHT_NOBITS)
                continue;
            Elf_Data* data = lib.getData(scn, nullptr);
            if (data != nullptr && data->d_buf != nullptr) {
                const auto* bytes = static_cast<const uint8_t*>(data->d_buf);
                // Copied, because the buffer belongs to `elf` and goes away with elf_end.
                result.emplace(bytes, bytes + data->d_size);
            }
        }
    }
    if (elf != nullptr)
        lib.end(elf);
    ::close(fd);
    return result;
}

} // namespace

// The records follow one another without padding: a single resource of 3 bytes gives 8 + 4 + (2 +
// 4 + 4) + 3 = 25 bytes.
std::vector<uint8_t> PackResources(const std::vector<Resource>& resources) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    Put(out, resources.size(), 4);
    for (const auto& r : resources) {
        Put(out, uint16_t(r.type), 2);
        Put(out, uint32_t(r.id), 4);
        Put(out, r.bytes.size(), 4);
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
    return out;
}

// All or nothing: one record that does not fit discards those already read. Bytes after the last
// counted record are ignored.
std::optional<std::vector<Resource>> UnpackResources(std::span<const uint8_t> container) {
    Cursor cursor(container);
    auto magic = cursor.Bytes(sizeof kMagic);
    if (!magic || std::memcmp(magic->data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    auto count = cursor.Take(4);
    if (!count)
        return std::nullopt;
    std::vector<Resource> resources;
    // The count is not used to reserve memory, so an inflated one just ends at the first record
    // that is missing.
    for (uint32_t i = 0; i < *count; ++i) {
        auto type = cursor.Take(2);
        auto id = cursor.Take(4);
        auto size = cursor.Take(4);
        // A missing size leaves `bytes` empty as well, so the test below covers all four reads.
        auto bytes = size ? cursor.Bytes(*size) : std::nullopt;
        if (!type || !id || !bytes)
            return std::nullopt;
        // The casts undo those of PackResources: id -1 is stored as FF FF FF FF and comes back as
        // -1. A type outside the enumeration is kept as its number.
        resources.push_back({ResourceType(*type), int32_t(*id),
                             std::vector<uint8_t>(bytes->begin(), bytes->end())});
    }
    return resources;
}

std::optional<std::vector<uint8_t>> FindResource(const std::string& modulePath, ResourceType type,
                                                 int32_t id) {
    auto section = SectionOf(modulePath, kResourceSection);
    if (!section)
        return std::nullopt;
    auto resources = UnpackResources(*section);
    if (!resources)
        return std::nullopt;
    // With duplicates the first in the container wins. The list is local, so its bytes can be
    // moved out.
    for (auto& r : *resources)
        if (r.type == type && r.id == id)
            return std::move(r.bytes);
    return std::nullopt;
}

// The bytes are taken as they are, and a missing resource looks the same as an empty one.
std::string LoadString(const std::string& modulePath, int32_t id) {
    auto bytes = FindResource(modulePath, ResourceType::String, id);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string ModuleFileName() {
    Dl_info info{};
    link_map* map = nullptr;
    // The function's own address identifies the module that contains it.
    if (dladdr1(reinterpret_cast<void*>(&ModuleFileName), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr)
        return {};
    // The program itself has no name in the link map, and the loader gives the name it was run
    // by instead, which a search of PATH leaves without its folder: the system knows its file.
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0') {
        std::error_code error;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            return program.string();
    }
    // Given a null buffer, realpath allocates the result, which has to be freed here.
    char* resolved = ::realpath(info.dli_fname, nullptr);
    if (resolved == nullptr)
        return info.dli_fname;
    std::string path = resolved;
    std::free(resolved);
    return path;
}

} // namespace shell
