/*
 * Exercises the host library's topic hub and its UTF-8 decoder with Google Test. Receiver objects
 * are registered under a topic string with listenForMessage, and publish is expected to return how
 * many slots it ran. An optional shared vector records which receiver ran when, so cross-receiver
 * order can be compared. The decoder tests feed raw byte strings and compare the result with
 * QString values.
 */
#include <memory>

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include "host/PubSubHub.h"
#include "host/VtlStringTools.h"

using Vantrel::PubSubHub;

namespace {

// Counts how often its slot runs, and records the order across receivers.
class Receiver : public QObject {
    Q_OBJECT
public:
    // With no order vector the receiver only counts its calls.
    explicit Receiver(std::vector<Receiver*>* order = nullptr) : order(order) {}
    int calls = 0;
public slots:
    // Each run bumps calls and, when an order vector was given, appends this receiver, so the run
    // order across receivers becomes one comparable sequence.
    void onMessage() {
        ++calls;
        if (order != nullptr) {
            order->push_back(this);
        }
    }

private:
    // Not owned; the vector must outlive every call to onMessage, which holds in the tests because
    // it is declared before the receivers.
    std::vector<Receiver*>* order;
};

}  // namespace

// Two receivers share a topic and a third listens elsewhere; each publish should reach exactly the
// two, in registration order, so two publishes give first, second, first, second.
TEST(PubSubHub, PublishingInvokesEveryLiveSubscriberInOrder) {
    std::vector<Receiver*> order;
    Receiver first(&order);
    Receiver second(&order);
    // Constructed without an order vector, so it cannot appear in order even if wrongly invoked;
    // calls catches that instead.
    Receiver elsewhere;
    ASSERT_TRUE(
        PubSubHub::listenForMessage("Test.Order", &first, SLOT(onMessage()), Qt::AutoConnection));
    ASSERT_TRUE(
        PubSubHub::listenForMessage("Test.Order", &second, SLOT(onMessage()), Qt::AutoConnection));
    ASSERT_TRUE(PubSubHub::listenForMessage("Test.Elsewhere", &elsewhere, SLOT(onMessage()),
                                            Qt::AutoConnection));

    // Expected 2, not 3, because elsewhere is registered under a different topic.
    EXPECT_EQ(PubSubHub::publish("Test.Order"), 2);
    EXPECT_EQ(PubSubHub::publish("Test.Order"), 2);

    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(elsewhere.calls, 0);
    EXPECT_EQ(order, (std::vector<Receiver*>{&first, &second, &first, &second}));
}

// A receiver destroyed after registering must not be called, and publish must not count it.
TEST(PubSubHub, DestroyedSubscriberIsNeverInvoked) {
    Receiver staying;
    auto leaving = std::make_unique<Receiver>();
    PubSubHub::listenForMessage("Test.Destroyed", &staying, SLOT(onMessage()), Qt::AutoConnection);
    PubSubHub::listenForMessage("Test.Destroyed", leaving.get(), SLOT(onMessage()),
                                Qt::AutoConnection);
    // Destroys the receiver while its registration is still in the hub.
    leaving.reset();

    // Only staying is counted.
    EXPECT_EQ(PubSubHub::publish("Test.Destroyed"), 1);
    EXPECT_EQ(staying.calls, 1);
}

// A null object, a null slot and a slot the class lacks are each refused with false.
TEST(PubSubHub, RefusesWhatCannotBeInvoked) {
    Receiver receiver;
    EXPECT_FALSE(PubSubHub::listenForMessage("Test.Refused", nullptr, SLOT(onMessage()),
                                             Qt::AutoConnection));
    EXPECT_FALSE(
        PubSubHub::listenForMessage("Test.Refused", &receiver, nullptr, Qt::AutoConnection));
    // Receiver has no slot by this name.
    EXPECT_FALSE(PubSubHub::listenForMessage("Test.Refused", &receiver, SLOT(noSuchSlot()),
                                             Qt::AutoConnection));
    // Nothing was registered, so publishing gives 0, the same as a topic nobody ever listened to.
    EXPECT_EQ(PubSubHub::publish("Test.Refused"), 0);
    EXPECT_EQ(PubSubHub::publish("Test.NobodyListens"), 0);
    EXPECT_EQ(receiver.calls, 0);
}

TEST(VtlStringTools, DecodesUtf8) {
    using Vantrel::VtlStringTools;
    // Empty input is expected to equal a default-constructed QString.
    EXPECT_EQ(VtlStringTools::fromStdStringUTF8(""), QString());
    EXPECT_EQ(VtlStringTools::fromStdStringUTF8("Video"), QString("Video"));
    // The escaped bytes must decode to the same text as the u8 literal beside them.
    EXPECT_EQ(VtlStringTools::fromStdStringUTF8("Vid\xc3\xa9o \xe2\x86\x92 \xf0\x9f\x8e\xac"),
              QString::fromUtf8(u8"Vidéo → 🎬"));
    // A malformed byte becomes a replacement character, never lost text.
    const QString malformed = VtlStringTools::fromStdStringUTF8(
        "a\xff"
        "b");
    // The literal is split because a hex escape absorbs every following hex digit, and 'b' is one;
    // both neighbours must survive on either side of the replacement character.
    EXPECT_TRUE(malformed.startsWith('a'));
    EXPECT_TRUE(malformed.endsWith('b'));
    EXPECT_TRUE(malformed.contains(QChar::ReplacementCharacter));
}

#include "VtlLibraryTest.moc"
