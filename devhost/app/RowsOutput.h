#pragma once

#include <cstdint>
#include <set>

#include <QByteArray>

class QWidget;

namespace devhost {

struct PlayerModel;

// The window's six rows as "Caption: value" lines, one a row, for a window
// laid out as the project's (a top layout holding one grid of label pairs);
// any other window as its widget tree, a line a widget.
QByteArray rowsAsText(QWidget* window);

// The window and what the player answers as one JSON object, for scripts:
// {"title", "visible", "rows": [{"id", "caption", "value"}, ...],
// "widgets": {the widget tree}, "player"}. Rows stand in window order; ids do
// not change with the language. `listed`: the streams the player listed to
// the plug-in. docs/schema/devhost-output.schema.json is the schema.
QByteArray rowsAsJson(QWidget* window, const PlayerModel& player,
                      const std::set<std::uint64_t>& listed);

}  // namespace devhost
