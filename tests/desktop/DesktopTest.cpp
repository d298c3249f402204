// The development host as a desktop program: real windows on an X server
// (the test runs under xvfb-run), driven through the player window's buttons.

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "devhost/app/ControlWindow.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/WindowRows.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/desktop/WindowWaits.h"

namespace {

using desktoptest::runUntil;
using desktoptest::settle;
using desktoptest::waitUntilPainted;

QStringList rowsOf(devhost::HostSession& session) {
    return devhost::WindowRows::of(session.window()).valueTexts();
}

}  // namespace

TEST(Desktop, ThePlayerWindowDrivesThePluginsWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this test under xvfb-run";

    QTemporaryDir directory;
    const QString media = directory.filePath("clip.avi");
    std::string error;
    ASSERT_TRUE(devhost::writeMedia(media.toStdString(),
                                    {"avi", devhost::MediaRecipe::Video{"mpeg4", "XVID"},
                                     devhost::MediaRecipe::Audio{"mp2", 44100}, 3.0},
                                    error))
        << error;

    devhost::HostSession session(FILEINFO_PLUGIN_PATH);
    ASSERT_TRUE(session.start()) << session.errorString();
    {
        devhost::ControlWindow controls(session);
        controls.show();
        controls.move(0, 200);
        settle();

        ASSERT_TRUE(controls.play(media));
        settle();
        EXPECT_TRUE(session.window()->isVisible());
        // The audio renderer is what plays the sound: the machine's device,
        // or the silent renderer where it has none.
        const QString audioRenderer =
            QString::fromStdString(controls.engine().model().audioRendererName);
        EXPECT_EQ(rowsOf(session),
                  QStringList({"Devhost Video Output", "MPEG-4 part 2", "XviD Mpeg-4 Video",
                               audioRenderer, "MP2 (MPEG audio layer 2)",
                               "MPEG-1 Layer-2 Audio (mp2) (Tag 80)"}));
        EXPECT_EQ(controls.statusText(), "Playing clip.avi");
        // Both of the file's streams, each with its codec, decoder and kind.
        ASSERT_EQ(controls.streamList()->topLevelItemCount(), 2);
        EXPECT_EQ(controls.streamList()->topLevelItem(0)->text(3), "XVID");
        EXPECT_EQ(controls.streamList()->topLevelItem(1)->text(3), "tag 80");

        // What a person sees: both real windows on the X server's screen,
        // the clip half a second in.
        session.window()->move(0, 0);
        runUntil([&] { return controls.engine().position() >= 0.5; }, 5000);
        waitUntilPainted({session.window(), &controls});
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 800, 600);
        EXPECT_TRUE(screen.save(QString::fromUtf8(FILEINFO_DESKTOP_SCREENSHOT), "PNG"));

        controls.stopButton()->click();
        settle();
        EXPECT_EQ(rowsOf(session),
                  QStringList({"Devhost Video Output", "", "", audioRenderer, "", ""}));
        EXPECT_EQ(controls.statusText(), "Stopped");

        EXPECT_FALSE(controls.play(directory.filePath("missing.avi")));
        EXPECT_EQ(controls.statusText(), "missing.avi: no such file");

        session.window()->hide();
        controls.closeButton()->click();
        settle();
        EXPECT_TRUE(session.window()->isVisible()) << "Playback.Closed brings the window up";
        EXPECT_EQ(controls.statusText(), "Nothing open");
    }
    EXPECT_TRUE(session.stop()) << session.errorString();
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
