// Runs one operation many times with callgrind's collection switched on
// around the loop alone, so bench/instructions.sh can report instructions
// per operation. Built a second time as allocation_probe, which counts the
// heap blocks the loop asks for instead (its counting would add to every
// allocation's instructions).
//
//   instruction_probe refresh|refresh-floor|refresh-window-floor|create|create-floor N
//   instruction_probe query LIVE N

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <valgrind/callgrind.h>

#include <QApplication>
#include <QWidget>

#include "bench/PluginPopulation.h"
#include "bench/RefreshFloor.h"
#include "devhost/loader/PluginLibrary.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/WindowRows.h"
#include "framework/PluginFilters.h"
#include "host/InterfaceNames.h"
#include "host/MenuInterface.h"
#include "window/WindowLayout.h"

#ifdef FILEINFO_COUNT_ALLOCATIONS
// Every heap block of the process goes through these while counting is on:
// the toolkit's own included, which allocates with malloc directly.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

bool counting = false;
std::size_t blocks = 0;

}  // namespace

extern "C" void* malloc(std::size_t size) {
    blocks += counting ? 1 : 0;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    blocks += counting ? 1 : 0;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) {
    blocks += counting ? 1 : 0;
    return __libc_realloc(block, size);
}

#endif

namespace {

// Runs `operation` `times` times, measured; once before, unmeasured, so that
// first-use costs (tables, caches, fonts) stay out of the figures.
template <typename Operation>
void measure(long times, Operation operation) {
    operation();
#ifdef FILEINFO_COUNT_ALLOCATIONS
    counting = true;
    blocks = 0;
#endif
    CALLGRIND_TOGGLE_COLLECT;
    for (long i = 0; i < times; ++i) {
        operation();
    }
    CALLGRIND_TOGGLE_COLLECT;
#ifdef FILEINFO_COUNT_ALLOCATIONS
    counting = false;
    std::printf("allocations per operation: %.2f\n", static_cast<double>(blocks) / times);
#endif
}

int refresh(long times) {
    devhost::HostSession session(FILEINFO_PLUGIN_PATH);
    if (!session.start()) {
        std::fprintf(stderr, "instruction_probe: %s\n", session.errorString().c_str());
        return 1;
    }
    session.playerModel() = benchsupport::sampleModel();
    // The host holds its topics; making one is no part of a refresh.
    const QString topic = QStringLiteral("Playback.Playing.New");
    measure(times, [&] { session.publish(topic); });
    const QStringList rows = devhost::WindowRows::of(session.window()).valueTexts();
    if (rows.size() != 6 || rows[2] != "XviD Mpeg-4 Video") {
        std::fprintf(stderr, "instruction_probe: the refresh did not fill the rows\n");
        return 1;
    }
    return session.stop() ? 0 : 1;
}

int refreshFloor(long times) {
    benchsupport::SixLabelWindow floor;
    measure(times, [&] { floor.refresh(); });
    return 0;
}

// The same toolkit work on a window laid out as the plug-in's own (captions,
// boxed value labels, a fixed-size layout around a grid), without the
// plug-in: what its layout adds to each refresh.
int refreshWindowFloor(long times) {
    QWidget window;
    const Vantrel::WindowLayout layout =
        Vantrel::buildWindowLayout(window, [](const char* text) { return QString(text); });
    measure(times, [&] { benchsupport::refreshLabels(window, layout.valueLabels); });
    return 0;
}

// One plug-in object made through the entry point, with a player running;
// each is given back, unmeasured, before the next is made.
int create(long times) {
    devhost::HostSession session(FILEINFO_PLUGIN_PATH);
    devhost::PluginLibrary library(FILEINFO_PLUGIN_PATH);
    if (!session.start() || !library.load()) {
        std::fprintf(stderr, "instruction_probe: the plug-in library cannot be run\n");
        return 1;
    }
    std::vector<Quarn::Plugin*> made;
    made.reserve(static_cast<std::size_t>(times) + 1);
    measure(times, [&] {
        Quarn::Plugin* plugin = nullptr;
        library.entry()(&session.context(), &plugin);
        made.push_back(plugin);
    });
    for (Quarn::Plugin* plugin : made) {
        void* menu = nullptr;
        plugin->queryInterface(Quarn::String(Vantrel::InterfaceNames::Menu), &menu);
        static_cast<Vantrel::MenuInterface*>(menu)->getWidget()->close();
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    for (Quarn::Plugin* plugin : made) {
        plugin->release();
    }
    return session.stop() ? 0 : 1;
}

// The same window built with the toolkit alone: a top-level widget with the
// window's layout, captions and boxed labels, untranslated.
int createFloor(long times) {
    std::vector<std::unique_ptr<QWidget>> made;
    made.reserve(static_cast<std::size_t>(times) + 1);
    measure(times, [&] {
        auto window = std::make_unique<QWidget>(nullptr, Qt::WindowFlags());
        Vantrel::buildWindowLayout(*window, [](const char* text) { return QString(text); });
        made.push_back(std::move(window));
    });
    return 0;
}

// One query over `live` plug-ins, each listing three interfaces, the wanted
// one offered by the last alone, so every record is filtered.
int query(long live, long times) {
    benchsupport::PluginPopulation population(static_cast<int>(live));
    const Quarn::PluginContext::PluginInterfaceFilter filter(Quarn::String("bench.Wanted"));
    const Quarn::PluginContext::SimplePluginInfoSelector selector;
    bool found = true;
    measure(times, [&] {
        Quarn::Plugin* plugin = nullptr;
        found = found && population.context.queryPlugin(&plugin, filter, selector, false) == 0;
        if (plugin != nullptr) {
            plugin->release();
        }
    });
    if (!found) {
        std::fprintf(stderr, "instruction_probe: the wanted plug-in was not found\n");
        return 1;
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: instruction_probe "
                 "refresh|refresh-floor|refresh-window-floor|create|create-floor N\n"
                 "       instruction_probe query LIVE N\n");
    return 2;
}

long number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? value : 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (argc < 3) {
        return usage();
    }
    QApplication application(argc, argv);
    const std::string mode = argv[1];
    const long times = number(argv[argc - 1]);
    if (times == 0) {
        return usage();
    }
    if (mode == "query" && argc == 4 && number(argv[2]) > 0) {
        return query(number(argv[2]), times);
    }
    if (argc != 3) {
        return usage();
    }
    if (mode == "refresh") {
        return refresh(times);
    }
    if (mode == "refresh-floor") {
        return refreshFloor(times);
    }
    if (mode == "refresh-window-floor") {
        return refreshWindowFloor(times);
    }
    if (mode == "create") {
        return create(times);
    }
    if (mode == "create-floor") {
        return createFloor(times);
    }
    return usage();
}
