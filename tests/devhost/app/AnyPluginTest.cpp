// The host serves a plug-in that is not the project's as it serves its own:
// a stream table (a heading, a combo box, a check box, a table of every
// stream it is told of) read through --json's widgets and --print, checked
// through expect, translated from its own files, and seen at any step.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/DevhostRun.h"

using testsupport::DevhostRun;
using testsupport::runDevhost;

namespace {

const QString kTable = FILEINFO_STREAM_TABLE_MODULE;

// Two streams with a decoder, and one without, which the table is not told.
const QByteArray kStreams = R"({"player": {"videoRenderer": "Screen", "audioRenderer": "Speakers",
    "streams": [{"id": 1, "kind": "video", "decoder": "dec-v"},
                {"id": 2, "kind": "audio", "decoder": "dec-a"},
                {"id": 3, "flags": 16, "decoder": "no decoder bit"}]},
    "messages": ["Playback.Playing.New",
                 {"topic": "Playback.Stopped", "player": {"videoRenderer": "Other screen",
                                                          "streams": []}}]})";

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// The widget of `tree` with `name`, searched in tree order.
QJsonObject widgetNamed(const QJsonObject& tree, const QString& name) {
    if (tree["objectName"].toString() == name) {
        return tree;
    }
    for (const QJsonValue& child : tree["children"].toArray()) {
        const QJsonObject found = widgetNamed(child.toObject(), name);
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

}  // namespace

// The whole window through --json: the widget tree with each common
// widget's content, no six rows, and the streams the table was told of.
TEST(AnyPlugin, JsonDescribesEveryWidget) {
    QTemporaryDir folder;
    const QString scenario = writeFile(folder, "table.json", kStreams);
    const DevhostRun run = runDevhost({"--json", "--library", kTable, "--step", "1", scenario});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonObject output = QJsonDocument::fromJson(run.output.toUtf8()).object();
    EXPECT_EQ(output["rows"].toArray(), QJsonArray());
    const QJsonObject tree = output["widgets"].toObject();
    EXPECT_EQ(tree["class"].toString(), "streamtable::StreamTablePlugin");
    EXPECT_TRUE(tree["visible"].toBool());

    EXPECT_EQ(widgetNamed(tree, "heading")["text"].toString(), "Streams");
    const QJsonObject renderers = widgetNamed(tree, "renderers");
    EXPECT_EQ(renderers["class"].toString(), "QComboBox");
    EXPECT_EQ(renderers["items"].toArray(), QJsonArray({"Screen", "Speakers"}));
    EXPECT_EQ(renderers["current"].toInt(), 0);
    EXPECT_EQ(widgetNamed(tree, "playing")["checked"].toString(), "checked");
    const QJsonObject model = widgetNamed(tree, "table")["model"].toObject();
    EXPECT_EQ(model["headers"].toArray(), QJsonArray({"Id", "Decoder"}));
    EXPECT_EQ(model["rowCount"].toInt(), 2);
    EXPECT_EQ(model["cells"].toArray(),
              QJsonArray({QJsonArray{"1", "dec-v"}, QJsonArray{"2", "dec-a"}}));

    QStringList seen;
    for (const QJsonValue& stream : output["player"].toObject()["streams"].toArray()) {
        seen << QString::number(stream["id"].toInt()) +
                    (stream["seenByPlugin"].toBool() ? " listed" : " not listed");
    }
    EXPECT_EQ(seen, QStringList({"1 listed", "2 listed", "3 not listed"}));
}

// --print on a window other than the six rows prints its widget tree, never
// nothing; --step shows the state after that step.
TEST(AnyPlugin, PrintShowsTheWidgetTreeAtTheStepAskedFor) {
    QTemporaryDir folder;
    const QString scenario = writeFile(folder, "table.json", kStreams);
    const DevhostRun first = runDevhost({"--print", "--library", kTable, "--step", "1", scenario});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_TRUE(first.output.contains("  QLabel \"heading\": text \"Streams\"\n"))
        << first.output.toStdString();
    EXPECT_TRUE(
        first.output.contains("  QComboBox \"renderers\": text \"Screen\", items [\"Screen\", "
                              "\"Speakers\"], current 0\n"))
        << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("    | 1 | dec-v\n")) << first.output.toStdString();

    const DevhostRun last = runDevhost({"--print", "--library", kTable, scenario});
    ASSERT_EQ(last.exitCode, 0) << last.errors.toStdString();
    EXPECT_TRUE(last.output.contains("items [\"Other screen\", \"Speakers\"]"))
        << last.output.toStdString();
    EXPECT_TRUE(last.output.contains("QCheckBox \"playing\": text \"Something plays\", unchecked"))
        << last.output.toStdString();

    const DevhostRun beyond = runDevhost({"--print", "--library", kTable, "--step", "3", scenario});
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_EQ(beyond.errors.toStdString(), "devhost: --step 3: the source has 2 step(s)\n");
}

