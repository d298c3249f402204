/*
 * Describes a widget tree as JSON and as indented text, and finds widgets in it. nodeOf walks the
 * tree recursively and records each widget's class, name, visibility, geometry and content. It
 * gets each widget's children from childWidgets, which leaves out the toolkit's internal parts.
 * widgetTreeAsText renders that same JSON through appendText, so both forms come from one walk.
 * findWidget uses the same childWidgets lists, so an index in a path picks the child the tree
 * shows at that position. Item-view models are read only up to kMostRows by kMostColumns.
 */
#include "devhost/session/WidgetTree.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

#include "devhost/support/OneLine.h"

namespace devhost {

namespace {

// A model read no further than this: a view of a million rows is described,
// not copied.
constexpr int kMostRows = 1000;
constexpr int kMostColumns = 64;

// Widgets whose children are the toolkit's own workings (an item view's
// viewport, headers and scroll bars; a combo box's or a text edit's parts):
// they are described by what they show, not by their parts.
bool showsNoChildren(QWidget* widget) {
    // Because these widgets report no children, their parts never appear in the tree and
    // findWidget cannot reach them; nodeOf reads their content directly instead.
    return qobject_cast<QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<QComboBox*>(widget) != nullptr ||
           qobject_cast<QTextEdit*>(widget) != nullptr ||
           qobject_cast<QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<QLineEdit*>(widget) != nullptr;
}

// The widgets the plug-in put in `widget`. The toolkit's own in-between
// widgets ("qt_scrollarea_viewport", which holds a scroll area's content)
// stand aside for their children; a scroll area's scroll bars are left out.
void collectChildren(QWidget* widget, QList<QWidget*>& children) {
    for (QObject* child : widget->children()) {
        auto* each = qobject_cast<QWidget*>(child);
        // Top-level windows parented here, such as dialogs, are separate windows and are not part
        // of this tree.
        if (each == nullptr || each->isWindow()) {
            continue;
        }
        const QString name = each->objectName();
        // A child whose name has both this prefix and this suffix is dropped whole, together with
        // everything it holds.
        if (name.startsWith(QLatin1String("qt_scrollarea_")) &&
            name.endsWith(QLatin1String("container"))) {
            continue;
        }
        // Any other "qt_"-named widget is flattened: its own children are spliced into this list
        // in its place, recursively. A scroll area's content therefore shows as a direct child of
        // the scroll area.
        if (name.startsWith(QLatin1String("qt_"))) {
            collectChildren(each, children);
        } else {
            children << each;
        }
    }
}

QList<QWidget*> childWidgets(QWidget* widget) {
    QList<QWidget*> children;
    if (!showsNoChildren(widget)) {
        collectChildren(widget, children);
    }
    return children;
}

QJsonObject modelOf(const QAbstractItemModel& model) {
    // The full counts are recorded uncut, while cells are capped. A 5000 x 100 model yields 64
    // headers and 1000 lines of 64 cells, yet still reports "5000 rows x 100 columns". Only rows
    // under the root index are read.
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    QJsonArray headers;
    for (int column = 0; column < std::min(columns, kMostColumns); ++column) {
        headers.append(model.headerData(column, Qt::Horizontal).toString());
    }
    QJsonArray cells;
    for (int row = 0; row < std::min(rows, kMostRows); ++row) {
        QJsonArray line;
        for (int column = 0; column < std::min(columns, kMostColumns); ++column) {
            // Each cell is the display-role value converted to a string.
            line.append(model.data(model.index(row, column)).toString());
        }
        cells.append(line);
    }
    return {{"rowCount", rows}, {"columnCount", columns}, {"headers", headers}, {"cells", cells}};
}

QJsonObject nodeOf(QWidget* widget) {
    const QRect at = widget->geometry();
    QJsonObject node{{"class", QString::fromLatin1(widget->metaObject()->className())},
                     {"objectName", widget->objectName()},
                     {"visible", widget->isVisible()},
                     {"geometry", QJsonArray{at.x(), at.y(), at.width(), at.height()}}};
    // A null string means the widget kind shows no text, so the key is omitted; an empty label
    // still gets "text": "".
    const QString text = widgetText(widget);
    if (!text.isNull()) {
        node.insert("text", text);
    }
    // QCheckBox is tested before QAbstractButton because a check box is also a button and can be
    // partly checked. Other buttons report a state only when they are checkable.
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        node.insert("checked", check->checkState() == Qt::Checked            ? "checked"
                               : check->checkState() == Qt::PartiallyChecked ? "partly"
                                                                             : "unchecked");
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
               button && button->isCheckable()) {
        node.insert("checked", button->isChecked() ? "checked" : "unchecked");
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QJsonArray items;
        for (int i = 0; i < combo->count(); ++i) {
            items.append(combo->itemText(i));
        }
        node.insert("items", items);
        node.insert("current", combo->currentIndex());
    }
    // Only one "value" key is ever set; a spin box that is not a QSpinBox gets none.
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
        node.insert("value", slider->value());
    } else if (auto* progress = qobject_cast<QProgressBar*>(widget)) {
        node.insert("value", progress->value());
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        node.insert("value", spin->value());
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model() != nullptr) {
        node.insert("model", modelOf(*view->model()));
    }
    QJsonArray children;
    for (QWidget* child : childWidgets(widget)) {
        children.append(nodeOf(child));
    }
    // Leaves carry no "children" key; appendText reads a missing key as an empty array.
    if (!children.isEmpty()) {
        node.insert("children", children);
    }
    return node;
}

