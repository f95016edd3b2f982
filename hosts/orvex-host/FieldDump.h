#pragma once

// The control record's fields by name, for `dump`: one JSON object on one line, BOOL as 0/1,
// arrays as JSON arrays, floats with 9 significant digits and doubles with 17.

#include "control/OrvexCtrl.h"
#include "hosts/orvex-host/JsonWriter.h"

#include <string>
#include <vector>

namespace host {

bool IsFieldName(const std::string& name);

// Writes the named fields (all of them when `names` is empty) into an open JSON object.
void WriteFields(const COrvexCtrl& ctrl, const std::vector<std::string>& names, JsonWriter& json);

} // namespace host
