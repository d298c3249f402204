// Media playing in the player window on an X server (under xvfb-run): the
// picture moves, the end of a source publishes "Playback.Stopped" once, and a
// playlist starts each of its items in turn. What the host published is read
// back from its trace.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devhost/app/ControlWindow.h"
#include "devhost/playback/AudioOutput.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/playback/VideoView.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/TraceLog.h"
#include "devhost/session/WindowRows.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/desktop/WindowWaits.h"

namespace {

using desktoptest::runUntil;
using desktoptest::waitUntilPainted;
using devhost::MediaRecipe;

// Far longer than any of these clips takes to play.
constexpr int kPlayLimitMs = 15000;

class PlaybackOnTheDesktop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this test under xvfb-run";
        QString problem;
        ASSERT_TRUE(trace.openFile(directory.filePath("trace.txt"), problem))
            << problem.toStdString();
        trace.attach(session);
        ASSERT_TRUE(session.start()) << session.errorString();
    }
    void TearDown() override { EXPECT_TRUE(session.stop()) << session.errorString(); }

    QString clip(const char* name, const MediaRecipe& recipe) {
        const QString path = directory.filePath(name);
        std::string error;
        EXPECT_TRUE(devhost::writeMedia(path.toStdString(), recipe, error)) << error;
        return path;
    }

    // Each line of the trace matching `pattern`, its first capture.
    QStringList traced(const QString& pattern) const {
        QFile file(directory.filePath("trace.txt"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList found;
        const QRegularExpression expression(pattern);
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QRegularExpressionMatch match = expression.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                found << match.captured(1);
            }
        }
        return found;
    }

    QTemporaryDir directory;
    devhost::TraceLog trace;  // outlives the session's reports
    devhost::HostSession session{FILEINFO_PLUGIN_PATH};
};

// The video area as it paints itself now (the plug-in's window, brought up
// by each new item, may cover it on the screen).
QImage grabVideo(devhost::VideoView& view) {
    return view.grab().toImage();
}

}  // namespace

TEST_F(PlaybackOnTheDesktop, AClipMovesThenStopsOnceAtItsEnd) {
    const QString media = clip("moving.avi", {"avi", MediaRecipe::Video{"mpeg4", "XVID", 160, 120},
                                              MediaRecipe::Audio{"mp2", 44100}, 2.0});
    devhost::ControlWindow controls(session);
    controls.show();
    waitUntilPainted({&controls});
    ASSERT_TRUE(controls.play(media));
    const devhost::PlaybackEngine& engine = controls.engine();

    ASSERT_TRUE(runUntil([&] { return engine.position() >= 0.3; }, kPlayLimitMs));
    waitUntilPainted({&controls});
    const QImage early = grabVideo(*controls.videoView());
    ASSERT_TRUE(runUntil([&] { return engine.position() >= 1.2; }, kPlayLimitMs));
    waitUntilPainted({&controls});
    const QImage later = grabVideo(*controls.videoView());
    EXPECT_FALSE(early.isNull());
    EXPECT_NE(early, later) << "the picture did not move";
    EXPECT_NE(early.pixel(early.width() / 2, early.height() / 2), qRgb(0, 0, 0))
        << "nothing was painted";
    // Converted at the size the video area shows it: as wide or as high as
    // the area, its shape kept (4:3).
    const QSize area = controls.videoView()->size() * controls.videoView()->devicePixelRatioF();
    const QSize picture = controls.videoView()->picture().size();
    EXPECT_TRUE(picture.width() == area.width() || picture.height() == area.height())
        << picture.width() << "x" << picture.height() << " in " << area.width() << "x"
        << area.height();
    EXPECT_NEAR(static_cast<double>(picture.width()) / picture.height(), 4.0 / 3, 0.02);

    ASSERT_TRUE(
        runUntil([&] { return controls.statusText().startsWith("Finished"); }, kPlayLimitMs))
        << controls.statusText().toStdString();
    // Whatever the end might still set off.
    runUntil([] { return false; }, 300);
    EXPECT_EQ(traced(R"(^host -> hub: publish\((Playback\.\w+(\.New)?)\))"),
              QStringList({"Playback.Playing.New", "Playback.Stopped"}));
    // The item's account, as it ended: its 50 pictures each shown or dropped.
    const QStringList accounts = traced(
        R"(^player window: moving\.avi ended at 0:0[12]: (\d+ pictures shown, \d+ dropped), )");
    ASSERT_EQ(accounts.size(), 1);
    const QStringList counts = accounts[0].split(' ');
    EXPECT_EQ(counts[0].toInt() + counts[3].toInt(), 50) << accounts[0].toStdString();
    // The plug-in's window in the stopped state: renderers, no streams. The
    // audio renderer is the machine's device, or the silent one without.
    const devhost::AudioOutput audio;
    EXPECT_EQ(devhost::WindowRows::of(session.window()).valueTexts(),
              QStringList({"Devhost Video Output", "", "", audio.rendererName(), "", ""}));
}

TEST_F(PlaybackOnTheDesktop, APlaylistStartsEachItemInOrder) {
    // Told apart by the FourCC each one answers.
    const QStringList items = {
        clip("first.avi", {"avi", MediaRecipe::Video{"mpeg4", "XVID"}, std::nullopt, 0.6}),
        clip("second.avi", {"avi", MediaRecipe::Video{"mpeg4", "DIVX"}, std::nullopt, 0.6}),
        clip("third.avi", {"avi", MediaRecipe::Video{"mpeg4", "DX50"}, std::nullopt, 0.6})};
    devhost::ControlWindow controls(session);
    controls.show();
    ASSERT_TRUE(controls.playFiles(items));
    ASSERT_TRUE(
        runUntil([&] { return controls.statusText().startsWith("Finished"); }, kPlayLimitMs))
        << controls.statusText().toStdString();
    runUntil([] { return false; }, 300);

    EXPECT_EQ(traced(R"(^host -> hub: publish\((Playback\.\w+(\.New)?)\))"),
              QStringList({"Playback.Playing.New", "Playback.Playing.New", "Playback.Playing.New",
                           "Playback.Stopped"}));
    EXPECT_EQ(traced(R"re(getVideoFourCC\(0\) = "(\w+)")re"),
              QStringList({"XVID", "DIVX", "DX50"}));
    EXPECT_EQ(controls.statusText(), "Finished third.avi");
}
