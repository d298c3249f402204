#pragma once

#include <QString>

class QWidget;

namespace devhost {

struct CommandLine;
struct PlayerModel;

// Why the outputs the command line asks for cannot be written, or empty.
// Checked before anything runs.
QString outputTargetProblem(const CommandLine& commandLine);

// The line that says a trace file cannot be written, and why.
QString cannotWriteTrace(const QString& path, const QString& reason);
QString cannotWriteReport(const QString& path, const QString& reason);

// Writes the outputs the command line asks for from the plug-in's window:
// its rows on stdout as text or JSON (with what `player` answers), its
// picture to a file. The exit status:
// 0, 2 after one line on stderr when the rows or the picture cannot be
// written, or 1
// (with nothing written) when the plug-in threw while painting it.
int runOutputMode(const CommandLine& commandLine, QWidget* window, const PlayerModel& player);

}  // namespace devhost
