#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <Qt>

#include "host/VtlExport.h"

class QObject;

namespace Vantrel {

// The host's message hub: plug-ins subscribe a member of theirs to a topic,
// and every later publication of the topic invokes it.
class VTL_EXPORT PubSubHub {
public:
    // `member` is a slot or signal signature as the toolkit's SLOT() and
    // SIGNAL() macros write it ("1showFileInfo()"). False when the receiver or
    // member is missing or the receiver has no such member. A receiver that
    // is destroyed is never invoked again.
    static bool listenForMessage(const QString& topic, QObject* receiver, const char* member,
                                 Qt::ConnectionType type);

    // The host's side: invokes every live subscriber of `topic`, in the order
    // they subscribed, and answers how many there were.
    static int publish(const QString& topic);

    // The host's view of what `receiver` subscribed, in the order it did.
    struct Subscription {
        QString topic;
        QByteArray member;
        Qt::ConnectionType type;
    };
    static std::vector<Subscription> subscriptionsOf(const QObject* receiver);

    // The host's view of whom a publication of `topic` reaches now: each
    // live receiver with its member, in the order they are invoked.
    struct Subscriber {
        const QObject* receiver;
        QByteArray member;
    };
    static std::vector<Subscriber> subscribersOf(const QString& topic);

    // The host's side: told of every subscription asked for, as it is made,
    // with whether it was taken; one observer at a time, none with an empty
    // function. Answers the observer it replaces.
    using SubscriptionObserver =
        std::function<void(const QObject* receiver, const Subscription&, bool taken)>;
    static SubscriptionObserver observeSubscriptions(SubscriptionObserver observer);
};

}  // namespace Vantrel
