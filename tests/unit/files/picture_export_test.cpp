/*
 * Checks the export of the plot as a picture without encoding a real one. FakeEncoder stands in
 * for the platform's encoder: it hands out a recording surface, keeps what it was given and
 * returns fixed bytes, so a test can compare both the file and the figure behind it. The strip of
 * settings under test comes from PictureExport's SettingsLines, and the menu item runs the whole
 * path from dialog to file.
 */
#include "files/picture_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "files/files_fixture.h"

namespace quarnix::test {
namespace {

// Keeps the figure it was asked to picture and what was drawn for it, and answers with fixed bytes,
// or with nothing.
class FakeEncoder : public PictureEncoder {
public:
    std::unique_ptr<Surface> CreateSurface(const Figure&, double width, double height) override {
        return std::make_unique<RecordingSurface>(width, height);
    }
    // The cast down holds because the surface is one that CreateSurface made. The recorded calls
    // are copied out since ownership of the surface was handed to the caller and it may be gone
    // when a test looks.
    std::optional<std::string> EncodeFigure(Surface& plot, const Figure& f) override {
        figure = f;
        marks = f.marks;
        strip = f.strip;
        drawn = static_cast<RecordingSurface&>(plot).Calls();
        return answer;
    }
    // Resetting this makes the encoder fail without giving a reason.
    std::optional<std::string> answer = std::string("\x89PNG fake");
    Figure figure;
    std::vector<PictureMark> marks;
    std::vector<std::string> strip;
    std::vector<RecordingSurface::Call> drawn;
};

class PictureExportTest : public FilesTest {
protected:
    FakeEncoder encoder;
    // Declared after encoder, whose address it takes, and before panel, which refers into it;
    // members are built in this order.
    Program pictured{Platform{rig.port(), rig.devices, rig.settings, rig.clock, rig.events, rig.dialogs, &encoder}};
    MainPanel& panel = pictured.MainPanel;
    RecordingSurface plot;

    PictureExportTest() {
        panel.Plot_Display.AttachSurface(&plot);
        panel.Init();
    }
};

// The strip names what a reader of the picture needs to read it, whatever the settings.
TEST_F(PictureExportTest, TheStripNamesTheSettings) {
    struct Case {
        const char* name;
        std::function<void(MainPanel&)> set;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"as started",
         [](MainPanel&) {},
         {"CH1: 1 V/div, probe 1:1, DC    CH2: 1 V/div, probe 1:1, DC",
          "Time base: 0.1 ms/div    Trigger: Auto, rising, continuous, noise reject", "2026-12-22 09:30:00"}},
        {"one channel, probe, AC, trigger",
         [](MainPanel& mp) {
             // A hidden channel drops out of the strip altogether, and noise reject is likewise
             // left out when off instead of being named as off.
             mp.ShowChan[1].setValue(0);
             mp.Attenuation[2].setListIndex(1);
             mp.Coupling[2].setListIndex(1);
             mp.AmpGain[2].setListIndex(2);
             mp.TriggerCH2.Select();
             mp.TriggerFalling.Select();
             mp.RunSingle.Select();
             mp.NoiseReject.setValue(0);
         },
         {"CH2: 2 V/div, probe 1:10, AC", "Time base: 0.1 ms/div    Trigger: CH2, falling, single shot",
          "2026-12-22 09:30:00"}},
        {"spectrum",
         [](MainPanel& mp) {
             mp.ShowChan[2].setValue(0);
             mp.DoFFT.setValue(1);
         },
         {"CH1: 1 V/div, probe 1:1, DC",
          "Spectrum: 2 kHz/div, Hamming window, Voltage, linear, no averaging    Trigger: Auto, rising, "
          "continuous, noise reject",
          "2026-12-22 09:30:00"}},
        {"no channel, datalogger",
         [](MainPanel& mp) {
             mp.ShowChan[1].setValue(0);
             mp.ShowChan[2].setValue(0);
             mp.RollMode.Select();
         },
         {"No channel shown", "Datalogger: 1 s/div    Trigger: Auto, rising, continuous, noise reject",
          "2026-12-22 09:30:00"}},
    };
    // Each case gets a fresh program, so settings changed by one cannot show in the next. The last
    // line is the same in each case because the programs share the rig's clock.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEncoder fresh;
        Program p(Platform{rig.port(), rig.devices, rig.settings, rig.clock, rig.events, rig.dialogs, &fresh});
        RecordingSurface s;
        p.MainPanel.Plot_Display.AttachSurface(&s);
        p.MainPanel.Init();
        c.set(p.MainPanel);
        EXPECT_EQ(PictureExport(p).SettingsLines(), c.lines);
    }
}

TEST_F(PictureExportTest, ThePictureIsWrittenWithTheStripAndTheShownCursors) {
    panel.Cursors.setValue(1);
    rig.dialogs.ExpectSaveFile(FileChoice{path("scope")});
    panel.MenuExportPicture->Invoke();
    EXPECT_EQ(readFile(path("scope.png")), "\x89PNG fake");
    EXPECT_EQ(encoder.strip, PictureExport(pictured).SettingsLines());
    // With the cursors on the figure carries four marks; the second export, with them off, must
    // carry none, which also shows that marks are not left over from the first.
    EXPECT_EQ(encoder.marks.size(), 4u);
    panel.Cursors.setValue(0);
    rig.dialogs.ExpectSaveFile(FileChoice{path("scope.png")});
    rig.dialogs.ExpectMessage("File " + path("scope.png") + " already exists! Overwrite?", MessageResult::Yes);
    panel.MenuExportPicture->Invoke();
    EXPECT_TRUE(encoder.marks.empty());
}

// Nothing to picture, or a target that is no regular file: the user is told and nothing is left.
TEST_F(PictureExportTest, FailuresSaySoAndLeaveNothingBehind) {
    // Opening a FIFO for writing normally waits for a reader, so a plain write would hang here;
    // the target has to be refused by its kind.
    ASSERT_EQ(::mkfifo(path("pipe.png").c_str(), 0600), 0);
    rig.dialogs.ExpectSaveFile(FileChoice{path("pipe.png")});
    rig.dialogs.ExpectMessage("Picture " + path("pipe.png") + " could not be saved!\nReason: it is a FIFO.",
                              MessageResult::Ok, "Cannot save picture");
    panel.MenuExportPicture->Invoke();
    EXPECT_TRUE(std::filesystem::is_fifo(path("pipe.png")));

    encoder.answer.reset();
    rig.dialogs.ExpectSaveFile(FileChoice{path("empty.png")});
    // The encoder gives no bytes and no reason, so the message ends without a "Reason:" line, and
    // no empty.png may appear.
    rig.dialogs.ExpectMessage("Picture " + path("empty.png") + " could not be saved!", MessageResult::Ok,
                              "Cannot save picture");
    panel.MenuExportPicture->Invoke();
    EXPECT_EQ(folderContents(), std::vector<std::string>{"pipe.png"});

    rig.dialogs.ExpectSaveFile(std::nullopt);
    panel.MenuExportPicture->Invoke();
}

}  // namespace
}  // namespace quarnix::test
