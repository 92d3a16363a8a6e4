#include "engine/animation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "engine/assets.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace eng {

enum class AnimProperty { Position, Scale, Rotation, AnchoredPosition, Alpha, Color, Active };
enum class AnimEase { Linear, Smooth, EaseOut, EaseIn, OutBack };

struct AnimKey {
    float time = 0;
    std::array<float, 4> v{};
};

struct AnimTrack {
    std::string target;
    AnimProperty property = AnimProperty::Position;
    AnimEase ease = AnimEase::Linear;
    bool relative = false;
    std::vector<AnimKey> keys; // never empty, times non-decreasing
};

struct AnimState {
    std::string name;
    float duration = 0; // > 0
    bool loop = false;
    std::vector<AnimTrack> tracks;
};

struct AnimController {
    std::string name;
    std::map<std::string, AnimState, std::less<>> states;
};

ENG_CLASS(Animator) {
    c.field("controller", &Animator::controller);
    c.field("defaultState", &Animator::defaultState);
    c.field("enableState", &Animator::enableState);
    c.field("unscaledTime", &Animator::unscaledTime);
    c.op("Play", &Animator::playNamed);
}

namespace {

struct PropertyInfo {
    const char* name;
    AnimProperty property;
    int values;
    const char* keyShape; // how a key reads, for errors
    bool canBeRelative;
};

constexpr PropertyInfo kProperties[] = {
    {"position", AnimProperty::Position, 2, "[t, x, y]", true},
    {"scale", AnimProperty::Scale, 2, "[t, x, y]", true},
    {"rotation", AnimProperty::Rotation, 1, "[t, degrees]", true},
    {"anchoredPosition", AnimProperty::AnchoredPosition, 2, "[t, x, y]", true},
    {"alpha", AnimProperty::Alpha, 1, "[t, alpha]", false},
    {"color", AnimProperty::Color, 4, "[t, r, g, b, a]", false},
    {"active", AnimProperty::Active, 1, "[t, true or false]", false},
};

const PropertyInfo& infoOf(AnimProperty p) {
    for (const PropertyInfo& i : kProperties)
        if (i.property == p) return i;
    return kProperties[0];
}

const std::map<std::string, AnimEase> kEases = {{"linear", AnimEase::Linear},
                                                {"smooth", AnimEase::Smooth},
                                                {"easeOut", AnimEase::EaseOut},
                                                {"easeIn", AnimEase::EaseIn},
                                                {"outBack", AnimEase::OutBack}};

float applyEase(AnimEase e, float u) {
    switch (e) {
    case AnimEase::Linear: return u;
    case AnimEase::Smooth: return u * u * (3 - 2 * u);
    case AnimEase::EaseOut: {
        const float r = 1 - u;
        return 1 - r * r * r;
    }
    case AnimEase::EaseIn: return u * u * u;
    case AnimEase::OutBack: {
        // The usual back curve: about 10% past the target before settling.
        constexpr float c1 = 1.70158f, c3 = c1 + 1;
        const float r = u - 1;
        return 1 + c3 * r * r * r + c1 * r * r;
    }
    }
    return u;
}

// --- controller files ------------------------------------------------------------------

struct ControllerError {
    std::string place;
    std::string what;
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// As written in the file (0.3, not 0.30000001).
std::string seconds(float s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

void onlyKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, const std::string& place,
              const char* owner) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) {
            std::string list;
            for (const char* a : allowed) list += (list.empty() ? "" : ", ") + quoted(a);
            throw ControllerError{place, "unknown key " + quoted(it.key()) + " (" + owner + " has " + list + ")"};
        }
    }
}

