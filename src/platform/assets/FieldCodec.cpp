/*
 * Converts between declared component fields and JSON values. Read refuses run-time state, then
 * hands a scalar, or the elements of an array one by one, to ReadScalar, which picks its checks by
 * the field's kind and writes through the field's value pointer. Failures come back as false with
 * a message saying what was expected. Object paths and template names go to the caller's
 * ReferenceBinder, which decides when they are resolved. Write goes the other way through
 * WriteScalar, and Shortest keeps floats from printing their binary tail.
 */
#include "platform/assets/FieldCodec.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/scene/Operations.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"

namespace gym {

using nlohmann::json;

namespace {

std::string Describe(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a real number";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    default: return "an unsupported value";
    }
}

// Returns false so that a reader can set its message and fail in one statement.
bool Expected(std::string& error, const char* what, const json& got) {
    error = std::string("expected ") + what + ", got " + Describe(got);
    return false;
}

bool ReadFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The range is tested on the double, before the cast: converting a finite double beyond the
    // largest float, such as 1e39, is undefined.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Fills out with n numbers, of which the last optionalTail may be missing and become tailDefault.
// With n 4 and a tail of 1, three numbers give the fourth its default, while two or five are
// refused. On failure part of out may already be written, so callers read into a local array.
bool ReadVector(const json& v, float* out, size_t n, size_t optionalTail, float tailDefault) {
    if (!v.is_array() || v.size() < n - optionalTail || v.size() > n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (i >= v.size()) {
            out[i] = tailDefault;
        } else if (!ReadFloat(v[i], out[i])) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadColor(const json& v, Color& out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        float channels[4] = {1, 1, 1, 1};
        // Walks the digit pairs after the '#': i is 0, 2, 4, and 6 when there is an alpha pair,
        // and fills channel i / 2. "#FF8000" gives 255/255, 128/255 and 0/255, about 1, 0.502 and
        // 0, and alpha keeps its 1.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    float c[4];
    if (!ReadVector(v, c, 4, 1, 1.0f)) return false;
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

// Other kinds than Int print as the shortest text of the float, so a limit of 0.9f reads 0.9 in a
// message and not 0.8999999761581421.
std::string NumberText(const FieldInfo& f, double value) {
    if (f.kind == FieldKind::Int) return std::to_string(static_cast<int64_t>(value));
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// The declared limits of a number field.
bool WithinLimits(const FieldInfo& f, double value, std::string& error) {
    // Both limits are inclusive: a value equal to min or max passes.
    if (f.hasMin && value < f.min) {
        error = NumberText(f, value) + " is below the least allowed value, " + NumberText(f, f.min);
        return false;
    }
    if (f.hasMax && value > f.max) {
        error = NumberText(f, value) + " is above the greatest allowed value, " + NumberText(f, f.max);
        return false;
    }
    return true;
}

// Checks come before the write, so a scalar that fails keeps the value it had. The casts of
// f.value are right only while the kind matches the type it points to. The index serves the binder
// alone, which has to know which array element a path belongs to.
bool ReadScalar(const FieldInfo& f, const json& v, ReferenceBinder& binder, std::string& error,
                size_t index = ReferenceBinder::kNoIndex) {
    switch (f.kind) {
    case FieldKind::Bool:
        if (!v.is_boolean()) return Expected(error, "true or false", v);
        *static_cast<bool*>(f.value) = v.get<bool>();
        return true;
    case FieldKind::Int: {
        // The test is on how the number was written: 3 passes, while 3.0 is parsed as a real
        // number and refused.
        if (!v.is_number_integer()) return Expected(error, "a whole number", v);
        // Whole numbers above the signed 64-bit range arrive unsigned: compared as such, never cast.
        const bool fits =
            v.is_number_unsigned()
                ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                      v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) {
            error = "whole number " + v.dump() + " is outside the 32-bit range";
            return false;
        }
        const auto i = static_cast<int32_t>(v.get<int64_t>());
        if (!WithinLimits(f, static_cast<double>(i), error)) return false;
        *static_cast<int32_t*>(f.value) = i;
        return true;
    }
    case FieldKind::Float: {
        float read = 0.0f;
        if (!ReadFloat(v, read)) return Expected(error, "a finite number", v);
        // The limits are compared with the rounded float, which is the value that will be stored.
        if (!WithinLimits(f, static_cast<double>(read), error)) return false;
        *static_cast<float*>(f.value) = read;
        return true;
    }
    case FieldKind::Double: {
        if (!v.is_number() || !std::isfinite(v.get<double>())) return Expected(error, "a finite number", v);
        const double read = v.get<double>();
        if (!WithinLimits(f, read, error)) return false;
        *static_cast<double*>(f.value) = read;
        return true;
    }
    case FieldKind::String:
        if (!v.is_string()) return Expected(error, "a string", v);
        *static_cast<std::string*>(f.value) = v.get<std::string>();
        return true;
    case FieldKind::Vec3: {
        float c[3];
        if (!ReadVector(v, c, 3, 0, 0.0f)) return Expected(error, "[x, y, z] of finite numbers", v);
        // The one pair of limits holds for all three axes, and the message starts with the axis at
        // fault, as in "y: -1 is below the least allowed value, 0".
        for (int i = 0; i < 3; ++i) {
            if (!WithinLimits(f, static_cast<double>(c[i]), error)) {
                error = std::string(1, "xyz"[i]) + ": " + error;
                return false;
            }
        }
        *static_cast<Vec3*>(f.value) = Vec3(c[0], c[1], c[2]);
        return true;
    }
    case FieldKind::Color:
        if (!ReadColor(v, *static_cast<Color*>(f.value))) {
            return Expected(error, "[r, g, b] or [r, g, b, a] in 0..1, or \"#RRGGBB\"", v);
        }
        return true;
    case FieldKind::Enum: {
        if (!v.is_string()) return Expected(error, "the name of a value", v);
        const std::string name = v.get<std::string>();
        // The stored number is the name's position in enumNames: with the names A, B, C, "C"
        // stores 2. Reordering the names changes the stored numbers but not the JSON.
        for (size_t i = 0; i < f.enumNames.size(); ++i) {
            if (name == f.enumNames[i]) {
                *static_cast<int32_t*>(f.value) = static_cast<int32_t>(i);
                return true;
            }
        }
        error = "\"" + name + "\" is not one of";
        for (const char* n : f.enumNames) error += std::string(" ") + n;
        return false;
    }
    case FieldKind::Object:
    case FieldKind::Component:
        // Null clears the reference at once, without the binder. A path read earlier for the same
        // field may still be waiting there, so a caller that reads a field twice has to drop it
        // first.
        if (v.is_null()) {
            if (f.kind == FieldKind::Object) {
                static_cast<Ref<SceneObject>*>(f.value)->Reset();
            } else {
                f.setHandle(f.value, HandleId{});
            }
            return true;
        }
        if (!v.is_string()) return Expected(error, "an object path or null", v);
        return binder.BindObject(f, index, v.get<std::string>(), error);
    case FieldKind::Template:
        if (v.is_null()) {
            *static_cast<TemplateRef*>(f.value) = TemplateRef{};
            return true;
        }
        if (!v.is_string()) return Expected(error, "a template name or null", v);
        return binder.BindTemplate(*static_cast<TemplateRef*>(f.value), v.get<std::string>(), error);
    }
    return false;
}

json F(float v) { return FieldCodec::Shortest(v); }

json WriteScalar(const FieldInfo& f) {
    switch (f.kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(f.value);
    case FieldKind::Int: return *static_cast<const int32_t*>(f.value);
    case FieldKind::Float: return F(*static_cast<const float*>(f.value));
    case FieldKind::Double: return *static_cast<const double*>(f.value);
    case FieldKind::String: return *static_cast<const std::string*>(f.value);
    case FieldKind::Vec3: {
        const Vec3& p = *static_cast<const Vec3*>(f.value);
        return json::array({F(p.x), F(p.y), F(p.z)});
    }
    case FieldKind::Color: {
        const Color& c = *static_cast<const Color*>(f.value);
        return json::array({F(c.x), F(c.y), F(c.z), F(c.w)});
    }
    case FieldKind::Enum: {
        const int32_t i = *static_cast<const int32_t*>(f.value);
        // A number without a name is written as a plain number rather than used to index past the
        // list.
        if (i >= 0 && static_cast<size_t>(i) < f.enumNames.size()) return f.enumNames[static_cast<size_t>(i)];
        return i;
    }
    case FieldKind::Object: {
        const SceneObject* o = static_cast<const Ref<SceneObject>*>(f.value)->Get();
        return o ? json(o->Path()) : json(nullptr);
    }
    case FieldKind::Component: {
        // Written as the path of the object that owns the component, without the component's type;
        // the scene loader finds it again as the first component there that the field accepts.
        const auto* c = static_cast<const Component*>(HandleTable::Resolve(f.getHandle(f.value)));
        return c ? json(c->Object().Path()) : json(nullptr);
    }
    case FieldKind::Template: {
        const Template* t = static_cast<const TemplateRef*>(f.value)->Get();
        return t ? json(t->Name()) : json(nullptr);
    }
    }
    return nullptr;
}

} // namespace

bool FieldCodec::Read(const FieldInfo& field, const json& value, ReferenceBinder& binder,
                      std::string& error) {
    if (field.isState) {
        error = "run-time state, which only the game sets (not a scene field)";
        return false;
    }
    if (!field.isArray) return ReadScalar(field, value, binder, error);
    if (!value.is_array()) return Expected(error, "an array", value);
    // Sized first so that Element(i) has a slot to write to; an empty JSON array empties the
    // field. When an element fails, the array keeps its new size and the elements read before it.
    field.arrayResize(field.value, value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (!ReadScalar(field.Element(i), value[i], binder, error, i)) {
            error = "element " + std::to_string(i) + ": " + error;
            return false;
        }
    }
    return true;
}

json FieldCodec::Write(const FieldInfo& field) {
    if (!field.isArray) return WriteScalar(field);
    json         out = json::array();
    const size_t n   = field.arraySize(field.value);
    for (size_t i = 0; i < n; ++i) out.push_back(WriteScalar(field.Element(i)));
    return out;
}

json FieldCodec::WriteAll(Component& component) {
    json        out = json::object();
    // Run-time state is written too: Read checks isState, this does not.
    FieldLister lister([&](const FieldInfo& f) { out[std::string(f.name)] = Write(f); });
    component.Describe(lister);
    return out;
}

// The listing runs on after a match, so found keeps the first one. Without a match out is left
// alone. Its value pointer leads into the component, so out is usable only while the component
// lives.
bool FieldCodec::FindField(Component& component, std::string_view name, FieldInfo& out) {
    bool        found = false;
    FieldLister lister([&](const FieldInfo& f) {
        if (!found && f.name == name) {
            out   = f;
            found = true;
        }
    });
    component.Describe(lister);
    return found;
}

bool FieldCodec::FindOperation(Component& component, std::string_view name, OperationInfo& out) {
    // The gym:: is needed: the bare name would find this member first, which would then call
    // itself without end.
    return gym::FindOperation(component, name, out);
}

// Goes through text and back: 0.9f widened to a double is 0.8999999761581421, but its shortest
// float text is "0.9", which reads back as the double 0.9. Infinity and NaN have no JSON number,
// so they become 0.
double FieldCodec::Shortest(float value) {
    if (!std::isfinite(value)) return 0.0;
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return value;
    double out = value;
    std::from_chars(buffer, end, out);
    return out;
}

std::string FieldCodec::KindName(const FieldInfo& field) {
    std::string kind;
    switch (field.kind) {
    case FieldKind::Bool: kind = "bool"; break;
    case FieldKind::Int: kind = "int"; break;
    case FieldKind::Float: kind = "float"; break;
    case FieldKind::Double: kind = "double"; break;
    case FieldKind::String: kind = "string"; break;
    case FieldKind::Vec3: kind = "vec3"; break;
    case FieldKind::Color: kind = "color"; break;
    case FieldKind::Object: kind = "object"; break;
    // A component reference goes by the name of the type it accepts, so it reads differently from
    // the fixed names of the other kinds; an array adds brackets, as in "float[]".
    case FieldKind::Component: kind = std::string(field.componentType); break;
    case FieldKind::Template: kind = "template"; break;
    case FieldKind::Enum: kind = "enum"; break;
    }
    return field.isArray ? kind + "[]" : kind;
}

} // namespace gym
