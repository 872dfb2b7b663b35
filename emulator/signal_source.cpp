/*
 * Parses textual signal descriptions into a list of terms and evaluates their sum.
 * SignalSource::parse cuts the text into terms, and parseTerm checks each one's fields and fills a
 * SignalTerm. volts then adds up the terms at a given time, and mean gives their constant part
 * without sampling. Cal and open terms carry no voltage in either sum; calTermCount tells a caller
 * how many cal terms there are.
 */
#include "emulator/signal_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "emulator/hash_noise.h"

namespace quarnix::emulator {
namespace {

// With a suffix allowed, "1k" gives 1000 and "2.5M" gives 2500000. Only the frequency field
// permits this, so "dc:1k" is refused.
std::optional<double> parseNumber(std::string_view text, bool allowSuffix) {
    if (text.empty()) return std::nullopt;
    // strtod needs a terminated string, which a view into a longer text is not.
    std::string s(text);
    double scale = 1.0;
    if (allowSuffix && (s.back() == 'k' || s.back() == 'M')) {
        scale = s.back() == 'k' ? 1e3 : 1e6;
        s.pop_back();
    }
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    // The empty check catches a lone "k", which has nothing left once its suffix is removed.
    // Infinity and NaN are refused because comparisons alone would let some of them through.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value * scale;
}

std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = text.find(':', start);
        // For the last field colon is npos, and substr cuts the oversized length at the end of the
        // text. An empty text thus still yields one empty field, which lets parseTerm read
        // fields[0] without a check.
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) return fields;
        start = colon + 1;
    }
}

std::optional<SignalTerm> parseTerm(std::string_view text) {
    auto fields = splitFields(text);
    std::string_view kind = fields[0];
    SignalTerm term;
    // There is no bounds check on i, so each call has to follow a test of the field count.
    auto number = [&](std::size_t i, bool suffix) { return parseNumber(fields[i], suffix); };
    if ((kind == "cal" || kind == "open") && fields.size() == 1) {
        term.kind = kind == "cal" ? SignalTerm::Kind::Cal : SignalTerm::Kind::Open;
        return term;
    }
    if ((kind == "dc" || kind == "noise") && fields.size() == 2) {
        auto value = number(1, false);
        if (!value || (kind == "noise" && *value < 0)) return std::nullopt;
        term.kind = kind == "dc" ? SignalTerm::Kind::Dc : SignalTerm::Kind::Noise;
        // The meaning of amplitude depends on the kind: the level for dc, the multiplier of the
        // random value for noise, and the peak-to-peak voltage for periodic signals.
        term.amplitude = *value;
        return term;
    }
    // Only square takes a fifth field, the duty. A cal, open, dc or noise term with the wrong
    // number of fields also gets this far and is refused by the final else.
    std::size_t maxFields = kind == "square" ? 5 : 4;
    if (kind == "sine")
        term.kind = SignalTerm::Kind::Sine;
    else if (kind == "square")
        term.kind = SignalTerm::Kind::Square;
    else if (kind == "triangle")
        term.kind = SignalTerm::Kind::Triangle;
    else
        return std::nullopt;
    if (fields.size() < 3 || fields.size() > maxFields) return std::nullopt;
    auto frequency = number(1, true);
    auto vpp = number(2, false);
    if (!frequency || *frequency <= 0 || !vpp || *vpp < 0) return std::nullopt;
    term.frequency = *frequency;
    term.amplitude = *vpp;
    if (fields.size() >= 4) {
        auto offset = number(3, false);
        if (!offset) return std::nullopt;
        term.offset = *offset;
    }
    if (fields.size() == 5) {
        auto duty = number(4, false);
        if (!duty || *duty <= 0 || *duty >= 100) return std::nullopt;
        // Percent becomes a fraction of the period, so 25 is stored as 0.25. The ends 0 and 100
        // are excluded, as the signal would never switch.
        term.duty = *duty / 100.0;
    }
    return term;
}

double periodicTerm(const SignalTerm& term, double t) {
    double cycles = term.frequency * t;
    // Subtracting the floor keeps the phase from 0 up to 1 for negative times too: -0.25 cycles
    // gives 0.75.
    double phase = cycles - std::floor(cycles);
    double half = term.amplitude / 2.0;
    switch (term.kind) {
        case SignalTerm::Kind::Sine:
            return term.offset + half * std::sin(2.0 * std::numbers::pi * phase);
        case SignalTerm::Kind::Square:
            return term.offset + (phase < term.duty ? half : -half);
        case SignalTerm::Kind::Triangle:
            // With 2 V peak to peak, half is 1: the line rises from -1 at phase 0 to 1 at phase
            // 0.5, then falls through 0 at phase 0.75.
            return term.offset + (phase < 0.5 ? -half + 4.0 * half * phase : 3.0 * half - 4.0 * half * phase);
        default:
            return 0.0;
    }
}

}  // namespace

