// AssetFiles: reading the files of the assets folder with the limits every asset shares
// (docs/scene-format.md states them). A folder entry that cannot be examined (a symbolic link
// loop, a dangling link, no permission) or that is not a regular file is refused by name; a
// file larger than kMaxFileBytes is refused before it is read; JSON nested deeper than
// kMaxJsonDepth is refused before it is parsed (parsing and copying JSON recurse), and a
// number too large for a double is a message like any other syntax error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gym {

struct AssetLimits {
    static constexpr size_t kMaxFileBytes   = size_t{64} << 20; ///< one asset file, bytes
    static constexpr size_t kMaxJsonDepth   = 256;              ///< arrays and objects inside each other
    static constexpr size_t kMaxObjectDepth = 64;               ///< objects of a scene inside each other
};

// The files of `folder` with `extension` (".json"), sorted. A folder that does not exist has
// none; false with `error` naming the path when the folder or one of its entries cannot be read.
bool ListAssetFiles(const std::filesystem::path& folder, std::string_view extension,
                    std::vector<std::filesystem::path>& files, std::string& error);

// The whole file; false with `error` naming the file.
bool ReadAssetFile(const std::filesystem::path& file, std::string& text, std::string& error);

// Where in JSON text a fault is: its line and column (from 1, in bytes), and the keys and
// array indices that lead from the top to the value there.
struct JsonPlace {
    struct Step {
        std::string key; ///< in an object
        size_t      index   = 0;
        bool        inArray = false;
    };
    size_t            line   = 0;
    size_t            column = 0;
    std::vector<Step> path;
    bool              number = false; ///< the fault is a number too large for a double
    nlohmann::json    read;           ///< what was read before the fault, for naming the place
};

// A place's path as text: keys joined by dots, indices in brackets ("clips[0].length").
std::string JsonPathText(const std::vector<JsonPlace::Step>& path);

// JSON text to a value; false with `problem` saying what and where (line and column, without
// a file name), and `place` (when given) filled in for the fault.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& problem,
                   size_t maxDepth = AssetLimits::kMaxJsonDepth, JsonPlace* place = nullptr);

// The deepest nesting of arrays and objects in JSON text, counted without parsing it (strings
// are skipped); stops counting once past `limit`.
size_t JsonNesting(std::string_view text, size_t limit);

} // namespace gym
