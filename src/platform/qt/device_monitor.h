#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/device_finder.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace quarnix {

// Hears of tty devices appearing and going away: from udev's monitor (after udev has applied its
// rules, so the rights and the latency timer are set when we hear of it), or, where there is no
// udev to listen to, from inotify on the device folder. Either way nothing polls.
class DeviceMonitor {
public:
    using Handler = std::function<void(const DeviceChange&)>;

    // rootDirectory prefixes the device folder watched by the inotify fallback (a fake tree in
    // tests); useUdev false goes to that fallback at once.
    DeviceMonitor(std::string rootDirectory, Handler handler, bool useUdev = true);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // False when neither source could be set up.
    bool Listening() const { return m_notifier != nullptr; }
    // "udev", "kernel" (uevents straight from the kernel, without a udev daemon) or "inotify".
    const std::string& Source() const { return m_source; }

private:
    bool listenToUdev();
    bool listenToDeviceFolder();
    void readUdev();
    void readInotify();

    std::string m_root;
    Handler m_handler;
    std::string m_source;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_inotify = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace quarnix
