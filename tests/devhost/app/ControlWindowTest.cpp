// The host's player window, on the offscreen platform: it lists every
// stream of what it plays, not only those the plug-in sees, and plays its
// playlist through, passing over what cannot be played.

#include <functional>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "devhost/app/ControlWindow.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/session/HostSession.h"
#include "devhost/tools/MediaWriter.h"
#include "tests/support/RunUntil.h"
#include "tests/support/WatchedFifo.h"

namespace {

QStringList rowOf(const QTreeWidget& list, int index) {
    QStringList texts;
    const QTreeWidgetItem* item = list.topLevelItem(index);
    for (int column = 0; item != nullptr && column < list.columnCount(); ++column) {
        texts << item->text(column);
    }
    return texts;
}

}  // namespace

// Every stream of the player, each with whether the player listed it to the
// plug-in in a getStreams answer: what that plug-in asked for, whatever its
// filter (the stream table asks for every stream with a decoder, the data
// stream 8 among them, which the project's plug-in never asks for).
TEST(ControlWindow, ListsEveryStreamWithWhetherThePlayerListedItToThePlugin) {
    QTemporaryDir directory;
    QFile scenario(directory.filePath("streams.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"player": {"streams": [
        {"id": 3, "kind": "video", "fourCC": "XVID", "decoder": "MPEG-4 part 2"},
        {"id": 4, "kind": "video", "fourCC": "H264", "decoder": "second video"},
        {"id": 5, "kind": "audio", "formatTag": 85, "decoder": "MP3"},
        {"id": 6, "flags": 32, "formatTag": 1, "decoder": "no decoder bit"},
        {"id": 7, "flags": 49, "fourCC": "MIX1", "formatTag": 2, "decoder": "both"},
        {"id": 8, "flags": 1, "decoder": "data\nstream"}]}})");
    scenario.close();

    devhost::HostSession session(FILEINFO_STREAM_TABLE_MODULE);
    ASSERT_TRUE(session.start()) << session.errorString();
    devhost::ControlWindow controls(session);
    const QTreeWidget& list = *controls.streamList();
    EXPECT_EQ(list.topLevelItemCount(), 0) << "nothing is playing yet";

    ASSERT_TRUE(controls.play(scenario.fileName()));
    const QStringList header = {"Id",           "Kind",    "Flags",
                                "FourCC / Tag", "Decoder", "Listed to the plug-in"};
    for (int column = 0; column < header.size(); ++column) {
        EXPECT_EQ(list.headerItem()->text(column), header[column]);
    }
    const QList<QStringList> expected = {
        {"3", "video", "0x11", "XVID", "MPEG-4 part 2", "yes"},
        {"4", "video", "0x11", "H264", "second video", "yes"},
        {"5", "audio", "0x21", "tag 85", "MP3", "yes"},
        {"6", "audio", "0x20", "tag 1", "no decoder bit", "no"},
        {"7", "video+audio", "0x31", "MIX1 / tag 2", "both", "yes"},
        {"8", "other", "0x01", "", "data\\u000astream", "yes"},
    };
    ASSERT_EQ(list.topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rowOf(list, i), expected[i]) << "stream " << i;
    }

    // The player's own buttons empty the list with the player.
    controls.stop();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    ASSERT_TRUE(controls.play(scenario.fileName()));
    EXPECT_EQ(list.topLevelItemCount(), expected.size());
    controls.closeFile();
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// The status line names the file playing: a name that looks like markup is
// shown as it is, and the image it names is not loaded.
TEST(ControlWindow, FileNamesThatLookLikeMarkupAreShownAsText) {
    QTemporaryDir directory;
    testsupport::WatchedFifo fifo(directory.filePath("picture").toStdString());
    ASSERT_TRUE(fifo.exists());
    QFile scenario(directory.filePath("<img src=picture>.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(
        R"({"player": {"streams": [{"kind": "video", "decoder": "<img src=picture>"}]}})");
    scenario.close();
    // An image's relative name is looked up from the current folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(directory.path());
    {
        devhost::HostSession session("no library");
        devhost::ControlWindow controls(session);
        controls.show();
        ASSERT_TRUE(controls.play(scenario.fileName()));
        controls.grab();
        EXPECT_EQ(controls.statusText(), "Playing <img src=picture>.json");
        EXPECT_EQ(rowOf(*controls.streamList(), 0).value(4), "<img src=picture>");
    }
    QDir::setCurrent(before);
    EXPECT_FALSE(fifo.wasOpened()) << "the file name was read as markup and its image loaded";
}

#ifdef FILEINFO_WITH_FFMPEG

namespace {

// The topics the host publishes, in order.
QStringList publicationsOf(devhost::HostSession& session, std::function<void()> run) {
    QStringList topics;
    session.context().events().listen([&topics](const devhost::HostEvent& event) {
        if (event.kind == devhost::HostEvent::Publication) {
            const std::string& call = event.call;
            topics << QString::fromStdString(call.substr(8, call.find(')') - 8));
        }
    });
    run();
    return topics;
}

bool runUntil(const std::function<bool()>& done) {
    return testsupport::runUntil(done, 15000);
}

}  // namespace

TEST(ControlWindow, APlaylistPassesOverWhatCannotPlayAndStopsOnceAtItsEnd) {
    QTemporaryDir directory;
    std::string error;
    for (const char* name : {"one.avi", "two.avi"}) {
        ASSERT_TRUE(devhost::writeMedia(
            directory.filePath(name).toStdString(),
            {"avi", devhost::MediaRecipe::Video{"mpeg4", "XVID"}, std::nullopt, 0.4}, error))
            << error;
    }
    QFile garbage(directory.filePath("garbage.avi"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();

    devhost::HostSession session("no library");
    QStringList accounts;
    session.context().events().listen([&accounts](const devhost::HostEvent& event) {
        if (event.kind == devhost::HostEvent::Played) {
            accounts << QString::fromStdString(event.call);
        }
    });
    devhost::ControlWindow controls(session);
    const QStringList published = publicationsOf(session, [&] {
        ASSERT_TRUE(
            controls.playFiles({directory.filePath("missing.avi"), directory.filePath("one.avi"),
                                directory.filePath("garbage.avi"), directory.filePath("two.avi")}));
        EXPECT_EQ(controls.playlist().currentIndex(), 1) << "the missing file passed over";
        EXPECT_TRUE(controls.previousButton()->isEnabled());
        EXPECT_TRUE(controls.nextButton()->isEnabled());
        ASSERT_TRUE(runUntil([&] { return controls.statusText().startsWith("Finished"); }))
            << controls.statusText().toStdString();
    });
    EXPECT_EQ(published,
              QStringList({"Playback.Playing.New", "Playback.Playing.New", "Playback.Stopped"}));
    EXPECT_EQ(controls.playlist().current(), directory.filePath("two.avi"));
    EXPECT_EQ(controls.statusText(), "Finished two.avi");
    EXPECT_EQ(controls.streamList()->topLevelItemCount(), 0);
    // Each item passed over gives its reason to the trace, in its place.
    ASSERT_EQ(accounts.size(), 4) << accounts.join('\n').toStdString();
    EXPECT_TRUE(accounts[0].startsWith("missing.avi refused: ")) << accounts[0].toStdString();
    EXPECT_TRUE(accounts[1].startsWith("one.avi ended at ")) << accounts[1].toStdString();
    EXPECT_TRUE(accounts[2].startsWith("garbage.avi refused: ")) << accounts[2].toStdString();
    EXPECT_TRUE(accounts[3].startsWith("two.avi ended at ")) << accounts[3].toStdString();
}

// The pictures each media item shows and drops are counted beside the
// status, and each item's account goes to the trace as it ends, however it
// ends.
TEST(ControlWindow, CountsThePicturesOfEachItemAndAccountsForItInTheTrace) {
    QTemporaryDir directory;
    std::string error;
    for (const char* name : {"one.avi", "two.avi"}) {
        ASSERT_TRUE(devhost::writeMedia(
            directory.filePath(name).toStdString(),
            {"avi", devhost::MediaRecipe::Video{"mpeg4", "XVID"}, std::nullopt, 0.4}, error))
            << error;
    }
    devhost::HostSession session("no library");
    QStringList accounts;
    session.context().events().listen([&accounts](const devhost::HostEvent& event) {
        if (event.kind == devhost::HostEvent::Played) {
            accounts << QString::fromStdString(event.call);
        }
    });
    devhost::ControlWindow controls(session);
    EXPECT_EQ(controls.pictureCountsText(), "");
    ASSERT_TRUE(controls.playFiles({directory.filePath("one.avi"), directory.filePath("two.avi")}));
    ASSERT_TRUE(runUntil([&] { return controls.statusText().startsWith("Finished"); }))
        << controls.statusText().toStdString();
    const QRegularExpression account(
        R"(^(one|two)\.avi ended at 0:00: (\d+) pictures shown, (\d+) dropped, 0\.0 s of sound played$)");
    ASSERT_EQ(accounts.size(), 2) << accounts.join('\n').toStdString();
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch match = account.match(accounts[i]);
        ASSERT_TRUE(match.hasMatch()) << accounts[i].toStdString();
        EXPECT_EQ(match.captured(1), i == 0 ? "one" : "two");
        // Ten pictures in all, each shown or dropped.
        EXPECT_EQ(match.captured(2).toInt() + match.captured(3).toInt(), 10) << i;
        EXPECT_GT(match.captured(2).toInt(), 0);
    }
    const QRegularExpressionMatch last = account.match(accounts[1]);
    EXPECT_EQ(controls.pictureCountsText(),
              QString("%1 pictures shown, %2 dropped").arg(last.captured(2), last.captured(3)));

    // Stopped part way, an item says so, and where.
    ASSERT_TRUE(controls.play(directory.filePath("one.avi")));
    ASSERT_TRUE(runUntil([&] { return controls.engine().shownPictures() >= 2; }));
    controls.stopButton()->click();
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_TRUE(accounts[2].startsWith("one.avi stopped at 0:00: ")) << accounts[2].toStdString();
}

TEST(ControlWindow, TheSliderSeeksWhereItIsMoved) {
    QTemporaryDir directory;
    std::string error;
    const QString clip = directory.filePath("two-seconds.avi");
    ASSERT_TRUE(devhost::writeMedia(
        clip.toStdString(),
        {"avi", devhost::MediaRecipe::Video{"mpeg4", "XVID"}, std::nullopt, 2.0}, error))
        << error;
    devhost::HostSession session("no library");
    devhost::ControlWindow controls(session);
    ASSERT_TRUE(controls.play(clip));
    controls.playPauseButton()->click();
    ASSERT_FALSE(controls.engine().isPlaying());
    int pictures = 0;
    QObject::connect(&controls.engine(), &devhost::PlaybackEngine::pictureChanged,
                     [&](const QImage& picture) { pictures += picture.isNull() ? 0 : 1; });
    // Half way, a tenth of the clip at a time, as clicks on the groove go.
    for (int i = 0; i < 5; ++i) {
        controls.positionSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    ASSERT_TRUE(runUntil([&] { return pictures > 0 && controls.engine().position() >= 1.0; }));
    EXPECT_LT(controls.engine().position(), 1.1);
}

TEST(ControlWindow, DroppedFilesBecomeThePlaylist) {
    QTemporaryDir directory;
    QStringList paths;
    for (const char* name : {"a.json", "b.json"}) {
        QFile scenario(directory.filePath(name));
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
        scenario.write(R"({"player": {"streams": []}})");
        paths << scenario.fileName();
    }
    devhost::HostSession session("no library");
    devhost::ControlWindow controls(session);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window: the application delivers drops only while a
    // drag of its own is under way.
    static_cast<QObject&>(controls).event(&drop);
    EXPECT_EQ(controls.playlist().sources(), paths);
    EXPECT_EQ(controls.statusText(), "Playing a.json");
    // A scenario stays until Next.
    controls.nextButton()->click();
    EXPECT_EQ(controls.statusText(), "Playing b.json");
    EXPECT_FALSE(controls.nextButton()->isEnabled());
}

#endif
