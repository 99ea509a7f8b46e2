/*
 * Plays an animation set on the bones below a game object. Setters and Play change parameters and
 * per-layer states; the animation system then calls Evaluate, which advances each layer, blends
 * the sampled clips into one pose, writes it to the bones and finally runs IK handlers and
 * look-at. Sync ties the runtime arrays to the current controller and is called at each entry
 * point that needs them, as the controller can be replaced at any time. Bones are bound to slots
 * lazily, when Evaluate finds the controller or its revision changed.
 */
#include "platform/animation/Animator.hpp"

#include "platform/animation/AnimationSystem.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefetch.hpp"
#include "platform/core/World.hpp"
#include "platform/math/Mathf.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace engine {

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("runtimeAnimatorController", &Animator::runtimeAnimatorController);
    t.Field("speed", &Animator::speed);
    t.Field("headBone", &Animator::headBone);
    t.Field("neckBone", &Animator::neckBone);
    t.Field("bodyBone", &Animator::bodyBone);
    // For callback lists and animation events bound in content.
    t.Method("SetTrigger", &Animator::SetTriggerNamed);
    // The "...Named" wrappers are bound because ResetTrigger, like SetTrigger and Play, is
    // overloaded for names and hashes, while a wrapper has a single signature.
    t.Method("ResetTrigger", &Animator::ResetTriggerNamed);
    t.Method("Play", &Animator::PlayNamed);
    t.Method("SetSpeed", &Animator::SetSpeed);
}

// --- lifecycle ----------------------------------------------------------------------------

void Animator::OnEnable() {
    // The flag keeps registration paired: OnDestroy calls OnDisable again, and the second call
    // then does nothing.
    if (!registered_) {
        world().System<AnimationSystem>().Register(*this);
        registered_ = true;
    }
}

void Animator::OnDisable() {
    if (registered_) {
        // Uses GetSystem and checks for null, so that disabling works in a world whose animation
        // system is absent.
        if (auto* s = world().GetSystem<AnimationSystem>()) s->Unregister(*this);
        registered_ = false;
    }
}

void Animator::OnDestroy() { OnDisable(); }

// --- controller and runtime state ---------------------------------------------------------

bool Animator::SetController(const std::string& setName) {
    std::string error;
    auto set = AnimationLibrary::Global().Load(setName, &error);
    // A failed load leaves the present controller in place, so the animator goes on with what it
    // had.
    if (!set) {
        Log::Error(Concat("Animator on '", gameObject().name, "': ", error));
        return false;
    }
    runtimeAnimatorController = set;
    return true;
}

// Rebuilds the parameter values and layer states when the controller is a different object from
// the one last seen, and returns whether there is one. Changing the controller therefore resets
// parameters, weights and playing states to the set's defaults. It is const, so getters can call
// it too.
bool Animator::Sync() const {
    if (runtimeAnimatorController != synced_) {
        synced_ = runtimeAnimatorController;
        floats_.clear();
        bools_.clear();
        layers_.clear();
        if (synced_) {
            const AnimationSet& set = synced_->set();
            for (const AnimatorParameter& p : set.parameters) {
                // Both arrays get an entry for each parameter whatever its type, so one parameter
                // index fits either. Triggers live in bools_ and start false.
                floats_.push_back(p.defaultFloat);
                bools_.push_back(p.type == ParameterType::Bool && p.defaultBool);
            }
            for (size_t i = 0; i < set.layers.size(); ++i) {
                LayerState l;
                l.state = set.layers[i].defaultState;
                // The base layer has full weight from the start, whatever the set says;
                // SetLayerWeight and ComposePose hold to the same rule.
                l.weight = i == 0 ? 1.0f : set.layers[i].defaultWeight;
                layers_.push_back(l);
            }
        }
    }
    return synced_ != nullptr;
}

void Animator::Warn(const std::string& key, const std::string& text) const {
    // emplace succeeds only the first time a key is seen, so a call repeated each frame logs once.
    if (warned_.emplace(key, true).second) Log::Warning(Concat("Animator on '", gameObject().name, "': ", text));
}

// Gives the index into floats_ and bools_, or -1 after a warning when there is no set, no such
// name, or another type. Callers treat -1 as "do nothing", so a wrong name never stops the game.
int Animator::ParameterIndex(std::string_view name, ParameterType type, const char* what) const {
    if (!Sync()) {
        Warn("(no set)", "has no animation set to take parameters");
        return -1;
    }
    const AnimationSet& set = synced_->set();
    int i = set.FindParameter(name);
    if (i < 0 || set.parameters[static_cast<size_t>(i)].type != type) {
        Warn(Concat(what, ":", name), Concat("set '", set.name(), "' has no ", what, " parameter '", name, "'"));
        return -1;
    }
    return i;
}

