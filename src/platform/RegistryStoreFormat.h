#pragma once

#include "platform/RegistryBackend.h"

#include <map>
#include <string>

// The text form of a file-backed key: one line per value,
// "<name>=<type>:<data>", with backslash escapes for line breaks, "=", the
// backslash itself and other control bytes. Lines that do not parse are
// dropped; a value whose data does not fit its type reads back as Other.
namespace registry {

using ValueMap = std::map<std::string, Value>;

std::string FormatStore(const ValueMap &values);
ValueMap ParseStore(const std::string &text);

} // namespace registry
