/*
 * Tests Quarn::InterfaceHandle acquiring an interface from a plug-in through a strict mock
 * context. The fixture puts FakePlugins on context.livePlugins, or records on knownPlugins for
 * createPlugin to build from. acquire passes a filter on kId. The tests check the return code (0
 * when newly acquired, 1 when already held, 3 when nothing was acquired), the handle's plugin and
 * iface pair, reference counts and the deletion notifications. Because the context is a
 * StrictMock, every creation or deletion must be declared with EXPECT_CALL before it happens.
 */
#include "framework/InterfaceHandle.h"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ListEditing.h"
#include "framework/PluginFilters.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/FakePlugin.h"
#include "tests/support/MockPluginContext.h"
#include "tests/support/TestRecords.h"

using testing::_;
using testing::DoAll;
using testing::Invoke;
using testing::Return;
using testing::SetArgPointee;
using testsupport::FakePlugin;
using testsupport::TestRecord;
using Filter = Quarn::PluginContext::PluginInterfaceFilter;
using Selector = Quarn::PluginContext::SimplePluginInfoSelector;

namespace {

// The identifier used by both the offering record and the acquire filter.
const char* const kId = "test.Interface";

class InterfaceHandleTest : public testing::Test {
protected:
    // A running plug-in listed as offering kId; `gives` says whether its
    // queryInterface really gives it.
    FakePlugin* running(bool gives = true) {
        // The plug-in starts with one reference, the test's own. With gives false its
        // queryInterface offers "test.Nothing" instead of kId.
        auto* plugin = new FakePlugin(&context, offering.get(), gives ? kId : "test.Nothing");
        // Listing it here makes it a running candidate for acquire.
        Quarn::appendToList<Quarn::Plugin*>(context.livePlugins, plugin);
        return plugin;
    }
    // allowCreate is passed through; the creation tests put records on knownPlugins for acquire to
    // build from.
    int acquire(Quarn::InterfaceHandle& handle, bool allowCreate = true) {
        return handle.acquire(&context, Filter(Quarn::String(kId)), Selector(), allowCreate);
    }
    // Gives back the test's own reference, expecting the object to go.
    void destroy(FakePlugin* plugin) {
        // Releasing the last reference destroys the plug-in, so the strict mock must expect both
        // notifications.
        EXPECT_CALL(context, pluginAboutToBeDeleted(plugin));
        EXPECT_CALL(context, pluginDeleted(plugin));
        EXPECT_EQ(plugin->release(), 0);
    }

    // Any context call not declared by EXPECT_CALL fails the test.
    testing::StrictMock<testsupport::MockPluginContext> context;
    TestRecord offering{kId};
};

}  // namespace

// The handle copies the identifier into the standard allocator, so the counting allocator sees
// only the one allocation made for id itself.
TEST_F(InterfaceHandleTest, NewHandleCopiesTheIdentifierAndLooksNothingUp) {
    testsupport::CountingAllocator<char> allocator;
    Quarn::String id(kId, &allocator);
    Quarn::InterfaceHandle handle(id);  // StrictMock: nothing may be called
    EXPECT_TRUE(handle.id == id);
    EXPECT_EQ(handle.id.allocator, Quarn::StandardAllocator<char>::instance());
    EXPECT_EQ(handle.plugin, nullptr);
    EXPECT_EQ(handle.iface, nullptr);
    EXPECT_EQ(allocator.allocations(), 1u);
}

// The first acquire returns 0 and takes a reference (1 to 2). A second acquire on a full handle
// returns 1, without querying again or taking another reference.
TEST_F(InterfaceHandleTest, AcquireHoldsARunningPluginAndItsInterface) {
    FakePlugin* plugin = running();
    {
        Quarn::InterfaceHandle handle{Quarn::String(kId)};
        EXPECT_EQ(acquire(handle), 0);
        EXPECT_EQ(handle.plugin, plugin);
        EXPECT_EQ(handle.iface, &plugin->interface);
        EXPECT_EQ(plugin->getRefCount(), 2);

        EXPECT_EQ(acquire(handle), 1);
        EXPECT_EQ(plugin->getRefCount(), 2);
        EXPECT_EQ(plugin->queries, 1);
    }
    // The destroyed handle gave its reference back once.
    EXPECT_EQ(plugin->getRefCount(), 1);
    destroy(plugin);
}

// Refusal gives 3, and the count falls back to 1, so any reference taken for the query was
// released.
TEST_F(InterfaceHandleTest, APluginThatDoesNotGiveTheInterfaceIsReleasedAgain) {
    FakePlugin* plugin = running(false);
    {
        Quarn::InterfaceHandle handle{Quarn::String(kId)};
        EXPECT_EQ(acquire(handle), 3);
        EXPECT_EQ(handle.plugin, nullptr);
        EXPECT_EQ(handle.iface, nullptr);
        EXPECT_EQ(plugin->getRefCount(), 1);
    }
    EXPECT_EQ(plugin->getRefCount(), 1);
    destroy(plugin);
}

// A plug-in that answers 0 but hands out no interface has not given one:
// "both set or both null" holds, and the query's reference goes back.
TEST_F(InterfaceHandleTest, AnAnswerOfZeroWithoutAnInterfaceIsNotGivingIt) {
    FakePlugin* plugin = running();
    // queryInterface answers 0 yet leaves its output null.
    plugin->claimsWithoutGiving = true;
    {
        Quarn::InterfaceHandle handle{Quarn::String(kId)};
        EXPECT_EQ(acquire(handle), 3);
        EXPECT_EQ(handle.plugin, nullptr);
        EXPECT_EQ(handle.iface, nullptr);
        EXPECT_EQ(plugin->queries, 1);
        EXPECT_EQ(plugin->getRefCount(), 1);
    }
    EXPECT_EQ(plugin->getRefCount(), 1);
    destroy(plugin);
}

