#pragma once

#include <QStringList>

namespace devhost {

class HostSession;

// Shows the plug-in's window and the host's player window on the display
// until either is closed or a stop is requested, the window's playlist
// holding `sources` (none: the built-in sample). When `playFirst`, the
// window plays the first source itself (media); otherwise its messages were
// played already (a scenario). With `watchedLibrary`, the plug-in is
// reloaded whenever that file is rebuilt. The exit status: 0, or 1 when the
// plug-in threw from an event handler.
int runWindowMode(HostSession& session, const QStringList& sources, bool playFirst,
                  const QString& watchedLibrary = QString());

}  // namespace devhost
