/*
 * Writes the engine's state out as text, then folds that text into a 64-bit number. The hash sees
 * each byte, spaces and line breaks included, so a change to the format or to the order of the
 * walk changes it even when the game state is the same.
 */
#include "app/StateHash.h"

#include <cstdio>
#include <cstring>

#include "core/StoredKeys.h"
#include "platform/assets/FieldCodec.h"
#include "platform/engine/Engine.h"
#include "platform/store/StoredSettings.h"

namespace gym {

namespace {

// Exact: the bits of every float, in hex.
template <class T>
void Bits(std::string& out, const T& value) {
    // The object's raw bytes are read in memory order: on a little-endian machine the float 1.0
    // comes out as 0000803f.
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    char        hex[3];
    for (size_t i = 0; i < sizeof value; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", p[i]);
        out += hex;
    }
    out += ' ';
}

} // namespace

std::string StateText(Engine& engine) {
    std::string out;
    out += "frame " + std::to_string(engine.Clock().frame) + " time ";
    Bits(out, engine.Clock().now);
    const Scene* scene = engine.CurrentScene();
    out += "scene ";
    out += scene ? scene->Name() : std::string_view("(none)");
    out += '\n';
    if (scene) {
        scene->ForEachObject([&](SceneObject& o) {
            out += o.Path() + " tag " + o.Tag() + (o.ActiveSelf() ? " on " : " off ");
            Bits(out, o.LocalPosition());
            Bits(out, o.LocalRotation());
            Bits(out, o.LocalScale());
            out += '\n';
            for (size_t i = 0; i < o.ComponentCount(); ++i) {
                Component* c = o.ComponentAt(i);
                // Tested before the indent is written, so a destroyed component leaves no trace in
                // the text.
                if (c->IsDestroyed()) continue;
                out += "  ";
                out += c->TypeName();
                out += c->IsEnabled() ? " " : " (disabled) ";
                // The codec writes floats exactly (the shortest form that reads back the same).
                out += FieldCodec::WriteAll(*c).dump();
                out += '\n';
            }
        });
    }
    // This game's own store, whichever engine is the newest.
    const SettingsInUse& settings = engine.Parts() ? engine.Parts()->settings : StoredSettings::Active();
    for (const StoredKey& key : keys::kAll) {
        out += "stored ";
        out += key.name;
        // Has tells a key stored as 0 from one never stored; Get's default of 0 alone would merge
        // them.
        out += settings.Has(key.name) ? " " + std::to_string(settings.Get(key.name, 0)) : " unset";
        out += '\n';
    }
    return out;
}

uint64_t StateHash(Engine& engine) {
    // 64-bit FNV-1a: simple, and the same on every build and machine.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : StateText(engine)) {
        // Without the cast, a signed char such as 0xe9 would sign-extend and flip the upper 56
        // bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string HashText(uint64_t hash) {
    // Sixteen digits and the terminating null; zero padding keeps the width fixed, so 0x2a gives
    // 000000000000002a.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace gym
