/*
 * Runs one scenario against a plug-in library in a fresh HostSession and turns what a
 * ContractMonitor gathers into the result's problem lines. The session is set up before start
 * (tombstones, the monitor, the caller's attach hook, the scenario's player), so all of them are
 * in place for construction. Each step is then announced to the monitor, played, checked against
 * its expectation, the shown-window rule and the player's reference count, and then checked for
 * the lock and for exceptions. After stop comes the monitor's end check; breaches are then made
 * printable and deduplicated. The session lives in its own block, so it is destroyed before the
 * fault is forgotten and the time is taken.
 */
#include "devhost/validate/ScenarioRun.h"

#include <algorithm>
#include <chrono>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWidget>

#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/WidgetTree.h"
#include "devhost/session/WindowRows.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/RowIds.h"
#include "devhost/support/StopSignals.h"
#include "devhost/validate/ContractMonitor.h"
#include "plugin/Plugin.h"

namespace devhost {

namespace {

// Control characters are escaped once the lines are made (see below).
std::string quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

const char* const kGone = "(no window: the plug-in object is gone)";

// Compares one expected value with what the window shows.
void expectEqual(ContractMonitor& monitor, const char* key, const QString& expected,
                 const QString& got, bool windowGone) {
    // With no window, every expected value is a breach, even an expected empty string, since
    // nothing can show it.
    if (windowGone) {
        monitor.breach(std::string(key) + ": expected " + quoted(expected) + ", got " + kGone);
    } else if (got != expected) {
        monitor.breach(std::string(key) + ": expected " + quoted(expected) + ", got " +
                       quoted(got));
    }
}

std::string widgetName(const QString& address) {
    return "widget " + quoted(address);
}

void checkWidget(ContractMonitor& monitor, const WidgetCheck& check, QWidget* window) {
    // A null window skips the lookup and is reported as gone.
    QWidget* const widget = window != nullptr ? findWidget(window, check.address) : nullptr;
    if (widget == nullptr) {
        monitor.breach(widgetName(check.address) + ": " +
                       (window == nullptr ? kGone : "no widget has that name or path"));
        return;
    }
    const QJsonObject node = widgetTree(widget);
    const QString text = widgetText(widget);
    const auto say = [&](const std::string& what) {
        monitor.breach(widgetName(check.address) + " (" + node["class"].toString().toStdString() +
                       "): " + what);
    };
    if (check.text && text != *check.text) {
        say("text: expected " + quoted(*check.text) + ", got " + quoted(text));
    }
    if (check.textContains && !text.contains(*check.textContains)) {
        say("text: expected it to contain " + quoted(*check.textContains) + ", got " +
            quoted(text));
    }
    if (check.textMatches && !QRegularExpression(*check.textMatches).match(text).hasMatch()) {
        say("text: expected it to match " + quoted(*check.textMatches) + ", got " + quoted(text));
    }
    if (check.visible && widget->isVisible() != *check.visible) {
        say(std::string("visible: expected ") + (*check.visible ? "true" : "false") + ", got " +
            (widget->isVisible() ? "true" : "false"));
    }
    // A missing "checked" key reads as an empty string, so an expected "" also matches a widget
    // with no check box.
    if (check.checked && node["checked"].toString() != *check.checked) {
        say("checked: expected " + quoted(*check.checked) + ", got " +
            quoted(node.contains("checked") ? node["checked"].toString() : "no check box"));
    }
    if (check.value && (!node.contains("value") || node["value"].toInt() != *check.value)) {
        say("value: expected " + std::to_string(*check.value) + ", got " +
            (node.contains("value") ? std::to_string(node["value"].toInt()) : "none"));
    }
    // Row and cell checks need the item model, so a check without them ends here.
    if (!check.rowCount && check.cells.empty()) {
        return;
    }
    if (!node.contains("model")) {
        say("it shows no item model");
        return;
    }
    const QJsonObject model = node["model"].toObject();
    if (check.rowCount && model["rowCount"].toInt() != *check.rowCount) {
        say("rowCount: expected " + std::to_string(*check.rowCount) + ", got " +
            std::to_string(model["rowCount"].toInt()));
    }
    const QJsonArray cells = model["cells"].toArray();
    for (const auto& [row, column, expected] : check.cells) {
        // at() past either end yields an undefined value, reported as "no such cell": cell [5, 0]
        // of a three-row model is one such case.
        const QJsonValue got = cells.at(row).toArray().at(column);
        const std::string at = "cell [" + std::to_string(row) + ", " + std::to_string(column) + "]";
        if (got.isUndefined()) {
            say(at + ": expected " + quoted(expected) + ", got no such cell");
        } else if (got.toString() != expected) {
            say(at + ": expected " + quoted(expected) + ", got " + quoted(got.toString()));
        }
    }
}

void checkExpectation(ContractMonitor& monitor, const Expectation& expect, QWidget* window) {
    const bool gone = window == nullptr;
    // A gone window gives no rows; each expected row then breaches through `gone`.
    const QStringList rows = gone ? QStringList() : WindowRows::of(window).valueTexts();
    for (const auto& [row, text] : expect.rows) {
        // `row` selects the entry in kRowIds; a row beyond the window's texts is compared with an
        // empty string.
        expectEqual(monitor, kRowIds[static_cast<std::size_t>(row)], text,
                    row < rows.size() ? rows[row] : QString(), gone);
    }
    if (expect.visible) {
        // A gone window counts as not visible.
        const bool visible = !gone && window->isVisible();
        if (visible != *expect.visible) {
            monitor.breach(std::string("visible: expected ") +
                           (*expect.visible ? "true" : "false") + ", got " +
                           (visible ? "true" : "false"));
        }
    }
    if (expect.title) {
        expectEqual(monitor, "title", *expect.title, gone ? QString() : window->windowTitle(),
                    gone);
    }
    for (const WidgetCheck& check : expect.widgets) {
        checkWidget(monitor, check, window);
    }
}

// The player's references while the plug-in is made and settled: the
// host's and those of the plug-in's handles. -1 when there is no player of
// the host's to ask.
int playerCount(HostSession& session) {
    Quarn::Plugin* const player = session.player();
    return player != nullptr ? player->getRefCount() : -1;
}

}  // namespace

bool isPlaybackMessage(const QString& topic) {
    return topic == "Playback.Playing.New" || topic == "Playback.Stopped" ||
           topic == "Playback.Closed";
}

ScenarioResult runScenario(const Scenario& scenario, const std::string& library,
                           const std::function<void(HostSession&)>& attach, RunRules rules) {
    const auto started = std::chrono::steady_clock::now();
    ScenarioResult result;
    forgetPluginFault();
    {
        HostSession session(library);
        // A player's last release leaves it in memory, so that a call made
        // to it afterwards is reported rather than a crash.
        session.context().keepTombstones();
        // Made before attach and start, so it hears the reports made during construction.
        ContractMonitor monitor(session);
        if (attach) {
            attach(session);
        }
        session.playerModel() = scenario.player;
        monitor.enterStep("construction");
        const bool made = session.start();
        bool running = made;
        if (!made) {
            monitor.breach(session.errorString());
        }
        // Runs even when construction failed, so its lock and exception checks still apply.
        monitor.checkAfterStep();
        // What the player holds once the plug-in is made: a step that leaves
        // it holding more kept a reference it took.
        const int settled = playerCount(session);
        // Limits the reference breach to the first step that shows it, and tells checkEnd that the
        // leak was already named.
        bool leakSaid = false;
        if (made && rules.strict) {
            session.releasePlayerEarly();
        }
        // The loop stops at the first step the session fails to play, because `running` turns
        // false.
        for (std::size_t i = 0; running && i < scenario.messages.size(); ++i) {
            const ScenarioMessage& step = scenario.messages[i];
            // Steps are numbered from 1 in the lines.
            monitor.enterStep("step " + std::to_string(i + 1) + " " + quoted(step.label()));
            // Only a publish of a topic that is neither a playback message nor declared by the
            // scenario is a breach; the step is still played.
            if (step.action == ScenarioMessage::Publish && !isPlaybackMessage(step.topic) &&
                !scenario.topics.contains(step.topic)) {
                monitor.breach(
                    "the player publishes no such topic (Playback.Playing.New, Playback.Stopped "
                    "or Playback.Closed); a topic of the scenario's own is declared under "
                    "\"topics\"");
            }
            running = session.playStep(step);
            // A stop request ends the loop with no further checks, and `interrupted` also skips
            // the end check below.
            if (stopRequested()) {
                result.interrupted = true;
                break;
            }
            if (!running) {
                monitor.breach(session.errorString());
            }
            if (step.expect) {
                checkExpectation(monitor, *step.expect, session.window());
            }
            // A window that went with its object (the creator and the
            // window both let go) has nothing to show.
            const bool expectsVisibility = step.expect && step.expect->visible;
            // The shown-window rule applies only to playback publishes that went through, and not
            // when the step sets its own visibility or the window is already gone.
            if (running && step.action == ScenarioMessage::Publish &&
                isPlaybackMessage(step.topic) && !expectsVisibility &&
                session.window() != nullptr && !session.window()->isVisible()) {
                monitor.breach("the window is not shown after the message");
            }
            const int count = playerCount(session);
            // settled < 0 means there is no player to compare. With settled 2 and a count of 3
            // after step 4, one line is written and later steps stay silent.
            if (!leakSaid && settled >= 0 && count > settled) {
                leakSaid = true;
                monitor.breach(
                    "the plug-in took a reference on the player and kept it: its count "
                    "is " +
                    std::to_string(count) + " after this step, " + std::to_string(settled) +
                    " once the plug-in was made");
            }
            monitor.checkAfterStep();
        }
        const bool stopped = session.stop();
        // After a construction that failed, its own line says it all: what
        // the end would add follows from it.
        if (!result.interrupted && made) {
            monitor.checkEnd(session.playerCountAfterPlugin(), leakSaid);
            // The session's error is added only when stopping failed and nothing else was found.
            if (!stopped && monitor.breaches().empty()) {
                monitor.breach(session.errorString());
            }
        }
        // One line each, whatever the player's texts or the plug-in's
        // faults hold, and each once.
        for (const std::string& problem : monitor.breaches()) {
            // Lines are compared in their printable form, and each keeps the place where it first
            // appeared.
            const std::string line = printable(QString::fromStdString(problem)).toStdString();
            if (std::find(result.problems.begin(), result.problems.end(), line) ==
                result.problems.end()) {
                result.problems.push_back(line);
            }
        }
    }
    forgetPluginFault();
    // The time covers setup, every step and the session's teardown.
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace devhost
