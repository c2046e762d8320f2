// Faults of the assets folder itself (links, files that are not files, sizes, names): each is
// refused by Load with one message naming the path, and no template is published.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/assets/AssetFiles.h"
#include "platform/assets/SceneFiles.h"
#include "platform/scene/Template.h"

namespace gym {
namespace {

namespace fs = std::filesystem;

// Owns a small, sound assets folder on disk for the length of one test. Copying is deleted because
// two copies would name the same directory, and the first one destroyed would remove it under the
// other.
class AssetFolder {
public:
    AssetFolder() {
        // mkdtemp overwrites the six X's in the string's own buffer and creates the directory, so
        // the pattern has to be a writable string. The fresh name keeps parallel runs apart.
        std::string pattern = (fs::temp_directory_path() / "gym-assets-XXXXXX").string();
        root                = mkdtemp(pattern.data());
        fs::create_directories(root / "templates");
        fs::create_directories(root / "scenes");
        Write("templates/Drink.json", R"({"template": "Drink", "root": {"name": "drink"}})");
        Write("scenes/Level1.json",
              R"({"scene": "Level1", "objects": [{"name": "cup", "template": "Drink"}]})");
    }
    ~AssetFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        // remove_all deletes symbolic links without following them, so the link cases are cleared
        // too.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    AssetFolder(const AssetFolder&)            = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    void Write(const std::string& relative, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before Load runs. An existing file is truncated, which lets a case replace a sound one.
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    fs::path root;
};

struct FolderCase {
    const char*                             what;
    std::function<void(const AssetFolder&)> damage;
    const char*                             message; // a fragment of the one message
};

class BrokenFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BrokenFolder, IsRefusedNamingThePath) {
    AssetFolder folder;
    // The damage must come before Load. Without it the folder is the one TheSoundFolderLoads
    // accepts, so a refusal comes from the damage and not from the starting files.
    GetParam().damage(folder);
    SceneFiles      files;
    TemplateLibrary templates;
    std::string     error;
    EXPECT_FALSE(files.Load(folder.root, templates, error));
    EXPECT_NE(error.find(folder.root.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_FALSE(templates.Has("Drink"));
    EXPECT_FALSE(files.HasScene("Level1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFolder,
    ::testing::Values(
        FolderCase{"link to itself",
                   [](const AssetFolder& f) { fs::create_symlink("Loop.json", f.root / "scenes/Loop.json"); },
                   "scenes/Loop.json: cannot be read (Too many levels of symbolic links)"},
        FolderCase{"folder link loop",
                   [](const AssetFolder& f) {
                       // The folder has to go first, as a link cannot be created over an existing
                       // name. A relative target is resolved from the link's own directory, so
                       // "templates" leads back to itself.
                       fs::remove_all(f.root / "templates");
                       fs::create_symlink("templates", f.root / "templates");
                   },
                   "templates: cannot be read as a folder (Too many levels of symbolic links)"},
        FolderCase{"dangling link",
                   [](const AssetFolder& f) { fs::create_symlink("gone", f.root / "templates/Gone.json"); },
                   "templates/Gone.json: cannot be read (No such file or directory)"},
        FolderCase{"folder named like a file",
                   [](const AssetFolder& f) { fs::create_directory(f.root / "scenes/Level2.json"); },
                   "scenes/Level2.json: not a regular file"},
        FolderCase{"pipe named like a file",
                   [](const AssetFolder& f) { mkfifo((f.root / "scenes/Level2.json").c_str(), 0600); },
                   "scenes/Level2.json: not a regular file"},
        FolderCase{"file too large",
                   [](const AssetFolder& f) {
                       // Written small and then lengthened, so the case need not build the whole
                       // text in memory. One byte past the limit is the smallest size that must be
                       // refused.
                       f.Write("scenes/Level2.json", "{}");
                       fs::resize_file(f.root / "scenes/Level2.json", AssetLimits::kMaxFileBytes + 1);
                   },
                   "bytes, more than the 64 MiB an asset file may have"},
        FolderCase{"two templates of one name",
                   [](const AssetFolder& f) {
                       f.Write("templates/Drink2.json",
                               R"({"template": "Drink", "root": {"name": "other"}})");
                   },
                   R"(templates/Drink2.json: template "Drink" is also defined in)"},
        FolderCase{"scene named apart from its file",
                   [](const AssetFolder& f) {
                       f.Write("scenes/Level2.json", R"({"scene": "Level3", "objects": []})");
                   },
                   R"(scenes/Level2.json: the scene is called "Level3" but the file "Level2")"},
        FolderCase{
            "broken template",
            [](const AssetFolder& f) {
                // Replaces the sound Drink.json. The child has "nam" and therefore no name, which
                // is why the message calls the object "?".
                f.Write("templates/Drink.json",
                        R"({"template": "Drink", "root": {"name": "drink", "children": [{"nam": "cap"}]}})");
            },
            R"(templates/Drink.json: object "?", field "nam": unknown key)"}),
    [](const ::testing::TestParamInfo<FolderCase>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "link to itself"
        // becomes link_to_itself.
        std::string name = param.param.what;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(AssetFolderTest, TheSoundFolderLoads) {
    AssetFolder     folder;
    SceneFiles      files;
    TemplateLibrary templates;
    std::string     error;
    ASSERT_TRUE(files.Load(folder.root, templates, error)) << error;
    EXPECT_TRUE(templates.Has("Drink"));
    EXPECT_TRUE(files.HasScene("Level1"));
}

} // namespace
} // namespace gym
