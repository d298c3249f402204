// The host and every plug-in reach these operations by their position in the
// table of virtual operations, and read these objects member by member;
// moving one breaks every peer built against the same declarations. On this
// ABI the virtual destructor, listed first, takes two entries, so the entry
// of the operation listed at position p is p.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/InterfaceHandle.h"
#include "framework/StandardAllocator.h"
#include "framework/StreamTypeFilter.h"
#include "host/MenuInterface.h"
#include "host/PlaybackInterfaces.h"
#include "host/PluginContext.h"
#include "plugin/Plugin.h"
#include "tests/support/FakePlugin.h"
#include "tests/support/MockPluginContext.h"
#include "tests/support/VtableSlot.h"

using testsupport::vtableSlot;

namespace {

// One checked operation: the name printed when a check fails, the entry this build gives it, and
// the entry that peers expect.
struct Operation {
    const char* name;
    // The entry that vtableSlot reports for the member pointer, so it follows the declarations as
    // compiled into this test.
    long slot;
    long position;
};

using StreamNode = Quarn::Node<std::uint64_t>;
using Quarn::PluginContext;
using Vantrel::BasicPlayback;

// Following the rule above, the first operation listed after a destructor, such as Plugin::retain
// or MenuInterface::getWidget, expects entry 2, and each later operation counts on from there.
const std::vector<Operation> kOperations = {
    {"Plugin::retain", vtableSlot(&Quarn::Plugin::retain), 2},
    {"Plugin::release", vtableSlot(&Quarn::Plugin::release), 3},
    {"Plugin::getRefCount", vtableSlot(&Quarn::Plugin::getRefCount), 4},
    {"Plugin::getPluginInfo", vtableSlot(&Quarn::Plugin::getPluginInfo), 5},
    {"Plugin::getContext", vtableSlot(&Quarn::Plugin::getContext), 6},
    {"Plugin::queryInterface", vtableSlot(&Quarn::Plugin::queryInterface), 7},
    {"PluginContext::createPlugin", vtableSlot(&PluginContext::createPlugin), 3},
    {"PluginContext::pluginAboutToBeDeleted", vtableSlot(&PluginContext::pluginAboutToBeDeleted),
     9},
    {"PluginContext::pluginDeleted", vtableSlot(&PluginContext::pluginDeleted), 10},
    {"PlaybackServices::getValue64", vtableSlot(&Vantrel::PlaybackServices::getValue64), 16},
    {"BasicPlayback::getStreams", vtableSlot(&BasicPlayback::getStreams), 58},
    {"BasicPlayback::getVideoFourCC", vtableSlot(&BasicPlayback::getVideoFourCC), 60},
    {"BasicPlayback::getAudioFormatTag", vtableSlot(&BasicPlayback::getAudioFormatTag), 67},
    {"BasicPlayback::getVideoRendererName", vtableSlot(&BasicPlayback::getVideoRendererName), 81},
    {"BasicPlayback::getVideoDecoderName", vtableSlot(&BasicPlayback::getVideoDecoderName), 82},
    {"BasicPlayback::getAudioRendererName", vtableSlot(&BasicPlayback::getAudioRendererName), 83},
    {"BasicPlayback::getAudioDecoderName", vtableSlot(&BasicPlayback::getAudioDecoderName), 84},
    {"MenuInterface::getWidget", vtableSlot(&Vantrel::MenuInterface::getWidget), 2},
    {"StandardAllocator<char>::allocate", vtableSlot(&Quarn::StandardAllocator<char>::allocate), 2},
    {"StandardAllocator<char>::deallocate", vtableSlot(&Quarn::StandardAllocator<char>::deallocate),
     3},
    {"StandardAllocator<Node>::allocate",
     vtableSlot(&Quarn::StandardAllocator<StreamNode>::allocate), 2},
    {"StandardAllocator<Node>::deallocate",
     vtableSlot(&Quarn::StandardAllocator<StreamNode>::deallocate), 3},
    {"StreamTypeFilter::match", vtableSlot(&Quarn::StreamTypeFilter::match), 2},
    {"AbstractPluginInfoFilter::operator()",
     vtableSlot(&PluginContext::AbstractPluginInfoFilter::operator()), 2},
    {"AbstractPluginInfoSelector::operator()",
     vtableSlot(&PluginContext::AbstractPluginInfoSelector::operator()), 2},
};

// The offsets of a class's members, in declaration order, and where the first
// must lie (after the table pointer of a class with virtual operations).
struct MemberOrder {
    const char* name;
    // Expected offset of the first member: 0 for plain structs, and kWord where a table pointer
    // comes first.
    std::ptrdiff_t firstAt;
    // Member offsets in declaration order, which the test requires to rise strictly.
    std::vector<std::ptrdiff_t> offsets;
};

template <typename Object, typename Member>
std::ptrdiff_t offsetIn(const Object& object, const Member& member) {
    // Subtracts the byte address of the object from that of its member. This works for classes
    // with virtual operations, where offsetof is only conditionally supported. Both references
    // must belong to the same live object.
    return reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object);
}

