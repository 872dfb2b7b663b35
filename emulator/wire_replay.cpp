#include "emulator/wire_replay.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace quarnix::emulator {

namespace {

bool parseHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
        if (error != std::errc() || end != word.data() + word.size() || value > 255) return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return !bytes.empty();
}

}  // namespace

bool WireReplay::load(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::int64_t micros = 0;
        const auto [end, failure] = std::from_chars(line.data(), line.data() + line.size(), micros);
        const std::size_t at = static_cast<std::size_t>(end - line.data());
        if (failure != std::errc() || at + 1 >= line.size() || line[at] != ' ') {
            error = "line " + std::to_string(number) + " is not a wire recording line";
            return false;
        }
        const char direction = line[at + 1];
        if (direction != '>' && direction != '<') continue;  // opens, closes, discards, failures
        Step step{direction == '>', micros, {}, number};
        if (!parseHex(line.substr(at + 2), step.bytes)) {
            error = "line " + std::to_string(number) + " has no bytes in hexadecimal";
            return false;
        }
        m_steps.push_back(std::move(step));
    }
    if (m_steps.empty()) {
        error = "the recording holds no traffic";
        return false;
    }
    return true;
}

void WireReplay::completed(std::int64_t nowNs) {
    // Replies are timed from the host's bytes before them, as the instrument times them.
    if (m_steps[m_step].fromHost) {
        m_anchorNs = nowNs;
        m_anchorMicros = m_steps[m_step].atMicros;
    }
    ++m_step;
    m_matched = 0;
}

void WireReplay::receive(const std::vector<std::uint8_t>& bytes, std::int64_t nowNs) {
    if (!m_started) {
        m_started = true;
        m_anchorNs = nowNs;
        m_anchorMicros = m_steps.front().atMicros;
    }
    for (std::uint8_t byte : bytes) {
        // The host writes before replies recorded ahead of its bytes have gone (a Stop while a
        // roll stream flows, a host a little faster than the recording): they go now, first.
        while (!finished() && !m_steps[m_step].fromHost) {
            const Step& step = m_steps[m_step];
            m_early.insert(m_early.end(), step.bytes.begin(), step.bytes.end());
            completed(nowNs);
        }
        if (finished()) {
            ++m_surplus;
            ++m_hostOffset;
            continue;
        }
        const Step& current = m_steps[m_step];
        const std::uint8_t expected = current.bytes[m_matched];
        if (byte != expected && !m_mismatch) m_mismatch = Mismatch{m_hostOffset, expected, byte, current.line};
        ++m_hostOffset;
        if (++m_matched == current.bytes.size()) completed(nowNs);
    }
}

std::optional<std::int64_t> WireReplay::nextDueNs() const {
    if (!m_early.empty()) return m_anchorNs;
    if (!m_started || finished() || m_steps[m_step].fromHost) return std::nullopt;
    if (m_fast) return m_anchorNs;
    // A recording holds when the host read the bytes, which is after they came: a host that sleeps
    // through a reply's wire time reads at the moment it wakes (a probe 30 ms after its byte).
    // Sent half their delay earlier (at most kMostLeadNs), they are there when the host looks.
    const std::int64_t recorded = std::max<std::int64_t>(0, (m_steps[m_step].atMicros - m_anchorMicros) * 1000);
    return m_anchorNs + recorded - std::min(recorded / 2, kMostLeadNs);
}

std::vector<std::uint8_t> WireReplay::takeDue(std::int64_t nowNs) {
    std::vector<std::uint8_t> out;
    out.swap(m_early);
    while (true) {
        const auto due = nextDueNs();
        if (!due || *due > nowNs) return out;
        const Step& step = m_steps[m_step];
        out.insert(out.end(), step.bytes.begin(), step.bytes.end());
        completed(nowNs);
    }
}

}  // namespace quarnix::emulator
