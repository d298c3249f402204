#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QWidget;

namespace devhost {

// Any plug-in's window as the host reads it, whatever its shape: its widget
// tree, each widget with its class, object name, visibility, geometry and
// the content of the common widgets (the text of labels, buttons, line and
// text edits; a combo box's items and current one; a check box's state; a
// slider's or progress bar's value; the header texts and cells of any item
// view's model). Children stand in the order the window holds them, which
// is the order they were made: the same on every run.
QJsonObject widgetTree(QWidget* window);

// The same as indented text, a line a widget:
//   QLabel "title": text "Streams"
//     QTableView "table": 2 rows x 3 columns
QByteArray widgetTreeAsText(QWidget* window);

// The widget `address` names in `window`: an object name (the first widget
// in tree order that has it), or a path of child indices from the window
// ("/0/2"; "/" is the window itself). Null when none.
QWidget* findWidget(QWidget* window, const QString& address);

// The text a widget shows, as the tree gives it; a null string for a widget
// with none.
QString widgetText(QWidget* widget);

}  // namespace devhost
