/*
 * Turns a failed open into advice the user can act on, shown at most once for each path and
 * reason. Note stores the text Diagnosis builds, and TellNoted joins what has gathered since its
 * last call into one message, so a caller can note several devices in a loop and tell them
 * together.
 */
#include "link/connection_doctor.h"

#include <iostream>

namespace quarnix {

std::optional<std::string> ConnectionDoctor::Diagnosis(const SerialDevice& device, DeviceAccess access) {
    const std::string cannot = "Cannot open " + device.path + ": ";
    const std::string rule =
        std::string("The udev rule ") + kRuleName + " that comes with Quarnix II gives you access ";
    switch (access) {
        case DeviceAccess::PermissionDenied:
            return cannot + "permission denied. Your user may not use this device.\n" + rule +
                   "to the oscilloscope. Install it with\n    " + kInstallCommand +
                   "\nand plug the oscilloscope in again (an installed package has it in " + kPackagedRule +
                   " already). Or add yourself to the dialout group (sudo usermod -aG dialout $USER) and log "
                   "in again.";
        case DeviceAccess::Busy:
            return cannot +
                   "the device is busy: another program holds it, for example a modem manager or a second "
                   "Quarnix II. Close that program, or install the udev rule " +
                   kRuleName + ", which tells the modem manager to leave the oscilloscope alone:\n    " +
                   kInstallCommand + "\nThen plug the oscilloscope in again.";
        case DeviceAccess::NotSerial:
            return cannot +
                   "it is not a serial device. QUARNIX_DEVICE must name the oscilloscope's serial port, "
                   "for example /dev/ttyUSB0.";
        // Both cases end in the empty result, which makes Note return before it records anything.
        case DeviceAccess::Usable:
        case DeviceAccess::Missing:
            break;
    }
    return std::nullopt;
}

void ConnectionDoctor::Note(const SerialDevice& device, DeviceAccess access) {
    const std::optional<std::string> text = Diagnosis(device, access);
    // The text is tested first, so a usable or missing device never enters m_told. A path refused
    // twice with PermissionDenied is kept once, while a later Busy is a new pair and is told too.
    if (!text || !m_told.insert({device.path, access}).second) return;
    m_noted.push_back(*text);
}

bool ConnectionDoctor::TellNoted() {
    if (m_noted.empty()) return false;
    std::string text;
    for (const std::string& problem : m_noted) text += (text.empty() ? "" : "\n\n") + problem;
    // Emptied before the box is shown, so a call made while it is up finds nothing to repeat.
    m_noted.clear();
    std::cerr << "quarnix: " << text << std::endl;
    m_dialogs.MessageBox(text, MessageButtons::Ok, kTitle, MessageIcon::Warning);
    return true;
}

}  // namespace quarnix
