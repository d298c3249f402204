/*
 * Keeps one relay object per topic in a process-wide map, made on the topic's first subscription
 * and never removed here. Subscribing connects the receiver's member to that relay's signal, and
 * publishing emits it, so the toolkit does the delivery and drops receivers as they are destroyed.
 * A second list records each accepted subscription with a guarded pointer, and the inspection
 * calls answer from it. An optional observer is told of every subscription attempt.
 */
#include "host/PubSubHub.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include <QPointer>

#include "devhost/vtl/TopicRelay.h"

namespace Vantrel {

namespace {

// Looked up on every publication, so hashed with FNV-1a over the UTF-16
// units: topics are short, and the toolkit's seeded hash costs several times
// as much for them.
struct TopicHash {
    std::size_t operator()(const QString& topic) const noexcept {
        std::uint64_t hash = 14695981039346656037ull;
        for (const QChar unit : topic) {
            hash = (hash ^ unit.unicode()) * 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};
using Topics = std::unordered_map<QString, std::unique_ptr<TopicRelay>, TopicHash>;

Topics& topics() {
    static Topics all;
    return all;
}

struct Record {
    QPointer<QObject> receiver;
    PubSubHub::Subscription subscription;
};

// Every subscription of a live receiver, for the host to inspect. Entries
// of destroyed receivers are dropped whenever the list is touched, so a
// long-running host does not collect them.
std::vector<Record>& history() {
    static std::vector<Record> all;
    all.erase(
        std::remove_if(all.begin(), all.end(), [](const Record& r) { return r.receiver.isNull(); }),
        all.end());
    return all;
}

PubSubHub::SubscriptionObserver& observer() {
    static PubSubHub::SubscriptionObserver current;
    return current;
}

bool subscribe(const QString& topic, QObject* receiver, const char* member,
               Qt::ConnectionType type) {
    if (receiver == nullptr || member == nullptr) {
        return false;
    }
    // For a new topic this inserts an empty slot, filled just below.
    std::unique_ptr<TopicRelay>& relay = topics()[topic];
    if (!relay) {
        relay = std::make_unique<TopicRelay>();
    }
    // A failed connect still leaves the relay in the map; publishing that topic then answers 0.
    if (!QObject::connect(relay.get(), SIGNAL(published()), receiver, member, type)) {
        return false;
    }
    // Only subscriptions the toolkit accepted are recorded.
    history().push_back({receiver, {topic, QByteArray(member), type}});
    return true;
}

}  // namespace

bool PubSubHub::listenForMessage(const QString& topic, QObject* receiver, const char* member,
                                 Qt::ConnectionType type) {
    const bool taken = subscribe(topic, receiver, member, type);
    if (observer()) {
        // The observer also hears of refused attempts; a null member is reported as an empty
        // signature.
        observer()(receiver, {topic, QByteArray(member != nullptr ? member : ""), type}, taken);
    }
    return taken;
}

PubSubHub::SubscriptionObserver PubSubHub::observeSubscriptions(SubscriptionObserver replacement) {
    // An empty replacement turns observing off; the old observer is handed back so a caller can
    // restore it.
    return std::exchange(observer(), std::move(replacement));
}

std::vector<PubSubHub::Subscription> PubSubHub::subscriptionsOf(const QObject* receiver) {
    std::vector<Subscription> found;
    for (const Record& record : history()) {
        if (record.receiver.data() == receiver) {
            found.push_back(record.subscription);
        }
    }
    return found;
}

std::vector<PubSubHub::Subscriber> PubSubHub::subscribersOf(const QString& topic) {
    std::vector<Subscriber> found;
    for (const Record& record : history()) {
        if (record.subscription.topic == topic) {
            found.push_back({record.receiver.data(), record.subscription.member});
        }
    }
    return found;
}

int PubSubHub::publish(const QString& topic) {
    const auto found = topics().find(topic);
    if (found == topics().end()) {
        return 0;
    }
    TopicRelay* relay = found->second.get();
    // Read before emitting, so slots that subscribe or unsubscribe during delivery do not change
    // the answer.
    const int subscribers = relay->subscriberCount();
    emit relay->published();
    return subscribers;
}

}  // namespace Vantrel