void appendText(const QJsonObject& node, int depth, QByteArray& text) {
    // Indentation is two spaces per level; a model's header and cell lines sit one level deeper
    // than their widget.
    QString line = QString(depth * 2, ' ') + node["class"].toString();
    if (!node["objectName"].toString().isEmpty()) {
        line += " \"" + printable(node["objectName"].toString()) + "\"";
    }
    QStringList facts;
    if (!node["visible"].toBool()) {
        facts << "hidden";
    }
    if (node.contains("text")) {
        facts << "text \"" + printable(node["text"].toString()) + "\"";
    }
    if (node.contains("checked")) {
        facts << node["checked"].toString();
    }
    if (node.contains("items")) {
        QStringList items;
        for (const QJsonValue& item : node["items"].toArray()) {
            items << "\"" + printable(item.toString()) + "\"";
        }
        facts << "items [" + items.join(", ") + "], current " +
                     QString::number(node["current"].toInt());
    }
    if (node.contains("value")) {
        facts << "value " + QString::number(node["value"].toInt());
    }
    if (node.contains("model")) {
        const QJsonObject model = node["model"].toObject();
        facts << QString("%1 rows x %2 columns")
                     .arg(model["rowCount"].toInt())
                     .arg(model["columnCount"].toInt());
    }
    // Facts appear in a fixed order: hidden, text, checked, items, value, model. For example, a
    // visible checked QCheckBox "loop" with text "Loop" becomes: QCheckBox "loop": text "Loop",
    // checked.
    text += (line + (facts.isEmpty() ? QString() : ": " + facts.join(", "))).toUtf8() + '\n';
    if (node.contains("model")) {
        const QJsonObject model = node["model"].toObject();
        QStringList headers;
        for (const QJsonValue& header : model["headers"].toArray()) {
            headers << printable(header.toString());
        }
        const QString indent(depth * 2 + 2, ' ');
        text += (indent + "| " + headers.join(" | ")).toUtf8() + '\n';
        for (const QJsonValue& row : model["cells"].toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray()) {
                cells << printable(cell.toString());
            }
            text += (indent + "| " + cells.join(" | ")).toUtf8() + '\n';
        }
    }
    for (const QJsonValue& child : node["children"].toArray()) {
        appendText(child.toObject(), depth + 1, text);
    }
}

QWidget* findByName(QWidget* widget, const QString& name) {
    // The search is depth-first and pre-order: a widget is tested before its children, and each
    // child's subtree is searched completely before the next. The first match in tree order
    // therefore wins.
    if (widget->objectName() == name) {
        return widget;
    }
    for (QWidget* child : childWidgets(widget)) {
        if (QWidget* found = findByName(child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

QString widgetText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return line->text();
    }
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        return edit->toPlainText();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        return plain->toPlainText();
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        return combo->currentText();
    }
    return QString();
}

QJsonObject widgetTree(QWidget* window) {
    return nodeOf(window);
}

QByteArray widgetTreeAsText(QWidget* window) {
    QByteArray text;
    appendText(nodeOf(window), 0, text);
    return text;
}

QWidget* findWidget(QWidget* window, const QString& address) {
    if (!address.startsWith('/')) {
        // An empty address names nothing, rather than the first widget with an empty object name.
        return address.isEmpty() ? nullptr : findByName(window, address);
    }
    QWidget* at = window;
    // "/" yields no steps and so returns the window, and empty steps are skipped, so "/0//2"
    // equals "/0/2". Any step that is not an index within that level's child count, such as
    // "/1/x", gives null.
    for (const QString& step : address.mid(1).split('/', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = step.toInt(&ok);
        const QList<QWidget*> children = childWidgets(at);
        if (!ok || index < 0 || index >= children.size()) {
            return nullptr;
        }
        at = children[index];
    }
    return at;
}

}  // namespace devhost
