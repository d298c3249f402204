// The player window playing a playlist once, as the host shows it (the
// project's plug-in loaded beside it), with its video area set to a given
// size: what bench/player_vs_peer.sh measures against a peer player. It
// prints each item's account from the trace as the item ends, and exits
// when the playlist has ended:
//
//   player_window_run 1280x720 clip.mp4
//   clip.mp4 ended at 0:29: 749 pictures shown, 0 dropped, 30.0 s of sound played

#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "devhost/app/ControlWindow.h"
#include "devhost/playback/PlaybackEngine.h"
#include "devhost/playback/VideoView.h"
#include "devhost/session/HostSession.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int width = 0;
    int height = 0;
    char end = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d%c", &width, &height, &end) != 2 || width < 16 ||
        height < 16) {
        std::fprintf(stderr, "usage: player_window_run WIDTHxHEIGHT MEDIA-FILE...\n");
        return 2;
    }
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        files << QString::fromLocal8Bit(argv[i]);
    }
    devhost::HostSession session(FILEINFO_PLUGIN_PATH);
    if (!session.start()) {
        std::fprintf(stderr, "%s\n", session.errorString().c_str());
        return 1;
    }
    // Every item that played gives its account; the end of the playlist
    // (refused items included) publishes "Playback.Stopped".
    session.context().events().listen([](const devhost::HostEvent& event) {
        if (event.kind == devhost::HostEvent::Played) {
            std::printf("%s\n", event.call.c_str());
        } else if (event.kind == devhost::HostEvent::Publication &&
                   event.call.rfind("publish(Playback.Stopped)", 0) == 0) {
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    });
    int status = 0;
    {
        devhost::ControlWindow controls(session);
        controls.videoView()->setFixedSize(width, height);
        controls.show();
        if (!controls.playFiles(files)) {
            std::fprintf(stderr, "%s\n", controls.statusText().toLocal8Bit().constData());
            status = 1;
        } else {
            QApplication::exec();
        }
    }
    session.stop();
    return status;
}
