#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnix {

// One item of a setup file as the reader sees it: a quoted text, #TRUE# / #FALSE#, a number, or
// an unquoted text that is none of these.
struct SetupItem {
    enum class Kind { Text, Boolean, Number };
    Kind kind = Kind::Text;
    std::string text;  // the item as written, quotes removed
    bool boolean = false;
    double number = 0;
};

// Splits the file into items: separated by commas or line ends, surrounded by blanks; a quoted
// item ends at its closing quotation mark. Numbers use a period, whatever the locale.
std::vector<SetupItem> ReadSetupItems(std::string_view text);

// Conversions of an item for a value line; nothing when the item has the wrong type or the
// value does not fit. Numbers round half to even; a number counts as true when non-zero.
std::optional<bool> ItemToBoolean(const SetupItem& item);
std::optional<std::int32_t> ItemToInteger(const SetupItem& item, std::int32_t min, std::int32_t max);

}  // namespace quarnix
