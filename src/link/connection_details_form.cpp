#include "link/connection_details_form.h"

namespace quarnix {

ConnectionDetailsForm::ConnectionDetailsForm() : ui::Form("ConnectionDetailsForm") {
    setCaption(kCaption);
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setShowInTaskbar(false);
    // 560 x 380 pixels: room for the doctor's longest text and a list of a few devices.
    setSize(8400, 5700);
    DetailsText.setGeometry(180, 150, 8040, 4500);
    DetailsText.setAccessibleName("Connection details");
    CloseDetails.setCaption("Close");
    CloseDetails.setGeometry(6870, 4850, 1350, 400);
    CloseDetails.Click = [this] { Hide(); };
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) {
        cancel = true;
        Hide();
    };
}

}  // namespace quarnix
