/*
 * Turns the reason a device cannot be opened into advice and holds it until it is told. Note gets
 * the text from Diagnosis and queues it unless that path and reason were queued before; TellNoted
 * moves the queue to standard error and the findings, then runs FindingsChanged. ClearFindings
 * empties the queue, the findings and the record of told pairs together.
 */
#include "link/connection_doctor.h"

#include <iostream>

namespace quarnix {

namespace {

// Process 812 with program "term" gives "process 812 (term)"; an empty program name leaves out the
// brackets.
std::string holderText(const DeviceLock& lock) {
    std::string holder = "process " + std::to_string(lock.pid);
    if (!lock.program.empty()) holder += " (" + lock.program + ")";
    return holder;
}

// Why a device is busy when a lock file claims it: who holds it, or that its holder is gone.
std::string lockedText(const std::string& cannot, const DeviceLock& lock) {
    const std::string remove = std::string(lock.ownedByUs ? "rm " : "sudo rm ") + lock.lockFile;
    // Tested before stale and before the kill advice below: a pid of 0 must not reach that text,
    // since "kill 0" signals the caller's whole process group.
    if (lock.pid == 0) {
        return cannot + "its lock file " + lock.lockFile +
               " names no process. If no other program uses the device, remove it with\n    " + remove +
               "\nQuarnix II then connects by itself.";
    }
    if (lock.stale) {
        return cannot + "its lock file " + lock.lockFile + " was left by process " + std::to_string(lock.pid) +
               ", which is no longer running. Remove it with\n    " + remove + "\nQuarnix II then connects by itself.";
    }
    return cannot + "the device is busy: " + holderText(lock) + " holds its lock file " + lock.lockFile +
           ". Close that program (or end it with kill " + std::to_string(lock.pid) +
           "); Quarnix II connects by itself once the device is free.";
}

}  // namespace

std::optional<std::string> ConnectionDoctor::Diagnosis(const SerialDevice& device, DeviceAccess access) {
    // Without a lock, a Busy device gets the general text about another program instead of a named
    // holder.
    return Diagnosis(device, access, std::nullopt, UdevRuleFix{});
}

std::optional<std::string> ConnectionDoctor::Diagnosis(const SerialDevice& device, DeviceAccess access,
                                                       const std::optional<DeviceLock>& lock, const UdevRuleFix& fix) {
    const std::string cannot = "Cannot open " + device.path + ": ";
    const std::string rule =
        std::string("The udev rule ") + kRuleName + " that comes with Quarnix II gives you access ";
    switch (access) {
        case DeviceAccess::PermissionDenied:
            return cannot + "permission denied. Your user may not use this device.\n" + rule + "to the oscilloscope. " +
                   UdevRuleInstruction(fix) +
                   "\nOr add yourself to the dialout group (sudo usermod -aG dialout $USER) and log in again.";
        case DeviceAccess::Busy:
            // The lock matters for this reason only; the other cases ignore it.
            if (lock) return lockedText(cannot, *lock);
            return cannot +
                   "the device is busy: another program holds it, for example a modem manager or a second "
                   "Quarnix II. Close that program, or use the udev rule " +
                   kRuleName + ", which tells the modem manager to leave the oscilloscope alone. " +
                   UdevRuleInstruction(fix);
        case DeviceAccess::NotSerial:
            return cannot +
                   "it is not a serial device. QUARNIX_DEVICE must name the oscilloscope's serial port, "
                   "for example /dev/ttyUSB0.";
        case DeviceAccess::Missing:
            // A bridge that went away between listing and opening needs no word; a path the user
            // named does.
            if (!device.isUsbBridge) return device.path + " does not exist.";
            break;
        case DeviceAccess::Usable:
            break;
    }
    // Reached for a usable device and for a USB bridge that has gone; Note takes the empty result
    // as nothing to tell.
    return std::nullopt;
}

void ConnectionDoctor::Note(const SerialDevice& device, DeviceAccess access, const std::optional<DeviceLock>& lock) {
    const std::optional<std::string> text = Diagnosis(device, access, lock, m_ruleFix);
    // The test order matters: a device without a text is not entered in m_told. The key is path
    // and reason, not the wording, so a busy device whose lock passes from process 812 to 900 is
    // not queued a second time.
    if (!text || !m_told.insert({device.path, access}).second) return;
    m_noted.push_back(*text);
}

bool ConnectionDoctor::TellNoted() {
    if (m_noted.empty()) return false;
    for (const std::string& problem : m_noted) {
        std::cerr << "quarnix: " << problem << std::endl;
        m_findings.push_back(problem);
    }
    m_noted.clear();
    // Runs after both lists are up to date, so a handler that reads Findings sees the new entries.
    if (FindingsChanged) FindingsChanged();
    return true;
}

void ConnectionDoctor::ClearFindings() {
    // Taken before the clearing. Problems noted but not yet told do not count, as Findings never
    // showed them.
    const bool changed = !m_findings.empty();
    m_findings.clear();
    m_noted.clear();
    // Told again should it happen again: after a connection it is news.
    m_told.clear();
    if (changed && FindingsChanged) FindingsChanged();
}

}  // namespace quarnix