int Animator::ParameterIndex(int hash, ParameterType type, const char* what) const {
    if (!Sync()) {
        Warn("(no set)", "has no animation set to take parameters");
        return -1;
    }
    const AnimationSet& set = synced_->set();
    // The type is part of the match, so a parameter of another type with the same hash is passed
    // over.
    for (size_t i = 0; i < set.parameters.size(); ++i)
        if (set.parameters[i].nameHash == hash && set.parameters[i].type == type) return static_cast<int>(i);
    Warn(Concat(what, "#", hash), Concat("set '", set.name(), "' has no ", what, " parameter with hash ", hash));
    return -1;
}

void Animator::SetFloat(std::string_view name, float value) {
    int i = ParameterIndex(name, ParameterType::Float, "float");
    // A NaN or infinity is dropped and the old value stays. A NaN blend value would fail each
    // threshold comparison, and the blend tree would sample nothing.
    if (i >= 0 && std::isfinite(value)) floats_[static_cast<size_t>(i)] = value;
}
void Animator::SetFloat(int hash, float value) {
    int i = ParameterIndex(hash, ParameterType::Float, "float");
    if (i >= 0 && std::isfinite(value)) floats_[static_cast<size_t>(i)] = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = ParameterIndex(name, ParameterType::Float, "float");
    return i >= 0 ? floats_[static_cast<size_t>(i)] : 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
    int i = ParameterIndex(name, ParameterType::Bool, "bool");
    if (i >= 0) bools_[static_cast<size_t>(i)] = value;
}
void Animator::SetBool(int hash, bool value) {
    int i = ParameterIndex(hash, ParameterType::Bool, "bool");
    if (i >= 0) bools_[static_cast<size_t>(i)] = value;
}
bool Animator::GetBool(std::string_view name) const {
    int i = ParameterIndex(name, ParameterType::Bool, "bool");
    return i >= 0 && bools_[static_cast<size_t>(i)];
}
void Animator::SetTrigger(std::string_view name) {
    int i = ParameterIndex(name, ParameterType::Trigger, "trigger");
    // The trigger stays set until a transition that tests it fires or ResetTrigger clears it, so
    // it can wait several frames.
    if (i >= 0) bools_[static_cast<size_t>(i)] = true;
}
void Animator::SetTrigger(int hash) {
    int i = ParameterIndex(hash, ParameterType::Trigger, "trigger");
    if (i >= 0) bools_[static_cast<size_t>(i)] = true;
}
void Animator::ResetTrigger(std::string_view name) {
    int i = ParameterIndex(name, ParameterType::Trigger, "trigger");
    if (i >= 0) bools_[static_cast<size_t>(i)] = false;
}
void Animator::ResetTrigger(int hash) {
    int i = ParameterIndex(hash, ParameterType::Trigger, "trigger");
    if (i >= 0) bools_[static_cast<size_t>(i)] = false;
}
bool Animator::GetTrigger(std::string_view name) const {
    int i = ParameterIndex(name, ParameterType::Trigger, "trigger");
    return i >= 0 && bools_[static_cast<size_t>(i)];
}

int Animator::layerCount() const { return Sync() ? static_cast<int>(layers_.size()) : 0; }

int Animator::GetLayerIndex(std::string_view layerName) const { return Sync() ? synced_->set().FindLayer(layerName) : -1; }