// expect checks any widget by name or path: its text exactly, contained or
// matched, its visibility, a check box, a view's rows and cells. A failure
// names the step, the widget and what differed; the widgets of a step are
// checked in the order of their addresses.
TEST(AnyPlugin, ExpectChecksAnyWidget) {
    QTemporaryDir folder;
    const QString passing = writeFile(folder, "passing.json", R"({
        "player": {"videoRenderer": "Screen", "streams": [{"id": 1, "kind": "video", "decoder": "dec-v"}]},
        "messages": [{"topic": "Playback.Playing.New", "expect": {"widgets": {
            "heading": {"text": "Streams", "visible": true},
            "/1": {"textContains": "Scr", "textMatches": "^S.*n$"},
            "playing": {"checked": "checked"},
            "table": {"rowCount": 1, "cells": [[0, 0, "1"], [0, 1, "dec-v"]]}}}}]})");
    const QString failing = writeFile(folder, "failing.json", R"({
        "player": {"streams": [{"id": 1, "kind": "video", "decoder": "dec-v"}]},
        "messages": [{"topic": "Playback.Playing.New", "expect": {"widgets": {
            "table": {"cells": [[0, 1, "another"]]}, "nothing": {"visible": true}}}}]})");
    const DevhostRun run = runDevhost({"--validate", passing, failing, "--library", kTable});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.toStdString(),
              "PASS passing\n"
              "FAIL failing: step 1 \"Playback.Playing.New\": widget \"nothing\": no widget has "
              "that name or path\n"
              "FAIL failing: step 1 \"Playback.Playing.New\": widget \"table\" (QTableWidget): "
              "cell [0, 1]: expected \"another\", got \"dec-v\"\n"
              "1 passed, 1 failed\n");
}

// --lang takes the loaded plug-in's own translation from beside its
// library; one without that language runs untranslated, said once.
TEST(AnyPlugin, ItsOwnTranslationsAndNoOtherPlugins) {
    QTemporaryDir folder;
    const QString scenario = writeFile(folder, "table.json", kStreams);
    const DevhostRun french =
        runDevhost({"--json", "--lang", "fr", "--library", kTable, "--step", "1", scenario});
    ASSERT_EQ(french.exitCode, 0) << french.errors.toStdString();
    EXPECT_EQ(french.errors.toStdString(), "");
    const QJsonObject inFrench = QJsonDocument::fromJson(french.output.toUtf8()).object();
    EXPECT_EQ(inFrench["title"].toString(), "Table des flux");
    EXPECT_EQ(widgetNamed(inFrench["widgets"].toObject(), "heading")["text"].toString(), "Flux");

    // The project's German is not the table's.
    const DevhostRun german =
        runDevhost({"--json", "--lang", "de", "--library", kTable, "--step", "1", scenario});
    ASSERT_EQ(german.exitCode, 0) << german.errors.toStdString();
    EXPECT_EQ(german.errorLines(), 1) << german.errors.toStdString();
    EXPECT_TRUE(german.errors.contains("the plug-in has no 'de' translation"));
    EXPECT_TRUE(german.errors.contains("stream_table_module_de.qm"));
    const QJsonObject inGerman = QJsonDocument::fromJson(german.output.toUtf8()).object();
    EXPECT_EQ(inGerman["title"].toString(), "Stream Table");
}
