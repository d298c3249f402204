#include "devhost/app/HostApplication.h"

#include <cstdio>

#include <QRegularExpression>

#include "devhost/loader/PluginGuard.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// The offscreen platform says so each time a window asks for what it cannot
// do (fixed sizes, raising), the toolkit notes a missing runtime folder when
// run as root without a session, and its sound support notes a machine
// without a sound server (the player then plays silently and its audio
// renderer's name says so) and a server that went away (the player's
// status line says its sound fell behind); all are expected here.
QtMessageHandler standardHandler = nullptr;

// The toolkit's own warnings about what a plug-in asked of it (a window
// past what a screen holds: "QPainter::begin: ...", "QWidget::paintEngine:
// ...", "QImage: out of memory", the display server's errors) are the
// toolkit's, not the plug-in's, and would bury the host's one line: they are
// dropped. What the plug-in itself writes through the toolkit's log (its
// own category, or a message not in the toolkit's form) is let through.
bool fromTheToolkit(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QLatin1String category(context.category != nullptr ? context.category : "");
    if (category.startsWith(QLatin1String("qt."))) {
        return true;
    }
    static const QRegularExpression toolkitForm(QStringLiteral("^Q[A-Z][A-Za-z0-9]*(::\\w+)?: "));
    return type != QtDebugMsg && type != QtInfoMsg && toolkitForm.match(message).hasMatch();
}

void dropPlatformNotices(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (message.startsWith("This plugin does not support") ||
        message.startsWith("PulseAudioService:") || message.startsWith("\"Stream error: ") ||
        fromTheToolkit(type, context, message)) {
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
        endEventLoop(kPluginFailed);
    }
    return handled;
}

void HostApplication::installMessageFilter() {
    standardHandler = qInstallMessageHandler(dropPlatformNotices);
}

}  // namespace devhost
