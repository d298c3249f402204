// A plug-in to start from: a window that shows, after each playback
// message, the renderers the player names. Rename it, then make it yours.

#include <memory>
#include <utility>

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "framework/InterfaceHandle.h"
#include "framework/PluginFilters.h"
#include "host/InterfaceNames.h"
#include "host/MenuInterface.h"
#include "host/PlaybackInterfaces.h"
#include "host/PluginContext.h"
#include "host/PubSubHub.h"
#include "host/VtlStringTools.h"
#include "plugin/EntryPoint.h"
#include "plugin/Plugin.h"

namespace myplugin {

// The object the player makes: a window, a framework plug-in, and the
// provider of the menu interface through which the player reaches the window.
class MyPlugin : public QWidget, public Quarn::Plugin, public Vantrel::MenuInterface {
    Q_OBJECT

public:
    explicit MyPlugin(Quarn::PluginContext* context) : Quarn::Plugin(context) {
        // The window's own reference, given back when the window closes: with
        // the creator's, a new object's count is 2.
        retain();
        setWindowTitle(tr("My Plugin"));
        auto* layout = new QVBoxLayout(this);
        renderers = new QLabel(this);
        renderers->setObjectName("renderers");
        // The player's names are text, never markup.
        renderers->setTextFormat(Qt::PlainText);
        layout->addWidget(renderers);

        player = std::make_unique<Quarn::InterfaceHandle>(
            Quarn::String(Vantrel::InterfaceNames::AdvancedPlayback));
        const Quarn::PluginContext::PluginInterfaceFilter filter(player->id);
        if (player->acquire(context, filter, Quarn::PluginContext::SimplePluginInfoSelector(),
                            true) != 0) {
            player.reset();
        }
        for (const char* topic : {"Playback.Playing.New", "Playback.Stopped", "Playback.Closed"}) {
            Vantrel::PubSubHub::listenForMessage(topic, this, SLOT(refresh()), Qt::AutoConnection);
        }
    }

    // The menu interface, and nothing else. Never retains.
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
    // Invoked by the player's message hub: nothing may escape into it.
    void refresh() {
        try {
            renderers->setText(rendererNames());
            show();
            raise();
        } catch (...) {
        }
    }

    void releaseLater() {
        player.reset();
        if (std::exchange(holdsWindowReference, false)) {
            release();  // may be the last reference: nothing is touched after it
        }
    }

protected:
    // Never released inside the close handler: the player may still be
    // using the window while the event is delivered.
    void closeEvent(QCloseEvent*) override { QTimer::singleShot(0, this, SLOT(releaseLater())); }

private:
    QString rendererNames() {
        void* basic = nullptr;
        if (player == nullptr ||
            player->plugin->queryInterface(Quarn::String(Vantrel::InterfaceNames::BasicPlayback),
                                           &basic) != 0 ||
            basic == nullptr) {
            return QString();
        }
        auto& playback = *static_cast<Vantrel::BasicPlayback*>(basic);
        Quarn::String video(nullptr);
        playback.getVideoRendererName(&video);
        Quarn::String audio(nullptr);
        playback.getAudioRendererName(&audio);
        return Vantrel::VtlStringTools::fromStdStringUTF8(video.toStdString()) + " / " +
               Vantrel::VtlStringTools::fromStdStringUTF8(audio.toStdString());
    }

    QLabel* renderers = nullptr;
    std::unique_ptr<Quarn::InterfaceHandle> player;
    bool holdsWindowReference = true;
};

}  // namespace myplugin

QUARN_PLUGIN_ENTRY_POINT int _getPlugin(Quarn::PluginContext* context,
                                        Quarn::Plugin** out) noexcept {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    try {
        *out = new myplugin::MyPlugin(context);
    } catch (...) {
        *out = nullptr;
    }
    return 0;
}

#include "MyPlugin.moc"
