#include "devhost/app/HostApplication.h"

#include <cstdio>

#include "devhost/loader/PluginGuard.h"
#include "devhost/support/ExitStatus.h"

namespace devhost {

namespace {

// The offscreen platform says so each time a window asks for what it cannot
// do (fixed sizes, raising), the toolkit notes a missing runtime folder when
// run as root without a session, and its sound support notes a machine
// without a sound server (the player then plays silently and its audio
// renderer's name says so) and a server that went away (the player's
// status line says its sound fell behind); all are expected here.
QtMessageHandler standardHandler = nullptr;

void dropPlatformNotices(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (message.startsWith("This plugin does not support") ||
        message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set") ||
        message.startsWith("PulseAudioService:") || message.startsWith("\"Stream error: ")) {
        return;
    }
    if (standardHandler != nullptr) {
        standardHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

}  // namespace

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    std::string fault;
    if (!guardPluginCall("one of its event handlers or queued slots", fault,
                         [&] { handled = QApplication::notify(receiver, event); })) {
        notePluginFault(fault);
        exit(kPluginFailed);
    }
    return handled;
}

void HostApplication::installMessageFilter() {
    standardHandler = qInstallMessageHandler(dropPlatformNotices);
}

}  // namespace devhost
