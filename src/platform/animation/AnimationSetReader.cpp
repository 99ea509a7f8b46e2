/*
 * Turns a JSON document into an AnimationSet, or into a single error string for the caller.
 * ReadChecked first merges the lists of the included documents into a copy of this one, then reads
 * parameters, clips and layers in that order, because layers name parameters and clips and store
 * their indices. The read functions share one Reader, which checks field types and writes the
 * error. They return false at the first failure and their callers pass it straight up, so a partly
 * filled set is dropped and never handed out.
 */
#include "platform/animation/AnimationSetReader.hpp"

#include "platform/core/JsonText.hpp"

#include "platform/core/Log.hpp"

#include <cmath>
#include <initializer_list>
#include <set>

namespace engine {

namespace {

using nlohmann::json;

// Carries the file name and the caller's error string through the read functions. The path of a
// field is passed down as a plain string, so a message can say where in the document the fault
// lies, such as "layers[0].states[2].name".
class Reader {
public:
    Reader(std::string file, std::string& error) : file_(std::move(file)), error_(error) {}

    // Returns false so that a check can report and leave in one statement, "return r.Fail(...)". A
    // second call would overwrite the first message, which is why callers must stop at the first
    // false.
    bool Fail(const std::string& path, const std::string& what) {
        error_ = Concat(file_, ": ", path, ": ", what);
        return false;
    }

    // Rejects keys outside `allowed`, so a misspelt field is an error and not silently ignored.
    bool Keys(const json& o, const std::string& path, std::initializer_list<const char*> allowed) {
        // Callers run this before they look up fields, so the finds that follow work on a real
        // object.
        if (!o.is_object()) return Fail(path, "expected an object");
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) return Fail(Join(path, it.key()), "unknown field");
        }
        return true;
    }

    // An empty path stands for the top of the document, so the key is not given a leading dot: ""
    // and "clips" give "clips", while "clips[1]" and "name" give "clips[1].name".
    static std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
    static std::string Index(const std::string& path, size_t i) { return Concat(path, "[", i, "]"); }

    // An optional field that is absent leaves `out` as it was, so callers preset the default
    // before the call. A field that is present must not be empty even when optional, which lets
    // callers take an empty result to mean "not given".
    bool String(const json& o, const char* key, const std::string& path, std::string& out, bool required = true) {
        auto it = o.find(key);
        if (it == o.end()) return required ? Fail(Join(path, key), "missing") : true;
        if (!it->is_string() || it->get<std::string>().empty()) return Fail(Join(path, key), "expected a non-empty string");
        out = it->get<std::string>();
        return true;
    }

    // Unlike String, this treats the field as optional unless told otherwise; an absent one keeps
    // the value already in `out`. Whole numbers pass too, so 4 and 4.0 both work.
    bool Number(const json& o, const char* key, const std::string& path, float& out, bool required = false) {
        auto it = o.find(key);
        if (it == o.end()) return required ? Fail(Join(path, key), "missing") : true;
        if (!it->is_number() || !std::isfinite(it->get<double>())) return Fail(Join(path, key), "expected a number");
        out = it->get<float>();
        return true;
    }

    // Has no `required` switch: an absent field is accepted and `out` keeps its preset value.
    bool Bool(const json& o, const char* key, const std::string& path, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) return Fail(Join(path, key), "expected true or false");
        out = it->get<bool>();
        return true;
    }

    bool Array(const json& o, const char* key, const std::string& path, const json*& out) {
        // Stands in for an absent array, so callers can loop over the result without a null check.
        // It is static because `out` keeps pointing at it after the call returns. Lists that must
        // not be empty are checked by the caller.
        static const json empty = json::array();
        auto it = o.find(key);
        out = &empty;
        if (it == o.end()) return true;
        if (!it->is_array()) return Fail(Join(path, key), "expected an array");
        out = &*it;
        return true;
    }

    // [time, x, y, z] with 0 <= time <= length, times not decreasing.
    bool Key(const json& k, const std::string& path, float length, float previous, float& t, Vec3& v) {
        // `previous` is the time of the key before this one, and 0 for the first. `t` and `v` may
        // be used by the caller only when this returns true.
        if (!k.is_array() || k.size() != 4) return Fail(path, "expected [time, x, y, z]");
        float f[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!k[i].is_number() || !std::isfinite(k[i].get<double>())) return Fail(path, "expected [time, x, y, z] of numbers");
            f[i] = k[i].get<float>();
        }
        t = f[0];
        // The 1e-4 of slack lets a last key through whose time was rounded slightly past the end:
        // with length 4, a time of 4.00005 passes and 4.01 fails. The time is kept as written, not
        // pulled back to the length.
        if (t < 0 || t > length + 1e-4f) return Fail(path, Concat("key time ", t, " is outside the clip's length ", length));
        // Equal times pass, so two keys may share one time; only a step back is refused.
        if (t < previous) return Fail(path, "keys must be in time order");
        v = {f[1], f[2], f[3]};
        return true;
    }

