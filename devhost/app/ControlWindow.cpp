/*
 * The player window's behaviour: it builds the video area, clock, slider, buttons, status line and
 * stream list, and wires them to a PlaybackEngine it owns. Each item goes through playCurrent,
 * which closes the engine and opens the current playlist entry either as a scenario or as media.
 * It then makes the item's streams the session's player model and publishes its messages, while
 * playOnFromCurrent passes over entries that fail. Engine signals drive the clock, slider, status
 * and the move to the next item, and stop, close and the list's end all meet in endPlaying.
 * accountForItem writes each media item's counts to the host events once, guarded by accountDue.
 */
#include "devhost/app/ControlWindow.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "devhost/playback/PlaybackEngine.h"
#include "devhost/playback/VideoView.h"
#include "devhost/player/PlayerSource.h"
#include "devhost/player/StreamFacts.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/HostSource.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/HostEvents.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// A source's times are what its file says, so anything a double holds:
// kept to what an int holds before they become one.
int wholeUnits(double value) {
    // Anything not above zero, NaN included (a comparison with NaN is false), gives 0; values past
    // the largest int are held to it, so 3e10 gives 2147483647.
    constexpr double most = std::numeric_limits<int>::max();
    return value > 0 ? static_cast<int>(std::min(value, most)) : 0;
}

// Minutes and seconds, never hours, fractions cut off: 3725.9 s gives whole 3725, shown as
// "62:05".
QString clockText(double seconds) {
    const int whole = wholeUnits(seconds);
    return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

}  // namespace

ControlWindow::ControlWindow(HostSession& session, QWidget* parent)
    : QWidget(parent), session(session), playback(new PlaybackEngine(this)) {
    setWindowTitle("Devhost Player");
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    video = new VideoView(this);
    layout->addWidget(video, 1);

    auto* timeline = new QHBoxLayout;
    elapsed = new QLabel(clockText(0), this);
    slider = new QSlider(Qt::Horizontal, this);
    total = new QLabel(clockText(0), this);
    // As wide as the longest time they show, so that the time changing does
    // not lay the whole window out again while a film plays.
    for (QLabel* time : {elapsed, total}) {
        // The sample is four digits of minutes, so times up to 9999 minutes fit without widening.
        time->setMinimumWidth(time->fontMetrics().horizontalAdvance("0000:00"));
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    timeline->addWidget(elapsed);
    timeline->addWidget(slider, 1);
    timeline->addWidget(total);
    layout->addLayout(timeline);

    auto* buttons = new QHBoxLayout;
    openControl = new QPushButton("Open…", this);
    previousControl = new QPushButton("Previous", this);
    playPauseControl = new QPushButton("Play", this);
    nextControl = new QPushButton("Next", this);
    stopControl = new QPushButton("Stop", this);
    closeControl = new QPushButton("Close", this);
    for (QPushButton* button :
         {openControl, previousControl, playPauseControl, nextControl, stopControl, closeControl}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    auto* statusLine = new QHBoxLayout;
    status = new QLabel("Nothing open", this);
    // It shows file names and what the player says of them: text, never
    // markup.
    status->setTextFormat(Qt::PlainText);
    status->setMinimumWidth(260);
    status->setWordWrap(true);
    statusLine->addWidget(status, 1);
    pictureCounts = new QLabel(this);
    pictureCounts->setTextFormat(Qt::PlainText);
    pictureCounts->setAlignment(Qt::AlignRight | Qt::AlignTop);
    statusLine->addWidget(pictureCounts);
    layout->addLayout(statusLine);
    streams = new QTreeWidget(this);
    streams->setRootIsDecorated(false);
    streams->setHeaderLabels(
        {"Id", "Kind", "Flags", "FourCC / Tag", "Decoder", "Listed to the plug-in"});
    layout->addWidget(streams);
    // The list and buttons match the session before anything plays.
    showStreams();
    updateButtons();

    connect(openControl, &QPushButton::clicked, this, &ControlWindow::chooseFiles);
    connect(previousControl, &QPushButton::clicked, this, &ControlWindow::previous);
    connect(playPauseControl, &QPushButton::clicked, this, &ControlWindow::playOrPause);
    connect(nextControl, &QPushButton::clicked, this, &ControlWindow::next);
    connect(stopControl, &QPushButton::clicked, this, &ControlWindow::stop);
    connect(closeControl, &QPushButton::clicked, this, &ControlWindow::closeFile);
    // Dragging seeks where the handle is let go; a click on the groove or a
    // key seeks at once.
    connect(slider, &QSlider::sliderReleased, this,
            [this] { playback->seek(slider->value() / 1000.0); });
    // actionTriggered comes before the value is set, so the handle's new place is read from
    // sliderPosition; SliderMove is a drag, left to the release.
    connect(slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) {
            playback->seek(slider->sliderPosition() / 1000.0);
        }
    });
    connect(playback, &PlaybackEngine::pictureChanged, video, &VideoView::showPicture);
    // Pictures are converted at the size the video area shows them.
    connect(video, &VideoView::areaChanged, playback, &PlaybackEngine::showIn);
    connect(playback, &PlaybackEngine::positionChanged, this, &ControlWindow::showPosition);
    connect(playback, &PlaybackEngine::problem, this, &ControlWindow::showProblem);
    connect(playback, &PlaybackEngine::finished, this, &ControlWindow::itemFinished);
}

