#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QWidget>

#include "host/MenuInterface.h"
#include "plugin/Plugin.h"
#include "window/WindowLayout.h"

class QCloseEvent;
class QLabel;
class QVBoxLayout;

namespace Quarn {
class InterfaceHandle;
class PluginContext;
}  // namespace Quarn

namespace Vantrel {

// The plug-in object: at once the "Video Information" window, a framework
// plug-in and the provider of the host's menu interface. The class head names
// the last two bases fully qualified because the meta-cast answers exactly
// those names.
class FileInfoPlugin : public QWidget, public Quarn::Plugin, public Vantrel::MenuInterface {
    Q_OBJECT

public:
    // Count 2: the creator's reference and the window's own, which the
    // window keeps until it is closed.
    explicit FileInfoPlugin(Quarn::PluginContext* context);
    ~FileInfoPlugin() override;

    // Offers the menu interface alone; never retains.
    std::int32_t queryInterface(const Quarn::String& id, void** out) override;

    // As the base's, except while a refresh runs: the run is still using the
    // object, so the release that reaches zero then leaves it at 0 and the
    // context's notifications and the destruction follow at the run's end.
    std::int32_t release() override;

    // The information window: this object itself.
    QWidget* getWidget() override;

public slots:
    // Brings the window up to date and shows and raises it.
    void showFileInfo();
    // Gives back the player connection and the window's own reference; when
    // reached from inside a refresh, once that run has ended.
    void releaseLater();

protected:
    // Defers releaseLater() to the event loop; the close itself goes on as
    // usual and hides the window.
    void closeEvent(QCloseEvent* event) override;

private:
    // The player connection (PlayerConnection.cpp): takes the handles on
    // PlaybackServices and AdvancedPlayback and subscribes showFileInfo() to
    // the three playback messages; gives the handles back.
    void connectToPlayer();
    void releasePlayerConnection();

    // One run of the refresh (window/Refresh.cpp): asks the player what is
    // being played and writes the six rows. Throws only the free store's
    // out-of-memory exception, with every temporary of the run released.
    void refreshRows();
    // Carries out, once a run has ended, what was held off while it ran: the
    // window's give-back, then the destruction. The object may be gone
    // afterwards.
    void finishRun();
    void clearRows();
    void setRow(Row row, const std::string& text);

    QVBoxLayout* topLayout;
    Quarn::InterfaceHandle* advancedPlayback;
    Quarn::InterfaceHandle* playbackServices;
    std::array<QLabel*, kRowCount> valueLabels;
    // The window's own reference is taken once; a window shown again and
    // closed again has nothing left to give back.
    bool holdsWindowReference;
    // A refresh is running; a message delivered from inside it (a player
    // publishing while it answers) queues one more run instead of nesting.
    bool refreshing;
    bool refreshQueued;
    // Held off until the run in progress ends: the window's give-back
    // (releaseLater() reached from inside the run), and the destruction
    // (the last reference given back inside the run).
    bool releaseAfterRun;
    bool destroyAfterRun;
};

}  // namespace Vantrel
