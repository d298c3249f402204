#include "devhost/validate/ScenarioRun.h"

#include <chrono>

#include <QWidget>

#include "devhost/loader/PluginGuard.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/WindowRows.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/RowIds.h"
#include "devhost/support/StopSignals.h"
#include "devhost/validate/ContractMonitor.h"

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
    if (windowGone) {
        monitor.breach(std::string(key) + ": expected " + quoted(expected) + ", got " + kGone);
    } else if (got != expected) {
        monitor.breach(std::string(key) + ": expected " + quoted(expected) + ", got " +
                       quoted(got));
    }
}

void checkExpectation(ContractMonitor& monitor, const Expectation& expect, QWidget* window) {
    const bool gone = window == nullptr;
    const QStringList rows = gone ? QStringList() : WindowRows::of(window).valueTexts();
    for (const auto& [row, text] : expect.rows) {
        expectEqual(monitor, kRowIds[static_cast<std::size_t>(row)], text,
                    row < rows.size() ? rows[row] : QString(), gone);
    }
    if (expect.visible) {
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
}

bool isPlaybackMessage(const QString& topic) {
    return topic == "Playback.Playing.New" || topic == "Playback.Stopped" ||
           topic == "Playback.Closed";
}

}  // namespace

ScenarioResult runScenario(const Scenario& scenario, const std::string& library,
                           const std::function<void(HostSession&)>& attach) {
    const auto started = std::chrono::steady_clock::now();
    ScenarioResult result;
    forgetPluginFault();
    {
        HostSession session(library);
        // A player's last release leaves it in memory, so that a call made
        // to it afterwards is reported rather than a crash.
        session.context().keepTombstones();
        ContractMonitor monitor(session);
        if (attach) {
            attach(session);
        }
        session.playerModel() = scenario.player;
        bool running = session.start();
        if (!running) {
            monitor.breach(session.errorString());
        }
        monitor.checkAfterStep();
        for (std::size_t i = 0; running && i < scenario.messages.size(); ++i) {
            const ScenarioMessage& step = scenario.messages[i];
            monitor.enterStep("step " + std::to_string(i + 1) + " " + quoted(step.label()));
            running = session.playStep(step);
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
            const bool expectsVisibility = step.expect && step.expect->visible;
            if (running && step.action == ScenarioMessage::Publish &&
                isPlaybackMessage(step.topic) && !expectsVisibility &&
                (session.window() == nullptr || !session.window()->isVisible())) {
                monitor.breach("the window is not shown after the message");
            }
            monitor.checkAfterStep();
        }
        const bool stopped = session.stop();
        if (!result.interrupted) {
            monitor.checkEnd(session.playerCountAfterPlugin());
            if (!stopped && monitor.breaches().empty()) {
                monitor.breach(session.errorString());
            }
        }
        // One line each, whatever the player's texts or the plug-in's
        // faults hold.
        for (const std::string& problem : monitor.breaches()) {
            result.problems.push_back(printable(QString::fromStdString(problem)).toStdString());
        }
    }
    forgetPluginFault();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace devhost