AnimKey parseKey(const nlohmann::json& j, const PropertyInfo& prop, float duration, float after,
                 const std::string& place) {
    const int n = prop.values;
    if (!j.is_array() || static_cast<int>(j.size()) != 1 + n)
        throw ControllerError{place, std::string("expected ") + prop.keyShape + ", found " + jsonKind(j)};
    AnimKey k;
    if (!j[0].is_number()) throw ControllerError{place, "expected the key's time in seconds, found " + jsonKind(j[0])};
    k.time = j[0].get<float>();
    if (k.time < 0 || k.time > duration + 1e-4f)
        throw ControllerError{place, "time " + j[0].dump() + " is outside the state's 0 to " + seconds(duration) + " s"};
    if (k.time < after) throw ControllerError{place, "time " + j[0].dump() + " comes before the previous key's"};
    for (int i = 0; i < n; ++i) {
        const nlohmann::json& v = j[1 + i];
        if (prop.property == AnimProperty::Active) {
            if (!v.is_boolean()) throw ControllerError{place, "expected true or false, found " + jsonKind(v)};
            k.v[i] = v.get<bool>() ? 1.0f : 0.0f;
            continue;
        }
        if (!v.is_number()) throw ControllerError{place, std::string("expected ") + prop.keyShape + " of numbers, found " + jsonKind(v)};
        k.v[i] = v.get<float>();
        const bool unit = prop.property == AnimProperty::Alpha || prop.property == AnimProperty::Color;
        if (unit && (k.v[i] < 0 || k.v[i] > 1))
            throw ControllerError{place, std::string(prop.name) + " values go from 0 to 1, found " + v.dump()};
    }
    return k;
}

AnimTrack parseTrack(const nlohmann::json& j, float duration, const std::string& place) {
    if (!j.is_object()) throw ControllerError{place, "expected {\"property\": ..., \"keys\": [...]}, found " + jsonKind(j)};
    onlyKeys(j, {"target", "property", "keys", "ease", "relative"}, place, "a track");
    AnimTrack t;
    if (auto it = j.find("target"); it != j.end()) {
        if (!it->is_string()) throw ControllerError{place, "expected \"target\" to be a child path, found " + jsonKind(*it)};
        t.target = it->get<std::string>();
    }
    auto prop = j.find("property");
    const PropertyInfo* info = nullptr;
    if (prop != j.end() && prop->is_string())
        for (const PropertyInfo& i : kProperties)
            if (prop->get<std::string>() == i.name) info = &i;
    if (!info) {
        std::string list;
        for (const PropertyInfo& i : kProperties) list += (list.empty() ? "" : ", ") + quoted(i.name);
        throw ControllerError{place, "expected \"property\" to be one of " + list + ", found " +
                                         (prop == j.end() ? std::string("nothing") : jsonKind(*prop))};
    }
    t.property = info->property;
    if (auto it = j.find("ease"); it != j.end()) {
        if (!it->is_string() || !kEases.count(it->get<std::string>()))
            throw ControllerError{place, "expected \"ease\" to be \"linear\", \"smooth\", \"easeOut\", \"easeIn\" or "
                                         "\"outBack\", found " + jsonKind(*it)};
        t.ease = kEases.at(it->get<std::string>());
    }
    if (auto it = j.find("relative"); it != j.end()) {
        if (!it->is_boolean()) throw ControllerError{place, "expected \"relative\" to be true or false, found " + jsonKind(*it)};
        t.relative = it->get<bool>();
        if (t.relative && !info->canBeRelative)
            throw ControllerError{place, "\"relative\" works on position, scale, rotation and anchoredPosition, not " +
                                             std::string(info->name)};
    }
    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array() || keys->empty())
        throw ControllerError{place, std::string("expected \"keys\": a list of ") + info->keyShape + ", found " +
                                         (keys == j.end() ? std::string("nothing") : jsonKind(*keys))};
    float after = 0;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        t.keys.push_back(parseKey((*keys)[i], *info, duration, after, place + ", key " + std::to_string(i)));
        after = t.keys.back().time;
    }
    return t;
}

AnimState parseState(const std::string& name, const nlohmann::json& j, const std::string& place) {
    if (!j.is_object())
        throw ControllerError{place, "expected {\"duration\": seconds, \"tracks\": [...]}, found " + jsonKind(j)};
    onlyKeys(j, {"duration", "loop", "tracks"}, place, "a state");
    AnimState s;
    s.name = name;
    auto dur = j.find("duration");
    if (dur == j.end() || !dur->is_number() || dur->get<float>() <= 0)
        throw ControllerError{place, "expected \"duration\": seconds above 0, found " +
                                         (dur == j.end() ? std::string("nothing") : jsonKind(*dur))};
    s.duration = dur->get<float>();
    if (auto it = j.find("loop"); it != j.end()) {
        if (!it->is_boolean()) throw ControllerError{place, "expected \"loop\" to be true or false, found " + jsonKind(*it)};
        s.loop = it->get<bool>();
    }
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array())
        throw ControllerError{place, "expected \"tracks\": a list, found " +
                                         (tracks == j.end() ? std::string("nothing") : jsonKind(*tracks))};
    for (std::size_t i = 0; i < tracks->size(); ++i)
        s.tracks.push_back(parseTrack((*tracks)[i], s.duration, place + ", track " + std::to_string(i)));
    return s;
}

