/*
 * Builds a simulated USB-serial bridge out of a umockdev test bed and, when asked to, a
 * pseudo-terminal. The process first re-executes itself with the preload library, since the tree
 * works only with that loaded. Plugging turns a bridge into one textual description of four nested
 * devices, and unplugging takes the same four apart from the inside out. Both derive their paths
 * from a per-tty USB index, and a map of master descriptors links a held node to the code that
 * drains or closes it.
 */
#include "support/fake_devices/fake_device_tree.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quarnix::test {

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kTriedVariable[] = "QUARNIX_UMOCKDEV_TRIED";

std::string hex4(std::uint16_t value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04x", value);
    return text.data();
}

// Loaded at start-up through LD_PRELOAD, as it must be to see every file access.
bool preloadLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so this tests
    // without loading. The handle still counts as a reference, hence the dlclose.
    void* library = dlopen(kPreload, RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr) dlclose(library);
    return library != nullptr;
}

}  // namespace

void FakeDeviceTree::RunInsideUmockdev(char** argv) {
    // The variable survives the exec, so a second run that still lacks the library returns here
    // instead of restarting forever.
    if (preloadLoaded() || getenv(kTriedVariable) != nullptr) return;
    // A trial load shows whether the library can be found at all; if not, the program carries on
    // and Unavailable gives the reason.
    void* library = dlopen(kPreload, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return;
    dlclose(library);
    setenv(kTriedVariable, "1", 1);
    const char* previous = getenv("LD_PRELOAD");
    // An earlier preload list is kept behind ours: "a.so" becomes "libumockdev-preload.so.0:a.so".
    const std::string preload = previous != nullptr && *previous ? std::string(kPreload) + ":" + previous : kPreload;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // Returns only on failure; the caller then simply continues in the old process.
    execv("/proc/self/exe", argv);
}

std::string FakeDeviceTree::Unavailable() {
    if (preloadLoaded()) return {};
    if (getenv(kTriedVariable) != nullptr) return std::string("umockdev's ") + kPreload + " did not load";
    return std::string("umockdev's ") + kPreload + " is not installed (scripts/setup installs umockdev)";
}

// Blocks of ten, from 100 to 30090: process 4321 gives 100 + 10 * 1321 = 13310, and process 4322
// starts at 13320.
int FakeDeviceTree::TtyNumberBase() { return 100 + 10 * static_cast<int>(getpid() % 3000); }

FakeDeviceTree::FakeDeviceTree() {
    m_testbed = umockdev_testbed_new();
    if (m_testbed == nullptr) throw std::runtime_error("umockdev could not make a test bed");
    gchar* root = umockdev_testbed_get_root_dir(m_testbed);
    m_root = root;
    g_free(root);
    ::mkdir((m_root + "/dev").c_str(), 0755);
}

FakeDeviceTree::~FakeDeviceTree() {
    for (const auto& [tty, master] : m_masters) ::close(master);
    g_object_unref(m_testbed);
}

// A pseudo-terminal of our own behind the node, so that a bridge plugged in again gets a fresh one.
void FakeDeviceTree::makeNode(const std::string& tty) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("no pseudo-terminal");
    // The name has to be asked for while the slave is open. The master alone then keeps the
    // terminal alive, and its non-blocking mode lets TakeWritten stop when nothing is left.
    const std::string slavePath = ::ttyname(slave);
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_masters[tty] = master;
    ::unlink(NodeFile(tty).c_str());
    // symlink refuses an existing name, so a leftover node is unlinked first.
    if (::symlink(slavePath.c_str(), NodeFile(tty).c_str()) != 0) throw std::runtime_error("no node for " + tty);
}

// Throws std::out_of_range for a tty that was never plugged in. Unplug keeps the index, so a
// bridge plugged in again returns to the same path.
std::string FakeDeviceTree::usbPath(const std::string& tty) const {
    return "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(m_usbIndex.at(tty));
}