float Animator::GetLayerWeight(int layer) const {
    if (!Sync() || layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
    return layers_[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!Sync() || layer < 0 || layer >= static_cast<int>(layers_.size())) {
        Warn(Concat("layer:", layer), Concat("has no layer ", layer));
        return;
    }
    // The base layer's weight is fixed at 1, so the request is ignored without a warning.
    if (layer == 0 || !std::isfinite(weight)) return;
    layers_[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

// Accepts "State" or "Layer.State" and passes the hash on to the other overload.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!Sync()) {
        Warn("(no set)", "has no animation set to play");
        return;
    }
    // "Layer.State" names the layer too.
    const AnimationSet& set = synced_->set();
    // The name is split only when no layer was given. If the part before the dot is no layer, or
    // that layer lacks the state, the whole text is tried as a state name, so names that contain
    // dots still work.
    if (size_t dot = stateName.find('.'); dot != std::string_view::npos && layer < 0) {
        int l = set.FindLayer(stateName.substr(0, dot));
        if (l >= 0 && set.layers[static_cast<size_t>(l)].FindState(stateName.substr(dot + 1)) >= 0) {
            Play(AnimatorHash(stateName.substr(dot + 1)), l, normalizedTime);
            return;
        }
    }
    Play(AnimatorHash(stateName), layer, normalizedTime);
}

// Jumps to a state at once, with no crossfade. A negative layer means the first layer that has a
// state with this hash.
void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    if (!Sync()) {
        Warn("(no set)", "has no animation set to play");
        return;
    }
    const AnimationSet& set = synced_->set();
    int state = -1;
    // Hash 0 means the state now playing: it is restarted at normalizedTime, on layer 0 if none
    // was given.
    if (stateNameHash == 0) {
        if (layer < 0) layer = 0;
        if (layer >= static_cast<int>(layers_.size())) return;
        state = layers_[static_cast<size_t>(layer)].state;
    } else if (layer >= 0) {
        if (layer < static_cast<int>(set.layers.size()))
            state = set.layers[static_cast<size_t>(layer)].FindStateByHash(stateNameHash);
    } else {
        for (size_t l = 0; l < set.layers.size() && state < 0; ++l) {
            state = set.layers[l].FindStateByHash(stateNameHash);
            if (state >= 0) layer = static_cast<int>(l);
        }
    }
    // An unknown hash and a layer past the end both arrive here. `layer` is still negative if the
    // search over the layers found nothing, and the message then leaves it out.
    if (state < 0 || layer >= static_cast<int>(layers_.size())) {
        Warn(Concat("play:", stateNameHash, ":", layer), Concat("set '", set.name(), "' has no state with hash ", stateNameHash,
                                                                layer >= 0 ? Concat(" on layer ", layer) : std::string()));
        return;
    }
    LayerState& l = layers_[static_cast<size_t>(layer)];
    l.state = state;
    l.time = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    // Dropping the previous state ends a crossfade in progress, so the new state shows at full
    // strength in the next pose.
    l.previous = -1;
    l.fade = l.fadeDuration = 0;
}

// During a crossfade this describes the state being faded to, because AdvanceLayer makes it
// current as soon as the transition fires.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!Sync() || layer < 0 || layer >= static_cast<int>(layers_.size())) return info;
    const LayerState& l = layers_[static_cast<size_t>(layer)];
    const AnimatorState& s = synced_->set().layers[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)];
    info.nameHash = s.nameHash;
    // Counts whole passes as well and is not wrapped: 2.5 means halfway through the third pass.
    info.normalizedTime = l.time;
    info.length = StateLength(s);
    // A blend tree counts as looping if its first motion does; an empty state does not loop.
    info.loop = s.clip >= 0 ? synced_->clip(s.clip)->loop : !s.motions.empty() && synced_->clip(s.motions.front().clip)->loop;
    return info;
}

bool Animator::IsInTransition(int layer) const {
    if (!Sync() || layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
    return layers_[static_cast<size_t>(layer)].previous >= 0;
}

// The values stay in force until the next call, and ApplyLookAt uses them at the end of each
// Evaluate.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float clampWeight) {
    look_.weight = std::isfinite(weight) ? Mathf::Clamp01(weight) : 0.0f;
    look_.body = std::isfinite(bodyWeight) ? Mathf::Clamp01(bodyWeight) : 0.0f;
    look_.head = std::isfinite(headWeight) ? Mathf::Clamp01(headWeight) : 0.0f;
    // The fallback of 0.5 allows a turn of up to 90 degrees, see ApplyLookAt.
    look_.clamp = std::isfinite(clampWeight) ? Mathf::Clamp01(clampWeight) : 0.5f;
}

void Animator::SetLookAtPosition(Vec3 p) {
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) look_.position = p;
}

// --- binding ------------------------------------------------------------------------------

Transform* Animator::FindBone(std::string_view boneName) const {
    // The name "." lets a curve move the animator's own object.
    if (boneName == ".") return &transform();
    return transform().FindDeep(boneName);
}

// Makes the next Evaluate look the bones up again. The remembered rest poses in rests_ are kept on
// purpose: by now the bones hold an animated pose, which must not be taken for rest.
void Animator::Rebind() {
    slotsFor_ = nullptr;
    slotsHolder_.reset();
}