AnimController parseController(const std::string& name, const nlohmann::json& j) {
    if (!j.is_object()) throw ControllerError{"", "expected {\"states\": {...}}, found " + jsonKind(j)};
    onlyKeys(j, {"states"}, "", "a controller");
    auto states = j.find("states");
    if (states == j.end() || !states->is_object())
        throw ControllerError{"", "expected \"states\": an object of state name to state, found " +
                                      (states == j.end() ? std::string("nothing") : jsonKind(*states))};
    AnimController c;
    c.name = name;
    for (auto it = states->begin(); it != states->end(); ++it)
        c.states.emplace(it.key(), parseState(it.key(), it.value(), "state " + quoted(it.key())));
    return c;
}

// One parse per engine: every animator naming a controller shares it. Failures are kept too,
// so a broken file is reported once.
std::map<std::string, std::shared_ptr<const AnimController>>& cache() {
    static std::map<std::string, std::shared_ptr<const AnimController>> c;
    return c;
}
ProcessReset resetCache([] { cache().clear(); });

std::shared_ptr<const AnimController> loadController(const Assets& assets, const std::string& name) {
    const std::filesystem::path file = assets.dir() / "animations" / (name + ".json");
    const std::string key = file.string();
    if (auto it = cache().find(key); it != cache().end()) return it->second;
    std::shared_ptr<const AnimController> result;
    std::string error;
    if (name.find("..") != std::string::npos || name.front() == '/') {
        log::error("animation controller " + quoted(name) + ": names cannot leave animations/");
    } else if (auto json = readJsonFile(file, error); !json) {
        log::error(error);
    } else {
        try {
            result = std::make_shared<const AnimController>(parseController(name, *json));
        } catch (const ControllerError& e) {
            log::error(key + ": " + (e.place.empty() ? "" : e.place + ": ") + e.what);
        }
    }
    cache().emplace(key, result);
    return result;
}

// --- reading and writing animated properties -----------------------------------------

// The current value of a property that can be relative; false when the target lacks it.
bool readValue(const GameObject& o, AnimProperty p, float* v) {
    switch (p) {
    case AnimProperty::Position:
        v[0] = o.localPosition().x;
        v[1] = o.localPosition().y;
        return true;
    case AnimProperty::Scale:
        v[0] = o.localScale().x;
        v[1] = o.localScale().y;
        return true;
    case AnimProperty::Rotation: v[0] = o.localEuler().z; return true;
    case AnimProperty::AnchoredPosition:
        if (const auto* r = o.getComponent<UIRect>()) {
            v[0] = r->anchoredPosition.x;
            v[1] = r->anchoredPosition.y;
            return true;
        }
        return false;
    default: return false;
    }
}

// Writes a value; returns an error text when the target lacks what the property animates.
std::string writeValue(GameObject& o, AnimProperty p, const float* v) {
    switch (p) {
    case AnimProperty::Position: {
        const Vec3 l = o.localPosition();
        o.setLocalPosition({v[0], v[1], l.z});
        return {};
    }
    case AnimProperty::Scale: {
        const Vec3 l = o.localScale();
        o.setLocalScale({v[0], v[1], l.z});
        return {};
    }
    case AnimProperty::Rotation: {
        Vec3 e = o.localEuler();
        e.z = v[0];
        o.setLocalEuler(e);
        return {};
    }
    case AnimProperty::AnchoredPosition:
        if (auto* r = o.getComponent<UIRect>()) {
            r->anchoredPosition = {v[0], v[1]};
            return {};
        }
        return quoted(o.name()) + " has no UIRect";
    case AnimProperty::Alpha: {
        // outBack may overshoot; alpha cannot.
        const float a = clamp01(v[0]);
        if (auto* g = o.getComponent<CanvasGroup>()) {
            g->alpha = a;
            return {};
        }
        auto* img = o.getComponent<Image>();
        auto* txt = o.getComponent<Text>();
        if (img) img->color.a = a;
        if (txt) txt->color.a = a;
        return img || txt ? std::string() : quoted(o.name()) + " has no CanvasGroup, Image or Text";
    }
    case AnimProperty::Color: {
        const Color c{clamp01(v[0]), clamp01(v[1]), clamp01(v[2]), clamp01(v[3])};
        auto* img = o.getComponent<Image>();
        auto* txt = o.getComponent<Text>();
        if (img) img->color = c;
        if (txt) txt->color = c;
        return img || txt ? std::string() : quoted(o.name()) + " has no Image or Text";
    }
    case AnimProperty::Active: o.setActive(v[0] != 0); return {};
    }
    return {};
}