// The size of one table pointer, 8 bytes on a 64-bit build, so members of Plugin, PluginContext
// and STMatchMixedFilter are expected to start at 8.
constexpr std::ptrdiff_t kWord = sizeof(void*);

// Reaches the base's protected fields.
struct PluginFields : testsupport::FakePlugin {
    // Only this object's layout is measured, never its behaviour.
    PluginFields() : FakePlugin(nullptr, nullptr) {}
    std::vector<std::ptrdiff_t> offsets() const {
        // Offsets are measured from the Plugin base rather than from this derived object, so they
        // stay relative to the class the host reads, whatever FakePlugin adds.
        const Quarn::Plugin& base = *this;
        return {offsetIn(base, refCount), offsetIn(base, context), offsetIn(base, pluginInfo)};
    }
};

// Built at run time because offsetIn needs real objects, while plain structs use offsetof instead.
std::vector<MemberOrder> memberOrders() {
    using Quarn::InterfaceHandle;
    using Quarn::List;
    using Quarn::String;
    using Streams = List<std::uint64_t>;
    const PluginFields plugin;
    testsupport::MockPluginContext context;
    // The arguments only let the object be built, since member offsets do not depend on them.
    const Quarn::STMatchMixedFilter filter(1, 2);
    return {
        {"Plugin", kWord, plugin.offsets()},
        {"String",
         0,
         {offsetof(String, data), offsetof(String, length), offsetof(String, allocator)}},
        {"Node<uint64>", 0, {offsetof(StreamNode, value), offsetof(StreamNode, next)}},
        {"List",
         0,
         {offsetof(Streams, head), offsetof(Streams, reserved), offsetof(Streams, count),
          offsetof(Streams, allocator)}},
        {"PluginContext",
         kWord,
         {offsetIn(context, context.knownPlugins), offsetIn(context, context.livePlugins),
          offsetIn(context, context.hostReserved), offsetIn(context, context.pluginLock)}},
        {"InterfaceHandle",
         0,
         {offsetof(InterfaceHandle, id), offsetof(InterfaceHandle, plugin),
          offsetof(InterfaceHandle, iface)}},
        {"STMatchMixedFilter",
         kWord,
         {offsetIn(filter, filter.allOf), offsetIn(filter, filter.anyOf)}},
    };
}

}  // namespace

TEST(TableOrder, EveryOperationStandsAtItsPosition) {
    for (const Operation& operation : kOperations) {
        EXPECT_EQ(operation.slot, operation.position) << operation.name;
    }
    // vtableSlot must report -1 for setPluginInfo, meaning it has no table entry.
    EXPECT_EQ(vtableSlot(&Quarn::Plugin::setPluginInfo), -1) << "not in the table";
}

TEST(MemberOrder, EveryClassTheHostReadsKeepsItsMembersInOrder) {
    for (const MemberOrder& order : memberOrders()) {
        // ASSERT rather than EXPECT, because front() on an empty list is undefined, so the test
        // stops here.
        ASSERT_FALSE(order.offsets.empty()) << order.name;
        EXPECT_EQ(order.offsets.front(), order.firstAt) << order.name;
        for (std::size_t i = 1; i < order.offsets.size(); ++i) {
            // The comparison is strict, so two members at one offset fail as well as two swapped
            // ones. For example, Node<uint64> gives value 0 and next 8, which passes.
            EXPECT_LT(order.offsets[i - 1], order.offsets[i])
                << order.name << ": member " << i << " stands before member " << i - 1;
        }
    }
}

TEST(MemberOrder, StreamNodeHoldsItsValueThenItsLink) {
    // The value is an 8-byte uint64_t at offset 0, so the link must start right after it at 8, and
    // the expected size of 16 is those 8 bytes plus an 8-byte link.
    EXPECT_EQ(offsetof(StreamNode, next), 8u);
    EXPECT_EQ(sizeof(StreamNode), 16u);
}
