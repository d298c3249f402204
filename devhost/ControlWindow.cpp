/*
 * A window of Open, Stop and Close buttons, a status line and a table of the streams in the
 * session's player model. Playing a file reads it through loadPlayerSource and replaces the
 * session's player model with the result. It then applies each of the file's messages to the model
 * and publishes that message's topic, in file order. Stop and Close empty the model's stream list
 * and publish "Playback.Stopped" or "Playback.Closed". The table shows the model as it stands when
 * showStreams runs, so each change to the model is followed by a call to it.
 */
#include "devhost/ControlWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devhost/HostSession.h"
#include "devhost/OneLine.h"
#include "devhost/StreamFacts.h"
#include "devhost/player/PlayerSource.h"

namespace devhost {

// Holds the session by reference: it must outlive the window.
ControlWindow::ControlWindow(HostSession& session, QWidget* parent)
    : QWidget(parent), session(session) {
    setWindowTitle("Devhost Player");
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    openControl = new QPushButton("Open…", this);
    stopControl = new QPushButton("Stop", this);
    closeControl = new QPushButton("Close", this);
    buttons->addWidget(openControl);
    buttons->addWidget(stopControl);
    buttons->addWidget(closeControl);
    layout->addLayout(buttons);
    status = new QLabel("Nothing open", this);
    status->setMinimumWidth(260);
    status->setWordWrap(true);
    layout->addWidget(status);
    streams = new QTreeWidget(this);
    streams->setRootIsDecorated(false);
    streams->setHeaderLabels({"Id", "Kind", "Flags", "FourCC / Tag", "Decoder", "Plug-in sees it"});
    layout->addWidget(streams);
    showStreams();

    connect(openControl, &QPushButton::clicked, this, &ControlWindow::chooseFile);
    connect(stopControl, &QPushButton::clicked, this, &ControlWindow::stop);
    connect(closeControl, &QPushButton::clicked, this, &ControlWindow::closeFile);
}

QString ControlWindow::statusText() const {
    return status->text();
}

void ControlWindow::showStatus(const QString& text) {
    status->setText(text);
}

void ControlWindow::showStreams() {
    streams->clear();
    for (const PlayerStream& stream : session.playerModel().streams) {
        QStringList codes;
        // A stream whose flags mark it both video and audio gets both codes, joined by " / ".
        if (isVideoStream(stream.typeFlags)) {
            codes << printable(QString::fromStdString(stream.fourCC));
        }
        if (isAudioStream(stream.typeFlags)) {
            codes << QString("tag %1").arg(stream.formatTag);
        }
        // Parented to the table, which owns the item and frees it on clear(); flags print with at
        // least two hex digits, so 0x1 shows as 0x01.
        new QTreeWidgetItem(
            streams, {QString::number(stream.id), streamKind(stream.typeFlags),
                      QString("0x%1").arg(stream.typeFlags, 2, 16, QChar('0')), codes.join(" / "),
                      printable(QString::fromStdString(stream.decoderName)),
                      pluginSeesStream(stream.typeFlags) ? "yes" : "no"});
    }
    // Columns are sized first, so the header length below covers each one's widest text.
    for (int column = 0; column < streams->columnCount(); ++column) {
        streams->resizeColumnToContents(column);
    }
    // Wide enough for every column: a decoder's name cut off behind a scroll
    // bar is what a user opens the list for.
    streams->setMinimumWidth(streams->header()->length() + 2 * streams->frameWidth() +
                             streams->verticalScrollBar()->sizeHint().width());
}

void ControlWindow::chooseFile() {
    const QString path = QFileDialog::getOpenFileName(this, "Play a media or scenario file");
    // A cancelled dialog gives an empty path, and nothing changes.
    if (!path.isEmpty()) {
        play(path);
    }
}

bool ControlWindow::play(const QString& path) {
    QString problem;
    const std::optional<Scenario> scenario = loadPlayerSource(path, problem);
    // On failure the player model and table stay as they were, and the status names the file and
    // the problem.
    if (!scenario) {
        showStatus(QFileInfo(path).fileName() + ": " + problem);
        return false;
    }
    session.playerModel() = scenario->player;
    showStatus("Playing " + QFileInfo(path).fileName());
    // Each change is applied before its topic is published, so listeners see the model as it
    // stands after that message.
    for (const ScenarioMessage& message : scenario->messages) {
        message.change.applyTo(session.playerModel());
        session.publish(message.topic);
    }
    // Redrawn once, after all messages, so the table shows the final model.
    showStreams();
    return true;
}

void ControlWindow::stop() {
    // Only the stream list is emptied; renderer names stay in the model.
    session.playerModel().streams.clear();
    showStreams();
    showStatus("Stopped");
    session.publish("Playback.Stopped");
}

void ControlWindow::closeFile() {
    session.playerModel().streams.clear();
    showStreams();
    showStatus("Nothing open");
    session.publish("Playback.Closed");
}

void ControlWindow::closeEvent(QCloseEvent* event) {
    // Closing this window ends the whole application.
    event->accept();
    QApplication::quit();
}

}  // namespace devhost