// The track's value at time t: first value before the first key, last after the last.
void sample(const AnimTrack& tr, float t, float* out) {
    const int n = infoOf(tr.property).values;
    const auto& k = tr.keys;
    if (t <= k.front().time || k.size() == 1) {
        std::copy_n(k.front().v.begin(), n, out);
        return;
    }
    if (t >= k.back().time) {
        std::copy_n(k.back().v.begin(), n, out);
        return;
    }
    const auto next = std::upper_bound(k.begin(), k.end(), t, [](float x, const AnimKey& key) { return x < key.time; });
    const AnimKey& a = *(next - 1);
    const AnimKey& b = *next;
    const float e = applyEase(tr.ease, (t - a.time) / (b.time - a.time));
    // Not clamped: outBack is meant to overshoot.
    for (int i = 0; i < n; ++i) out[i] = a.v[i] + (b.v[i] - a.v[i]) * e;
}

// Index of the last key at or before t, or -1 before the first.
int stepAt(const AnimTrack& tr, float t) {
    int step = -1;
    for (std::size_t i = 0; i < tr.keys.size() && tr.keys[i].time <= t; ++i) step = static_cast<int>(i);
    return step;
}

bool sameValues(const float* a, const float* b, int n) { return std::equal(a, a + n, b); }

const std::string& emptyText() {
    static const std::string e;
    return e;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Animator

const std::string& Animator::currentState() const { return state_ ? state_->name : emptyText(); }

float Animator::normalizedTime() const { return state_ ? time_ / state_->duration : 0.0f; }

const AnimController* Animator::load() {
    if (loadTried_ && loadedName_ == controller) return controller_.get();
    // Another controller was named: what the old one was doing stops here.
    removeOffsets();
    state_ = nullptr;
    runs_.clear();
    playing_ = false;
    time_ = 0;
    loadTried_ = true;
    loadedName_ = controller;
    controller_.reset();
    if (controller.empty()) {
        log::error("animator on " + quoted(gameObject().name()) + " has no controller");
        return nullptr;
    }
    controller_ = loadController(world().assets(), controller);
    return controller_.get();
}

void Animator::play(std::string_view name) {
    playRequested_ = true;
    const AnimController* c = load();
    if (!c) return; // the reason was logged when it was loaded
    auto it = c->states.find(name);
    if (it == c->states.end()) {
        std::string have;
        for (const auto& [n, s] : c->states) have += (have.empty() ? "" : ", ") + n;
        log::error("animator on " + quoted(gameObject().name()) + ": controller " + quoted(c->name) +
                   " has no state " + quoted(std::string(name)) + " (it has " + (have.empty() ? "none" : have) + ")");
        return;
    }
    removeOffsets();
    state_ = &it->second;
    runs_.assign(state_->tracks.size(), TrackRun{});
    time_ = 0;
    playing_ = true;
    const unsigned generation = ++generation_;
    applyAt(0, false);
    // Nothing advances while hidden: a state that did not show its own object ends here, as
    // hiding ends one (it must not wake up later, whenever code shows the object).
    if (generation_ == generation && playing_ && !isActiveAndEnabled()) {
        removeOffsets();
        playing_ = false;
    }
}

void Animator::onStart() {
    startedOnce_ = true;
    if (!playRequested_ && !defaultState.empty())
        play(defaultState);
    else if (!controller.empty())
        load(); // a broken file is reported when the scene starts, not at the first play
}

void Animator::onEnable() {
    // The first enable is the object's creation; onStart handles that one.
    if (startedOnce_ && !enableState.empty()) play(enableState);
}

void Animator::onLateUpdate() {
    if (!playing_ || !state_) return;
    const Time& t = world().time();
    time_ += unscaledTime ? t.unscaledDelta : t.frameDelta;
    bool ending = false;
    if (state_->loop) {
        time_ = std::fmod(time_, state_->duration);
    } else if (time_ >= state_->duration) {
        time_ = state_->duration;
        ending = true;
    }
    applyAt(time_, ending);
}

void Animator::onDisable() {
    removeOffsets();
    playing_ = false;
}

GameObject* Animator::targetOf(std::size_t i) {
    const std::string& path = state_->tracks[i].target;
    return path.empty() ? &gameObject() : gameObject().findPath(path);
}

void Animator::applyAt(float t, bool ending) {
    const AnimState& s = *state_;
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimTrack& tr = s.tracks[i];
        // At the end relative offsets come off rather than being applied once more.
        if (tr.property == AnimProperty::Active || (ending && tr.relative)) continue;
        applyTrack(i, t);
    }
    if (ending) {
        removeOffsets();
        playing_ = false;
    }
    // Showing and hiding last: it runs hooks, and one of them may play another state.
    const unsigned generation = generation_;
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimTrack& tr = s.tracks[i];
        if (tr.property != AnimProperty::Active) continue;
        const int step = stepAt(tr, t);
        if (step == runs_[i].step) continue;
        runs_[i].step = step;
        if (step < 0) continue; // back before the first key (a loop wrapped): nothing to change
        GameObject* o = targetOf(i);
        if (!o) {
            report(i, "no object " + quoted(tr.target) + " under " + quoted(gameObject().name()));
            continue;
        }
        o->setActive(tr.keys[step].v[0] != 0);
        if (generation_ != generation) return;
    }
}

