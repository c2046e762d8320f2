// gensounds: synthesises the game's short sound clips (16-bit PCM, mono, 44.1 kHz) from
// tones and filtered noise, so the repository holds no sound made anywhere else.
//
//   gensounds DIR          writes every clip as DIR/<name>.wav
//   gensounds --check DIR  exits 1 unless DIR holds exactly what it would write
//
// Every tone has a smooth attack and a faded release, and every clip starts and ends at
// silence, so nothing clicks when the mixer starts or stops it. docs/audio.md lists the clips.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/Wav.h"

namespace {

constexpr int    kRate = 44100;
constexpr double kPi   = 3.14159265358979323846;

using Buffer   = std::vector<double>;
using Partials = std::vector<std::pair<double, double>>; // (frequency ratio, amplitude)

const Partials kPure  = {{1.0, 1.0}};
const Partials kPluck = {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.12}};
const Partials kBell  = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.06}};
const Partials kBrass = {{1.0, 1.0}, {2.0, 0.6}, {3.0, 0.4}, {4.0, 0.25}, {5.0, 0.15}, {6.0, 0.08}};

struct Tone {
    double   start        = 0.0;   // seconds into the clip
    double   length       = 0.2;   // seconds
    double   freq         = 440.0; // Hz at the start
    double   glideTo      = 0.0;   // Hz at the end (exponential glide); 0: steady pitch
    double   attack       = 0.004; // seconds
    double   decay        = 8.0;   // exponential decay rate after the attack, per second
    double   gain         = 0.5;
    Partials partials     = kPure;
    double   vibratoHz    = 0.0;
    double   vibratoDepth = 0.0; // fraction of the frequency
};

struct Noise {
    double start  = 0.0;
    double length = 0.02;
    double cutoff = 3000.0; // Hz, one-pole low-pass
    double decay  = 100.0;
    double gain   = 0.3;
};

size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

void Reserve(Buffer& b, double end) {
    if (b.size() < Samples(end) + 1) b.resize(Samples(end) + 1, 0.0);
}

// Attack as a raised cosine, exponential decay, and a raised-cosine release over the tail.
double Envelope(double t, double length, double attack, double decay) {
    const double release = std::min(0.012, length / 3.0);
    double       e = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : std::exp(-decay * (t - attack));
    if (t > length - release) e *= 0.5 + 0.5 * std::cos(kPi * (t - (length - release)) / release);
    return e;
}

void Add(Buffer& b, const Tone& tone) {
    Reserve(b, tone.start + tone.length);
    const size_t        first = Samples(tone.start);
    const size_t        count = Samples(tone.length);
    std::vector<double> phase(tone.partials.size(), 0.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double       f = tone.freq;
        if (tone.glideTo > 0.0) f *= std::pow(tone.glideTo / tone.freq, t / tone.length);
        if (tone.vibratoHz > 0.0) f *= 1.0 + tone.vibratoDepth * std::sin(2.0 * kPi * tone.vibratoHz * t);
        double v = 0.0;
        for (size_t k = 0; k < tone.partials.size(); ++k) {
            const auto [ratio, amplitude] = tone.partials[k];
            const double pf               = f * ratio;
            if (pf < 0.45 * kRate) v += amplitude * std::sin(phase[k]);
            phase[k] += 2.0 * kPi * pf / kRate;
        }
        b[first + i] += tone.gain * Envelope(t, tone.length, tone.attack, tone.decay) * v;
    }
}

void Add(Buffer& b, const Noise& noise) {
    Reserve(b, noise.start + noise.length);
    const size_t first = Samples(noise.start);
    const size_t count = Samples(noise.length);
    const double a     = 1.0 - std::exp(-2.0 * kPi * noise.cutoff / kRate);
    uint32_t     state = 0x2545F491u; // fixed seed: the same file every run
    double       y     = 0.0;
    for (size_t i = 0; i < count; ++i) {
        state          = state * 1664525u + 1013904223u;
        const double x = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        y += a * (x - y);
        const double t = static_cast<double>(i) / kRate;
        b[first + i] += noise.gain * Envelope(t, noise.length, 0.001, noise.decay) * y;
    }
}

