#pragma once

#include <QApplication>

namespace devhost {

// The host's application object. Every event the plug-in handles (its
// queued slots, timers, painting) is delivered through notify(), where a C++
// exception the plug-in lets out is caught: the event loop ends with status
// 1 and firstPluginFault() names it, where Qt would otherwise end the
// process.
class HostApplication : public QApplication {
public:
    HostApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Drops the toolkit's notices that are expected in the host's runs and
    // only hide what matters on stderr.
    static void installMessageFilter();
};

}  // namespace devhost
