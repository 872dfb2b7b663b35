#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct _UMockdevTestbed;

namespace quarnix::test {

// A faked device database (umockdev): USB-serial bridges described in sysfs and udev as the
// kernel shows them, each /dev node a pseudo-terminal whose other end this object holds (somebody
// else's device), or a link made by whoever serves the node (the emulator's --link). The process
// must run with umockdev's preload library: RunInsideUmockdev re-executes it so.
class FakeDeviceTree {
public:
    struct Bridge {
        std::string tty;  // "ttyUSB3"
        std::uint16_t vendorId = 0x0403;
        std::uint16_t productId = 0x6015;
        std::string serial;
        std::string product = "FT230X Basic UART";
        std::string driver = "ftdi_sio";  // the usb-serial driver; ftdi_sio has a latency timer
    };

    // Call first in main: starts this program again with the preload library unless it has it.
    static void RunInsideUmockdev(char** argv);
    // Why the faked database cannot be used here; empty when it can.
    static std::string Unavailable();

    FakeDeviceTree();
    ~FakeDeviceTree();
    FakeDeviceTree(const FakeDeviceTree&) = delete;
    FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

    std::string Root() const { return m_root; }
    // Where the node of a tty is in the real file system (for a link to it).
    std::string NodeFile(const std::string& tty) const { return m_root + "/dev/" + tty; }

    // Describes the bridge and announces it (uevents), as when it is plugged in. ownNode: its node
    // is a pseudo-terminal held here; otherwise whoever serves the node makes it first.
    void Plug(const Bridge& bridge, bool ownNode);
    // Announces the bridge's removal and removes it with its node.
    void Unplug(const std::string& tty);

    // Bytes the program wrote to a bridge whose node is held here, since the last call.
    std::size_t TakeWritten(const std::string& tty);
    std::optional<int> LatencyTimer(const std::string& tty) const;

    // A fresh block of tty numbers for this process, clear of any other test running meanwhile
    // (the serial port's lock files in /run/lock are shared by all).
    static int TtyNumberBase();

private:
    void Announce(const std::string& tty, const char* action);
    void makeNode(const std::string& tty);
    std::string usbPath(const std::string& tty) const;

    _UMockdevTestbed* m_testbed = nullptr;
    std::string m_root;
    std::map<std::string, int> m_usbIndex;  // by tty
    std::map<std::string, int> m_masters;   // our end of each node we hold, by tty
    int m_nextUsb = 1;
};

}  // namespace quarnix::test
