// The command link on its own ports, without a program or any window: what its observers hear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command_link.h"
#include "support/scripted_event_queue.h"
#include "support/scripted_port.h"
#include "support/virtual_clock.h"

namespace quarnix {
namespace {

struct Recorder : LinkObserver {
    std::vector<std::string> heard;
    void OnLinkLost() override { heard.push_back("lost"); }
    void OnLinkConnected(const SerialDevice& device) override { heard.push_back("connected " + device.path); }
};

// A port whose failure the test reports, as the event loop does for a real one.
struct FailingPort : test::ScriptedPort {
    using ScriptedPort::ScriptedPort;
    void FailNow() {
        Fail();
        reportFailure();
    }
};

class LinkObserverTest : public ::testing::Test {
protected:
    test::VirtualClock clock;
    test::ScriptedEventQueue events{clock};
    FailingPort port{clock};
    CommandLink link{port, clock, events};
    Recorder first;
    Recorder second;

    void connect() {
        port.Open("/dev/ttyUSB0");
        link.BeginConnection(false);
        link.ConnectionEstablished({"/dev/ttyUSB0", 1, true});
    }
};

TEST_F(LinkObserverTest, APortFailureWhileNobodyWaitsIsOneLossForEveryObserverInOrder) {
    link.AddObserver(first);
    link.AddObserver(second);
    connect();
    port.FailNow();
    port.FailNow();
    EXPECT_EQ(first.heard, (std::vector<std::string>{"connected /dev/ttyUSB0", "lost"}));
    EXPECT_EQ(second.heard, first.heard);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(link.Connected());
    // Afterwards the link refuses at once and sends nothing.
    EXPECT_EQ(link.SendCommand(6), 0);
    EXPECT_TRUE(port.Frames().empty());
}

TEST_F(LinkObserverTest, ASilentUnitIsALossAfterTwoSecondsAndAQuietReconnectionFailsQuietly) {
    link.AddObserver(first);
    connect();
    EXPECT_EQ(link.SendCommand(6), 0);
    EXPECT_EQ(first.heard.back(), "lost");
    EXPECT_GE(clock.NowNanoseconds(), 1'000'000'000 + CommandLink::kLinkTimeoutNanoseconds);

    // A reconnection attempt that meets the same silence closes the port and tells nobody again.
    port.Open("/dev/ttyUSB0");
    link.BeginConnection(true);
    link.SendCommand(6);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(first.heard.size(), 2u);
}

}  // namespace
}  // namespace quarnix
