#include "devhost/loader/PluginLibrary.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devhost/context/DevPluginContext.h"

using devhost::PluginLibrary;
using testing::HasSubstr;

TEST(PluginLibrary, MissingFileIsReportedAsMissing) {
    PluginLibrary library("/nonexistent/libNothing.so");
    EXPECT_FALSE(library.load());
    EXPECT_THAT(library.errorString(), HasSubstr("'/nonexistent/libNothing.so' does not exist"));
    devhost::DevPluginContext context;
    EXPECT_EQ(library.createPlugin(&context), nullptr);
}

TEST(PluginLibrary, FileThatIsNoLibraryIsReportedWithTheLoadersReason) {
    const QTemporaryDir folder;
    const std::string path = folder.filePath("not-a-library.so").toStdString();
    std::ofstream(path) << "plain text, not an ELF object\n";
    PluginLibrary library(path);
    EXPECT_FALSE(library.load());
    EXPECT_THAT(library.errorString(), HasSubstr("cannot load plug-in library '" + path + "': "));
    EXPECT_EQ(library.entry(), nullptr);
}

// Its C++ functions whose names come near the entry point's are not taken
// for an entry point without extern "C".
TEST(PluginLibrary, LibraryWithoutEntryPointIsNotAPlugin) {
    PluginLibrary library(FILEINFO_NO_ENTRY_MODULE);
    EXPECT_FALSE(library.load());
    EXPECT_EQ(library.errorString(),
              "'" FILEINFO_NO_ENTRY_MODULE
              "' is not a plug-in library: it has no _getPlugin entry point");
}

TEST(PluginLibrary, EntryPointThatMakesNoObjectIsReported) {
    PluginLibrary library(FILEINFO_NULL_PLUGIN_MODULE);
    ASSERT_TRUE(library.load()) << library.errorString();
    devhost::DevPluginContext context;
    EXPECT_EQ(library.createPlugin(&context), nullptr);
    EXPECT_THAT(library.errorString(), HasSubstr("made no plug-in (status 0)"));
}

namespace {

// A folder for the copies, and the library's own path in another, both in
// a temporary folder of the test's own that goes with it.
struct CopyFolders {
    QTemporaryDir folder;
    std::string copies = folder.filePath("copies").toStdString();
    std::string library = folder.filePath("libbuild.so").toStdString();

    CopyFolders() { std::filesystem::create_directory(copies); }

    // `build` written over the library's file in place, then loaded from a
    // copy; null, with the test failed, when it does not load.
    std::unique_ptr<PluginLibrary> load(const std::string& build) const {
        std::filesystem::copy_file(build, library,
                                   std::filesystem::copy_options::overwrite_existing);
        auto loaded = std::make_unique<PluginLibrary>(library, copies);
        EXPECT_TRUE(loaded->load()) << loaded->errorString();
        return loaded->entry() != nullptr ? std::move(loaded) : nullptr;
    }
    bool copiesEmpty() const { return std::filesystem::is_empty(copies); }
};

}  // namespace

TEST(PluginLibrary, ANewBuildAtTheSamePathLoadsAsAnotherLibraryFromItsCopy) {
    const CopyFolders folders;
    const auto first = folders.load(FILEINFO_NULL_PLUGIN_MODULE);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(folders.copiesEmpty());

    // Rewritten in place while the first is loaded: the first runs on from
    // its copy, and the second is the new build, not the image open already.
    const auto second =
        folders.load(FILEINFO_CONTRACT_MODULES "/libcontract_keeps_contract_module.so");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->entry(), first->entry());
    devhost::DevPluginContext context;
    EXPECT_EQ(first->createPlugin(&context), nullptr);
    EXPECT_THAT(first->errorString(), HasSubstr("made no plug-in"));
}