void Animator::AddSlot(Transform& bone) {
    // The first pose the animator ever met a bone in is its rest pose.
    Rest* rest = nullptr;
    for (Rest& r : rests_)
        if (r.bone.get() == &bone) rest = &r;
    if (!rest) {
        // Reached only for a bone not met before. Later rebuilds reuse this entry, so offsets and
        // uncovered rotations stay relative to the same pose.
        rests_.push_back({Ref<Transform>(&bone), bone.localRotation(), bone.localPosition()});
        rest = &rests_.back();
    }
    Slot s;
    s.bone = &bone;
    s.restRotation = rest->rotation;
    slots_.push_back(s);
    // slotLinks_ runs parallel to slots_, with the same index for the same bone. It holds the
    // checked reference, while the slot keeps a raw pointer for the write loop.
    slotLinks_.push_back({Ref<Transform>(&bone), rest->position});
}

// Gives each distinct bone one slot and records, per clip, which slot each curve drives. Sampling
// can then go from curve to slot by index, with no name lookups per frame.
void Animator::BuildSlots() {
    const RuntimeAnimatorController& c = *synced_;
    slotsFor_ = synced_.get();
    // Held so that the controller slotsFor_ points to stays alive; otherwise a new controller at
    // the same address could pass as already bound.
    slotsHolder_ = synced_;
    slotsRevision_ = c.revision();
    slots_.clear();
    slotLinks_.clear();
    // A stamp that differs from any ordinary change count, so the next ComposePose fills in the
    // `live` flags of the new slots.
    liveStamp_ = ~uint64_t{0};
    clipSlots_.clear();

    std::unordered_map<std::string, int> byName;
    std::string missing;
    const AnimationSet& set = c.set();
    for (size_t ci = 0; ci < set.clips.size(); ++ci) {
        const AnimationClip& clip = *c.clip(static_cast<int>(ci));
        std::vector<int> map;
        map.reserve(clip.curves.size());
        for (const BoneCurve& curve : clip.curves) {
            auto it = byName.find(curve.bone);
            int slot;
            if (it != byName.end()) {
                slot = it->second;
            } else {
                Transform* bone = FindBone(curve.bone);
                if (!bone) {
                    slot = -1;
                    // The list is cut off once it passes 200 characters, so a set made for another
                    // skeleton does not flood the log.
                    if (missing.size() < 200) missing += (missing.empty() ? "" : ", ") + curve.bone;
                } else {
                    slot = static_cast<int>(slots_.size());
                    AddSlot(*bone);
                }
                // Missing bones are remembered too, as -1, so the hierarchy is searched once per
                // name and the warning lists a name once.
                byName.emplace(curve.bone, slot);
            }
            if (slot >= 0) {
                // The flags gather over all clips. A bone that no clip moves keeps whatever
                // position other code gives it, because ComposePose writes only what is flagged.
                slots_[static_cast<size_t>(slot)].rotates |= !curve.rotation.empty();
                slots_[static_cast<size_t>(slot)].moves |= !curve.offset.empty();
            }
            map.push_back(slot);
        }
        clipSlots_.push_back(std::move(map));
    }
    // The look-at bones are rewritten every frame, so its turn never outlives the frame.
    for (const std::string* name : {&headBone, &neckBone, &bodyBone}) {
        if (byName.count(*name)) {
            // Look-at multiplies its turn onto the bone's rotation. If the bone were not reset
            // each frame, the turns would pile up and the head would keep spinning.
            if (int slot = byName[*name]; slot >= 0) slots_[static_cast<size_t>(slot)].rotates = true;
            continue;
        }
        Transform* bone = FindBone(*name);
        if (!bone) continue;
        byName.emplace(*name, static_cast<int>(slots_.size()));
        AddSlot(*bone);
        slots_.back().rotates = true;
    }
    if (!missing.empty())
        Warn(Concat("bones:", set.name()), Concat("set '", set.name(), "' animates bones that are not below it: ", missing));

    // Look-at bones, and which way the face points in the head's own frame at rest.
    head_ = FindBone(headBone);
    neck_ = FindBone(neckBone);
    body_ = FindBone(bodyBone);
    if (Transform* head = head_.get()) {
        // Multiplies the rest rotations from the head up to, but not including, the animator's own
        // transform. That gives the head's rotation relative to the animator at rest.
        Quat restInRoot = Quat::Identity();
        for (Transform* t = head; t && t != &transform(); t = t->parent()) {
            Quat local = t->localRotation();
            // Bones already animated by an earlier binding no longer stand at rest, so the
            // remembered rotation replaces the current one.
            for (const Rest& r : rests_)
                if (r.bone.get() == t) local = r.rotation;
            restInRoot = local * restInRoot;
        }
        // Brings the animator's forward axis into the head's frame. Multiplying the head's world
        // rotation by it later tells where the face points.
        headForwardLocal_ = restInRoot.Inverse() * Vec3::Forward();
    }
}