void FakeDeviceTree::Plug(const Bridge& bridge, bool ownNode) {
    if (!m_usbIndex.count(bridge.tty)) m_usbIndex[bridge.tty] = m_nextUsb++;
    const std::string usb = usbPath(bridge.tty);
    // The interface repeats the last path component: ".../usb1/1-2" gives ".../usb1/1-2/1-2:1.0".
    const std::string iface = usb + "/" + usb.substr(usb.rfind('/') + 1) + ":1.0";
    const std::string serialDevice = iface + "/" + bridge.tty;
    const std::string vid = hex4(bridge.vendorId);
    const std::string pid = hex4(bridge.productId);
    // "ttyUSB3" gives 3. A name without a digit throws here, before a node is made.
    const int minor = std::stoi(bridge.tty.substr(bridge.tty.find_first_of("0123456789")));
    // P starts a device, E is a udev property, A a sysfs attribute, and a blank line ends the
    // device. Parents come before their children.
    std::string text = "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nA: idVendor=" + vid +
                       "\nA: idProduct=" + pid + "\nA: product=" + bridge.product + "\nA: manufacturer=Bridge Maker\n";
    if (!bridge.serial.empty()) text += "A: serial=" + bridge.serial + "\n";
    text += "\nP: " + iface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=" + bridge.driver +
            "\nA: bInterfaceNumber=00\n\n";
    text += "P: " + serialDevice + "\nE: SUBSYSTEM=usb-serial\nE: DRIVER=" + bridge.driver + "\nA: port_number=0\n";
    // With another driver the file does not exist, and LatencyTimer returns nullopt.
    if (bridge.driver == "ftdi_sio") text += "A: latency_timer=16\n";
    text += "\nP: " + serialDevice + "/tty/" + bridge.tty + "\n";
    // The node must exist before the bridge is announced, or a listener could try to open it too
    // early.
    if (ownNode) makeNode(bridge.tty);
    text += "E: DEVNAME=/dev/" + bridge.tty + "\nE: SUBSYSTEM=tty\nE: MAJOR=188\nE: MINOR=" + std::to_string(minor) +
            "\nE: ID_VENDOR_ID=" + vid + "\nE: ID_MODEL_ID=" + pid +
            "\nE: ID_BUS=usb\nE: ID_USB_DRIVER=" + bridge.driver + "\n";
    if (!bridge.serial.empty()) text += "E: ID_SERIAL_SHORT=" + bridge.serial + "\n";
    text += "A: dev=188:" + std::to_string(minor) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, text.c_str(), &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev refused the bridge: " + message);
    }
}

void FakeDeviceTree::Announce(const std::string& tty, const char* action) {
    const std::string usb = usbPath(tty);
    const std::string ttyPath = "/sys" + usb + "/" + usb.substr(usb.rfind('/') + 1) + ":1.0/" + tty + "/tty/" + tty;
    umockdev_testbed_uevent(m_testbed, ttyPath.c_str(), action);
}

void FakeDeviceTree::Unplug(const std::string& tty) {
    // Sent before the directories it refers to are deleted.
    Announce(tty, "remove");
    // Child first: each takes its own links in /sys/bus and /sys/class with it.
    const std::string usb = "/sys" + usbPath(tty);
    const std::string iface = usb + "/" + usb.substr(usb.rfind('/') + 1) + ":1.0";
    for (const std::string& device : {iface + "/" + tty + "/tty/" + tty, iface + "/" + tty, iface, usb})
        umockdev_testbed_remove_device(m_testbed, device.c_str());
    ::unlink(NodeFile(tty).c_str());
    // Nodes served by others have no entry. Closing the master hangs up the terminal for a program
    // that still has it open.
    if (auto master = m_masters.find(tty); master != m_masters.end()) {
        ::close(master->second);
        // Without this the destructor would close the same descriptor number again, which may by
        // then belong to something else.
        m_masters.erase(master);
    }
}

std::size_t FakeDeviceTree::TakeWritten(const std::string& tty) {
    auto master = m_masters.find(tty);
    if (master == m_masters.end()) return 0;
    std::size_t total = 0;
    std::array<char, 4096> buffer{};
    // Ends on the first read without data: EAGAIN once drained, or EIO when nobody has the slave
    // open.
    for (ssize_t n; (n = ::read(master->second, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(n);
    return total;
}

std::optional<int> FakeDeviceTree::LatencyTimer(const std::string& tty) const {
    const std::string usb = usbPath(tty);
    std::ifstream file(m_root + "/sys" + usb + "/" + usb.substr(usb.rfind('/') + 1) + ":1.0/" + tty + "/latency_timer");
    int value = -1;
    if (!(file >> value)) return std::nullopt;
    return value;
}

}  // namespace quarnix::test
