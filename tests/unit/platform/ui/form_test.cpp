/*
 * Checks a form's life cycle and its menu bar. A fixture gives the form a scripted event queue on
 * a virtual clock and logs each life cycle event, so the tests can compare the exact order of
 * loading, activation and closing. The menu test needs neither and uses a form of its own.
 */
#include "platform/ui/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"

namespace quarnix::ui {
namespace {

struct FormFixture : ::testing::Test {
    FormFixture() {
        form.setEventQueue(&queue);
        form.OnLoad = [&] { log.push_back("Load"); };
        form.OnActivate = [&] { log.push_back("Activate"); };
        form.OnQueryUnload = [&](bool& cancel, UnloadMode) {
            log.push_back("QueryUnload");
            // Read afresh at each close request, so a test can switch between refusing and
            // allowing.
            cancel = refuseClose;
        };
        form.OnUnload = [&](bool&) { log.push_back("Unload"); };
    }
    test::VirtualClock clock;
    // Built on clock, which therefore has to be declared first.
    test::ScriptedEventQueue queue{clock};
    Form form{"Dialog"};
    std::vector<std::string> log;
    bool refuseClose = false;
};

TEST_F(FormFixture, LoadOnFirstShowActivateOnEveryShow) {
    form.Show();
    form.Hide();
    form.Show();
    // Hiding does not unload, so the second Show adds only Activate.
    EXPECT_EQ(log, (std::vector<std::string>{"Load", "Activate", "Activate"}));
    EXPECT_TRUE(form.Visible());
}

TEST_F(FormFixture, ModalShowReturnsWhenTheFormIsHidden) {
    bool ranWhileModal = false;
    queue.Post([&] { ranWhileModal = form.Visible() && form.Modal(); });
    // Queued before the modal Show, which blocks its caller; this Hide is what lets it return.
    queue.PostAfter(5, [&] { form.Hide(); });
    form.Show(true);
    EXPECT_TRUE(ranWhileModal);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Modal());
}

TEST_F(FormFixture, QueryUnloadCanCancelAClose) {
    form.Show();
    refuseClose = true;
    EXPECT_FALSE(form.RequestClose());
    EXPECT_TRUE(form.Visible());
    refuseClose = false;
    EXPECT_TRUE(form.RequestClose());
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Loaded());
    form.Show();
    // The refused close logs QueryUnload without Unload. The accepted one unloads the form, so the
    // next Show loads it again.
    EXPECT_EQ(log, (std::vector<std::string>{"Load", "Activate", "QueryUnload", "QueryUnload", "Unload", "Load",
                                             "Activate"}));
}

TEST(Menu, CaptionsShortcutsSeparatorsAndInvoke) {
    Form form("Main");
    MenuItem& file = form.MenuBar().Add("&File");
    MenuItem& load = file.Add("Load Setup", "Ctrl+L");
    file.AddSeparator();
    file.Add("Exit");
    int loads = 0;
    load.Click = [&] { ++loads; };
    // The ampersand in the caption is left out of the name to look up.
    ASSERT_EQ(form.MenuBar().Find("File"), &file);
    EXPECT_EQ(file.Find("Load Setup")->Shortcut(), "Ctrl+L");
    // A separator takes up a place in Items, between Load Setup at 0 and Exit at 2.
    EXPECT_TRUE(file.Items()[1]->IsSeparator());
    load.Invoke();
    load.setEnabled(false);
    load.Invoke();
    EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace quarnix::ui