// --- evaluation ---------------------------------------------------------------------------

float Animator::StateLength(const AnimatorState& s) const {
    // The length in seconds, which turns time passed into normalized time. It is never zero, since
    // the reader demands clip lengths above 0.
    if (s.clip >= 0) return synced_->clip(s.clip)->length;
    // An empty state counts as one second long, so its normalized time runs in seconds and an
    // exitTime on it still works.
    if (s.motions.empty()) return 1.0f;
    // A blend tree lasts as long as its motions, weighted as they blend.
    float v = floats_[static_cast<size_t>(s.blendParameter)];
    const auto& m = s.motions;
    if (v <= m.front().threshold) return synced_->clip(m.front().clip)->length;
    if (v >= m.back().threshold) return synced_->clip(m.back().clip)->length;
    for (size_t i = 0; i + 1 < m.size(); ++i)
        if (v < m[i + 1].threshold) {
            // With thresholds 0 and 1, clip lengths 2 and 4 and a value of 0.25, u is 0.25 and the
            // length 2.5 seconds.
            float u = (v - m[i].threshold) / (m[i + 1].threshold - m[i].threshold);
            return Mathf::LerpUnclamped(synced_->clip(m[i].clip)->length, synced_->clip(m[i + 1].clip)->length, u);
        }
    return 1.0f;
}

// The conditions are joined by "and", so an empty list holds. Such a transition is governed by its
// exitTime alone.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const TransitionCondition& c : t.conditions) {
        size_t p = static_cast<size_t>(c.parameter);
        switch (c.mode) {
        case ConditionMode::If:
            if (!bools_[p]) return false;
            break;
        case ConditionMode::IfNot:
            if (bools_[p]) return false;
            break;
        case ConditionMode::Greater:
            if (!(floats_[p] > c.threshold)) return false;
            break;
        case ConditionMode::Less:
            if (!(floats_[p] < c.threshold)) return false;
            break;
        }
    }
    return true;
}

// Moves the layer's time and crossfade forward, then fires at most one transition. Time comes
// first, so a transition sees this frame's values and the state it enters starts at exactly 0.
void Animator::AdvanceLayer(size_t li, float dt) {
    const AnimatorLayer& layer = synced_->set().layers[li];
    LayerState& l = layers_[li];
    const AnimatorState& cur = layer.states[static_cast<size_t>(l.state)];
    // Time is normalized: with a 4 second clip at speed 1, a step of 0.02 seconds adds 0.005. It
    // is not wrapped here, because exit times compare against the running total.
    l.time += dt * cur.speed / StateLength(cur);
    if (l.previous >= 0) {
        const AnimatorState& prev = layer.states[static_cast<size_t>(l.previous)];
        // The state being left keeps playing while it fades out, so the motion does not freeze.
        l.previousTime += dt * prev.speed / StateLength(prev);
        l.fade += dt;
        if (l.fade >= l.fadeDuration) l.previous = -1;
    }
    // Any-state transitions first, then the current state's own; at most one per frame.
    for (int pass = 0; pass < 2; ++pass)
        for (const AnimatorTransition& t : layer.transitions) {
            // An any-state transition to the state already playing is skipped unless toSelf is
            // set; otherwise a bool that stays true would restart the state each frame.
            bool fromHere = pass == 0 ? t.from < 0 && (t.to != l.state || t.toSelf) : t.from == l.state;
            if (!fromHere) continue;
            // An exitTime of 0.9 on a 4 second clip at speed 1 is reached after 3.6 seconds. Once
            // passed it stays passed, in later loops too.
            if (t.exitTime >= 0 && l.time < t.exitTime) continue;
            if (!ConditionsHold(t)) continue;
            // Triggers are used up only when a transition really fires. All layers share the
            // parameters and advance in order, so a later layer no longer sees a trigger that an
            // earlier one used this frame.
            for (const TransitionCondition& c : t.conditions)
                if (synced_->set().parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Trigger)
                    bools_[static_cast<size_t>(c.parameter)] = false;
            if (t.duration > 0) {
                // If a crossfade was still running, its older state is dropped here: a layer
                // blends two states at most.
                l.previous = l.state;
                l.previousTime = l.time;
                l.fade = 0;
                l.fadeDuration = t.duration;
            } else {
                l.previous = -1;
            }
            l.state = t.to;
            l.time = 0;
            return;
        }
}

