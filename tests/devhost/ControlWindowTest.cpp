// The host's player window, on the offscreen platform: it lists every
// stream of what it plays, not only those the plug-in sees.

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "devhost/ControlWindow.h"
#include "devhost/HostSession.h"

namespace {

// Gathers the text of every column of the top-level item at `index`. An index with no item gives
// an empty list, so a missing row fails the comparison rather than dereferencing null.
QStringList rowOf(const QTreeWidget& list, int index) {
    QStringList texts;
    const QTreeWidgetItem* item = list.topLevelItem(index);
    for (int column = 0; item != nullptr && column < list.columnCount(); ++column) {
        texts << item->text(column);
    }
    return texts;
}

}  // namespace

TEST(ControlWindow, ListsEveryStreamWithWhetherThePluginSeesIt) {
    QTemporaryDir directory;
    QFile scenario(directory.filePath("streams.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    // The streams cover a kind given by name, flags given as a number (32 is expected as 0x20, 49
    // as 0x31, 1 as 0x01), a FourCC, a format tag, both at once, neither, and a decoder name
    // holding a JSON newline.
    scenario.write(R"({"player": {"streams": [
        {"id": 3, "kind": "video", "fourCC": "XVID", "decoder": "MPEG-4 part 2"},
        {"id": 4, "kind": "video", "fourCC": "H264", "decoder": "second video"},
        {"id": 5, "kind": "audio", "formatTag": 85, "decoder": "MP3"},
        {"id": 6, "flags": 32, "formatTag": 1, "decoder": "no decoder bit"},
        {"id": 7, "flags": 49, "fourCC": "MIX1", "formatTag": 2, "decoder": "both"},
        {"id": 8, "flags": 1, "decoder": "data\nstream"}]}})");
    scenario.close();

    // Never started: the window reads the player's answers, which need no
    // plug-in.
    devhost::HostSession session("no library");
    devhost::ControlWindow controls(session);
    // Held by reference, so every later count reads the same widget as play, stop and closeFile
    // change it.
    const QTreeWidget& list = *controls.streamList();
    EXPECT_EQ(list.topLevelItemCount(), 0) << "nothing is playing yet";

    ASSERT_TRUE(controls.play(scenario.fileName()));
    const QStringList header = {"Id",           "Kind",    "Flags",
                                "FourCC / Tag", "Decoder", "Plug-in sees it"};
    for (int column = 0; column < header.size(); ++column) {
        EXPECT_EQ(list.headerItem()->text(column), header[column]);
    }
    const QList<QStringList> expected = {
        {"3", "video", "0x11", "XVID", "MPEG-4 part 2", "yes"},
        {"4", "video", "0x11", "H264", "second video", "yes"},
        {"5", "audio", "0x21", "tag 85", "MP3", "yes"},
        {"6", "audio", "0x20", "tag 1", "no decoder bit", "no"},
        {"7", "video+audio", "0x31", "MIX1 / tag 2", "both", "yes"},
        {"8", "other", "0x01", "", "data\\u000astream", "no"},
    };
    ASSERT_EQ(list.topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rowOf(list, i), expected[i]) << "stream " << i;
    }

    // The player's own buttons empty the list with the player.
    controls.stop();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    // Playing the same file again brings back all six rows, so the empty list after stop came from
    // stopping and not from a scenario that failed to load.
    ASSERT_TRUE(controls.play(scenario.fileName()));
    EXPECT_EQ(list.topLevelItemCount(), expected.size());
    controls.closeFile();
    EXPECT_EQ(list.topLevelItemCount(), 0);
}
