// One refresh of the information window against its floor: the same six
// texts set on six labels of a plain window, then the window shown and
// raised, without the plug-in, the player or the name tables in between.

#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench/RefreshFloor.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/WindowRows.h"

namespace {

void RefreshThroughThePlugin(benchmark::State& state) {
    devhost::HostSession session(FILEINFO_PLUGIN_PATH);
    if (!session.start()) {
        state.SkipWithError(session.errorString().c_str());
        return;
    }
    session.playerModel() = benchsupport::sampleModel();
    for (auto _ : state) {
        session.publish("Playback.Playing.New");
    }
    const QStringList rows = devhost::WindowRows::of(session.window()).valueTexts();
    if (rows.size() != 6 || rows[2] != "XviD Mpeg-4 Video") {
        state.SkipWithError("the refresh did not fill the rows");
    }
    session.stop();
}

void SetSixLabelsDirectly(benchmark::State& state) {
    benchsupport::SixLabelWindow floor;
    for (auto _ : state) {
        floor.refresh();
    }
}

}  // namespace

BENCHMARK(RefreshThroughThePlugin);
BENCHMARK(SetSixLabelsDirectly);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform notes every raise it cannot do; keep the
    // figures readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