ControlWindow::~ControlWindow() {
    // The decoding thread ends before the widgets it reports to.
    accountForItem("closed");
    playback->close();
}

QString ControlWindow::statusText() const {
    return status->text();
}

void ControlWindow::showStatus(const QString& text) {
    status->setText(text);
}

QString ControlWindow::pictureCountsText() const {
    return pictureCounts->text();
}

void ControlWindow::showPictureCounts() {
    // Restarted on each refresh so that showPosition can hold the counts to one refresh every 250
    // ms.
    countsShown.start();
    pictureCounts->setText(
        playback->isOpen() && (playback->shownPictures() > 0 || playback->droppedPictures() > 0)
            ? QString("%1 pictures shown, %2 dropped")
                  .arg(playback->shownPictures())
                  .arg(playback->droppedPictures())
            : QString());
}

void ControlWindow::accountForItem(const QString& how) {
    // Cleared before writing, so that a second end for the same item (stop, then close) writes
    // nothing.
    if (!accountDue) {
        return;
    }
    accountDue = false;
    showPictureCounts();
    // For example "ended at 1:40: 2500 pictures shown, 0 dropped, 100.0 s of sound played".
    reportPlayed(QString("%1 at %2: %3 pictures shown, %4 dropped, %5 s of sound played")
                     .arg(how, clockText(playback->position()))
                     .arg(playback->shownPictures())
                     .arg(playback->droppedPictures())
                     .arg(playback->playedSoundSeconds(), 0, 'f', 1));
}

void ControlWindow::reportPlayed(const QString& what) {
    HostEvents& events = session.context().events();
    // Nothing is built or sent unless the session's events are being recorded.
    if (events.active()) {
        events.report(
            {HostEvent::Played, nullptr, (printable(playingName) + " " + what).toStdString()});
    }
}

void ControlWindow::showStreams() {
    streams->clear();
    // One row per stream of the session's model; a stream flagged both video and audio shows both
    // codes joined by " / ", and typeFlags 5 shows as "0x05".
    for (const PlayerStream& stream : session.playerModel().streams) {
        QStringList codes;
        if (isVideoStream(stream.typeFlags)) {
            codes << printable(QString::fromStdString(stream.fourCC));
        }
        if (isAudioStream(stream.typeFlags)) {
            codes << QString("tag %1").arg(stream.formatTag);
        }
        new QTreeWidgetItem(
            streams, {QString::number(stream.id), streamKind(stream.typeFlags),
                      QString("0x%1").arg(stream.typeFlags, 2, 16, QChar('0')), codes.join(" / "),
                      printable(QString::fromStdString(stream.decoderName)),
                      session.streamsListedToPlugin().count(stream.id) != 0 ? "yes" : "no"});
    }
    // The columns are sized first, because the header length read below is their sum.
    for (int column = 0; column < streams->columnCount(); ++column) {
        streams->resizeColumnToContents(column);
    }
    // Wide enough for every column: a decoder's name cut off behind a scroll
    // bar is what a user opens the list for.
    streams->setMinimumWidth(streams->header()->length() + 2 * streams->frameWidth() +
                             streams->verticalScrollBar()->sizeHint().width());
}

void ControlWindow::setPlaylist(const QStringList& sources) {
    list.replace(sources);
    updateButtons();
}

void ControlWindow::chooseFiles() {
    // A cancelled dialog gives no paths and leaves the playlist as it was.
    const QStringList paths = QFileDialog::getOpenFileNames(this, "Play media or scenario files");
    if (!paths.isEmpty()) {
        playFiles(paths);
    }
}

bool ControlWindow::play(const QString& path) {
    return playFiles({path});
}

bool ControlWindow::playFiles(const QStringList& paths) {
    setPlaylist(paths);
    return playOnFromCurrent();
}

bool ControlWindow::playOnFromCurrent() {
    // An item that cannot be played is said and passed over.
    do {
        if (playCurrent()) {
            return true;
        }
    } while (list.next());
    return false;
}

