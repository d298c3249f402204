#include "plugin/FileInfoPlugin.h"

#include <utility>

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include "plugin/InterfaceIds.h"

namespace Vantrel {

FileInfoPlugin::FileInfoPlugin(Quarn::PluginContext* context)
    : QWidget(nullptr, Qt::WindowFlags()),
      Quarn::Plugin(context),
      Vantrel::MenuInterface(),
      topLayout(nullptr),
      advancedPlayback(nullptr),
      playbackServices(nullptr),
      valueLabels{},
      holdsWindowReference(false),
      refreshing(false),
      refreshQueued(false),
      releaseAfterRun(false),
      destroyAfterRun(false) {
    retain();
    holdsWindowReference = true;

    const WindowLayout layout =
        buildWindowLayout(*this, [](const char* text) { return FileInfoPlugin::tr(text); });
    topLayout = layout.topLayout;
    valueLabels = layout.valueLabels;

    // The object is not complete yet, so its destructor would not run if
    // connecting failed part-way: give back what was taken here. No run can
    // be in progress by then: a run that connecting set off (a host
    // delivering a message as the plug-in subscribes) has returned, since a
    // run lets nothing escape.
    try {
        connectToPlayer();
    } catch (...) {
        releasePlayerConnection();
        throw;
    }
}

// The window's children (labels, layouts, spacer) go with the QWidget part.
// The handles are not looked at: the count reaches zero only after
// releaseLater() has given them back.
FileInfoPlugin::~FileInfoPlugin() = default;

std::int32_t FileInfoPlugin::queryInterface(const Quarn::String& id, void** out) {
    *out = nullptr;
    if (id == InterfaceIds::Menu) {
        *out = static_cast<Vantrel::MenuInterface*>(this);
        return 0;
    }
    return 3;
}

QWidget* FileInfoPlugin::getWidget() {
    return this;
}

std::int32_t FileInfoPlugin::release() {
    if (refreshing && refCount == 1) {
        refCount = 0;
        destroyAfterRun = true;
        return 0;
    }
    return Quarn::Plugin::release();
}

void FileInfoPlugin::releaseLater() {
    // Reached from inside a refresh (the window closed while a player call
    // ran the event loop): the run is working through the handles, so they
    // and the window's reference go when it ends.
    if (refreshing) {
        releaseAfterRun = true;
        return;
    }
    // Claimed before anything is given back: a releaseLater() re-entered
    // from a give-back (a serving plug-in's destructor, the context's
    // notifications) finds nothing left to give.
    const bool givesWindowReference = std::exchange(holdsWindowReference, false);
    releasePlayerConnection();
    if (givesWindowReference) {
        // When this was the last reference the object is gone after the call.
        release();
    }
}

void FileInfoPlugin::finishRun() {
    const bool destroying = std::exchange(destroyAfterRun, false);
    if (std::exchange(releaseAfterRun, false)) {
        // With the count already at 0 the window's release finds nothing to
        // give, and the object stays for the destruction below; otherwise
        // that release may be the last, and nothing is touched after it.
        // Whatever a serving plug-in's going throws stays out of the hub.
        try {
            releaseLater();
        } catch (...) {
        }
        if (!destroying) {
            return;
        }
    }
    if (destroying) {
        destroyBetweenNotifications();
    }
}

void FileInfoPlugin::closeEvent(QCloseEvent*) {
    // Never give the reference back inside the close handler: the host may
    // still be using the window while the close event is delivered.
    QTimer::singleShot(0, this, SLOT(releaseLater()));
}

}  // namespace Vantrel
