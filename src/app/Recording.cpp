/*
 * Turns a play into a text of one event per line and parses that text back into steps. The writing
 * side holds uneventful frames in a counter and writes the count before the next other line, so
 * the order of the lines is the order of the play. The reading side gathers input lines until a
 * frame line claims them, and checks ranges and totals as it goes. Both sides use the same command
 * list and frame limit, so a change to the format has to be made in both.
 */
#include "app/Recording.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "core/StoredKeys.h"
#include "platform/assets/SceneFiles.h"
#include "platform/engine/Engine.h"
#include "platform/store/StoredSettings.h"

namespace fs = std::filesystem;

namespace gym {

namespace {

// Together these form the first line, "gym-recording 1". Two messages in ReadRecording spell out
// the 1, so a new version number has to reach them too.
constexpr std::string_view kMagic   = "gym-recording";
constexpr int              kVersion = 1;

// What one recording may hold, so that a replay ends and its file fits in memory: frames in
// all (46 hours at 60 frames a second, four times what the ten levels take without staff; a
// headless replay runs some 10 000 to 30 000 frames a second, so minutes), the bytes of one
// line (a driver command with its JSON value) and of the whole file.
constexpr uint64_t kMaxFrames    = 10'000'000;
constexpr size_t   kMaxLineBytes = 64 * 1024;
// 512 shifted left by 20 is 536 870 912 bytes; the messages shift it back by 20 to show 512 MiB.
constexpr uint64_t kMaxFileBytes = uint64_t{512} << 20;

// Driver commands that change the game without going through input; a replay runs them again.
constexpr std::string_view kReplayedCommands[] = {"store", "set", "teleport", "raise", "invoke"};

// Asked by the Recorder before it writes a driver line and by ReadRecording before it accepts one,
// so the two cannot disagree on the list.
bool IsReplayedCommand(std::string_view word) {
    for (std::string_view c : kReplayedCommands) {
        if (word == c) return true;
    }
    return false;
}

// The text reads back through std::from_chars to the very same value, whatever the locale; a
// replay needs that, since a rounded position or frame length could lead to another end state.
template <class T>
std::string Number(T value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value); // shortest exact form
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Pair(Vec2 v) { return Number(v.x) + " " + Number(v.y); }

// StickOff gives two words: ReadRecording sees the key "stick" with the single argument "off",
// where the other kinds have two numbers.
const char* ReportWord(InputReport::Kind kind) {
    switch (kind) {
    case InputReport::Kind::Down: return "down";
    case InputReport::Kind::Move: return "move";
    case InputReport::Kind::Up: return "up";
    case InputReport::Kind::Keys: return "keys";
    case InputReport::Kind::Window: return "window";
    case InputReport::Kind::Stick: return "stick";
    case InputReport::Kind::StickOff: return "stick off";
    }
    return "";
}

// Splits at white space. Runs of blanks count as one, and a blank line gives an empty vector, so
// callers test for that before they look at the first word.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream       in{std::string(line)};
    std::string              w;
    while (in >> w) words.push_back(w);
    return words;
}

// One line without its end; false at the end of the input. A line longer than kMaxLineBytes
// is cut there, with `tooLong` set (the rest is not read).
bool NextLine(std::streambuf& in, std::string& line, bool& tooLong, uint64_t& bytes) {
    line.clear();
    tooLong  = false;
    bool any = false;
    for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
        any = true;
        // Runs on over the whole file, line ends included; the caller compares it with
        // kMaxFileBytes after each line.
        ++bytes;
        if (c == '\n') return true;
        // Tested before the byte is added: a line of exactly 65 536 bytes passes, and the next
        // byte sets `tooLong`.
        if (line.size() >= kMaxLineBytes) {
            tooLong = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    // A last line without '\n' is still handed out; an empty line in the middle returned true
    // above.
    return any;
}

// The whole word has to be the number: "12x" fails, and so does "-1" for an unsigned type.
// std::from_chars accepts "inf" and "nan" for floating-point types, hence the extra test.
template <class T>
bool Parse(const std::string& s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
    return true;
}

} // namespace

std::vector<std::pair<std::string, int32_t>> StoredKeysNow() {
    std::vector<std::pair<std::string, int32_t>> stored;
    for (const StoredKey& key : keys::kAll) {
        // A key that holds 0 is listed and a key that was never set is not; Get alone, with its
        // default of 0, could not tell them apart.
        if (StoredSettings::Has(key.name))
            stored.emplace_back(std::string(key.name), StoredSettings::Get(key.name, 0));
    }
    return stored;
}

// ---- writing ----

bool Recorder::Open(const fs::path& path, const RecordingHeader& header, std::string& error) {
    m_path = path;
    m_out.open(path, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        error = "cannot write the recording \"" + path.string() + "\"";
        return false;
    }
    m_engine      = Engine::Current();
    // FrameApplied compares frame lengths with ==, so this has to be the same expression that
    // ReadRecording uses for the length of a "frames" line. At 60 frames a second both give the
    // same double, 1.0 / 60.
    m_frameLength = 1.0 / header.fps;
    m_lastFrame   = m_engine ? m_engine->Clock().frame : 0;
    // The magic line has to come first, and the header lines before any load, driver, input or
    // frame line; ReadRecording refuses another order.
    m_out << kMagic << ' ' << kVersion << '\n'
          << "seed " << header.seed << '\n'
          << "fps " << header.fps << '\n'
          << "frontend " << (header.windowed ? "windowed" : "headless") << '\n'
          << "size " << header.width << 'x' << header.height << '\n'
          << "autoplay " << (header.autoplay ? "on" : "off") << '\n';
    // One line for each key; the reader expects exactly three words, so a name has to be free of
    // blanks.
    for (const auto& [name, value] : header.stored) m_out << "stored " << name << ' ' << value << '\n';
    return true;
}

void Recorder::CatchUp(uint64_t upTo) {
    // Frames that ran without a scene applied no input: plain frames.
    if (upTo > m_lastFrame) m_plain += upTo - m_lastFrame;
    // Never moves back, so a frame already counted is not counted again.
    m_lastFrame = std::max(m_lastFrame, upTo);
}

void Recorder::FlushFrames() {
    // A count of 0 writes nothing: ReadRecording refuses "frames 0".
    if (m_plain > 0) m_out << "frames " << m_plain << '\n';
    m_plain = 0;
}

void Recorder::SceneLoaded(std::string_view name) {
    if (!IsOpen()) return;
    // The frames run so far go out first, so that the load stands after them in the file, where it
    // happened.
    CatchUp(m_engine->Clock().frame);
    FlushFrames();
    m_out << "load " << name << '\n';
}

void Recorder::DriverCommand(std::string_view line) {
    if (!IsOpen()) return;
    const std::vector<std::string> words = Words(line);
    // Blank lines and commands that are not replayed leave no trace in the file.
    if (words.empty() || !IsReplayedCommand(words[0])) return;
    CatchUp(m_engine->Clock().frame);
    FlushFrames();
    m_out << "driver";
    for (const std::string& w : words) m_out << ' ' << w;
    m_out << '\n';
}

void Recorder::FrameApplied(const std::vector<InputReport>& reports) {
    if (!IsOpen()) return;
    const FrameClock& clock = m_engine->Clock();
    // The clock already shows the frame being applied, so the gap ends one before it. With 10
    // written last and the clock at 13, frames 11 and 12 become plain frames and 13 is handled
    // below.
    CatchUp(clock.frame - 1);
    m_lastFrame       = clock.frame;
    // Exact on purpose: a length that differs in the last bit gets its own "frame" line with the
    // real value.
    const bool steady = clock.realDelta == m_frameLength;
    if (reports.empty() && steady) {
        ++m_plain;
        return;
    }
    // Plain frames counted so far ran before these inputs, so their line has to precede them.
    FlushFrames();
    // Inputs stand before the line of their frame; the reader attaches them to the next "frames"
    // or "frame" line.
    for (const InputReport& r : reports) {
        m_out << ReportWord(r.kind);
        if (r.kind != InputReport::Kind::StickOff) m_out << ' ' << Pair(r.value);
        m_out << '\n';
    }
    if (steady) {
        // Ten plain frames, a press, then four plain frames give "frames 10", the "down" line and
        // "frames 5", whose first frame applies the press.
        m_plain = 1; // plain frames after it join its line
    } else {
        m_out << "frame " << Number(clock.realDelta) << '\n';
    }
}

bool Recorder::Finish(uint64_t hash, std::string& error) {
    // Without an open recording there is nothing that could fail, so a run that records nothing
    // may call this too.
    if (!IsOpen()) return true;
    CatchUp(m_engine->Clock().frame);
    FlushFrames();
    // Closed without an end line, so ReadRecording refuses the file as cut short.
    if (m_lastFrame > kMaxFrames) {
        m_out.close();
        error = "the recording \"" + m_path.string() + "\" holds " + std::to_string(m_lastFrame) +
                " frames, more than a replay plays (" + std::to_string(kMaxFrames) + ")";
        return false;
    }
    // 16 hex digits and the terminating null. Zeros fill the left, so 255 becomes
    // 00000000000000ff; the reader insists on 16 digits.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    // The engine's frame number serves as the total, which matches the sum of the frame lines when
    // Open came before the first frame.
    m_out << "end " << m_lastFrame << ' ' << text << '\n';
    m_out.close();
    // Tested after close, which writes out what is still buffered: a full disk may show up only
    // then. Earlier write errors stay set on the stream and count here as well.
    if (m_out.fail()) {
        error = "the recording \"" + m_path.string() + "\" could not be written whole";
        return false;
    }
    return true;
}

// ---- reading ----

bool ReadRecording(const fs::path& path, Recording& out, std::string& error) {
    const std::string name = "the recording \"" + path.string() + "\"";
    std::error_code   statusError;
    const auto        status = fs::status(path, statusError);
    // A failed status query is no error yet; opening the file below decides.
    const bool        known  = !statusError;
    if (known && fs::is_directory(status)) {
        error = "cannot read " + name + ": it is a folder";
        return false;
    }
    // A device can deliver bytes without end or wait for input for good, so it is refused before
    // it is opened.
    if (known && (fs::is_character_file(status) || fs::is_block_file(status) || fs::is_socket(status))) {
        error = "cannot read " + name + ": it is a device, not a file";
        return false;
    }
    // Refuses an oversized file before reading it. A pipe has no size to ask for; the byte count
    // in the loop holds it to the same limit.
    if (known && fs::is_regular_file(status)) {
        if (const uintmax_t size = fs::file_size(path, statusError); !statusError && size > kMaxFileBytes) {
            error = "cannot read " + name + ": it is " + std::to_string(size) +
                    " bytes, more than a recording holds (" + std::to_string(kMaxFileBytes >> 20) + " MiB)";
            return false;
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + name;
        return false;
    }
    // Drops what the caller's object held before. When a later line fails, `out` keeps the part
    // read so far, so it is of use only after true.
    out         = Recording{};
    int  number = 0;
    // Captures `number` by reference, so each message carries the line being read, and returns
    // false so that a check can end with `return fail(...)`.
    auto fail   = [&](const std::string& text) {
        error = path.string() + ":" + std::to_string(number) + ": " + text;
        return false;
    };
    bool        sawMagic = false, inBody = false, ended = false;
    uint32_t    pending = 0; // reports waiting for their frame
    uint64_t    frames  = 0;
    uint64_t    bytes   = 0;
    bool        tooLong = false;
    std::string line;
    while (NextLine(*in.rdbuf(), line, tooLong, bytes)) {
        ++number;
        if (tooLong) return fail("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        if (bytes > kMaxFileBytes)
            return fail("more than a recording holds (" + std::to_string(kMaxFileBytes >> 20) + " MiB)");
        // Binary mode keeps the '\r' of files with Windows line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& key = w[0];
        // The first line that is neither blank nor a comment has to be the magic line.
        if (!sawMagic) {
            int version = 0;
            if (key != kMagic || w.size() != 2 || !Parse(w[1], version))
                return fail("not a recording (it starts with \"" + std::string(kMagic) + " 1\")");
            if (version != kVersion)
                return fail("recording version " + w[1] + " is not known (this game reads version 1)");
            sawMagic = true;
            continue;
        }
        if (ended) return fail("\"" + key + "\" after the end line");
        RecordingHeader& h        = out.header;
        const bool       isHeader = key == "seed" || key == "fps" || key == "frontend" || key == "size" ||
                              key == "autoplay" || key == "stored";
        // Frame lines take their length from h.fps as they are read; an "fps" line after them
        // would leave earlier steps with the old length.
        if (isHeader && inBody) return fail("\"" + key + "\" belongs before the first load, frame or input");
        if (key == "seed") {
            if (w.size() != 2 || !Parse(w[1], h.seed)) return fail("seed: expected a whole number from 0 up");
        } else if (key == "fps") {
            if (w.size() != 2 || !Parse(w[1], h.fps) || h.fps < 1 || h.fps > 1000)
                return fail("fps: expected a frame rate from 1 to 1000");
        } else if (key == "frontend") {
            if (w.size() != 2 || (w[1] != "headless" && w[1] != "windowed"))
                return fail("frontend: expected headless or windowed");
            h.windowed = w[1] == "windowed";
        } else if (key == "size") {
            // For "540x960" x is 3: the width is "540" and the height what follows the 'x'.
            // Without an 'x' the first test ends the condition before substr is reached.
            const size_t x = w.size() == 2 ? w[1].find('x') : std::string::npos;
            if (x == std::string::npos || !Parse(w[1].substr(0, x), h.width) ||
                !Parse(w[1].substr(x + 1), h.height) || h.width < 64 || h.height < 64 || h.width > 8192 ||
                h.height > 8192)
                return fail("size: expected WxH from 64x64 to 8192x8192");
        } else if (key == "autoplay") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("autoplay: expected on or off");
            h.autoplay = w[1] == "on";
        } else if (key == "stored") {
            int32_t value = 0;
            if (w.size() != 3 || !Parse(w[2], value))
                return fail("stored: expected NAME VALUE (a 32-bit whole number)");
            h.stored.emplace_back(w[1], value);
        } else if (key == "load") {
            // Inputs belong to the frame that follows them directly; a step in between would leave
            // open which side of it they fall on.
            if (pending) return fail("load: inputs before it have no frame");
            if (w.size() != 2 || !SceneFiles::IsValidSceneName(w[1]))
                return fail("load: expected a scene name (letters, digits and underscores)");
            out.steps.push_back({RecordedStep::Kind::Load, 0, 0.0, 0, 0, w[1], number});
        } else if (key == "driver") {
            if (pending) return fail("driver: inputs before it have no frame");
            if (w.size() < 2 || !IsReplayedCommand(w[1]))
                return fail("driver: expected one of the commands store, set, teleport, raise, invoke");
            std::string text;
            // Starts at 1 to leave out the word "driver"; the rest is the command as
            // Driver::Execute takes it.
            for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
            out.steps.push_back({RecordedStep::Kind::Driver, 0, 0.0, 0, 0, std::move(text), number});
        } else if (key == "down" || key == "move" || key == "up" || key == "keys" || key == "window" ||
                   key == "stick") {
            InputReport r;
            if (key == "stick" && w.size() == 2 && w[1] == "off") {
                r.kind = InputReport::Kind::StickOff;
            } else {
                if (w.size() != 3 || !Parse(w[1], r.value.x) || !Parse(w[2], r.value.y))
                    return fail(key + ": expected two numbers");
                const bool axes = key == "keys" || key == "stick";
                if (axes && (std::abs(r.value.x) > 1.0f || std::abs(r.value.y) > 1.0f))
                    return fail(key + ": each value is from -1 to 1");
                if (key == "window" &&
                    (r.value.x < 1.0f || r.value.y < 1.0f || r.value.x > 65536.0f || r.value.y > 65536.0f))
                    return fail("window: a size from 1 to 65536 pixels");
                if (!axes && key != "window" && (std::abs(r.value.x) > 1e6f || std::abs(r.value.y) > 1e6f))
                    return fail(key + ": a point of the window, in pixels");
                r.kind = key == "down"     ? InputReport::Kind::Down
                         : key == "move"   ? InputReport::Kind::Move
                         : key == "up"     ? InputReport::Kind::Up
                         : key == "keys"   ? InputReport::Kind::Keys
                         : key == "window" ? InputReport::Kind::Window
                                           : InputReport::Kind::Stick;
            }
            // Reports of the whole play share one list; a step refers to its own by first index
            // and count.
            out.reports.push_back(r);
            ++pending;
        } else if (key == "frames" || key == "frame") {
            // Starts as one frame of the fixed length: "frames" replaces the count, "frame" the
            // length.
            RecordedStep step{RecordedStep::Kind::Frames, 1, 1.0 / h.fps, 0, 0, {}, number};
            if (key == "frames") {
                if (w.size() != 2 || !Parse(w[1], step.count) || step.count < 1 || step.count > kMaxFrames)
                    return fail("frames: expected a count from 1 to " + std::to_string(kMaxFrames));
            } else if (w.size() != 2 || !Parse(w[1], step.length) || step.length < 0.0 ||
                       step.length > 10.0) {
                return fail("frame: expected a frame length from 0 to 10 seconds");
            }
            // Both terms are at most 10 000 000 here, so the sum cannot overflow.
            if (frames + step.count > kMaxFrames)
                return fail("the recording runs past " + std::to_string(kMaxFrames) +
                            " frames, more than a replay plays");
            // The waiting reports are the last ones in the list: with 5 in it and 2 waiting,
            // `first` is 3 and `reports` 2.
            step.first   = static_cast<uint32_t>(out.reports.size() - pending);
            step.reports = pending;
            pending      = 0;
            frames += step.count;
            out.steps.push_back(std::move(step));
        } else if (key == "end") {
            if (pending) return fail("end: inputs before it have no frame");
            std::string hashText = w.size() == 3 ? w[2] : "";
            uint64_t    hash     = 0;
            // Parse reads decimal numbers, so the hash is read here in base 16, with the same
            // demand that no character is left over.
            auto [end, ec] = std::from_chars(hashText.data(), hashText.data() + hashText.size(), hash, 16);
            if (w.size() != 3 || !Parse(w[1], out.frames) || hashText.size() != 16 || ec != std::errc() ||
                end != hashText.data() + hashText.size())
                return fail("end: expected FRAMES HASH (a frame count and 16 hex digits)");
            // Catches frame lines lost or altered in the middle, which the presence of an end line
            // would not show.
            if (out.frames != frames)
                return fail("end: the recording holds " + std::to_string(frames) +
                            " frames, its end line says " + w[1]);
            out.hash = hash;
            ended    = true;
            continue;
        } else {
            return fail("unknown line \"" + key + "\"");
        }
        // From the first body line on, header lines are refused.
        if (!isHeader) inBody = true;
    }
    if (!sawMagic) {
        // No line to blame: the file has no lines, or just blank ones and comments.
        number = 1;
        return fail("not a recording (it is empty)");
    }
    if (!ended) return fail("the recording has no end line: it was cut short");
    return true;
}

} // namespace gym