bool ControlWindow::playCurrent() {
    // The item before is accounted as "left" and released before the next opens.
    accountForItem("left");
    playback->close();
    pictureCounts->clear();
    playingName = hostSourceName(list.current());
    playingProblem.clear();
    QString problem;
    // On failure `problem` holds the reason. A scenario is loaded without the engine, so it leaves
    // the engine closed and no account is due for it.
    std::optional<SourceBytes> source = openHostSource(list.current(), problem);
    std::optional<Scenario> scenario;
    if (source && isScenarioSource(*source)) {
        scenario = loadPlayerSource(*source, list.current(), problem);
    } else if (source && playback->open(std::move(*source), list.current(), problem)) {
        scenario.emplace();
        scenario->player = playback->model();
        // A media item's model comes from the engine, and its only message is the one a player
        // publishes for a new item.
        scenario->messages.push_back(ScenarioMessage::publishing("Playback.Playing.New"));
    }
    // Done here too, so the buttons show the closed engine even when the item is refused.
    updateButtons();
    if (!scenario) {
        playingProblem = problem;
        showStatus(playingName + ": " + problem);
        // Nothing of the item before stays on the clock and the slider.
        elapsed->setText(clockText(0.0));
        total->setText(clockText(0.0));
        slider->setRange(0, 0);
        reportPlayed("refused: " + problem);
        return false;
    }
    session.playerModel() = scenario->player;
    // The listed-streams record is reset so that the stream list's last column starts from "no"
    // for the new item.
    session.forgetListedStreams();
    showStatus("Playing " + playingName);
    total->setText(clockText(playback->duration()));
    // The slider counts milliseconds: 90.5 s gives 0 to 90500 and a page step of 9050; a zero
    // duration keeps the step at 1.
    slider->setRange(0, wholeUnits(playback->duration() * 1000));
    slider->setPageStep(std::max(1, slider->maximum() / 10));
    showPosition(0.0);
    // Each change is applied before its topic is published, so whoever receives the topic reads
    // the changed model.
    for (const ScenarioMessage& message : scenario->messages) {
        message.change.applyTo(session.playerModel());
        session.publish(message.topic);
    }
    // Listed after the messages, so the rows show the model as they left it.
    showStreams();
    // True only for media, which is what the engine opened.
    accountDue = playback->isOpen();
    playback->play();
    updateButtons();
    return true;
}

void ControlWindow::playOrPause() {
    if (playback->isPlaying()) {
        playback->pause();
    } else if (playback->isOpen()) {
        playback->play();
    } else if (!list.isEmpty()) {
        // With nothing open but entries left (after Stop or Close), Play starts the current entry
        // again.
        playCurrent();
    }
    updateButtons();
}

void ControlWindow::next() {
    // At either end of the list nothing happens; an entry that fails is shown but, unlike the
    // automatic advance, not passed over.
    if (list.next()) {
        playCurrent();
    }
}

void ControlWindow::previous() {
    if (list.previous()) {
        playCurrent();
    }
}

void ControlWindow::itemFinished() {
    accountForItem("ended");
    // Advances to the first playable entry after the one that ended; when none is left, the status
    // names the last entry tried and its problem, if any.
    if (list.next() && playOnFromCurrent()) {
        return;
    }
    endPlaying(
        "Finished " + playingName + (playingProblem.isEmpty() ? QString() : ": " + playingProblem),
        "Playback.Stopped");
}

void ControlWindow::stop() {
    accountForItem("stopped");
    endPlaying("Stopped", "Playback.Stopped");
}

void ControlWindow::closeFile() {
    accountForItem("closed");
    endPlaying("Nothing open", "Playback.Closed");
}

void ControlWindow::endPlaying(const QString& statusLine, const QString& topic) {
    // The streams are emptied before the topic goes out, so its receivers see a player with none.
    playback->close();
    session.playerModel().streams.clear();
    session.forgetListedStreams();
    showStreams();
    showStatus(statusLine);
    updateButtons();
    session.publish(topic);
}

void ControlWindow::showPosition(double seconds) {
    // The counts and the slider a few times a second, as a person reads
    // them: redrawn with each of 25 or 60 pictures a second, they would
    // cost the thread more than the picture.
    const bool due =
        !positionShown.isValid() || positionShown.elapsed() >= 100 || !playback->isPlaying();
    // The counts refresh on their own 250 ms clock, separate from the slider's.
    if (!countsShown.isValid() || countsShown.elapsed() >= 250) {
        showPictureCounts();
    }
    // The clock text is set on every call; only the slider and the counts are held back.
    elapsed->setText(clockText(seconds));
    // While paused every position is shown at once (after a seek, say), and the slider is never
    // moved under a held handle.
    if (due && !slider->isSliderDown()) {
        positionShown.start();
        slider->setValue(wholeUnits(seconds * 1000));
    }
}

void ControlWindow::showProblem(const QString& text) {
    playingProblem = text;
    showStatus("Playing " + playingName + ": " + text);
}

void ControlWindow::updateButtons() {
    playPauseControl->setText(playback->isPlaying() ? "Pause" : "Play");
    previousControl->setEnabled(list.hasPrevious());
    nextControl->setEnabled(list.hasNext());
    // A zero duration leaves nothing to seek in, so the slider is off.
    slider->setEnabled(playback->isOpen() && playback->duration() > 0);
}

void ControlWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The loop ends with kDone whatever is playing; the destructor then accounts for the item and
    // closes the engine.
    endEventLoop(kDone);
}

void ControlWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void ControlWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only local files are kept; a drop with none is not accepted and leaves the playlist as
        // it was.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        playFiles(paths);
    }
}

}  // namespace devhost
