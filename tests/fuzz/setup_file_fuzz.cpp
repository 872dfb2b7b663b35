// Setup files as a user might hand them to Load Setup: any bytes, parsed and applied to the
// controls of a running program. Each input starts from the same settings, so a finding replays.
// The plot is not redrawn after every value (it has tests of its own); everything else the
// controls do in reaction runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/setup_file.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quarnix::fuzz::HeadlessProgram headless;
    headless.prog.SuppressPlot = true;
    static const std::string initial = quarnix::SetupFile(headless.prog).SetupText();
    quarnix::SetupFile setup(headless.prog);
    setup.ApplySetupText(initial);
    setup.ApplySetupText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
