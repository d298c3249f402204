// The texts by which the host and its plug-ins find each other, written out
// here rather than taken from the headers the code uses: a slip in one of
// those would pass every other test and break every lookup in a real host.

#include <cstring>

#include <gtest/gtest.h>

#include "framework/String.h"
#include "host/InterfaceNames.h"
#include "plugin/InterfaceIds.h"

namespace {

struct InterfaceText {
    const Quarn::String& pluginId;
    const char* hostName;
    const char* text;
};

}  // namespace

TEST(InterfaceTexts, EveryIdentifierIsExactlyItsText) {
    namespace Ids = Vantrel::InterfaceIds;
    namespace Names = Vantrel::InterfaceNames;
    const InterfaceText texts[] = {
        {Ids::BasicPlayback, Names::BasicPlayback, "com.zorv.playback.interface.BasicPlayback"},
        {Ids::AdvancedPlayback, Names::AdvancedPlayback,
         "com.zorv.playback.interface.AdvancedPlayback"},
        {Ids::Menu, Names::Menu, "com.zorv.vantrel.pluginInterface.Menu"},
        {Ids::SkinManager, Names::SkinManager, "com.zorv.playback.interface.SkinManager"},
        {Ids::PlaybackServices, Names::PlaybackServices,
         "com.zorv.vantrel.pluginInterface.PlaybackServices"},
    };
    for (const InterfaceText& t : texts) {
        EXPECT_EQ(t.pluginId.toStdString(), t.text);
        EXPECT_EQ(t.pluginId.length, static_cast<std::int32_t>(std::strlen(t.text)));
        EXPECT_STREQ(t.hostName, t.text);
    }
}
