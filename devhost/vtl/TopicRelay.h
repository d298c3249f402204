#pragma once

#include <QMetaMethod>
#include <QObject>

namespace Vantrel {

// One topic of the hub. Subscribers are connected to its signal, so the
// toolkit's own connection bookkeeping drops a subscriber when it is
// destroyed. The relay keeps its subscriber count as connections come and
// go (the toolkit tells it of each, a destroyed receiver's included), so a
// publication need not ask the toolkit, which would parse the signal's
// signature each time.
class TopicRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int subscriberCount() const { return subscribers; }

signals:
    void published();

protected:
    void connectNotify(const QMetaMethod& signal) override {
        if (signal == QMetaMethod::fromSignal(&TopicRelay::published)) {
            ++subscribers;
        }
    }
    void disconnectNotify(const QMetaMethod& signal) override {
        if (signal == QMetaMethod::fromSignal(&TopicRelay::published)) {
            --subscribers;
        }
    }

private:
    int subscribers = 0;
};

}  // namespace Vantrel
