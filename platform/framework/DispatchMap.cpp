/*
 * Finds dispatch entries by id or name with a linear search, so the first one added wins; null
 * means no match.
 */
#include "platform/framework/DispatchMap.h"

#include <strings.h>

namespace framework {

const DispatchEntry* DispatchMap::Find(DISPID id) const {
    for (const auto& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

const DispatchEntry* DispatchMap::Find(std::string_view name) const {
    // The size test keeps "Cap" from matching an entry named "Caption".
    for (const auto& e : entries_)
        if (e.name.size() == name.size() &&
            strncasecmp(e.name.c_str(), name.data(), name.size()) == 0)
            return &e;
    return nullptr;
}

} // namespace framework
