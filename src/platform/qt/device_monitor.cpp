/*
 * Turns device events of the system into DeviceChange calls to one handler, driven by the Qt event
 * loop. The constructor tries the udev monitor first and falls back to inotify on the device
 * folder. Whichever works gets a socket notifier on its descriptor, and the notifier's signal runs
 * the matching read method, which drains what is waiting. The handler runs inside those loops, so
 * it must not destroy the monitor.
 */
#include "platform/qt/device_monitor.h"

#include <libudev.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cstring>
#include <filesystem>

namespace quarnix {

namespace {

// The error code overload keeps a failed check from throwing; it then counts as no daemon.
bool udevDaemonRuns() {
    std::error_code ec;
    return std::filesystem::exists("/run/udev/control", ec);
}

// Bare "tty" is no match, "ttyUSB0" is.
bool isTtyName(const char* name) { return std::strncmp(name, "tty", 3) == 0 && name[3] != '\0'; }

}  // namespace

DeviceMonitor::DeviceMonitor(std::string rootDirectory, Handler handler, bool useUdev)
    : m_root(std::move(rootDirectory)), m_handler(std::move(handler)) {
    if (!useUdev || !listenToUdev()) listenToDeviceFolder();
}

// The notifier goes first, while the descriptor it watches is still open, and the monitor before
// its udev context.
DeviceMonitor::~DeviceMonitor() {
    m_notifier.reset();
    if (m_monitor != nullptr) udev_monitor_unref(m_monitor);
    if (m_udev != nullptr) udev_unref(m_udev);
    if (m_inotify >= 0) ::close(m_inotify);
}

bool DeviceMonitor::listenToUdev() {
    m_udev = udev_new();
    if (m_udev == nullptr) return false;
    // Without a udev daemon (a container, a build machine) nobody relays the kernel's events.
    const char* source = udevDaemonRuns() ? "udev" : "kernel";
    m_monitor = udev_monitor_new_from_netlink(m_udev, source);
    if (m_monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        // What was created so far stays in the members for the destructor to release; the missing
        // notifier marks the failure.
        return false;
    }
    m_source = source;
    m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readUdev(); });
    return true;
}

bool DeviceMonitor::listenToDeviceFolder() {
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) return false;
    const std::string folder = (std::filesystem::path(m_root) / "dev").string();
    // Renames count too, as a node may be moved into place instead of created there.
    if (::inotify_add_watch(m_inotify, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0)
        return false;
    m_source = "inotify";
    m_notifier = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readInotify(); });
    return true;
}

void DeviceMonitor::readUdev() {
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        std::string path = node != nullptr ? node : "";
        if (path.empty()) {
            // A kernel event for a node udev has not named: the kernel's name under /dev.
            if (const char* name = udev_device_get_sysname(device)) path = std::string("/dev/") + name;
        }
        const bool added = action != nullptr && std::strcmp(action, "add") == 0;
        const bool removed = action != nullptr && std::strcmp(action, "remove") == 0;
        // The action and node strings belong to the device, so they are evaluated or copied before
        // this release.
        udev_device_unref(device);
        // Other actions, such as "change", are dropped.
        if ((added || removed) && !path.empty()) m_handler(DeviceChange{added, path});
    }
}

void DeviceMonitor::readInotify() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(m_inotify, buffer.data(), buffer.size());
        // The descriptor is non-blocking, so an empty queue ends the loop here.
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Records vary in length: the header is followed by len bytes of padded name.
            // Advancing before the checks lets continue skip a record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !isTtyName(event->name)) continue;
            // Only four kinds are watched, so a named event that is not an arrival is a departure.
            const bool added = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
            m_handler(DeviceChange{added, std::string("/dev/") + event->name});
        }
    }
}

}  // namespace quarnix
