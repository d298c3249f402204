#pragma once

#include <QString>

namespace devhost {

class HostSession;

// Shows the plug-in's window and the host's player window on the display
// until either is closed or a stop is requested; with `watchedLibrary`, the
// plug-in is reloaded whenever that file is rebuilt. The exit status: 0, or
// 1 when the plug-in threw from an event handler.
int runWindowMode(HostSession& session, const QString& sourceName,
                  const QString& watchedLibrary = QString());

}  // namespace devhost
