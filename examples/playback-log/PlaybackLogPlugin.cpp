// A small plug-in of the framework: a "Playback Log" window that lists, one
// row each, the playback messages it received and the renderer names the
// player gave at each.

#include <cstdint>
#include <memory>
#include <utility>

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "framework/InterfaceHandle.h"
#include "framework/PluginFilters.h"
#include "framework/PluginReference.h"
#include "framework/String.h"
#include "host/InterfaceNames.h"
#include "host/MenuInterface.h"
#include "host/PlaybackInterfaces.h"
#include "host/PluginContext.h"
#include "host/PubSubHub.h"
#include "host/VtlStringTools.h"
#include "plugin/EntryPoint.h"
#include "plugin/Plugin.h"

namespace playbacklog {

// Rows kept; later messages replace the last row, so a long run stays small.
constexpr int kMaxRows = 50;

// The class head names the framework's bases fully qualified: the toolkit's
// meta-cast answers exactly those names.
class PlaybackLogPlugin : public QWidget, public Quarn::Plugin, public Vantrel::MenuInterface {
    Q_OBJECT

public:
    // Count 2: the creator's reference and the window's own, given back when
    // the window is closed.
    explicit PlaybackLogPlugin(Quarn::PluginContext* context) : Quarn::Plugin(context) {
        retain();
        setWindowTitle(QStringLiteral("Playback Log"));
        auto* top = new QVBoxLayout(this);
        grid = new QGridLayout;
        top->addLayout(grid);

        // A handle on AdvancedPlayback, served by the running player or one
        // made for it; without one the rows name no renderers.
        player = std::make_unique<Quarn::InterfaceHandle>(
            Quarn::String(Vantrel::InterfaceNames::AdvancedPlayback));
        const Quarn::PluginContext::PluginInterfaceFilter filter(player->id);
        if (player->acquire(context, filter, Quarn::PluginContext::SimplePluginInfoSelector(),
                            true) != 0) {
            player.reset();
        }

        Vantrel::PubSubHub::listenForMessage("Playback.Playing.New", this, SLOT(playingNew()),
                                             Qt::AutoConnection);
        Vantrel::PubSubHub::listenForMessage("Playback.Stopped", this, SLOT(stopped()),
                                             Qt::AutoConnection);
        Vantrel::PubSubHub::listenForMessage("Playback.Closed", this, SLOT(closed()),
                                             Qt::AutoConnection);
    }

    std::int32_t queryInterface(const Quarn::String& id, void** out) override {
        *out = nullptr;
        if (!id.equals(Vantrel::InterfaceNames::Menu)) {
            return 3;
        }
        *out = static_cast<Vantrel::MenuInterface*>(this);
        return 0;
    }

    QWidget* getWidget() override { return this; }

public slots:
    // The hub invokes these: nothing may escape into it.
    void playingNew() { log("Playback.Playing.New"); }
    void stopped() { log("Playback.Stopped"); }
    void closed() { log("Playback.Closed"); }

    // Gives back the player's handle and the window's own reference.
    void releaseLater() {
        player.reset();
        if (std::exchange(holdsWindowReference, false)) {
            // When this was the last reference the object is gone after it.
            release();
        }
    }

protected:
    // Never released inside the close handler: the host may still be using
    // the window while the event is delivered.
    void closeEvent(QCloseEvent*) override { QTimer::singleShot(0, this, SLOT(releaseLater())); }

private:
    void log(const char* topic) {
        if (refCount <= 0) {
            return;  // being destroyed
        }
        // The call's own reference: a call to the player may give back the
        // others.
        const Quarn::PluginReference self(this);
        try {
            ++received;
            addRow(QString::number(received) + ". " + QLatin1String(topic) + ":", renderers());
            show();
        } catch (...) {
            // Out of memory: the row is not added.
        }
    }

    // "video / audio" as the player names its renderers now, or empty.
    QString renderers() {
        if (player == nullptr) {
            return QString();
        }
        const Quarn::PluginReference serving(player->plugin);
        void* basic = nullptr;
        if (serving.get()->queryInterface(Quarn::String(Vantrel::InterfaceNames::BasicPlayback),
                                          &basic) != 0 ||
            basic == nullptr) {
            return QString();
        }
        auto& playback = *static_cast<Vantrel::BasicPlayback*>(basic);
        Quarn::String video(nullptr);
        playback.getVideoRendererName(&video);
        Quarn::String audio(nullptr);
        playback.getAudioRendererName(&audio);
        return Vantrel::VtlStringTools::fromStdStringUTF8(video.data != nullptr ? video.data : "") +
               " / " +
               Vantrel::VtlStringTools::fromStdStringUTF8(audio.data != nullptr ? audio.data : "");
    }

    void addRow(const QString& caption, const QString& value) {
        int row = grid->rowCount();
        if (rows == kMaxRows) {
            row = kMaxRows - 1;
            static_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->setText(caption);
            static_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget())->setText(value);
            return;
        }
        row = rows++;
        grid->addWidget(new QLabel(caption, this), row, 0);
        // The player's names are text: a label left to guess would read one
        // that looks like markup as rich text, images from files included.
        auto* shown = new QLabel(value, this);
        shown->setTextFormat(Qt::PlainText);
        grid->addWidget(shown, row, 1);
    }

    QGridLayout* grid = nullptr;
    std::unique_ptr<Quarn::InterfaceHandle> player;
    bool holdsWindowReference = true;
    int rows = 0;
    std::uint64_t received = 0;
};

}  // namespace playbacklog

// The library's one exported symbol: the plug-in object with the creator's
// reference, or null. Nothing is thrown into the host.
QUARN_PLUGIN_ENTRY_POINT int _getPlugin(Quarn::PluginContext* context,
                                        Quarn::Plugin** out) noexcept {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    try {
        *out = new playbacklog::PlaybackLogPlugin(context);
    } catch (...) {
    }
    return 0;
}

#include "PlaybackLogPlugin.moc"