private:
    std::string file_;
    // Refers to the string of ReadAnimationSet's caller, so the Reader must not outlive that call.
    std::string& error_;
};

// Fills set.parameters in document order. A parameter's position there is the index that
// conditions and blend trees store and that Animator uses for its value arrays, so the order must
// not change after layers are read.
bool ReadParameters(Reader& r, const json& doc, AnimationSet& set) {
    const json* list;
    if (!r.Array(doc, "parameters", "", list)) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& p = (*list)[i];
        std::string path = Reader::Index("parameters", i);
        if (!r.Keys(p, path, {"name", "type", "default"})) return false;
        AnimatorParameter param;
        std::string type;
        if (!r.String(p, "name", path, param.name) || !r.String(p, "type", path, type)) return false;
        // MergeIncludes skips parameters that are already present, so a duplicate found here comes
        // from the document's own list.
        if (set.FindParameter(param.name) >= 0)
            return r.Fail(Reader::Join(path, "name"), Concat("a second parameter named '", param.name, "'"));
        if (type == "float") {
            param.type = ParameterType::Float;
            // Reads the default by the declared type, so a float parameter with "default": true is
            // an error.
            if (!r.Number(p, "default", path, param.defaultFloat)) return false;
        } else if (type == "bool") {
            param.type = ParameterType::Bool;
            if (!r.Bool(p, "default", path, param.defaultBool)) return false;
        } else if (type == "trigger") {
            param.type = ParameterType::Trigger;
            // Animator starts each trigger cleared, so a default would have no effect; it is
            // refused instead of being ignored.
            if (p.contains("default")) return r.Fail(Reader::Join(path, "default"), "a trigger has no default");
        } else {
            return r.Fail(Reader::Join(path, "type"), Concat("'", type, "' is not float, bool or trigger"));
        }
        // The int overloads of Animator's setters find the parameter by this hash.
        param.nameHash = AnimatorHash(param.name);
        set.parameters.push_back(std::move(param));
    }
    return true;
}