TEST(PluginLibrary, ItsCopyGoesWithItAndItsMessagesNameTheLibrary) {
    const CopyFolders folders;
    ASSERT_NE(folders.load(FILEINFO_NULL_PLUGIN_MODULE), nullptr);
    EXPECT_TRUE(folders.copiesEmpty()) << "gone with the library";

    std::ofstream(folders.library, std::ios::trunc) << "plain text, not an ELF object\n";
    PluginLibrary text(folders.library, folders.copies);
    EXPECT_FALSE(text.load());
    EXPECT_THAT(text.errorString(), HasSubstr("cannot load plug-in library '" + folders.library +
                                              "': " + folders.library + ": "));
    EXPECT_THAT(text.errorString(), testing::Not(HasSubstr(folders.copies)));
    EXPECT_TRUE(folders.copiesEmpty()) << "a refused copy is not kept";

    // Sparse: no disk spent on it, only its size told.
    std::filesystem::resize_file(folders.library, PluginLibrary::kMaxCopyBytes + 1);
    PluginLibrary huge(folders.library, folders.copies);
    EXPECT_FALSE(huge.load());
    EXPECT_THAT(huge.errorString(), HasSubstr("is larger than 1024 MiB"));
    EXPECT_TRUE(folders.copiesEmpty());
    std::filesystem::remove(folders.library);
}

// An entry point its author did not declare extern "C" is exported under its
// C++ name: the message names it and the fix, for the library's own path
// also when it was loaded from a copy.
TEST(PluginLibrary, EntryPointWithoutExternCIsNamedWithItsFix) {
    struct Case {
        const char* kind;
        const char* cppName;
        bool fromCopy;
    };
    for (const Case& c :
         {Case{"cpp_entry", "_Z10_getPluginPN5Quarn13PluginContextEPPNS_6PluginE", false},
          Case{"cpp_entry", "_Z10_getPluginPN5Quarn13PluginContextEPPNS_6PluginE", true},
          Case{"namespaced_entry", "_ZN7hostile10_getPluginEPN5Quarn13PluginContextEPPNS0_6PluginE",
               false}}) {
        const std::string path =
            std::string(FILEINFO_HOSTILE_MODULES) + "/libhostile_" + c.kind + "_module.so";
        const CopyFolders folders;
        PluginLibrary library(path, c.fromCopy ? folders.copies : std::string());
        EXPECT_FALSE(library.load()) << c.kind;
        EXPECT_EQ(library.errorString(), "'" + path +
                                             "' exports _getPlugin only under its C++ name " +
                                             c.cppName + ": declare it extern \"C\"");
        EXPECT_EQ(library.entry(), nullptr) << c.kind;
        EXPECT_TRUE(folders.copiesEmpty()) << c.kind;
    }
}

TEST(PluginLibrary, ASparseBuildsCopyTakesOnlyTheRoomOfItsData) {
    const CopyFolders folders;
    std::filesystem::copy_file(FILEINFO_NULL_PLUGIN_MODULE, folders.library,
                               std::filesystem::copy_options::overwrite_existing);
    const auto data = static_cast<long long>(std::filesystem::file_size(folders.library));
    // A hole of most of the largest size copied, and data again after it.
    constexpr long long kHole = PluginLibrary::kMaxCopyBytes - (1 << 20);
    std::filesystem::resize_file(folders.library, static_cast<std::uintmax_t>(kHole));
    std::ofstream(folders.library, std::ios::app) << "the end";

    PluginLibrary sparse(folders.library, folders.copies);
    ASSERT_TRUE(sparse.load()) << sparse.errorString();
    const auto copies = std::filesystem::directory_iterator(folders.copies);
    ASSERT_NE(copies, std::filesystem::directory_iterator());
    struct stat copy {};
    ASSERT_EQ(::stat(copies->path().c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, kHole + 7);
    EXPECT_LT(copy.st_blocks * 512LL, 16 * data + (1 << 20)) << "the hole was written out";
    std::ifstream end(copies->path(), std::ios::binary);
    end.seekg(kHole);
    std::string tail;
    end >> tail;
    EXPECT_EQ(tail, "the");
    std::filesystem::remove(folders.library);
}
