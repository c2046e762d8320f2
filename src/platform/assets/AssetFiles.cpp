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

namespace {

// Parses JSON text again after a fault, to tell where it is: builds what it reads (as the
// parser's own value builder does) and keeps the path of keys and indices to the value
// being read. Only run on text that failed, so the common path stays the library's own.
class PlaceFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit PlaceFinder(nlohmann::json& root) : m_root(root) {}

    bool null() override { return Add(nullptr); }
    bool boolean(bool v) override { return Add(v); }
    bool number_integer(number_integer_t v) override { return Add(v); }
    bool number_unsigned(number_unsigned_t v) override { return Add(v); }
    bool number_float(number_float_t v, const string_t&) override { return Add(v); }
    bool string(string_t& v) override { return Add(v); }
    bool binary(binary_t& v) override { return Add(nlohmann::json::binary(v)); }
    bool start_object(std::size_t) override { return Open(nlohmann::json::object()); }
    bool key(string_t& k) override {
        m_open.back().key = k;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(nlohmann::json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) override {
        failed   = true;
        at       = position;
        lastRead = token;
        id       = e.id;
        for (size_t i = 0; i < m_open.size(); ++i) {
            const Frame&    f = m_open[i];
            JsonPlace::Step step;
            if (f.value->is_array()) {
                step.inArray = true;
                // The innermost array's value at fault was not added; an outer one's is its last.
                step.index = f.value->size() - (i + 1 < m_open.size() ? 1 : 0);
            } else {
                step.key = f.key;
            }
            path.push_back(std::move(step));
        }
        return false;
    }

    bool                         failed = false;
    size_t                       at     = 0;
    std::string                  lastRead;
    int                          id = 0;
    std::vector<JsonPlace::Step> path;

private:
    struct Frame {
        nlohmann::json* value;
        std::string     key;
    };

    // Where a new value goes; pointers to open containers stay valid, since values are only
    // added to the innermost one.
    nlohmann::json* Put(nlohmann::json&& v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Frame& top = m_open.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(v));
            return &top.value->back();
        }
        nlohmann::json& slot = (*top.value)[top.key];
        slot                 = std::move(v);
        return &slot;
    }
    bool Add(nlohmann::json&& v) {
        Put(std::move(v));
        return true;
    }
    bool Open(nlohmann::json&& v) {
        m_open.push_back({Put(std::move(v)), {}});
        return true;
    }
    bool Close() {
        m_open.pop_back();
        return true;
    }

    nlohmann::json&    m_root;
    std::vector<Frame> m_open;
};

// Line and column (from 1) of a byte offset.
void LineAndColumn(std::string_view text, size_t offset, size_t& line, size_t& column) {
    offset       = std::min(offset, text.size());
    line         = 1;
    size_t start = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    column = offset - start + 1;
}

} // namespace

std::string JsonPathText(const std::vector<JsonPlace::Step>& path) {
    std::string text;
    for (const JsonPlace::Step& step : path) {
        if (step.inArray) {
            text += "[" + std::to_string(step.index) + "]";
        } else {
            text += (text.empty() ? "" : ".") + step.key;
        }
    }
    return text;
}

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& problem, size_t maxDepth,
                   JsonPlace* place) {
    if (JsonNesting(text, maxDepth) > maxDepth) {
        problem = "arrays and objects nested more than " + std::to_string(maxDepth) + " deep";
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        problem = std::string("not valid JSON: ") + e.what();
    }
    // Read again to tell where the fault is. A number that does not fit a double ("1e999") is
    // told by its place, which the library's message leaves out.
    JsonPlace   found;
    PlaceFinder finder(found.read);
    nlohmann::json::sax_parse(text, &finder);
    if (!finder.failed) return false;
    found.number = finder.id == 406;
    found.path   = std::move(finder.path);
    // The position is just past the token read last; the fault starts at that token.
    const size_t start = finder.at >= finder.lastRead.size() ? finder.at - finder.lastRead.size() : 0;
    LineAndColumn(text, start, found.line, found.column);
    if (found.number) {
        problem = "line " + std::to_string(found.line) + ", column " + std::to_string(found.column) +
                  ": the number " + finder.lastRead + " is too large for a double";
    }
    if (place) *place = std::move(found);
    return false;
}

} // namespace gym
