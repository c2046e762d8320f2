/*
 * Turns the command line into an Options value, or into one message saying why it was refused.
 * ParseOptions walks the words once from left to right, writing straight into the caller's
 * Options, and checks which options exclude each other only after the last word. Options not named
 * keep the values they came in with. On failure the struct may already hold what was read before
 * the bad word, so use it only when the result is true.
 */
#include "app/Options.h"

#include <charconv>

namespace gym {

// The text is kept in step by hand: the defaults it quotes (60, 540x960, 120) are those of
// Options, and the frame rate's range is the one ParseOptions checks, so a change there belongs
// here too.
const char* UsageText() {
    return "usage: gym [options]\n"
           "  --headless         run without a window, reading driver commands\n"
           "  --data-dir DIR     folder of progress.db and analytics.jsonl\n"
           "                     (default: $XDG_DATA_HOME/gym or ~/.local/share/gym)\n"
           "  --store PATH       the stored-progress file (overrides DIR/progress.db)\n"
           "  --memory-store     keep progress in memory only\n"
           "  --assets DIR       the assets folder (default: the installed or source assets/)\n"
           "  --seed N           seed of the random generator (default: from the clock, printed)\n"
           "  --fps N            headless frame rate, 1 to 1000 (default 60)\n"
           "  --script FILE      headless commands (default: standard input)\n"
           "  --record FILE      write the play's inputs, frame by frame, to FILE\n"
           "  --replay FILE      play a recording back (headless or in the window)\n"
           "  --state-hash       print one hash of the game state at the end\n"
           "  --fullscreen       the window covers the screen\n"
           "  --size WxH         window size (default 540x960)\n"
           "  --screenshot FILE  render offscreen and write frame N as a PNG (no display needed)\n"
           "  --frames N         the frame the screenshot shows (default 120)\n"
           "  --autoplay         the autoplay player plays (headless: with the script's commands,\n"
           "                     or, without --script, from boot until the program is ended)\n"
           "  --help             this text\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a     = args[i];
        // Takes the next word as the option's value and moves `i` onto it, so the loop goes on
        // behind it. The word is taken as it stands, even when it looks like an option: `--store
        // --headless` makes --headless the store path. `a` still names the option afterwards,
        // since it refers to the element and not to the index.
        auto               value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--memory-store") {
            out.memoryStore = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--store") {
            if (!value(out.storePath)) return false;
        } else if (a == "--assets") {
            if (!value(out.assetsDir)) return false;
        } else if (a == "--script") {
            if (!value(out.scriptPath)) return false;
        } else if (a == "--seed") {
            if (!value(text)) return false;
            uint64_t seed  = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            // from_chars accepts no sign or leading blank here and reports a number too large for
            // 64 bits. It stops without an error at the first character that is no digit, so `end`
            // is checked too: 12x gives 12 with x left over and is refused.
            if (ec != std::errc() || end != text.data() + text.size()) {
                error = "--seed: \"" + text + "\" is not a whole number from 0 up";
                return false;
            }
            // The optional now holds a value, so a seed of 0 still counts as given.
            out.seed = seed;
        } else if (a == "--fps") {
            if (!value(text)) return false;
            int fps        = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fps);
            if (ec != std::errc() || end != text.data() + text.size() || fps < 1 || fps > 1000) {
                error = "--fps: \"" + text + "\" is not a frame rate from 1 to 1000";
                return false;
            }
            out.fps = fps;
        } else if (a == "--record") {
            if (!value(out.recordPath)) return false;
        } else if (a == "--replay") {
            if (!value(out.replayPath)) return false;
        } else if (a == "--state-hash") {
            out.stateHash = true;
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--autoplay") {
            out.autoplay = true;
        } else if (a == "--screenshot") {
            if (!value(out.screenshotPath)) return false;
        } else if (a == "--frames") {
            if (!value(text)) return false;
            int frames     = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frames);
            if (ec != std::errc() || end != text.data() + text.size() || frames < 1 || frames > 100000) {
                error = "--frames: \"" + text + "\" is not a frame count from 1 to 100000";
                return false;
            }
            out.frames = frames;
        } else if (a == "--size") {
            if (!value(text)) return false;
            int               w = 0, h = 0;
            const char* const first = text.data();
            const char* const last  = text.data() + text.size();
            auto [x, ec1]           = std::from_chars(first, last, w);
            // `x` points where the width stopped: for 540x960, at the letter after 540. The test
            // against `last` must come before *x, because for a plain 540 there is no character
            // left to read.
            bool ok                 = ec1 == std::errc() && x < last && (*x == 'x' || *x == 'X');
            if (ok) {
                auto [end, ec2] = std::from_chars(x + 1, last, h);
                ok              = ec2 == std::errc() && end == last;
            }
            // A negative side parses as a number and falls to the lower bound; a missing height,
            // as in 540x, has already failed in from_chars.
            if (!ok || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size: \"" + text + "\" is not a size WxH from 64x64 to 8192x8192";
                return false;
            }
            out.width  = w;
            out.height = h;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // The combinations are checked once every word is read, so the order of the options makes no
    // difference. An empty path counts as not given.
    if (!out.recordPath.empty() && !out.replayPath.empty()) {
        error = "--record and --replay do not go together";
        return false;
    }
    if (!out.screenshotPath.empty() && (!out.recordPath.empty() || !out.replayPath.empty())) {
        error = "--screenshot does not record or replay";
        return false;
    }
    if (!out.replayPath.empty() && (out.seed || !out.scriptPath.empty() || out.autoplay)) {
        error = "--replay takes its seed and inputs from the recording (no --seed, --script or --autoplay)";
        return false;
    }
    return true;
}

} // namespace gym