// Whatever the serving plug-in's going sets off finds the handle already
// empty, never holding a plug-in that is being destroyed.
TEST_F(InterfaceHandleTest, TheHandleIsEmptyBeforeItsReferenceGoes) {
    FakePlugin* plugin = running();
    auto handle = std::make_unique<Quarn::InterfaceHandle>(Quarn::String(kId));
    ASSERT_EQ(acquire(*handle), 0);
    // Gives back the test's reference (2 to 1), leaving the handle's as the last.
    EXPECT_EQ(plugin->release(), 1);  // the handle's reference is the last
    bool seenEmpty = false;
    // Kept because unique_ptr::reset replaces its stored pointer before deleting the old object,
    // so handle.get() would be null inside the callback.
    const Quarn::InterfaceHandle* const going = handle.get();
    // Runs while the handle's destructor is releasing, so it observes the fields as they are at
    // that moment.
    plugin->onDestroyed = [&] { seenEmpty = going->plugin == nullptr && going->iface == nullptr; };
    EXPECT_CALL(context, pluginAboutToBeDeleted(plugin));
    EXPECT_CALL(context, pluginDeleted(plugin));
    handle.reset();
    EXPECT_TRUE(seenEmpty);
}

// The created plug-in's only reference is the one from creation, so failing the query must destroy
// it.
TEST_F(InterfaceHandleTest, APluginCreatedForTheHandleIsDestroyedWhenItDoesNotGiveTheInterface) {
    Quarn::appendToList(context.knownPlugins, offering.get());
    FakePlugin* created = nullptr;
    EXPECT_CALL(context, createPlugin(offering.get(), _))
        .WillOnce(Invoke([&](Quarn::PluginInfo* info, Quarn::Plugin** out) {
            created = new FakePlugin(&context, info, "test.Nothing");
            *out = created;
            return 0;
        }));
    // Matched with _ because created is only known once the createPlugin action runs.
    EXPECT_CALL(context, pluginAboutToBeDeleted(_));
    EXPECT_CALL(context, pluginDeleted(_));

    Quarn::InterfaceHandle handle{Quarn::String(kId)};
    EXPECT_EQ(acquire(handle), 3);
    EXPECT_EQ(handle.plugin, nullptr);
    EXPECT_EQ(handle.iface, nullptr);
    ASSERT_NE(created, nullptr);
}

// The handle ends up holding the only reference (count 1), so resetting the handle destroys the
// plug-in.
TEST_F(InterfaceHandleTest, APluginCreatedForTheHandleGoesWithTheHandle) {
    Quarn::appendToList(context.knownPlugins, offering.get());
    FakePlugin* created = nullptr;
    EXPECT_CALL(context, createPlugin(offering.get(), _))
        .WillOnce(Invoke([&](Quarn::PluginInfo* info, Quarn::Plugin** out) {
            created = new FakePlugin(&context, info);
            *out = created;
            return 0;
        }));
    auto handle = std::make_unique<Quarn::InterfaceHandle>(Quarn::String(kId));
    EXPECT_EQ(acquire(*handle), 0);
    EXPECT_EQ(handle->plugin, created);
    EXPECT_EQ(created->getRefCount(), 1);

    EXPECT_CALL(context, pluginAboutToBeDeleted(created));
    EXPECT_CALL(context, pluginDeleted(created));
    handle.reset();
}

// The running plug-in's record does not match kId, so it is never queried and its count is
// untouched. knownPlugins is empty, so createPlugin is never reached, as the strict mock would
// otherwise report.
TEST_F(InterfaceHandleTest, NothingQualifyingLeavesTheHandleEmpty) {
    TestRecord otherRecord{"test.Other"};
    FakePlugin other(&context, otherRecord.get());
    Quarn::appendToList<Quarn::Plugin*>(context.livePlugins, &other);

    Quarn::InterfaceHandle handle{Quarn::String(kId)};
    EXPECT_EQ(acquire(handle), 3);
    EXPECT_EQ(handle.plugin, nullptr);
    EXPECT_EQ(handle.iface, nullptr);
    EXPECT_EQ(other.getRefCount(), 1);
    EXPECT_EQ(other.queries, 0);
}

TEST_F(InterfaceHandleTest, AFailedCreationIsReportedAsThree) {
    Quarn::appendToList(context.knownPlugins, offering.get());
    // Any nonzero creation result, here 5, is reported as 3.
    EXPECT_CALL(context, createPlugin(offering.get(), _)).WillOnce(Return(5));
    Quarn::InterfaceHandle handle{Quarn::String(kId)};
    EXPECT_EQ(acquire(handle), 3);
    EXPECT_EQ(handle.plugin, nullptr);
    EXPECT_EQ(handle.iface, nullptr);
    // An empty handle may try again.
    EXPECT_CALL(context, createPlugin(offering.get(), _)).WillOnce(Return(3));
    // A handle left empty by a failure calls createPlugin again on the next acquire.
    EXPECT_EQ(acquire(handle), 3);
}

TEST_F(InterfaceHandleTest, WithoutAContextNothingIsAcquired) {
    Quarn::InterfaceHandle handle{Quarn::String(kId)};
    // A null context gives 3 without touching the mock.
    EXPECT_EQ(handle.acquire(nullptr, Filter(Quarn::String(kId)), Selector(), true), 3);
    EXPECT_EQ(handle.plugin, nullptr);
}