// "sine:1k:2+dc:0.5" becomes two terms. One bad term refuses the whole text, and so does an empty
// text.
std::optional<SignalSource> SignalSource::parse(std::string_view text) {
    std::vector<SignalTerm> terms;
    std::size_t start = 0;
    // A '+' separates sources only where a new source name begins, so "1e+3" stays a number.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character so that the final term is cut off like
        // the others. A trailing '+' does not split; it stays in the term and makes it fail.
        bool split = i == text.size() ||
                     (text[i] == '+' && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1])));
        if (!split) continue;
        auto term = parseTerm(text.substr(start, i - start));
        if (!term) return std::nullopt;
        terms.push_back(*term);
        start = i + 1;
    }
    SignalSource source(std::move(terms));
    // Nothing attached cannot be added to a signal.
    if (source.terms().size() > 1 && std::any_of(source.terms().begin(), source.terms().end(),
                                                 [](const SignalTerm& t) { return t.kind == SignalTerm::Kind::Open; }))
        return std::nullopt;
    return source;
}

SignalSource SignalSource::sine(double frequency, double vpp, double offset) {
    return SignalSource({SignalTerm{SignalTerm::Kind::Sine, frequency, vpp, offset, 0.5}});
}

SignalSource SignalSource::square(double frequency, double vpp, double offset, double duty) {
    return SignalSource({SignalTerm{SignalTerm::Kind::Square, frequency, vpp, offset, duty}});
}

SignalSource SignalSource::dc(double volts) {
    return SignalSource({SignalTerm{SignalTerm::Kind::Dc, 0.0, volts, 0.0, 0.5}});
}

SignalSource SignalSource::cal() { return SignalSource({SignalTerm{SignalTerm::Kind::Cal, 0.0, 0.0, 0.0, 0.5}}); }

SignalSource SignalSource::open() { return SignalSource({SignalTerm{SignalTerm::Kind::Open, 0.0, 0.0, 0.0, 0.5}}); }

SignalSource SignalSource::operator+(const SignalSource& other) const {
    std::vector<SignalTerm> terms = m_terms;
    terms.insert(terms.end(), other.m_terms.begin(), other.m_terms.end());
    return SignalSource(std::move(terms));
}

// The time drives only the periodic terms; the random value of a noise term is derived from key
// instead.
double SignalSource::volts(double t, std::uint64_t key) const {
    double sum = 0.0;
    std::uint64_t index = 0;
    for (const auto& term : m_terms) {
        // Counts every term, not just noise, so that two noise terms in one source get different
        // keys. Reordering the terms therefore changes the noise.
        ++index;
        switch (term.kind) {
            case SignalTerm::Kind::Dc:
                sum += term.amplitude;
                break;
            case SignalTerm::Kind::Noise:
                sum += term.amplitude * gaussianFromKey(mixBits(key + index));
                break;
            case SignalTerm::Kind::Cal:
            case SignalTerm::Kind::Open:
                break;
            default:
                sum += periodicTerm(term, t);
        }
    }
    return sum;
}

double SignalSource::mean() const {
    double sum = 0.0;
    for (const auto& term : m_terms) {
        switch (term.kind) {
            case SignalTerm::Kind::Dc:
                sum += term.amplitude;
                break;
            case SignalTerm::Kind::Square:
                // The high part lasts duty of the period and the low part the rest. For 2 V peak
                // to peak at duty 0.25 this adds 2 * (0.25 - 0.5) = -0.5 V to the offset.
                sum += term.offset + term.amplitude * (term.duty - 0.5);
                break;
            case SignalTerm::Kind::Sine:
            case SignalTerm::Kind::Triangle:
                sum += term.offset;
                break;
            default:
                break;
        }
    }
    return sum;
}

int SignalSource::calTermCount() const {
    int count = 0;
    for (const auto& term : m_terms) count += term.kind == SignalTerm::Kind::Cal ? 1 : 0;
    return count;
}

}  // namespace quarnix::emulator
