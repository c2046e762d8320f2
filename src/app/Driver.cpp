/*
 * Runs a game from lines of text and answers in JSON, one object a line. Execute splits a line
 * into words, finds the handler for the first and calls it; the handler prints its result through
 * Emit or Ok, or an error through Fail, whose false ends Run. Commands that take game time go
 * through StepFrame, which lets autoplay act, steps the engine and then notes a change of level
 * scene. Callbacks set up in the constructor add log, event and sound lines between the results
 * while those are switched on.
 */
#include "app/Driver.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

#include "app/Recording.h"
#include "autoplay/Autoplay.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "platform/assets/AssetFiles.h"
#include "platform/assets/FieldCodec.h"
#include "platform/assets/SceneFiles.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/ObjectPath.h"
#include "platform/store/StoredSettings.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace gym {

using json = nlohmann::ordered_json;

namespace {

// Frames that boot gives the game to reach a level scene before it reports an error.
constexpr int kBootFrameLimit = 600;

// Words part at any run of white space and there is no quoting, so a path or tag with a space in
// it cannot be given. Only Set joins its last words again.
std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream       in{std::string(line)};
    std::string              w;
    while (in >> w) words.push_back(w);
    return words;
}

// The whole word must be the number: "12x" stops at the x and is refused, as are an empty word, a
// leading plus and a value beyond 64 bits. The result may be written even on refusal ("12x" leaves
// 12), so callers must go by the return value.
bool ParseInt(const std::string& s, int64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Parsed in 64 bits first, so that 2147483648 is read as a number and then refused by the range
// check. Here out is left alone on failure.
bool ParseInt32(const std::string& s, int32_t& out) {
    int64_t v = 0;
    if (!ParseInt(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// from_chars also accepts "inf" and "nan", which the isfinite test turns away; the range checks of
// the callers rely on that, since a NaN passes comparisons such as x < 0 or x > limit as false.
bool ParseFloat(const std::string& s, double& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// A point of the world: each coordinate within the limit scene files have, where a float still
// has centimetres to spare (beyond about 3.4e38 it is not even finite).
const char* kPointUsage = "X Y Z (each from -100000 to 100000)";

// Reads three words from index first on without looking at the size of the list, so callers must
// check the word count before they call. The point is written only when all three coordinates are
// good.
bool ParsePoint(const std::vector<std::string>& a, size_t first, Vec3& out) {
    double c[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!ParseFloat(a[first + i], c[i]) || std::abs(c[i]) > kWorldLimit) return false;
    }
    out = Vec3(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    return true;
}

// Long values are shown by their beginning in messages.
std::string Abbreviated(const std::string& text) {
    // The cut counts bytes and may fall inside a UTF-8 character; Emit replaces the broken part
    // when the message is printed.
    constexpr size_t kShown = 60;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// "Level12" is a level; "Level" alone and "Level1b" are not.
bool IsLevelScene(std::string_view name) {
    if (name.size() <= 5 || name.substr(0, 5) != "Level") return false;
    for (char c : name.substr(5)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

json Vec(const Vec3& v) {
    return json::array({FieldCodec::Shortest(v.x), FieldCodec::Shortest(v.y), FieldCodec::Shortest(v.z)});
}

// An object is given by its path. A null object and a payload of none of these kinds both come out
// as null.
json PayloadJson(const EventPayload& p) {
    if (const auto* i = std::get_if<int32_t>(&p)) return *i;
    if (const auto* v = std::get_if<Vec3>(&p)) return Vec(*v);
    if (const auto* o = std::get_if<SceneObject*>(&p)) return *o ? json((*o)->Path()) : json(nullptr);
    return nullptr;
}

// References set by the driver name objects of the current scene at once.
class SceneBinder final : public ReferenceBinder {
public:
    // Holds references only, so a binder must not be kept beyond the command that made it: a later
    // frame may replace the scene.
    SceneBinder(const Scene& scene, const TemplateLibrary& templates)
        : m_scene(scene), m_templates(templates) {}

    // For an object field the target itself is bound; for a component field it is the first live
    // component on the target that the field accepts. When nothing fits, the old reference stays
    // as it was.
    bool BindObject(const FieldInfo& element, size_t, std::string_view path, std::string& error) override {
        SceneObject* target = FindByPath(m_scene, path);
        if (!target) {
            error = "no object at path \"" + std::string(path) + "\"";
            return false;
        }
        if (element.kind == FieldKind::Object) {
            *static_cast<Ref<SceneObject>*>(element.value) = Ref<SceneObject>(target);
            return true;
        }
        for (size_t i = 0; i < target->ComponentCount(); ++i) {
            Component* c = target->ComponentAt(i);
            if (!c->IsDestroyed() && element.accepts(c)) {
                element.setHandle(element.value, c->Handle());
                return true;
            }
        }
        error = "the object at \"" + std::string(path) + "\" has no " + std::string(element.componentType);
        return false;
    }

    // An unknown name clears ref.target as well as failing, unlike BindObject, which leaves the
    // old reference in place.
    bool BindTemplate(TemplateRef& ref, std::string_view name, std::string& error) override {
        ref.target = m_templates.Find(name);
        if (!ref.target) error = "no template named \"" + std::string(name) + "\"";
        return ref.target != nullptr;
    }

private:
    const Scene&           m_scene;
    const TemplateLibrary& m_templates;
};

} // namespace

// The callbacks stay installed for the driver's life and look at their toggle on each call, so
// switching events, log or sound only changes a flag. They capture this, so a driver must not be
// moved.
Driver::Driver(Engine& engine, std::ostream& out) : m_engine(engine), m_out(out) {
    // This game's lines only (the process's when the engine has no host of its own).
    LogSinks& sinks = engine.Parts() ? engine.Parts()->log : Log::ProcessSinks();
    m_logSink       = sinks.Add([this](LogLevel level, std::string_view text) {
        if (!m_log) return;
        Emit({{"frame", m_engine.Clock().frame},
              {"log", level == LogLevel::Error ? "error" : "info"},
              {"text", std::string(text)}});
    });
    EventObserver::Set([this](std::string_view name, const EventPayload& payload) {
        if (!m_events) return;
        Emit({{"frame", m_engine.Clock().frame},
              {"time", m_engine.Clock().now},
              {"event", std::string(name)},
              {"payload", PayloadJson(payload)}});
    });
    NullAudioBackend::SetObserver([this](std::string_view label) {
        if (!m_sound) return;
        Emit({{"frame", m_engine.Clock().frame}, {"sound", std::string(label)}});
    });
}

Driver::~Driver() {
    Log::RemoveSink(m_logSink);
    // The event and sound observers are set through static calls and hold this; left in place, the
    // next event or sound would call into a driver that is gone.
    EventObserver::Clear();
    NullAudioBackend::SetObserver(nullptr);
}

// An indent of -1 keeps the object on one line, and line breaks inside strings are escaped, so a
// reader can take each line as one record. Bytes that are not UTF-8, which a script can put into a
// path or a name, are replaced; by default dump would throw on them.
void Driver::Emit(const json& line) {
    m_out << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

// Returns false so that a handler can print and refuse in one return statement. The line number is
// the one Execute stored last.
bool Driver::Fail(const std::string& text) {
    Emit({{"error", text}, {"line", m_line}});
    m_out.flush();
    return false;
}

bool Driver::Ok(std::string_view command) {
    Emit({{"ok", std::string(command)}});
    return true;
}

// Null means either no scene or no such object; callers give the same message for both. The
// pointer is good for the current command only until frames run, as they may destroy the object.
SceneObject* Driver::ObjectAt(const std::string& path) const {
    const Scene* scene = m_engine.CurrentScene();
    return scene ? FindByPath(*scene, path) : nullptr;
}

// Splits at the first dot, so "A.b.c" asks type A for the field "b.c". The first live component of
// that type decides: if it lacks the field, a second one of the same type is not tried. The error
// line is already printed on failure, so callers just return false.
bool Driver::FieldAt(SceneObject& o, const std::string& typeField, std::string_view command, FieldInfo& out) {
    const size_t dot = typeField.find('.');
    if (dot == std::string::npos)
        return Fail(std::string(command) + ": expected TYPE.FIELD, got \"" + typeField + "\"");
    const std::string type = typeField.substr(0, dot), field = typeField.substr(dot + 1);
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (c->IsDestroyed() || c->TypeName() != type) continue;
        if (FieldCodec::FindField(*c, field, out)) return true;
        return Fail(std::string(command) + ": " + type + " has no field \"" + field + "\"");
    }
    return Fail(std::string(command) + ": \"" + o.Path() + "\" has no " + type);
}

json Driver::FrameLine() const { return {{"frame", m_engine.Clock().frame}, {"time", m_engine.Clock().now}}; }

// Autoplay goes first so that its input is there for the frame about to run; a progress line
// therefore carries the frame number from before the step. The scene is looked at afterwards,
// since the step may have brought in another one.
void Driver::StepFrame() {
    if (m_autoplay) {
        m_autoplay->Step(m_engine);
        Autoplay::Progress p;
        // The stall time is printed in tenths: 12.34 becomes 123.4, rounds to 123 and is shown as
        // 12.3.
        if (m_autoplay->TakeProgress(p)) {
            Emit({{"frame", m_engine.Clock().frame},
                  {"time", m_engine.Clock().now},
                  {"autoplay",
                   {{"scene", p.scene},
                    {"level", p.level},
                    {"balance", p.balance},
                    {"won", p.levelsWon},
                    {"bought", p.bought},
                    {"stall", std::round(p.stall * 10.0) / 10.0},
                    {"staller", p.staller}}}});
            m_out.flush(); // a watcher of a long play sees it at once
        }
    }
    m_engine.Step();
    NoteLevelScene();
}

// Remembers the level number a scene started with, which UntilLevel compares. The GameManager's
// own number moves on at a win while the old scene still runs, so it cannot tell which level is
// being played.
void Driver::NoteLevelScene() {
    if (m_levelGame) return; // the same scene as before
    const Scene* scene = m_engine.CurrentScene();
    SceneObject* root  = scene && scene->RootCount() > 0 ? scene->Root(0) : nullptr;
    // The root is compared as well as the scene pointer, as a new scene may lie at the address of
    // the old one. A scene without a GameManager is thus searched once and not on each frame; one
    // added later under the same root is not noticed.
    if (scene == m_levelScene && m_levelRoot.Get() == root) return; // searched already
    m_levelScene            = scene;
    m_levelRoot             = Ref<SceneObject>(root);
    GameManager* const game = scene ? scene->FindComponent<GameManager>() : nullptr;
    m_levelGame             = Ref<GameManager>(game);
    m_levelAtLoad           = game ? game->currentLevel : 0;
}

// Keeps an autoplay that is already there, with its settings; the autoplay command replaces it
// instead.
void Driver::EnableAutoplay() {
    if (!m_autoplay) m_autoplay = std::make_unique<Autoplay>();
}

// Boot goes through Execute so that it is reported and recorded like a line of a script. Autoplay
// is switched on before it and so already acts during the boot frames. Returns 2 when boot fails
// and 0 once the game or the driver quits.
int Driver::PlayOn() {
    EnableAutoplay();
    if (!Execute("boot", 1)) return 2;
    while (!m_quit && !m_engine.QuitRequested()) StepFrame();
    return 0;
}

// Blank lines and comments are counted too, so the number in an error matches the line in the
// script. The first refused command stops the run with 2; the end of the input or a quit gives 0.
int Driver::Run(std::istream& in) {
    std::string line;
    int         number = 0;
    while (!m_quit && std::getline(in, line)) {
        if (!Execute(line, ++number)) return 2;
    }
    return 0;
}

bool Driver::Execute(std::string_view line, int lineNumber) {
    m_line = lineNumber;
    // Split would drop a carriage return as white space anyway, but the recorder is given the line
    // itself.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const Args args = Split(line);
    // Split yields no empty words, so a first word has a first character to look at. Skipped lines
    // print nothing and are not recorded.
    if (args.empty() || args[0][0] == '#') return true;

    using Handler                                                      = bool (Driver::*)(const Args&);
    // Handlers get the command name as word 0, so their size checks count one more than the
    // parameters. Toggle needs that word to tell its three commands apart.
    static const std::map<std::string, Handler, std::less<>> kCommands = {
        {"store", &Driver::Store},
        {"store?", &Driver::StoreQuery},
        {"boot", &Driver::Boot},
        {"load", &Driver::Load},
        {"frames", &Driver::Frames},
        {"seconds", &Driver::Seconds},
        {"tap", &Driver::Tap},
        {"joystick", &Driver::Joystick},
        {"press", &Driver::Press},
        {"invoke", &Driver::Invoke},
        {"teleport", &Driver::Teleport},
        {"get", &Driver::Get},
        {"set", &Driver::Set},
        {"find", &Driver::Find},
        {"find-type", &Driver::FindType},
        {"raise", &Driver::Raise},
        {"events", &Driver::Toggle},
        {"log", &Driver::Toggle},
        {"sound", &Driver::Toggle},
        {"scene?", &Driver::SceneQuery},
        {"quit", &Driver::Quit},
        {"autoplay", &Driver::AutoplayCommand},
        {"until-level", &Driver::UntilLevel}};
    auto       it = kCommands.find(args[0]);
    const bool ok =
        it == kCommands.end() ? Fail("unknown command \"" + args[0] + "\"") : (this->*(it->second))(args);
    // Recorded only after the handler has succeeded, so a refused line is not replayed. For boot
    // and load the recorder has by then been told of the scene.
    if (ok && m_recorder) m_recorder->DriverCommand(line);
    m_out.flush();
    return ok;
}

bool Driver::Store(const Args& a) {
    int32_t value = 0;
    if (a.size() != 3) return Fail("usage: store NAME VALUE");
    if (!ParseInt32(a[2], value)) return Fail("store: \"" + a[2] + "\" is not a 32-bit whole number");
    StoredSettings::Set(a[1], value);
    // The game plays on with the value in memory, but the script must not take it as saved.
    // The value is set all the same, so a recording holds the command: its replay ends in the
    // same state.
    if (!StoredSettings::Save()) {
        // Execute skips the recorder for a refused command, so the line is put together here from
        // its words.
        if (m_recorder) m_recorder->DriverCommand("store " + a[1] + " " + a[2]);
        return Fail("store: " + a[1] + " is not saved: " + StoredSettings::SaveProblem());
    }
    return Ok("store");
}

bool Driver::StoreQuery(const Args& a) {
    if (a.size() != 2) return Fail("usage: store? NAME");
    // A name that is not stored gives null, which tells it from a stored 0.
    json value = nullptr;
    if (StoredSettings::Has(a[1])) value = StoredSettings::Get(a[1], 0);
    Emit({{"store", a[1]}, {"value", value}});
    return true;
}

// Only the Boot scene is loaded directly; the game moves on to its level by itself over the frames
// that follow. The command succeeds at the first frame after which the current scene has a level's
// name.
bool Driver::Boot(const Args& a) {
    if (a.size() != 1) return Fail("usage: boot");
    if (!m_engine.LoadSceneNow("Boot")) return Fail("boot: " + m_engine.LastLoadError());
    NoteLevelScene();
    if (m_recorder) m_recorder->SceneLoaded("Boot");
    for (int i = 0; i < kBootFrameLimit && !m_quit; ++i) {
        StepFrame();
        const Scene* scene = m_engine.CurrentScene();
        if (scene && IsLevelScene(scene->Name())) {
            Emit({{"scene", scene->Name()}});
            return true;
        }
    }
    return Fail("boot: no level scene after " + std::to_string(kBootFrameLimit) + " frames");
}

bool Driver::Load(const Args& a) {
    if (a.size() != 2) return Fail("usage: load SCENE");
    if (!SceneFiles::IsValidSceneName(a[1])) {
        return Fail("load: scene names use letters, digits and underscores only");
    }
    if (!m_engine.LoadSceneNow(a[1])) return Fail("load: " + m_engine.LastLoadError());
    // Done before a frame runs, so that the level number is taken as the scene starts.
    NoteLevelScene();
    if (m_recorder) m_recorder->SceneLoaded(a[1]);
    Emit({{"scene", a[1]}});
    return true;
}

bool Driver::Frames(const Args& a) {
    int64_t n = 0;
    if (a.size() != 2 || !ParseInt(a[1], n) || n < 0 || n > 10'000'000) {
        return Fail("usage: frames N (N from 0 to 10000000)");
    }
    // With N at 0 no frame runs, and the command just reports the current frame and time.
    for (int64_t i = 0; i < n; ++i) StepFrame();
    Emit(FrameLine());
    return true;
}

bool Driver::Seconds(const Args& a) {
    double s = 0;
    if (a.size() != 2 || !ParseFloat(a[1], s) || s < 0 || s > 100'000) {
        return Fail("usage: seconds S (S from 0 to 100000)");
    }
    // Frame times added up can fall a hair short of the goal. If the clock has moved by
    // 0.9999999999, "seconds 1" ends there, as the added 1e-9 carries it past 1, rather than run
    // one more frame. "seconds 0" runs none.
    const double start = m_engine.Clock().now;
    // Game time stands still at a time scale of 0: give up rather than loop for ever.
    for (int64_t guard = 0; m_engine.Clock().now - start + 1e-9 < s; ++guard) {
        if (guard > 10'000'000) return Fail("seconds: game time does not advance");
        StepFrame();
    }
    Emit(FrameLine());
    return true;
}

// X and Y are pixels of the reference resolution, which the window may scale.
bool Driver::Tap(const Args& a) {
    if (a.size() != 1 && a.size() != 3) return Fail("usage: tap [X Y]");
    if (a.size() == 1) {
        Input::ScriptTap();
        return Ok("tap");
    }
    double x = 0, y = 0;
    if (!ParseFloat(a[1], x) || !ParseFloat(a[2], y) || x < 0 || y < 0 || x > kDefaultWindowSize.x ||
        y > kDefaultWindowSize.y) {
        return Fail("tap: X and Y are pixels of the 1080 x 1920 screen (X from 0 to 1080, Y from 0 to 1920)");
    }
    // In a window 2160 wide, an X of 540 is half of 1080 and so lands at 1080.
    const Vec2 window = Input::WindowSize();
    Input::ScriptTap(Vec2(static_cast<float>(x) / kDefaultWindowSize.x * window.x,
                          static_cast<float>(y) / kDefaultWindowSize.y * window.y));
    return Ok("tap");
}

bool Driver::Joystick(const Args& a) {
    double h = 0, v = 0;
    if (a.size() != 3 || !ParseFloat(a[1], h) || !ParseFloat(a[2], v) || std::abs(h) > 1 || std::abs(v) > 1) {
        return Fail("usage: joystick H V (each from -1 to 1)");
    }
    Input::ScriptJoystick(static_cast<float>(h), static_cast<float>(v));
    return Ok("joystick");
}

// A person's tap on the button: down and up at its centre as drawn now, through the input
// system, over the two frames a tap lasts. Whatever lies on top there gets the tap; the button
// takes it only when the press reached it and ran its operation.
bool Driver::Press(const Args& a) {
    if (a.size() != 2) return Fail("usage: press PATH (invoke PATH [INT] calls the operation directly)");
    SceneObject* object = ObjectAt(a[1]);
    if (!object) return Fail("press: no object at path \"" + a[1] + "\"");
    if (!object->Get<Button>()) return Fail("press: \"" + a[1] + "\" has no Button");
    const UiRect* rect = object->Get<UiRect>();
    UiSystem*     ui   = m_engine.FindSystem<UiSystem>();
    if (!rect) return Fail("press: \"" + a[1] + "\" has no UiRect to tap");
    if (!ui) return Fail("press: the game has no UI system");
    const Vec2     centre = ui->DrawnCentre(*object);
    // Taken before the frames run: the press may destroy the object, so after them only its id is
    // used.
    const uint32_t id     = object->Id();
    const uint64_t before = ui->LastPress().serial;
    Input::ScriptTap(centre);
    StepFrame();
    StepFrame();
    const PressRecord& press = ui->LastPress();
    // The serial must have changed, or an earlier press of the same button would count as this
    // one. A tap that something else took is reported as taken false and is no error, so the
    // script goes on.
    const bool         taken = press.serial != before && press.objectId == id && press.ran;
    Emit({{"press", a[1]}, {"taken", taken}});
    return true;
}

bool Driver::Invoke(const Args& a) {
    if (a.size() != 2 && a.size() != 3) return Fail("usage: invoke PATH [INT]");
    SceneObject* object = ObjectAt(a[1]);
    if (!object) return Fail("invoke: no object at path \"" + a[1] + "\"");
    Button* button = object->Get<Button>();
    if (!button) return Fail("invoke: \"" + a[1] + "\" has no Button");
    // Stays empty without an INT, so that the button can tell no argument from an explicit 0.
    std::optional<int32_t> argument;
    if (a.size() == 3) {
        int32_t value = 0;
        if (!ParseInt32(a[2], value)) return Fail("invoke: \"" + a[2] + "\" is not a 32-bit whole number");
        argument = value;
    }
    std::string problem;
    if (!button->Press(argument, &problem)) return Fail("invoke: " + problem);
    return Ok("invoke");
}

bool Driver::Teleport(const Args& a) {
    Vec3 to;
    if (a.size() != 5 || !ParsePoint(a, 2, to))
        return Fail(std::string("usage: teleport PATH ") + kPointUsage);
    SceneObject* object = ObjectAt(a[1]);
    if (!object) return Fail("teleport: no object at path \"" + a[1] + "\"");
    // An active agent without a rigid body is moved by the agent, which can refuse a point away
    // from walkable ground. With a body, or with the agent inactive, the object goes exactly where
    // asked and no ground is looked for.
    if (NavAgent* agent = object->Get<NavAgent>(); agent && agent->IsActive() && !object->Get<RigidBody>()) {
        if (!agent->Teleport(to)) return Fail("teleport: no walkable ground near that point");
    } else {
        // Inside the class, plain Teleport names the command handler, so the free function needs
        // its namespace.
        gym::Teleport(*object, to); // through the rigid body when there is one
    }
    return Ok("teleport");
}

bool Driver::Get(const Args& a) {
    if (a.size() != 2 && a.size() != 3) return Fail("usage: get PATH [TYPE.FIELD]");
    SceneObject* o = ObjectAt(a[1]);
    if (!o) return Fail("get: no object at path \"" + a[1] + "\"");
    if (a.size() == 3) {
        FieldInfo info;
        if (!FieldAt(*o, a[2], "get", info)) return false;
        Emit({{"path", a[1]}, {"field", a[2]}, {"value", FieldCodec::Write(info)}});
        return true;
    }
    json children = json::array();
    for (size_t i = 0; i < o->ChildCount(); ++i) children.push_back(o->Child(i)->Name());
    json components = json::object();
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        // The type name is the key, so of two live components of one type the later one is shown
        // here, while TYPE.FIELD reads the first.
        if (!c->IsDestroyed()) components[std::string(c->TypeName())] = FieldCodec::WriteAll(*c);
    }
    Emit({{"path", a[1]},
          {"id", o->Id()},
          {"name", o->Name()},
          {"tag", o->Tag()},
          {"active", o->ActiveInHierarchy()},
          {"position", Vec(o->Position())},
          {"rotation", Vec(ToEulerDegrees(o->Rotation()))},
          {"scale", Vec(o->LocalScale())},
          {"children", children},
          {"components", components}});
    return true;
}

bool Driver::Set(const Args& a) {
    if (a.size() < 4) return Fail("usage: set PATH TYPE.FIELD JSON");
    SceneObject* o = ObjectAt(a[1]);
    if (!o) return Fail("set: no object at path \"" + a[1] + "\"");
    std::string text;
    // Split took the JSON apart at its spaces, so the words are joined again with one space each.
    // Inside a string a run of spaces shrinks to one: "a  b" is set as "a b".
    for (size_t i = 3; i < a.size(); ++i) text += (i > 3 ? " " : "") + a[i];
    nlohmann::json value;
    std::string    problem;
    if (!ParseJsonText(text, value, problem)) {
        return Fail("set: \"" + Abbreviated(text) + "\" is not a JSON value: " + problem);
    }
    FieldInfo info;
    if (!FieldAt(*o, a[2], "set", info)) return false;
    // There is a current scene here, as ObjectAt has just found an object in it.
    SceneBinder binder(*m_engine.CurrentScene(), m_engine.Templates());
    if (!FieldCodec::Read(info, value, binder, problem)) return Fail("set: " + a[2] + ": " + problem);
    return Ok("set");
}

// A tag that nothing carries gives an empty list, not an error. FindType does the same for a known
// type without objects, but refuses a type name it does not know.
bool Driver::Find(const Args& a) {
    if (a.size() != 2) return Fail("usage: find TAG");
    std::vector<SceneObject*> found;
    FindAllWithTag(a[1], found);
    json objects = json::array();
    for (SceneObject* o : found) objects.push_back({{"path", o->Path()}, {"id", o->Id()}});
    Emit({{"tag", a[1]}, {"objects", objects}});
    return true;
}

bool Driver::FindType(const Args& a) {
    if (a.size() != 2) return Fail("usage: find-type TYPE");
    if (!ComponentTypes::Has(a[1])) return Fail("find-type: unknown component type \"" + a[1] + "\"");
    json objects = json::array();
    if (const Scene* scene = m_engine.CurrentScene()) {
        scene->ForEachObject([&](SceneObject& o) {
            for (size_t i = 0; i < o.ComponentCount(); ++i) {
                const Component* c = o.ComponentAt(i);
                if (c->IsDestroyed() || c->TypeName() != a[1]) continue;
                objects.push_back({{"path", o.Path()}, {"id", o.Id()}, {"active", o.ActiveInHierarchy()}});
                // One match is enough: an object with two components of the type is listed once.
                break;
            }
        });
    }
    Emit({{"type", a[1]}, {"objects", objects}});
    return true;
}

// The event's payload kind decides how many words the line must have: two for no payload, three
// for a number or an object path, five for a position, whose coordinates start at word 2.
bool Driver::Raise(const Args& a) {
    if (a.size() < 2) return Fail("usage: raise EVENT [PAYLOAD]");
    const EventInfo* event = EventManager::Find(a[1]);
    if (!event) return Fail("raise: no event named \"" + a[1] + "\"");
    EventPayload payload;
    switch (event->payload) {
    case PayloadKind::None:
        if (a.size() != 2) return Fail("raise: " + a[1] + " takes no payload");
        break;
    case PayloadKind::Int: {
        int32_t value = 0;
        if (a.size() != 3 || !ParseInt32(a[2], value))
            return Fail("raise: " + a[1] + " takes a 32-bit whole number");
        payload = value;
        break;
    }
    case PayloadKind::Position: {
        Vec3 at;
        if (a.size() != 5 || !ParsePoint(a, 2, at)) {
            return Fail("raise: " + a[1] + " takes a position " + kPointUsage);
        }
        payload = at;
        break;
    }
    case PayloadKind::Object: {
        if (a.size() != 3) return Fail("raise: " + a[1] + " takes an object PATH");
        SceneObject* o = ObjectAt(a[2]);
        if (!o) return Fail("raise: no object at path \"" + a[2] + "\"");
        payload = o;
        break;
    }
    }
    if (!event->Raise(payload)) return Fail("raise: the payload does not fit " + a[1]);
    return Ok("raise");
}

bool Driver::AutoplayCommand(const Args& a) {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off" && a[1] != "solo")) {
        return Fail("usage: autoplay on|solo|off");
    }
    if (a[1] != "off") {
        Autoplay::Settings settings;
        // "solo" plays without buying staff. Both "on" and "solo" start a new autoplay, so
        // whatever an earlier one had kept is dropped.
        settings.buyStaff = a[1] == "on";
        m_autoplay        = std::make_unique<Autoplay>(settings);
    } else {
        m_autoplay.reset();
        // Nothing steers once autoplay is gone, so the stick is put back to the centre here.
        Input::ScriptJoystick(0.0f, 0.0f);
    }
    return Ok("autoplay");
}

bool Driver::UntilLevel(const Args& a) {
    int64_t level = 0;
    double  s     = 0;
    if (a.size() != 3 || !ParseInt(a[1], level) || level < 1 || level > INT32_MAX || !ParseFloat(a[2], s) ||
        s < 0 || s > 1'000'000) {
        return Fail("usage: until-level N S (a level from 1, S from 0 to 1000000 seconds)");
    }
    // A win advances the level number at once; the next level is played once its scene is loaded.
    const double start = m_engine.Clock().now;
    for (int64_t guard = 0; !m_quit; ++guard) {
        // The scene may have been loaded by the engine's owner and not by a command, in which case
        // it has not been noted yet.
        NoteLevelScene();
        if (m_levelGame && m_levelAtLoad == level) {
            Emit({{"level", level},
                  {"scene", m_engine.CurrentScene()->Name()},
                  {"frame", m_engine.Clock().frame},
                  {"time", m_engine.Clock().now}});
            return true;
        }
        // Tested after the level, so a level reached on the very last frame still counts, and an S
        // of 0 asks whether it is being played now without running a frame.
        if (m_engine.Clock().now - start + 1e-9 >= s) break;
        if (guard > 100'000'000) return Fail("until-level: game time does not advance");
        StepFrame();
    }
    return Fail("until-level: level " + a[1] + " is not being played after " + a[2] + " s");
}

// Serves events, log and sound; the command word picks the flag, which the callbacks read at their
// next call.
bool Driver::Toggle(const Args& a) {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return Fail("usage: " + a[0] + " on|off");
    const bool on = a[1] == "on";
    if (a[0] == "events") m_events = on;
    if (a[0] == "log") m_log = on;
    if (a[0] == "sound") m_sound = on;
    return Ok(a[0]);
}

bool Driver::SceneQuery(const Args& a) {
    if (a.size() != 1) return Fail("usage: scene?");
    const Scene* scene = m_engine.CurrentScene();
    // Null stands for no scene loaded.
    Emit({{"scene", scene ? json(scene->Name()) : json(nullptr)}});
    return true;
}

bool Driver::Quit(const Args& a) {
    if (a.size() != 1) return Fail("usage: quit");
    m_engine.Quit();
    // Stops Run before it reads another line. The engine has a quit flag of its own, which PlayOn
    // watches too.
    m_quit = true;
    return Ok("quit");
}

} // namespace gym
