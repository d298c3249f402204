#pragma once

#include <QByteArray>

class QWidget;

namespace devhost {

struct PlayerModel;

// The window's six rows as "Caption: value" lines, one a row.
QByteArray rowsAsText(QWidget* window);

// The window and what the player answers as one JSON object, for scripts:
// {"title", "visible", "rows": [{"id", "caption", "value"}, ...], "player"}.
// Rows stand in window order; ids do not change with the language. README.md
// describes the schema.
QByteArray rowsAsJson(QWidget* window, const PlayerModel& player);

}  // namespace devhost
