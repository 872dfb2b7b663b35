#pragma once

#include "platform/device_finder.h"

namespace quarnix {

// What a window that depends on the instrument hears from the command link. Both calls come from
// inside whatever the program was doing when the state changed (a wait, a handler, the watch).
class LinkObserver {
public:
    virtual ~LinkObserver() = default;

    // The link broke (port error, hang-up, no reply in time); the port is closed already.
    virtual void OnLinkLost() = 0;
    // The instrument answered and the connection steps are done.
    virtual void OnLinkConnected(const SerialDevice& device) = 0;
};

}  // namespace quarnix