// Scales to the peak level, fades the clip's own edges and rounds to 16 bits.
std::vector<int16_t> Master(Buffer b, double peak) {
    double loudest = 0.0;
    for (double v : b) loudest = std::max(loudest, std::abs(v));
    const double         scale = loudest > 0.0 ? peak / loudest : 0.0;
    const size_t         edge  = std::min(Samples(0.002), b.size() / 2);
    std::vector<int16_t> out(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        double v = b[i] * scale;
        if (i < edge) v *= static_cast<double>(i) / static_cast<double>(edge);
        if (b.size() - 1 - i < edge) v *= static_cast<double>(b.size() - 1 - i) / static_cast<double>(edge);
        out[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    return out;
}

constexpr double kC5 = 523.25, kE5 = 659.26, kG5 = 783.99, kC6 = 1046.50, kG4 = 392.00;

// A drink lands on the carried stack: a short upward pop.
std::vector<int16_t> Pickup() {
    Buffer b;
    Add(b, Tone{.length   = 0.09,
                .freq     = 500,
                .glideTo  = 1100,
                .attack   = 0.002,
                .decay    = 30,
                .gain     = 0.6,
                .partials = {{1.0, 1.0}, {2.0, 0.25}}});
    Add(b, Tone{.start = 0.03, .length = 0.11, .freq = 1320, .attack = 0.003, .decay = 28, .gain = 0.25});
    return Master(b, 0.6);
}

// A drink handed over: a soft downward plop with a little body.
std::vector<int16_t> Drop() {
    Buffer b;
    Add(b, Tone{.length   = 0.13,
                .freq     = 880,
                .glideTo  = 440,
                .attack   = 0.002,
                .decay    = 22,
                .gain     = 0.6,
                .partials = {{1.0, 1.0}, {2.0, 0.2}}});
    Add(b, Tone{.length = 0.08, .freq = 180, .glideTo = 120, .attack = 0.002, .decay = 35, .gain = 0.35});
    return Master(b, 0.6);
}

// Money collected: a bright two-tone ding, B5 then E6.
std::vector<int16_t> Coin() {
    Buffer b;
    Add(b,
        Tone{.length = 0.12, .freq = 987.77, .attack = 0.002, .decay = 18, .gain = 0.5, .partials = kBell});
    Add(b, Tone{.start    = 0.075,
                .length   = 0.45,
                .freq     = 1318.51,
                .attack   = 0.002,
                .decay    = 7,
                .gain     = 0.55,
                .partials = kBell});
    return Master(b, 0.7);
}

// One payment into a build spot: a soft, quick tick (it repeats fast while paying).
std::vector<int16_t> Pay() {
    Buffer b;
    Add(b, Noise{.length = 0.02, .cutoff = 3000, .decay = 150, .gain = 0.5});
    Add(b, Tone{.length = 0.04, .freq = 1800, .attack = 0.001, .decay = 90, .gain = 0.4});
    return Master(b, 0.35);
}

// Something built: a rising major arpeggio that rings out.
std::vector<int16_t> Unlock() {
    Buffer       b;
    const double notes[] = {kC5, kE5, kG5, kC6};
    for (int i = 0; i < 4; ++i) {
        Add(b, Tone{.start        = 0.07 * i,
                    .length       = i == 3 ? 0.6 : 0.45,
                    .freq         = notes[i],
                    .attack       = 0.005,
                    .decay        = i == 3 ? 4.5 : 6.0,
                    .gain         = 0.35,
                    .partials     = kPluck,
                    .vibratoHz    = i == 3 ? 6.0 : 0.0,
                    .vibratoDepth = 0.003});
    }
    return Master(b, 0.7);
}

// A shop purchase: an upward sweep that resolves on a bright A major chord.
std::vector<int16_t> Upgrade() {
    Buffer b;
    Add(b, Tone{.length   = 0.22,
                .freq     = 440,
                .glideTo  = 1320,
                .attack   = 0.01,
                .decay    = 3,
                .gain     = 0.35,
                .partials = {{1.0, 1.0}, {2.0, 0.2}}});
    for (const double f : {880.0, 1108.73, 1318.51}) {
        Add(b, Tone{.start    = 0.18,
                    .length   = 0.4,
                    .freq     = f,
                    .attack   = 0.003,
                    .decay    = 7,
                    .gain     = 0.3,
                    .partials = kBell});
    }
    return Master(b, 0.7);
}

// Level won: a short brass-like fanfare, G4 C5 E5 G5, then a held C major chord.
std::vector<int16_t> Success() {
    Buffer       b;
    const double melody[] = {kG4, kC5, kE5, kG5};
    for (int i = 0; i < 4; ++i) {
        Add(b, Tone{.start    = 0.14 * i,
                    .length   = i == 3 ? 0.22 : 0.13,
                    .freq     = melody[i],
                    .attack   = 0.015,
                    .decay    = 2.5,
                    .gain     = 0.3,
                    .partials = kBrass});
    }
    for (const double f : {kC5, kE5, kG5, kC6}) {
        Add(b, Tone{.start        = 0.66,
                    .length       = 0.85,
                    .freq         = f,
                    .attack       = 0.02,
                    .decay        = 2.0,
                    .gain         = 0.18,
                    .partials     = kBrass,
                    .vibratoHz    = 5.5,
                    .vibratoDepth = 0.004});
    }
    return Master(b, 0.75);
}

// A UI button: a tiny, crisp click.
std::vector<int16_t> Click() {
    Buffer b;
    Add(b, Tone{.length = 0.025, .freq = 2000, .attack = 0.001, .decay = 200, .gain = 0.5});
    Add(b, Noise{.length = 0.008, .cutoff = 6000, .decay = 300, .gain = 0.3});
    return Master(b, 0.45);
}

struct Recipe {
    const char* name;
    std::vector<int16_t> (*make)();
};

constexpr Recipe kRecipes[] = {
    {"pickup", Pickup}, {"drop", Drop},       {"coin", Coin},       {"pay", Pay},
    {"unlock", Unlock}, {"upgrade", Upgrade}, {"success", Success}, {"click", Click},
};

// A clip that would click or clip is a bug in its recipe.
bool Sound(std::string_view name, const std::vector<int16_t>& s) {
    constexpr int kEdge = 64;    // about -54 dB
    constexpr int kTop  = 31130; // -0.45 dB
    int           peak  = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    const bool quietEdges = s.size() >= 2 && std::abs(s.front()) <= kEdge && std::abs(s.back()) <= kEdge;
    if (!quietEdges || peak > kTop || peak == 0) {
        std::fprintf(stderr, "gensounds: clip %.*s fails its level checks\n", static_cast<int>(name.size()),
                     name.data());
        return false;
    }
    return true;
}

bool Write(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const Recipe& r : kRecipes) {
        const std::vector<int16_t> samples = r.make();
        if (!Sound(r.name, samples)) return false;
        const std::vector<uint8_t> bytes = gym::EncodeWav(samples, kRate);
        const auto                 path  = dir / (std::string(r.name) + ".wav");
        std::ofstream              out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "gensounds: cannot write %s\n", path.string().c_str());
            return false;
        }
        std::printf("%s  %.2f s\n", path.string().c_str(), static_cast<double>(samples.size()) / kRate);
    }
    return true;
}

