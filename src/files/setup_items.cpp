/*
 * Splits setup text into typed items in one forward pass, and converts single items into the
 * boolean or integer a control takes. Splitting reports no errors: an item that is neither a
 * marker nor a finite number stays text, and the conversions then refuse it with an empty result.
 */
#include "files/setup_items.h"

#include <charconv>
#include <cmath>

#include "util/number_format.h"

namespace quarnix {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

SetupItem classify(std::string_view raw) {
    SetupItem item;
    item.text = std::string(raw);
    if (raw == "#TRUE#" || raw == "#FALSE#") {
        item.kind = SetupItem::Kind::Boolean;
        item.boolean = raw == "#TRUE#";
        return item;
    }
    std::string_view digits = raw;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    // The number must use up the whole item: "12abc" parses as 12 but stops at the a, so it stays
    // text. from_chars also reads "inf" and "nan", hence the finite check.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (!digits.empty() && ec == std::errc{} && end == digits.data() + digits.size() && std::isfinite(value)) {
        item.kind = SetupItem::Kind::Number;
        item.number = value;
    }
    return item;
}

}  // namespace

std::vector<SetupItem> ReadSetupItems(std::string_view text) {
    std::vector<SetupItem> items;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        while (pos < n && (isBlank(text[pos]) || isLineEnd(text[pos]))) ++pos;
        if (pos >= n) break;
        if (text[pos] == '"') {
            const std::size_t close = text.find('"', pos + 1);
            // Without a closing quotation mark the item runs to the end of the text, line ends
            // included.
            const std::size_t stop = close == std::string_view::npos ? n : close;
            SetupItem item;
            item.text = std::string(text.substr(pos + 1, stop - pos - 1));
            items.push_back(std::move(item));
            // Whatever follows the closing quote up to the separator belongs to no item.
            pos = stop == n ? n : stop + 1;
            while (pos < n && text[pos] != ',' && !isLineEnd(text[pos])) ++pos;
        } else {
            std::size_t stop = pos;
            while (stop < n && text[stop] != ',' && !isLineEnd(text[stop])) ++stop;
            std::size_t last = stop;
            while (last > pos && isBlank(text[last - 1])) --last;
            items.push_back(classify(text.substr(pos, last - pos)));
            pos = stop;
        }
        // Takes one comma only, so "1,,2" yields an empty text item in the middle, while a comma
        // before a line end adds none.
        if (pos < n && text[pos] == ',') ++pos;
    }
    return items;
}

std::optional<bool> ItemToBoolean(const SetupItem& item) {
    switch (item.kind) {
        case SetupItem::Kind::Boolean:
            return item.boolean;
        case SetupItem::Kind::Number:
            return item.number != 0;
        case SetupItem::Kind::Text:
            break;
    }
    return std::nullopt;
}

std::optional<std::int32_t> ItemToInteger(const SetupItem& item, std::int32_t min, std::int32_t max) {
    if (item.kind == SetupItem::Kind::Boolean) return item.boolean ? -1 : 0;
    if (item.kind != SetupItem::Kind::Number) return std::nullopt;
    // Checked before rounding, because a huge double would not fit the 64-bit result. The margin
    // of 1 leaves the edge to the rounding: with max 32767, 32767.4 becomes 32767, but 32767.5
    // becomes 32768 and is refused below.
    if (item.number < static_cast<double>(min) - 1 || item.number > static_cast<double>(max) + 1) return std::nullopt;
    const std::int64_t value = RoundHalfEven(item.number);
    if (value < min || value > max) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace quarnix
