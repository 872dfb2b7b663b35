#pragma once

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"

namespace quarnix {

// The connection banner's Details: what the program knows about the missing instrument (what
// happened, what the connection doctor found, the serial devices present) in a window of its
// own. It is modeless, so the program goes on looking for the instrument while it is open, and
// its text follows the state while it stays open.
class ConnectionDetailsForm : public ui::Form {
public:
    static constexpr char kCaption[] = "Connection Details";

    ConnectionDetailsForm();

    ui::Label DetailsText{this, "DetailsText"};
    ui::Button CloseDetails{this, "CloseDetails"};

    void SetText(const std::string& text) { DetailsText.setCaption(text); }
};

}  // namespace quarnix
