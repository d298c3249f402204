#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "devhost/playback/Playlist.h"

class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace devhost {

class HostSession;
class PlaybackEngine;
class VideoView;

// The development host's player window: it plays media files and scenarios
// in the host's player, one after another, and publishes the playback
// messages a player would, so that a person can try the plug-in as in the
// player. Media plays in its video area and on the sound output; a scenario
// publishes its messages.
class ControlWindow : public QWidget {
    Q_OBJECT

public:
    explicit ControlWindow(HostSession& session, QWidget* parent = nullptr);
    ~ControlWindow() override;

    QPushButton* openButton() const { return openControl; }
    QPushButton* previousButton() const { return previousControl; }
    QPushButton* playPauseButton() const { return playPauseControl; }
    QPushButton* nextButton() const { return nextControl; }
    QPushButton* stopButton() const { return stopControl; }
    QPushButton* closeButton() const { return closeControl; }
    QSlider* positionSlider() const { return slider; }
    VideoView* videoView() const { return video; }
    PlaybackEngine& engine() const { return *playback; }
    const Playlist& playlist() const { return list; }
    // Every stream of the current source, one row each: id, kind, type
    // flags, FourCC or format tag, decoder, and whether the plug-in sees it.
    QTreeWidget* streamList() const { return streams; }
    QString statusText() const;
    void showStatus(const QString& text);
    // The pictures the item playing has shown and dropped, beside the status
    // ("250 pictures shown, 0 dropped"); empty while none plays.
    QString pictureCountsText() const;
    // Lists the streams the player answers with now.
    void showStreams();

    // The playlist becomes `sources` (an empty name: the built-in sample)
    // without playing anything yet.
    void setPlaylist(const QStringList& sources);

public slots:
    // Asks for files, then plays them.
    void chooseFiles();
    // Plays `path` alone. False, with the reason shown, when it cannot.
    bool play(const QString& path);
    // Plays `paths` one after another, from the first that can be played.
    bool playFiles(const QStringList& paths);
    // Plays the playlist's current item: its streams become the player's,
    // then "Playback.Playing.New". False, with the reason shown, when it
    // cannot.
    bool playCurrent();
    void playOrPause();
    void next();
    void previous();
    // The player stops: no streams, then "Playback.Stopped".
    void stop();
    // The file is closed: no streams, then "Playback.Closed".
    void closeFile();

protected:
    // Closing this window ends the host.
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the window become the playlist.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The end of an item: the next one that plays, or after the last,
    // "Playback.Stopped".
    void itemFinished();
    // Plays the current item, or the first after it that can be played.
    bool playOnFromCurrent();
    // Nothing plays any more: the pipeline let go, no streams, the status
    // line, then `topic` published.
    void endPlaying(const QString& statusLine, const QString& topic);
    void showPosition(double seconds);
    void showProblem(const QString& text);
    void showPictureCounts();
    // The end of the media item playing, whichever way it came ("ended",
    // "stopped", "closed", "left" for another): its account goes to the
    // trace. Nothing when no media item plays.
    void accountForItem(const QString& how);
    // One line of the item's account to the trace: `what` after its name.
    void reportPlayed(const QString& what);
    void updateButtons();

    HostSession& session;
    Playlist list;
    PlaybackEngine* playback;
    QString playingName;
    // What of the item playing could not be played, said again at its end.
    QString playingProblem;
    VideoView* video;
    QSlider* slider;
    QLabel* elapsed;
    QLabel* total;
    QLabel* status;
    QLabel* pictureCounts;
    QElapsedTimer countsShown;
    QElapsedTimer positionShown;
    // A media item plays whose account is not written yet.
    bool accountDue = false;
    QTreeWidget* streams;
    QPushButton* openControl;
    QPushButton* previousControl;
    QPushButton* playPauseControl;
    QPushButton* nextControl;
    QPushButton* stopControl;
    QPushButton* closeControl;
};

}  // namespace devhost
