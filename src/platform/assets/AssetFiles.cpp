#include "platform/assets/AssetFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace gym {

namespace fs = std::filesystem;

namespace {

std::string Why(const std::error_code& ec) { return ec.message(); }

} // namespace

bool ListAssetFiles(const fs::path& folder, std::string_view extension, std::vector<fs::path>& files,
                    std::string& error) {
    files.clear();
    std::error_code       ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (ec || !fs::is_directory(status)) {
        error = folder.string() + ": cannot be read as a folder" + (ec ? " (" + Why(ec) + ")" : "");
        return false;
    }
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != extension) continue;
        // The entry's target is examined, so that a link loop is a message here rather than an
        // exception later.
        std::error_code       entryError;
        const fs::file_status target = fs::status(path, entryError);
        if (entryError) {
            error = path.string() + ": cannot be read (" + Why(entryError) + ")";
            return false;
        }
        if (!fs::is_regular_file(target)) {
            error = path.string() + ": not a regular file";
            return false;
        }
        files.push_back(path);
    }
    if (ec) {
        error = folder.string() + ": cannot be listed (" + Why(ec) + ")";
        return false;
    }
    std::sort(files.begin(), files.end());
    return true;
}

bool ReadAssetFile(const fs::path& file, std::string& text, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        error = file.string() + ": cannot be read (" + Why(ec) + ")";
        return false;
    }
    if (size > AssetLimits::kMaxFileBytes) {
        error = file.string() + ": " + std::to_string(size) + " bytes, more than the " +
                std::to_string(AssetLimits::kMaxFileBytes >> 20) + " MiB an asset file may have";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    text.assign(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (static_cast<uintmax_t>(in.gcount()) != size || in.bad()) {
        error = file.string() + ": cannot be read";
        return false;
    }
    return true;
}

size_t JsonNesting(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool   inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return deepest;
}

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& problem, size_t maxDepth) {
    if (JsonNesting(text, maxDepth) > maxDepth) {
        problem = "arrays and objects nested more than " + std::to_string(maxDepth) + " deep";
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors, and numbers that do not fit a double ("1e999").
        problem = std::string("not valid JSON: ") + e.what();
        return false;
    }
    return true;
}

} // namespace gym