// The pose being composed, per slot: the result so far and the current layer's samples. One
// line per slot, in one buffer every animator reuses, so composing stays in the closest cache
// instead of visiting a buffer of each animator's own every frame.
struct Animator::SlotPose {
    // `rotation` and `offset` collect the result over the layers done so far. The "layer" fields
    // hold the samples of the layer in progress, and the covers are the summed weights of the
    // clips that had keys for this bone.
    Quat rotation;
    Quat layerRotation;
    Vec3 offset;
    Vec3 layerOffset;
    float layerCover;
    float layerOffsetCover;
};

std::span<Animator::SlotPose> Animator::PoseScratch(size_t slots) {
    static thread_local std::vector<SlotPose> scratch;
    // The buffer only grows and still holds the last animator's values, so ComposePose must set
    // the fields before reading them. The span is valid until the next call on this thread asks
    // for more.
    if (scratch.size() < slots) scratch.resize(slots);
    return {scratch.data(), slots};
}

// Adds a state's clips to the layer samples in `pose`, with `weight` as the state's share in the
// crossfade. It may run twice per layer, once for each state, and both runs add up in the same
// fields.
void Animator::SampleState(const AnimatorState& s, float time, float weight, SlotPose* pose) {
    if (weight <= 0 || s.isEmpty()) return;
    auto sampleClip = [&](int clipIndex, float w) {
        if (w <= 0) return;
        const AnimationClip& clip = *synced_->clip(clipIndex);
        const std::vector<int>& map = clipSlots_[static_cast<size_t>(clipIndex)];
        // Motions of a blend tree all get the same normalized time, so walk and run cycles of
        // different lengths stay in step.
        float t = clip.TimeAt(time);
        for (size_t i = 0; i < clip.curves.size(); ++i) {
            int slot = map[i];
            if (slot < 0) continue;
            size_t k = static_cast<size_t>(slot);
            Quat q;
            SlotPose& p = pose[k];
            if (clip.SampleRotation(clip.curves[i], t, q)) {
                float cover = p.layerCover;
                // A running weighted mean of rotations. The first sample is taken as it is; one of
                // weight 0.7 after a cover of 0.3 pulls by 0.7 / 1.0. Bones that only one clip
                // animates end with a cover below 1.
                p.layerRotation = cover <= 0 ? q : Quat::SlerpUnclamped(p.layerRotation, q, w / (cover + w));
                p.layerCover = cover + w;
            }
            Vec3 o;
            if (clip.SampleOffset(clip.curves[i], t, o)) {
                // Offsets are stored as a weighted sum; ComposePose divides by the cover where it
                // needs a mean.
                p.layerOffset += o * w;
                p.layerOffsetCover += w;
            }
        }
    };
    if (s.clip >= 0) {
        sampleClip(s.clip, weight);
        return;
    }
    const auto& m = s.motions;
    float v = floats_[static_cast<size_t>(s.blendParameter)];
    // Outside the range of thresholds the nearest end motion plays alone, so the value is never
    // extrapolated.
    if (v <= m.front().threshold) return sampleClip(m.front().clip, weight);
    if (v >= m.back().threshold) return sampleClip(m.back().clip, weight);
    for (size_t i = 0; i + 1 < m.size(); ++i)
        if (v < m[i + 1].threshold) {
            float u = (v - m[i].threshold) / (m[i + 1].threshold - m[i].threshold);
            // With thresholds 0 and 1, a value of 0.25 and weight 0.8, the first motion gets 0.6
            // and the second 0.2, which add up to the weight passed in.
            sampleClip(m[i].clip, weight * (1 - u));
            sampleClip(m[i + 1].clip, weight * u);
            return;
        }
}

