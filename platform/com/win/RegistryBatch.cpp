// Batches of registry changes on Windows: the system registry takes each change as it is made
// and keeps it consistent itself, so a batch holds nothing and its commit has nothing left to
// write.
#include "platform/com/Registry.h"

namespace com {

RegistryBatch::RegistryBatch() = default;

RegistryBatch::~RegistryBatch() = default;

long RegistryBatch::Commit() {
    return ERROR_SUCCESS;
}

} // namespace com
