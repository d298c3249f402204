#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QString>
#include <QStringList>

#include "devhost/player/PlayerModel.h"

class QJsonObject;

namespace devhost {

class SourceBytes;

// What a message changes in the player's answers before it is published:
// each field given replaces the model's.
struct PlayerChange {
    std::optional<std::string> videoRendererName;
    std::optional<std::string> audioRendererName;
    std::optional<std::vector<PlayerStream>> streams;
    std::optional<bool> basicPlayback;

    void applyTo(PlayerModel& model) const;
};

// What one widget of any window must show, the widget named by its object
// name or by a path of child indices ("/0/2"). Only what is given is checked.
struct WidgetCheck {
    QString address;
    std::optional<QString> text;          // exactly
    std::optional<QString> textContains;  // somewhere in it
    std::optional<QString> textMatches;   // a regular expression, anywhere in it
    std::optional<bool> visible;
    std::optional<int> rowCount;  // an item view's model
    // An item view's cells: row, column, text.
    std::vector<std::tuple<int, int, QString>> cells;
    std::optional<QString> checked;  // "checked", "unchecked", "partly"
    std::optional<int> value;        // a slider's, progress bar's or spin box's
};

// What the plug-in's window must show after a step: only what is given is
// checked. Rows are named by their index in the window, top to bottom (the
// project's window); widgets, of any window, by address.
struct Expectation {
    std::vector<std::pair<int, QString>> rows;
    std::optional<bool> visible;
    std::optional<QString> title;
    std::vector<WidgetCheck> widgets;
};

// One step of a scenario: a playback message the host publishes (after
// changing the player's answers), or an action of the user or the creator.
struct ScenarioMessage {
    enum Action {
        Publish,
        CloseWindow,     // the user closes the plug-in's window
        ReleaseCreator,  // the creator gives back the reference it holds
    };
    QString topic;
    PlayerChange change;
    Action action = Publish;
    // A close's message published right after the close, before the event
    // loop runs what the close queued: a message during the window's close.
    QString then;
    std::optional<Expectation> expect;

    // A message that changes nothing before it is published.
    static ScenarioMessage publishing(const QString& topic) {
        ScenarioMessage message;
        message.topic = topic;
        return message;
    }

    // How a report names the step: its topic, or its action.
    QString label() const;
};

// A scripted run of the player: what it answers at the start and the
// steps the host takes, in order.
struct Scenario {
    PlayerModel player;
    std::vector<ScenarioMessage> messages;
    // Topics of the scenario's own besides the player's three, which a
    // check takes for misspellings otherwise.
    QStringList topics;
    // Made from a media file, which the player window plays itself.
    bool fromMedia = false;

    // The largest scenario file read, in bytes.
    static constexpr qint64 kLargestFile = 16 * 1024 * 1024;

    // Reads a scenario file (JSON; README.md describes it), opened once
    // without waiting and read through that descriptor, no more than
    // kLargestFile bytes whatever size the file claims. On failure, returns
    // nothing and sets `error` to one line naming the problem and where in
    // the file it is.
    static std::optional<Scenario> fromFile(const QString& path, QString& error);
    static std::optional<Scenario> fromSource(const SourceBytes& source, QString& error);
    static std::optional<Scenario> fromJson(const QByteArray& json, QString& error);

    // The scenario as a file fromJson reads back the same: what the
    // validator saves of a failing case. Texts that are not UTF-8 are
    // written as {"base64": ...}.
    QByteArray toJson() const;

    // Whether `source` is taken for a scenario rather than for media: its
    // first byte that is not blank (after a UTF-8 byte order mark) opens a
    // JSON object or array. The same test in every mode.
    static bool looksLikeScenario(const SourceBytes& source);
};

}  // namespace devhost