// Starts from the rest pose, lays each layer over the result of the ones before it, and writes the
// bones last. Nothing is read back from the bones, so one frame's pose does not leak into the
// next.
void Animator::ComposePose() {
    const AnimationSet& set = synced_->set();
    std::span<SlotPose> pose = PoseScratch(slots_.size());
    // The bones are written at the end; asking for them now lets them arrive while the clips
    // are sampled.
    for (const Slot& slot : slots_) PrefetchForWrite(slot.bone, 2);
    for (size_t k = 0; k < slots_.size(); ++k) {
        pose[k].rotation = slots_[k].restRotation;
        pose[k].offset = Vec3::Zero();
    }
    for (size_t li = 0; li < layers_.size(); ++li) {
        const LayerState& l = layers_[li];
        const AnimatorLayer& layer = set.layers[li];
        float w = li == 0 ? 1.0f : l.weight;
        if (w <= 0) continue;
        // The crossfade's progress: 0.05 seconds into a fade of 0.2 gives 0.25 to the current
        // state and 0.75 to the previous one. On the frame a transition fires it is 0, so only the
        // old state shows.
        float f = l.previous >= 0 && l.fadeDuration > 0 ? Mathf::Clamp01(l.fade / l.fadeDuration) : 1.0f;
        const AnimatorState& current = layer.states[static_cast<size_t>(l.state)];
        const AnimatorState* previous = l.previous >= 0 ? &layer.states[static_cast<size_t>(l.previous)] : nullptr;
        // An overlay resting in an empty state (no gesture, no hit) leaves the pose as it is.
        bool samplesCurrent = f > 0 && !current.isEmpty();
        bool samplesPrevious = previous && 1 - f > 0 && !previous->isEmpty();
        if (!samplesCurrent && !samplesPrevious) continue;
        for (SlotPose& p : pose) {
            // layerRotation needs no reset: with a cover of 0, the first sample overwrites it.
            p.layerCover = 0;
            p.layerOffset = Vec3::Zero();
            p.layerOffsetCover = 0;
        }
        if (previous) SampleState(*previous, l.previousTime, 1 - f, pose.data());
        SampleState(current, l.time, f, pose.data());

        for (SlotPose& p : pose) {
            // The cover falls below 1 when one of two crossfading states is empty or has no keys
            // for this bone. The layer then counts for less and the pose below shows through. The
            // cap removes rounding above 1.
            float cover = std::min(1.0f, p.layerCover);
            if (cover > 0) {
                // An overlay of weight 0.5 that has faded in by 0.4 from an empty state replaces
                // 0.2 of the rotation below.
                float a = w * cover;
                if (layer.blending == LayerBlending::Override)
                    p.rotation = a >= 1 ? p.layerRotation : Quat::Slerp(p.rotation, p.layerRotation, a);
                else p.rotation = p.rotation * (a >= 1 ? p.layerRotation : Quat::Slerp(Quat::Identity(), p.layerRotation, a));
            }
            float oc = p.layerOffsetCover;
            if (oc > 0) {
                if (layer.blending == LayerBlending::Override) {
                    // Divides the cover out to get the true mean, then applies it again as blend
                    // strength. Offsets of 2 and 4 at weights 0.25 and 0.75 sum to 3.5, and with a
                    // cover of 1 the mean is 3.5 as well.
                    Vec3 mean = p.layerOffset / oc;
                    p.offset = Vec3::Lerp(p.offset, mean, w * std::min(1.0f, oc));
                } else {
                    // The sum already contains the crossfade weights, so only the layer's weight
                    // is left to apply.
                    p.offset += p.layerOffset * w;
                }
            }
        }
    }
    // Which bones are alive changes only when something is destroyed (or made, moved, switched):
    // while nothing was, the answer of the last check stands, and the write loop below reads
    // no liveness entry per bone.
    if (liveStamp_ != GameObject::HierarchyChangeCount()) {
        liveStamp_ = GameObject::HierarchyChangeCount();
        for (size_t k = 0; k < slots_.size(); ++k) slots_[k].live = slotLinks_[k].bone.get() != nullptr;
    }
    // A bone already in its pose is not written: every write re-dirties the bones below it.
    for (size_t k = 0; k < slots_.size(); ++k) {
        // The raw pointer may dangle once its bone is destroyed, so it must not be touched unless
        // the flag is set.
        if (!slots_[k].live) continue;
        Transform* bone = slots_[k].bone;
        if (slots_[k].rotates) {
            // Blending can move the quaternion off unit length, so it is normalized before the
            // comparison and the write.
            Quat q = pose[k].rotation.Normalized();
            if (!(bone->localRotation() == q)) bone->SetLocalRotation(q);
        }
        if (slots_[k].moves) {
            // Offset keys are relative to the rest position, so an offset of zero puts the bone
            // back at rest.
            Vec3 p = slotLinks_[k].restPosition + pose[k].offset;
            if (!(bone->localPosition() == p)) bone->SetLocalPosition(p);
        }
    }
}

