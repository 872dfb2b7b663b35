// The compensation record as it arrives from the instrument after command 10: the reply byte and
// 256 record bytes (shorter inputs are padded with zeros, longer ones bring trailing bytes), read,
// checked and applied to the correction tables as at start-up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_program.h"

namespace {

constexpr std::size_t kReplyBytes = 1 + 256;
constexpr std::size_t kLongestReply = 4 * kReplyBytes;

quarnix::fuzz::HeadlessProgram& headless() {
    static quarnix::fuzz::HeadlessProgram* program = [] {
        auto* p = new quarnix::fuzz::HeadlessProgram;
        p->prog.LevelCompensation.Load();
        p->prog.LevelCompensation.RestoreDefaults();
        p->port.Open("/nonexistent");
        return p;
    }();
    return *program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quarnix::fuzz::HeadlessProgram& h = headless();
    std::vector<std::uint8_t> reply(data, data + std::min(size, kLongestReply));
    if (reply.size() < kReplyBytes) reply.resize(kReplyBytes, 0);
    h.port.SetReply(10, std::move(reply));
    quarnix::LevelCompensation& comp = h.prog.LevelCompensation;
    comp.InitialLoad = true;
    const bool loaded = comp.LoadValues();
    comp.InitialLoad = false;
    // Every input is a whole record, so the link must survive and the load succeed.
    if (!loaded || h.prog.Link.LinkLost() || !h.port.IsOpen()) __builtin_trap();
    return 0;
}
