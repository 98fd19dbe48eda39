#pragma once

// The text format of localized string tables: `"key" = "value";` entries with /* */ and //
// comments, in UTF-8 or in UTF-16 with a byte-order mark.

#include <map>
#include <string>
#include <string_view>

namespace zr::cf {

using StringsTable = std::map<std::u16string, std::u16string>;

// Parses a whole table; false (and an empty table) on any syntax or encoding error.
bool parseStringsTable(std::string_view bytes, StringsTable& out);

} // namespace zr::cf