// The work of one frame, in a fixed order: states advance, the pose is written, and then IK and
// look-at adjust the finished pose.
void Animator::Evaluate(float deltaTime) {
    if (!Sync()) return;
    // The revision catches a controller whose content changed while the object stayed the same.
    if (slotsFor_ != synced_.get() || slotsRevision_ != synced_->revision()) BuildSlots();
    // A negative product becomes 0, so a negative animator speed holds the pose and does not play
    // backwards. Transitions are still checked when the step is 0.
    float dt = std::isfinite(deltaTime) && std::isfinite(speed) ? std::max(0.0f, deltaTime * speed) : 0.0f;
    for (size_t li = 0; li < layers_.size(); ++li) AdvanceLayer(li, dt);
    ComposePose();
    RunIK();
}

void Animator::RunIK() {
    // The dynamic_cast over the components is repeated only when the component change count has
    // moved, not each frame.
    if (ikCandidatesSeen_ != GameObject::ComponentChangeCount()) {
        ikCandidatesSeen_ = GameObject::ComponentChangeCount();
        ikCandidates_.clear();
        for (const auto& c : gameObject().components())
            if (c.get() != this && dynamic_cast<AnimatorIKHandler*>(c.get())) ikCandidates_.emplace_back(c.get());
    }
    // Handlers may switch components or objects; collect first, then call the live ones.
    ikHandlers_.clear();
    for (const Ref<Component>& c : ikCandidates_)
        if (Component* live = c.get(); live && live->enabled()) ikHandlers_.push_back(c);
    // Checked again just before the call, because a handler that ran earlier in this loop may have
    // disabled or destroyed this one.
    for (const Ref<Component>& c : ikHandlers_)
        if (Component* live = c.get(); live && live->enabled()) dynamic_cast<AnimatorIKHandler*>(live)->OnAnimatorIK(0);
    // Runs after the handlers, so a look-at target or weight they set takes effect in the same
    // frame.
    ApplyLookAt();
}

// Turns body, neck and head in that order towards the target. Turning the body also moves the
// head, so each step measures anew how far the face still has to go.
void Animator::ApplyLookAt() {
    if (look_.weight <= 0) return;
    Transform* head = head_.get();
    if (!head) return;
    // A clamp of 0 allows 180 degrees, 0.5 allows 90, and 1 allows no turn at all.
    const float maxAngle = 180.0f * (1.0f - look_.clamp);
    // Taken before any bone is turned, so the limit is measured from the animated pose and not
    // from a face that is already partly turned.
    const Vec3 animatedFace = head->rotation() * headForwardLocal_;
    // Aim at the target, but no further from the animated face direction than the clamp allows.
    auto aim = [&]() -> Vec3 {
        Vec3 toTarget = look_.position - head->position();
        // A target practically inside the head gives no usable direction, so the face stays as
        // animated.
        if (toTarget.LengthSquared() < 1e-8f) return animatedFace;
        Vec3 want = toTarget.Normalized();
        float angle = std::acos(Mathf::Clamp(Vec3::Dot(animatedFace, want), -1.0f, 1.0f)) * Mathf::Rad2Deg;
        // Cuts the turn down to the limit: for a target 120 degrees away and a limit of 90, it
        // goes 0.75 of the way. The second test avoids dividing by a tiny angle.
        if (angle > maxAngle && angle > 1e-3f)
            want = Quat::Slerp(Quat::Identity(), Quat::FromToRotation(animatedFace, want), maxAngle / angle) * animatedFace;
        return want;
    };
    // The body takes its share first, then the neck half of what is left, the head the rest.
    struct Part {
        Transform* bone;
        float share;
    } parts[] = {{body_.get(), 0.4f * look_.body}, {neck_.get(), 0.5f * look_.head}, {head, look_.head}};
    // With all weights at 1 and a target 60 degrees away, the body takes about 24 degrees, the
    // neck half of the remaining 36, and the head the last 18.
    for (const Part& p : parts) {
        if (!p.bone || p.share <= 0) continue;
        Vec3 now = head->rotation() * headForwardLocal_;
        Quat turn = Quat::Slerp(Quat::Identity(), Quat::FromToRotation(now, aim()), p.share * look_.weight);
        // The turn is in world space, so it is multiplied on the left of the bone's world rotation
        // and swings everything below that bone with it.
        p.bone->SetRotation(turn * p.bone->rotation());
    }
}

// The explicit string_view picks the overload that looks the parameter up by name.
void Animator::SetTriggerNamed(const std::string& name) { SetTrigger(std::string_view(name)); }
void Animator::ResetTriggerNamed(const std::string& name) { ResetTrigger(std::string_view(name)); }
// Passes no layer or time, so the defaults declared for Play apply.
void Animator::PlayNamed(const std::string& state) { Play(std::string_view(state)); }
void Animator::SetSpeed(float s) { speed = s; }

} // namespace engine