// Reads one clip, with a curve per bone. The length must be known before the bones are read, since
// each key time is checked against it.
bool ReadClip(Reader& r, const json& c, const std::string& path, AnimationClip& clip) {
    if (!r.Keys(c, path, {"name", "length", "loop", "interpolation", "bones"})) return false;
    if (!r.String(c, "name", path, clip.name)) return false;
    if (!r.Number(c, "length", path, clip.length, true)) return false;
    // Animator divides by the length of a state to advance its time, so zero must not get through.
    // Written as !(x > 0), the test also rejects NaN.
    if (!(clip.length > 0)) return r.Fail(Reader::Join(path, "length"), "must be greater than 0");
    if (!r.Bool(c, "loop", path, clip.loop)) return false;
    // The default that stays in place when "interpolation" is absent.
    std::string interp = "smooth";
    if (!r.String(c, "interpolation", path, interp, false)) return false;
    if (interp == "smooth") clip.interpolation = KeyInterpolation::Smooth;
    else if (interp == "linear") clip.interpolation = KeyInterpolation::Linear;
    else return r.Fail(Reader::Join(path, "interpolation"), Concat("'", interp, "' is not smooth or linear"));

    // "bones" is looked up by hand because it is an object keyed by bone name, which none of the
    // Reader helpers reads.
    auto bones = c.find("bones");
    if (bones == c.end()) return r.Fail(Reader::Join(path, "bones"), "missing");
    if (!bones->is_object()) return r.Fail(Reader::Join(path, "bones"), "expected an object of bone names");
    for (auto it = bones->begin(); it != bones->end(); ++it) {
        std::string bpath = Reader::Join(Reader::Join(path, "bones"), it.key());
        if (it.key().empty()) return r.Fail(bpath, "a bone name is empty");
        if (!r.Keys(*it, bpath, {"rotation", "offset"})) return false;
        BoneCurve curve;
        curve.bone = it.key();
        const json* rot;
        const json* off;
        if (!r.Array(*it, "rotation", bpath, rot) || !r.Array(*it, "offset", bpath, off)) return false;
        // Either list may be missing or empty, but not both: such a curve would name a bone and
        // move nothing.
        if (rot->empty() && off->empty()) return r.Fail(bpath, "has neither rotation nor offset keys");
        float prev = 0;
        for (size_t k = 0; k < rot->size(); ++k) {
            float t;
            Vec3 e;
            if (!r.Key((*rot)[k], Reader::Index(Reader::Join(bpath, "rotation"), k), clip.length, prev, t, e)) return false;
            // The angles become a quaternion once, at load, so sampling does not have to convert
            // them.
            curve.rotation.push_back({t, Quat::Euler(e)});
            prev = t;
        }
        // Neighbouring keys take the short way round.
        for (size_t k = 1; k < curve.rotation.size(); ++k) {
            Quat& q = curve.rotation[k].value;
            // q and -q are the same rotation, so the flip leaves the key's pose alone and changes
            // only the path between keys. Each key is compared with its predecessor after that one
            // was flipped, so the signs agree along the whole curve; the loop has to run forward
            // for that.
            if (Quat::Dot(curve.rotation[k - 1].value, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
        }
        // Offsets have their own time line, so the order check starts again from 0.
        prev = 0;
        for (size_t k = 0; k < off->size(); ++k) {
            float t;
            Vec3 v;
            if (!r.Key((*off)[k], Reader::Index(Reader::Join(bpath, "offset"), k), clip.length, prev, t, v)) return false;
            curve.offset.push_back({t, v});
            prev = t;
        }
        clip.curves.push_back(std::move(curve));
    }
    return true;
}

bool ReadClips(Reader& r, const json& doc, AnimationSet& set) {
    const json* list;
    if (!r.Array(doc, "clips", "", list)) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        std::string path = Reader::Index("clips", i);
        auto clip = std::make_shared<AnimationClip>();
        if (!ReadClip(r, (*list)[i], path, *clip)) return false;
        // A clip "Idle" in the set "Humanoid" becomes "Humanoid/Idle". Clips merged from an
        // include also carry the name of the including set, because they are read from the merged
        // document.
        clip->assetName = set.setName + "/" + clip->name;
        if (set.FindClip(clip->name) >= 0)
            return r.Fail(Reader::Join(path, "name"), Concat("a second clip named '", clip->name, "'"));
        set.clips.push_back(std::move(clip));
    }
    return true;
}

// Resolves a clip name to its index in set.clips, so ReadClips must have run first.
bool ClipRef(Reader& r, const json& o, const char* key, const std::string& path, const AnimationSet& set, int& out) {
    std::string name;
    if (!r.String(o, key, path, name)) return false;
    out = set.FindClip(name);
    if (out < 0) return r.Fail(Reader::Join(path, key), Concat("no clip named '", name, "'"));
    return true;
}

// Reads a state as one of three kinds: a single clip, a blend tree, or empty. For a blend tree it
// stores the parameter index and the motions in threshold order.
bool ReadState(Reader& r, const json& s, const std::string& path, const AnimationSet& set, AnimatorState& state) {
    if (!r.Keys(s, path, {"name", "clip", "blendTree", "speed"})) return false;
    if (!r.String(s, "name", path, state.name)) return false;
    state.nameHash = AnimatorHash(state.name);
    if (!r.Number(s, "speed", path, state.speed)) return false;
    // The two are exclusive because a state's clip index is looked at first when it is sampled, so
    // a blend tree beside it would never play.
    if (s.contains("clip") && s.contains("blendTree")) return r.Fail(path, "has both a clip and a blendTree");
    if (s.contains("clip")) return ClipRef(r, s, "clip", path, set, state.clip);
    auto tree = s.find("blendTree");
    if (tree == s.end()) return true; // an empty state: the layer animates nothing
    std::string tpath = Reader::Join(path, "blendTree");
    if (!r.Keys(*tree, tpath, {"parameter", "motions"})) return false;
    std::string param;
    if (!r.String(*tree, "parameter", tpath, param)) return false;
    state.blendParameter = set.FindParameter(param);
    if (state.blendParameter < 0) return r.Fail(Reader::Join(tpath, "parameter"), Concat("no parameter named '", param, "'"));
    // Animator reads the blend value from its float array, where bool and trigger parameters have
    // no meaningful entry.
    if (set.parameters[static_cast<size_t>(state.blendParameter)].type != ParameterType::Float)
        return r.Fail(Reader::Join(tpath, "parameter"), Concat("'", param, "' is not a float"));
    const json* motions;
    if (!r.Array(*tree, "motions", tpath, motions)) return false;
    if (motions->empty()) return r.Fail(Reader::Join(tpath, "motions"), "needs at least one motion");
    for (size_t i = 0; i < motions->size(); ++i) {
        std::string mpath = Reader::Index(Reader::Join(tpath, "motions"), i);
        const json& m = (*motions)[i];
        if (!r.Keys(m, mpath, {"clip", "threshold"})) return false;
        BlendMotion motion;
        if (!ClipRef(r, m, "clip", mpath, set, motion.clip)) return false;
        if (!r.Number(m, "threshold", mpath, motion.threshold, true)) return false;
        // Strict growth matters twice: Animator searches the motions for the first threshold above
        // the value, and divides by the gap between neighbours. Thresholds 0, 0.5, 1 pass; 0, 0.5,
        // 0.5 would give a gap of zero and are refused.
        if (!state.motions.empty() && motion.threshold <= state.motions.back().threshold)
            return r.Fail(Reader::Join(mpath, "threshold"), "thresholds must grow from motion to motion");
        state.motions.push_back(motion);
    }
    return true;
}

// The parameter's type decides which test fields are allowed: none for a trigger, "equals" for a
// bool, and exactly one of "greater" and "less" for a float.
bool ReadCondition(Reader& r, const json& c, const std::string& path, const AnimationSet& set, TransitionCondition& cond) {
    if (!r.Keys(c, path, {"parameter", "equals", "greater", "less"})) return false;
    std::string name;
    if (!r.String(c, "parameter", path, name)) return false;
    cond.parameter = set.FindParameter(name);
    if (cond.parameter < 0) return r.Fail(Reader::Join(path, "parameter"), Concat("no parameter named '", name, "'"));
    const AnimatorParameter& p = set.parameters[static_cast<size_t>(cond.parameter)];
    // Counts the tests given, so that "greater" together with "less" adds up to 2 and is refused
    // below. A range needs two conditions on the same parameter.
    int tests = int(c.contains("equals")) + int(c.contains("greater")) + int(c.contains("less"));
    switch (p.type) {
    case ParameterType::Trigger:
        if (tests) return r.Fail(path, Concat("'", name, "' is a trigger: it takes no equals, greater or less"));
        // A trigger shares the If mode with bools; what sets it apart is that Animator clears it
        // once a transition fires.
        cond.mode = ConditionMode::If;
        return true;
    case ParameterType::Bool: {
        if (tests != 1 || !c.contains("equals"))
            return r.Fail(path, Concat("'", name, "' is a bool: give \"equals\": true or false"));
        bool v = true;
        if (!r.Bool(c, "equals", path, v)) return false;
        // "equals": false becomes IfNot, so the comparison value itself need not be stored.
        cond.mode = v ? ConditionMode::If : ConditionMode::IfNot;
        return true;
    }
    case ParameterType::Float:
        if (tests != 1 || c.contains("equals"))
            return r.Fail(path, Concat("'", name, "' is a float: give \"greater\" or \"less\""));
        cond.mode = c.contains("greater") ? ConditionMode::Greater : ConditionMode::Less;
        return r.Number(c, c.contains("greater") ? "greater" : "less", path, cond.threshold, true);
    }
    return false;
}

// Looks up both state names in `layer`, so that layer's states must already be read. Transitions
// cannot cross from one layer to another.
bool ReadTransition(Reader& r, const json& t, const std::string& path, const AnimationSet& set, const AnimatorLayer& layer,
                    AnimatorTransition& tr) {
    if (!r.Keys(t, path, {"from", "to", "duration", "exitTime", "toSelf", "conditions"})) return false;
    std::string from, to;
    if (!r.String(t, "from", path, from, false) || !r.String(t, "to", path, to)) return false;
    if (!from.empty()) {
        tr.from = layer.FindState(from);
        if (tr.from < 0) return r.Fail(Reader::Join(path, "from"), Concat("no state named '", from, "' in this layer"));
    }
    tr.to = layer.FindState(to);
    if (tr.to < 0) return r.Fail(Reader::Join(path, "to"), Concat("no state named '", to, "' in this layer"));
    if (!r.Number(t, "duration", path, tr.duration) || !r.Number(t, "exitTime", path, tr.exitTime)) return false;
    if (tr.duration < 0) return r.Fail(Reader::Join(path, "duration"), "must not be negative");
    // A negative exitTime means "none" to Animator, so one written in the document is refused and
    // does not silently switch the exit time off.
    if (t.contains("exitTime") && tr.exitTime < 0) return r.Fail(Reader::Join(path, "exitTime"), "must not be negative");
    if (!r.Bool(t, "toSelf", path, tr.toSelf)) return false;
    const json* conds;
    if (!r.Array(t, "conditions", path, conds)) return false;
    for (size_t i = 0; i < conds->size(); ++i) {
        TransitionCondition c;
        if (!ReadCondition(r, (*conds)[i], Reader::Index(Reader::Join(path, "conditions"), i), set, c)) return false;
        tr.conditions.push_back(c);
    }
    // With no condition and no exit time nothing would hold the transition back. Either is enough:
    // "exitTime": 0.9 alone fires once the state is 90 percent through.
    if (tr.conditions.empty() && tr.exitTime < 0)
        return r.Fail(path, "needs a condition or an exitTime, or it would fire every frame");
    return true;
}

// Reads each layer in a fixed order: states first, then defaultState and transitions, which look
// those states up by name. The order of the layers matters too, since Animator blends them from
// first to last.
bool ReadLayers(Reader& r, const json& doc, AnimationSet& set) {
    const json* list;
    if (!r.Array(doc, "layers", "", list)) return false;
    if (list->empty()) return r.Fail("layers", "a set needs at least one layer");
    for (size_t i = 0; i < list->size(); ++i) {
        const json& l = (*list)[i];
        std::string path = Reader::Index("layers", i);
        if (!r.Keys(l, path, {"name", "weight", "blending", "defaultState", "states", "transitions"})) return false;
        AnimatorLayer layer;
        if (!r.String(l, "name", path, layer.name)) return false;
        if (set.FindLayer(layer.name) >= 0)
            return r.Fail(Reader::Join(path, "name"), Concat("a second layer named '", layer.name, "'"));
        // The weight given for the first layer is checked like the others, but Animator runs that
        // layer at full weight whatever it says.
        if (!r.Number(l, "weight", path, layer.defaultWeight)) return false;
        if (layer.defaultWeight < 0 || layer.defaultWeight > 1)
            return r.Fail(Reader::Join(path, "weight"), "must be between 0 and 1");
        std::string blending = "override";
        if (!r.String(l, "blending", path, blending, false)) return false;
        if (blending == "override") layer.blending = LayerBlending::Override;
        else if (blending == "additive") layer.blending = LayerBlending::Additive;
        else return r.Fail(Reader::Join(path, "blending"), Concat("'", blending, "' is not override or additive"));

        const json* states;
        if (!r.Array(l, "states", path, states)) return false;
        if (states->empty()) return r.Fail(Reader::Join(path, "states"), "a layer needs at least one state");
        for (size_t s = 0; s < states->size(); ++s) {
            std::string spath = Reader::Index(Reader::Join(path, "states"), s);
            AnimatorState state;
            if (!ReadState(r, (*states)[s], spath, set, state)) return false;
            // Names must be unique within a layer only; another layer may have a state of the same
            // name.
            if (layer.FindState(state.name) >= 0)
                return r.Fail(Reader::Join(spath, "name"), Concat("a second state named '", state.name, "'"));
            layer.states.push_back(std::move(state));
        }
        std::string def;
        if (!r.String(l, "defaultState", path, def, false)) return false;
        // Without "defaultState" the layer keeps the default index it was constructed with.
        if (!def.empty()) {
            layer.defaultState = layer.FindState(def);
            if (layer.defaultState < 0) return r.Fail(Reader::Join(path, "defaultState"), Concat("no state named '", def, "'"));
        }
        const json* transitions;
        if (!r.Array(l, "transitions", path, transitions)) return false;
        for (size_t t = 0; t < transitions->size(); ++t) {
            AnimatorTransition tr;
            if (!ReadTransition(r, (*transitions)[t], Reader::Index(Reader::Join(path, "transitions"), t), set, layer, tr))
                return false;
            layer.transitions.push_back(std::move(tr));
        }
        set.layers.push_back(std::move(layer));
    }
    return true;
}

// Appends the parameters, clips and layers of the included documents to this one's.
bool MergeIncludes(Reader& r, const json& doc, json& merged, const IncludeLoader& includes) {
    // Starting from a copy keeps this document's entries in front. If it has a layer "Base" and
    // the include adds "Gesture", Base stays layer 0 and Gesture becomes layer 1.
    merged = doc;
    merged.erase("include");
    auto inc = doc.find("include");
    if (inc == doc.end()) return true;
    if (!inc->is_array()) return r.Fail("include", "expected an array of set names");
    for (size_t i = 0; i < inc->size(); ++i) {
        std::string path = Reader::Index("include", i);
        if (!(*inc)[i].is_string()) return r.Fail(path, "expected a set name");
        std::string name = (*inc)[i].get<std::string>();
        // The loader is optional. An empty std::function throws when called, so a document with
        // includes and no loader is reported here.
        if (!includes) return r.Fail(path, "includes cannot be read here");
        json other;
        std::string why;
        if (!includes(name, other, why)) return r.Fail(path, Concat("cannot include '", name, "': ", why));
        // Just these three lists are taken from the included document. An "include" list of its
        // own is not followed here.
        for (const char* list : {"parameters", "clips", "layers"}) {
            if (!merged.contains(list)) merged[list] = json::array();
            if (!other.contains(list)) continue;
            for (const json& e : other[list]) {
                bool present = false;
                // Entries are matched by name before their fields have been checked. value()
                // throws on an entry that is not an object, and ReadAnimationSet turns that into
                // an error message.
                for (const json& own : merged[list]) present = present || own.value("name", "") == e.value("name", "");
                // A clip that is already present falls through every branch and is skipped, so
                // this document's clip beats an included one, and an earlier include beats a later
                // one. A repeated parameter also keeps the first default, but its type must agree,
                // since conditions depend on it. A repeated layer is an error.
                if (!present) merged[list].push_back(e);
                else if (std::string(list) == "parameters") {
                    for (const json& own : merged[list])
                        if (own.value("name", "") == e.value("name", "") && own.value("type", "") != e.value("type", ""))
                            return r.Fail(path, Concat("parameter '", e.value("name", ""), "' has another type in '", name, "'"));
                } else if (std::string(list) == "layers") {
                    return r.Fail(path, Concat("layer '", e.value("name", ""), "' of '", name, "' is already in this set"));
                }
            }
        }
    }
    return true;
}

std::shared_ptr<AnimationSet> ReadChecked(const json& document, const std::string& name, const std::string& file,
                                          std::string& error, const IncludeLoader& includes) {
    Reader r(file, error);
    if (!document.is_object()) {
        r.Fail("(document)", "expected a JSON object");
        return nullptr;
    }
    // Checks the original document, before the merge drops its "include" list.
    if (!r.Keys(document, "(document)", {"include", "parameters", "clips", "layers"})) return nullptr;
    json merged;
    if (!MergeIncludes(r, document, merged, includes)) return nullptr;
    auto set = std::make_shared<AnimationSet>();
    set->setName = name;
    set->source = file;
    // The || chain runs left to right and stops at the first failure. Layers must come last,
    // because their states and conditions resolve names against the parameters and clips already
    // in the set.
    if (!ReadParameters(r, merged, *set) || !ReadClips(r, merged, *set) || !ReadLayers(r, merged, *set)) return nullptr;
    return set;
}

} // namespace

// The public entry: it keeps JSON exceptions from reaching the caller, who sees a set or null with
// `error` filled.
std::shared_ptr<AnimationSet> ReadAnimationSet(const json& document, const std::string& name, const std::string& file,
                                               std::string& error, const IncludeLoader& includes) {
    // The reader checks each field's type; this catches what a check missed, as a message.
    try {
        return ReadChecked(document, name, file, error, includes);
    } catch (const json::exception& e) {
        error = JsonFaultMessage(file, e);
        return nullptr;
    }
}

} // namespace engine