void Animator::applyTrack(std::size_t i, float t) {
    const AnimTrack& tr = state_->tracks[i];
    TrackRun& run = runs_[i];
    GameObject* o = targetOf(i);
    if (!o) {
        report(i, "no object " + quoted(tr.target) + " under " + quoted(gameObject().name()));
        return;
    }
    const int n = infoOf(tr.property).values;
    float v[4] = {};
    sample(tr, t, v);
    if (!tr.relative) {
        if (std::string err = writeValue(*o, tr.property, v); !err.empty()) report(i, err);
        return;
    }
    float cur[4] = {};
    if (!readValue(*o, tr.property, cur)) {
        report(i, writeValue(*o, tr.property, v)); // says what the target lacks
        return;
    }
    if (!run.applied)
        std::copy_n(cur, n, run.base);
    else if (!sameValues(cur, run.written, n))
        // Someone else moved the target since the last frame: keep their movement.
        for (int k = 0; k < n; ++k) run.base[k] = cur[k] - run.offset[k];
    float out[4] = {};
    for (int k = 0; k < n; ++k) out[k] = run.base[k] + v[k];
    writeValue(*o, tr.property, out);
    std::copy_n(out, n, run.written);
    std::copy_n(v, n, run.offset);
    run.applied = true;
}

void Animator::report(std::size_t i, const std::string& what) {
    // Once per play: a state played on every bounce must not flood the log.
    if (runs_[i].reported) return;
    runs_[i].reported = true;
    log::error("animator on " + quoted(gameObject().name()) + " (" + controller_->name + ", state " +
               quoted(state_->name) + ", track " + std::to_string(i) + "): " + what);
}

void Animator::removeOffsets() {
    if (!state_) return;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        TrackRun& run = runs_[i];
        if (!run.applied) continue;
        run.applied = false;
        const AnimProperty p = state_->tracks[i].property;
        GameObject* o = targetOf(i);
        float cur[4] = {};
        if (!o || !readValue(*o, p, cur)) continue;
        const int n = infoOf(p).values;
        // Untouched since the last frame: back to the exact pose it had; else keep the
        // movement others made and take only the offset off.
        float rest[4] = {};
        for (int k = 0; k < n; ++k) rest[k] = sameValues(cur, run.written, n) ? run.base[k] : cur[k] - run.offset[k];
        writeValue(*o, p, rest);
    }
}

} // namespace eng
