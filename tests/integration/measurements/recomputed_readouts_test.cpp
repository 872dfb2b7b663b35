// The read-outs against an independent re-computation: for a table of signal pairs the program
// takes one record, exports it with Export Data and shows its 26 read-outs; a numpy script
// (tests/measurements/recompute.py) computes the same values from the record, by the method
// docs/measurements.md describes, and counts how many agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "display/panel_scales.h"
#include "emulator/signal_source.h"
#include "program.h"
#include "support/emulator_rig.h"

namespace quarnix {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;

struct Pair {
    const char* ch1;
    int gain1;
    const char* ch2;
    int gain2;
};

// Gain rows 0 (1 V/div), 1 (0.5 V/div), 4 (50 mV/div); 100 kS/s.
constexpr Pair kPairs[] = {
    {"square:1k:2", 1, "sine:1k:2", 1},
    {"square:1k:2+noise:0.15", 0, "square:1k:2+noise:0.15", 1},
    {"square:1k:2+noise:0.4", 0, "square:1k:2+noise:0.4", 1},
    {"square:1k:2:0:10", 1, "square:1k:2:0:90", 1},
    {"square:2k:1:0.5:25", 1, "square:500:3:-0.5:75", 0},
    {"triangle:500:2", 1, "triangle:2k:4", 0},
    {"sine:1k:0.3", 0, "sine:1k:0.3", 4},
    {"sine:1k:9.5", 1, "sine:250:6", 0},
    {"sine:1k:40", 0, "sine:3k:2:0.5", 1},
    {"dc:0", 0, "dc:1", 1},
    {"noise:0.5", 0, "dc:-0.5+noise:0.05", 1},
    {"sine:30k:2", 1, "sine:40k:2", 1},
    {"sine:45k:2", 1, "square:30k:2", 1},
    {"square:5k:2", 1, "square:10k:2", 1},
    {"sine:5k:2", 1, "sine:10k:1", 1},
    {"triangle:1k:1.5", 1, "sine:2k:1.5+noise:0.1", 1},
    {"square:1k:0.2", 0, "square:1k:0.2", 4},
    {"sine:700:3", 0, "square:1300:3:0:30", 0},
};
constexpr int k100kSamples = 8;

// Writes one pair's record, read-outs and scales into `dir` as NAME.csv, NAME.txt, NAME.info.
void record(const Pair& pair, const std::filesystem::path& dir, const std::string& name) {
    emulator::InstrumentConfig config;
    config.inputs[0] = ProbeInput{*SignalSource::parse(pair.ch1), 1.0, true};
    config.inputs[1] = ProbeInput{*SignalSource::parse(pair.ch2), 1.0, true};
    test::EmulatorRig rig(std::move(config));
    Program& prog = rig.startUp();
    MainPanel& panel = prog.MainPanel;
    panel.AmpGain[1].setListIndex(pair.gain1);
    panel.AmpGain[2].setListIndex(pair.gain2);
    panel.TimeBase.setListIndex(k100kSamples);
    panel.MenuMeasurements->Click();
    panel.RunSingle.Select();
    panel.RunScan.Press();
    ASSERT_FALSE(panel.ScanRunning);
    prog.Measurements.UpdateValues.Press();
    rig.dialogs.ExpectSaveFile(FileChoice{(dir / (name + ".csv")).string()});
    panel.MenuExportData->Invoke();
    std::ofstream texts(dir / (name + ".txt"));
    for (int ch = 1; ch <= 2; ++ch)
        for (int row = 0; row < kMeasurementRows; ++row)
            texts << ch << ' ' << row << ' ' << prog.Measurements.ResultBox(row, ch).Text() << '\n';
    // The record as the program holds it, in display units to the last bit: a reference level that
    // falls exactly on a converter code compares with the samples as it does in the program (a
    // sample on a level ends a crossing but never starts one), which volts rounded to 15 digits
    // cannot show.
    std::ofstream units(dir / (name + ".units"));
    units.precision(17);
    for (int row = 1; row <= 800; ++row) units << prog.TraceData(row, 2) << ' ' << prog.TraceData(row, 4) << '\n';
    std::ofstream info(dir / (name + ".info"));
    info.precision(17);
    const double unitsPerCode = panel.FrontEnd.ScaleFactorY();
    info << "seconds_per_sample " << prog.SecondsPerSample << '\n' << "units_per_code " << unitsPerCode << '\n';
    for (int ch = 1; ch <= 2; ++ch)
        info << "volts_per_unit" << ch << ' ' << VoltsPerUnit(prog, ch) << '\n'
             << "gnd_pos" << ch << ' ' << panel.GetGndPos(ch) << '\n';
    info << "thresholds " << prog.Measurements.Trf_Thresholds.ListIndex() << '\n'
         << "sources " << pair.ch1 << ' ' << pair.ch2 << '\n';
}

TEST(RecomputedReadouts, AgreeWithTheMethodAsDocumented) {
    // The first Python 3 with numpy: the one on the PATH, else the distribution's.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (python.empty() && std::system((std::string(candidate) + " -c 'import numpy' >/dev/null 2>&1").c_str()) == 0)
            python = candidate;
    if (python.empty()) GTEST_SKIP() << "python3 with numpy needed";
    const auto dir = std::filesystem::temp_directory_path() / ("quarnix-readouts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    int index = 0;
    for (const Pair& pair : kPairs) record(pair, dir, "pair" + std::to_string(index++));
    const std::string script = std::string(QUARNIX_SOURCE_DIR) + "/tests/measurements/recompute.py";
    const std::string report = (dir / "report.txt").string();
    const int status =
        std::system((python + " '" + script + "' '" + dir.string() + "' > '" + report + "' 2>&1").c_str());
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(status, 0) << text;
    // The figures, for whoever runs the suite with --output-on-failure or -V.
    std::cout << text;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quarnix