// Decoded samples may differ by a rounding step between compilers; nothing more.
bool Check(const std::filesystem::path& dir) {
    bool ok = true;
    for (const Recipe& r : kRecipes) {
        const auto                 path = dir / (std::string(r.name) + ".wav");
        std::ifstream              in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        gym::WavData               wav;
        std::string                error;
        if (!in.is_open() || !gym::DecodeWav(bytes, wav, error)) {
            std::fprintf(stderr, "%s: missing or unreadable %s\n", path.string().c_str(), error.c_str());
            ok = false;
            continue;
        }
        const std::vector<int16_t> expected = r.make();
        bool same = wav.sampleRate == kRate && wav.channels == 1 && wav.samples.size() == expected.size();
        for (size_t i = 0; same && i < expected.size(); ++i) {
            same = std::abs(static_cast<int>(wav.samples[i]) - expected[i]) <= 2;
        }
        if (!same) {
            std::fprintf(stderr, "%s: differs from what gensounds makes; run gensounds %s\n",
                         path.string().c_str(), dir.string().c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] != "--check") return Write(args[0]) ? 0 : 1;
    if (args.size() == 2 && args[0] == "--check") return Check(args[1]) ? 0 : 1;
    std::fprintf(stderr, "usage: gensounds DIR | gensounds --check DIR\n");
    return 2;
}
