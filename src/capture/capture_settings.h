#pragma once

#include <optional>
#include <string>

#include "capture/capture_options.h"

namespace quarnix {

class Program;

// Puts a capture's settings on the main window's controls, through the same setters a user's
// clicks reach, so the window's own reactions (lists rebuilt for a probe, the mode's time bases)
// run and the acquisition sends what a user's settings would send. The setup file comes first,
// then each direct option over it.
class CaptureSettings {
public:
    explicit CaptureSettings(Program& prog) : m_prog(prog) {}

    struct Problem {
        // A setup file that cannot be read or loaded is a file failure; a value the instrument
        // has no setting for is a usage error.
        bool usage = true;
        std::string text;
    };
    std::optional<Problem> Apply(const CaptureOptions& options);

private:
    std::optional<Problem> applySetupFile(const std::string& path);
    std::optional<Problem> applyChannel(int channel, const CaptureOptions::Channel& wanted);
    std::optional<Problem> applyTimeBase(double secondsPerDiv);
    std::optional<Problem> applyAverage(int records);
    std::optional<Problem> applyTrigger(const CaptureOptions::Trigger& trigger);

    Program& m_prog;
};

}  // namespace quarnix
