#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "emulator/instrument.h"
#include "emulator/wire_pacer.h"
#include "link/quarnix_startup.h"
#include "program.h"
#include "support/emulated_port.h"
#include "support/fake_device_finder.h"
#include "support/memory_settings.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_event_queue.h"
#include "support/scripted_port.h"
#include "support/virtual_clock.h"

namespace quarnix::test {

// A Program built on the test doubles: virtual clock, scripted events and dialogs, in-memory
// settings, a fake device list and a serial port: a ScriptedPort, or the in-process emulator.
//
//   ProgramRig rig{emulator::InstrumentConfig{}};   // emulated unit, named like QUARNIX_DEVICE
//   Program& prog = rig.startUp();                   // start-up done, main window shown
//
// Script the dialogs (and change the devices) before prog() or startUp() when a test needs to.
class ProgramRig {
public:
    static constexpr char kEmulatedDevice[] = "/dev/pts/3";
    static constexpr int kEmulatedPortNo = 1000;

    ProgramRig() : m_scripted(std::make_unique<ScriptedPort>(clock)) {}
    // The in-process emulated unit, listed as the device QUARNIX_DEVICE names. Waits jump to the
    // next byte the unit sends; a wait with nothing coming fails the test after 30 s virtual time.
    explicit ProgramRig(emulator::InstrumentConfig config, emulator::WireTiming timing = emulator::WireTiming{})
        : m_emulated(std::make_unique<EmulatedPort>(clock, std::move(config), timing)) {
        devices.AddDevice(SerialDevice{kEmulatedDevice, kEmulatedPortNo, false}, std::nullopt);
        events.SetNextEventHint([this] { return m_emulated->NextEventNanoseconds(); });
        events.AddSource([this] { m_emulated->DeliverEvents(); });
        events.SetHangLimitSeconds(30);
    }
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    ~ProgramRig() {
        m_prog.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataFolder, ec);
    }

    // The program's data folder (its XDG data home, for the calibration backups): a fresh
    // temporary folder, never the user's.
    const std::string dataFolder = freshDataFolder();
    VirtualClock clock;
    ScriptedEventQueue events{clock};
    ScriptedDialogs dialogs;
    MemorySettings settings;
    FakeDeviceFinder devices;
    // Set before prog() for a program that can make pictures of its plot.
    PictureEncoder* pictures = nullptr;

    // Null unless the rig was built that way.
    ScriptedPort* scriptedPort() { return m_scripted.get(); }
    EmulatedPort* emulatedPort() { return m_emulated.get(); }
    SerialPort& port() { return m_emulated ? static_cast<SerialPort&>(*m_emulated) : *m_scripted; }

    Program& prog() {
        if (!m_prog)
            m_prog = std::make_unique<Program>(
                Platform{port(), devices, settings, clock, events, dialogs, pictures, nullptr, dataFolder});
        return *m_prog;
    }
    // Runs the whole start-up sequence and returns the program with its main window shown.
    Program& startUp() {
        Program& program = prog();
        Quarnix_Startup(program).Main();
        return program;
    }

private:
    static std::string freshDataFolder() {
        static std::atomic<int> count{0};
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("quarnix-data-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::remove_all(folder);
        return folder.string();
    }

    std::unique_ptr<ScriptedPort> m_scripted;
    std::unique_ptr<EmulatedPort> m_emulated;
    std::unique_ptr<Program> m_prog;
};

}  // namespace quarnix::test
