#include "platform/physanim/MuscleRig.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefetch.hpp"
#include "platform/core/World.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {

// --- content --------------------------------------------------------------------------------

bool FieldCodec<Muscle>::Read(const nlohmann::json& j, Muscle& out, FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected a muscle object";
        return false;
    }
    Muscle m;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        bool ok = true;
        if (k == "name") {
            std::string name;
            ok = FieldCodec<std::string>::Read(*it, name, ctx);
            m.name = name;
        }
        else if (k == "rigidbody") ok = FieldCodec<Ref<Rigidbody>>::Read(*it, m.rigidbody, ctx);
        else if (k == "joint") ok = FieldCodec<Ref<ConfigurableJoint>>::Read(*it, m.joint, ctx);
        else if (k == "target") ok = FieldCodec<Ref<Transform>>::Read(*it, m.target, ctx);
        else if (k == "props") {
            if (!it->is_object()) {
                ctx.error = "props: expected an object";
                return false;
            }
            for (auto p = it->begin(); p != it->end(); ++p) {
                float* f = p.key() == "pinWeight"      ? &m.props.pinWeight
                           : p.key() == "muscleWeight" ? &m.props.muscleWeight
                           : p.key() == "muscleDamper" ? &m.props.muscleDamper
                                                       : nullptr;
                if (!f) {
                    ctx.error = "props." + p.key() + ": unknown field (expected pinWeight, muscleWeight, muscleDamper)";
                    return false;
                }
                if (!FieldCodec<float>::Read(*p, *f, ctx)) {
                    ctx.error = "props." + p.key() + ": " + ctx.error;
                    return false;
                }
            }
        } else {
            ctx.error = k + ": unknown field (expected name, rigidbody, joint, target, props)";
            return false;
        }
        if (!ok) {
            ctx.error = k + ": " + ctx.error;
            return false;
        }
    }
    out = std::move(m);
    return true;
}

void FieldCodec<Muscle>::Copy(const Muscle& src, Muscle& dst, const CloneMap& map) {
    dst = Muscle{};
    dst.name = src.name;
    dst.props = src.props;
    FieldCodec<Ref<Rigidbody>>::Copy(src.rigidbody, dst.rigidbody, map);
    FieldCodec<Ref<ConfigurableJoint>>::Copy(src.joint, dst.joint, map);
    FieldCodec<Ref<Transform>>::Copy(src.target, dst.target, map);
}

nlohmann::json FieldCodec<Muscle>::Write(const Muscle& m) {
    return {{"name", m.name.str()},
            {"rigidbody", FieldCodec<Ref<Rigidbody>>::Write(m.rigidbody)},
            {"joint", FieldCodec<Ref<ConfigurableJoint>>::Write(m.joint)},
            {"target", FieldCodec<Ref<Transform>>::Write(m.target)},
            {"props",
             {{"pinWeight", m.props.pinWeight}, {"muscleWeight", m.props.muscleWeight}, {"muscleDamper", m.props.muscleDamper}}}};
}

void MuscleRig::Reflect(TypeBuilder<MuscleRig>& t) {
    t.Field("pinWeight", &MuscleRig::pinWeight);
    t.Field("muscleWeight", &MuscleRig::muscleWeight);
    t.Field("muscleSpring", &MuscleRig::muscleSpring);
    t.Field("muscleDamper", &MuscleRig::muscleDamper);
    t.Field("pinTime", &MuscleRig::pinTime);
    t.Field("internalCollisions", &MuscleRig::internalCollisions);
    t.Field("targetRoot", &MuscleRig::targetRoot);
    t.Field("muscles", &MuscleRig::muscles);
    t.Method("Rebuild", &MuscleRig::Rebuild);
}

// --- set-up ---------------------------------------------------------------------------------

int MuscleRig::MuscleIndex(std::string_view boneName) const {
    for (size_t i = 0; i < muscles.size(); ++i)
        if (muscles[i].name == boneName) return static_cast<int>(i);
    return -1;
}

int MuscleRig::MuscleIndexOf(const Transform& part) const {
    for (const Transform* t = &part; t; t = t->parent())
        for (size_t i = 0; i < muscles.size(); ++i)
            if (Rigidbody* rb = muscles[i].rigidbody.get(); rb && &rb->transform() == t) return static_cast<int>(i);
    return -1;
}

void MuscleRig::Awake() {
    if (muscles.empty()) AutoFill();
    TakeRest();
}

void MuscleRig::Rebuild() {
    muscles.clear();
    AutoFill();
    TakeRest();
}

void MuscleRig::AutoFill() {
    if (!targetRoot) {
        // The animated character is the sibling that carries an animator.
        if (Transform* parent = transform().parent())
            for (Transform* c : parent->children())
                if (c != &transform() && c->gameObject().GetComponent<Animator>()) {
                    targetRoot = c;
                    break;
                }
    }
    for (int i = 0; i < humanoid::kPhysicalBoneCount; ++i) {
        Muscle m;
        m.name = std::string(humanoid::kPhysicalBones[static_cast<size_t>(i)]);
        if (Transform* bone = transform().FindDeep(m.name)) {
            m.rigidbody = bone->gameObject().GetComponent<Rigidbody>();
            m.joint = bone->gameObject().GetComponent<ConfigurableJoint>();
        }
        if (Transform* root = targetRoot.get()) m.target = root->FindDeep(humanoid::TargetBoneOf(i));
        muscles.push_back(std::move(m));
    }
}

const Muscle::Rest& MuscleRig::rest(int muscle) const {
    static const Muscle::Rest kNone;
    return muscle >= 0 && static_cast<size_t>(muscle) < state_.size() ? state_[static_cast<size_t>(muscle)].rest : kNone;
}

void MuscleRig::TakeRest() {
    ready_ = false;
    linksStamp_ = ~uint64_t{0}; // the rest poses decide which muscles are driven
    std::string missing;
    state_.assign(muscles.size(), MuscleState{});
    for (size_t i = 0; i < muscles.size(); ++i) {
        const Muscle& m = muscles[i];
        Muscle::Rest& rest = state_[i].rest;
        if (!m.rigidbody || !m.target) {
            missing += (missing.empty() ? "" : ", ") + (m.name.empty() ? std::string("(unnamed)") : m.name.str());
            continue;
        }
        const Transform& body = m.rigidbody->transform();
        const Transform& target = *m.target;
        rest.targetToBody = target.rotation().Inverse() * body.rotation();
        rest.bodyInTarget = target.InverseTransformPoint(body.position());
        rest.limbMass = m.rigidbody->mass();
        rest.valid = true;
    }
    // Joints: which muscle each hangs from, its axes, and the rest relation of the two bodies.
    for (size_t i = 0; i < muscles.size(); ++i) {
        const Muscle& m = muscles[i];
        Muscle::Rest& rest = state_[i].rest;
        if (!rest.valid) continue;
        ConfigurableJoint* j = m.joint.get();
        if (!j) continue;
        for (size_t p = 0; p < muscles.size(); ++p)
            if (muscles[p].rigidbody.get() == j->connectedBody() && state_[p].rest.valid) rest.parent = static_cast<int>(p);
        Vec3 x = j->axis().Normalized();
        if (x.LengthSquared() < 0.5f) x = Vec3::Right();
        Vec3 y = Vec3::ProjectOnPlane(j->secondaryAxis(), x).Normalized();
        if (y.LengthSquared() < 0.5f)
            y = Vec3::ProjectOnPlane(std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), x).Normalized();
        rest.jointFrame = Quat::FromBasis(x, y, Vec3::Cross(x, y));
        if (rest.parent >= 0) {
            Quat pa = muscles[static_cast<size_t>(rest.parent)].rigidbody->transform().rotation();
            Quat pb = m.rigidbody->transform().rotation();
            rest.driveFrame = rest.jointFrame.Inverse() * (pa.Inverse() * pb).Inverse();
        }
        j->SetRotationDriveMode(RotationDriveMode::Slerp);
    }
    // A joint carries its own body and everything hanging from it.
    for (size_t i = 0; i < muscles.size(); ++i) {
        if (!state_[i].rest.valid) continue;
        float mass = muscles[i].rigidbody->mass();
        for (int p = state_[i].rest.parent; p >= 0; p = state_[static_cast<size_t>(p)].rest.parent) {
            state_[static_cast<size_t>(p)].rest.limbMass += mass;
            if (p == static_cast<int>(i)) break; // a loop in bad content
        }
    }
    if (!missing.empty()) Log::Warning(Concat("MuscleRig on '", gameObject().name, "': no body or no target for ", missing));
    ready_ = true;
    appliedInternalCollisions_ = true;
    ApplyInternalCollisions();
}

void MuscleRig::ApplyInternalCollisions() {
    if (appliedInternalCollisions_ == internalCollisions) return;
    appliedInternalCollisions_ = internalCollisions;
    // Each body's own colliders: those below it whose nearest body is it.
    std::vector<std::vector<Collider*>> parts;
    for (Muscle& m : muscles) {
        parts.emplace_back();
        Rigidbody* rb = m.rigidbody.get();
        if (!rb) continue;
        for (Collider* c : rb->gameObject().GetComponentsInChildren<Collider>(true))
            if (c->gameObject().GetComponentInParent<Rigidbody>() == rb) parts.back().push_back(c);
    }
    for (size_t a = 0; a < parts.size(); ++a)
        for (size_t b = a + 1; b < parts.size(); ++b)
            for (Collider* ca : parts[a])
                for (Collider* cb : parts[b]) Physics::IgnoreCollision(*ca, *cb, !internalCollisions);
}

// --- every physics step -----------------------------------------------------------------------

void MuscleRig::SetMuscleWeights(int muscle, float pin, float muscleW, float damper) {
    if (muscle < 0 || muscle >= muscleCount()) return;
    MuscleProps& p = muscles[static_cast<size_t>(muscle)].props;
    p.pinWeight = pin;
    p.muscleWeight = muscleW;
    p.muscleDamper = damper;
}

void MuscleRig::AddMuscleImpulse(int muscle, Vec3 impulse) {
    if (muscle < 0 || muscle >= muscleCount()) return;
    if (Rigidbody* rb = muscles[static_cast<size_t>(muscle)].rigidbody.get()) rb->AddForce(impulse, ForceMode::Impulse);
}

bool MuscleRig::LinksCurrent() const {
    if (linksStamp_ != GameObject::HierarchyChangeCount() || links_.size() != muscles.size()) return false;
    // The list is content's to change: a reference pointed elsewhere is resolved again.
    for (size_t i = 0; i < muscles.size(); ++i) {
        const Muscle& m = muscles[i];
        const Link& l = links_[i];
        if (m.target.Identity() != l.targetId || m.rigidbody.Identity() != l.bodyId || m.joint.Identity() != l.jointId)
            return false;
    }
    return true;
}

void MuscleRig::ResolveLinks(uint64_t stamp) {
    links_.assign(muscles.size(), Link{});
    for (size_t i = 0; i < muscles.size(); ++i) {
        const Muscle& m = muscles[i];
        Link& l = links_[i];
        l.targetId = m.target.Identity();
        l.bodyId = m.rigidbody.Identity();
        l.jointId = m.joint.Identity();
        Rigidbody* rb = m.rigidbody.get();
        l.posed = state_[i].rest.valid && m.target.get();
        l.drives = l.posed && rb && rb->isActiveAndEnabled();
        // The body's object is active: a joint on it needs only its own switch.
        ConfigurableJoint* j = m.joint.get();
        l.joint = l.drives && j && (&j->gameObject() == &rb->gameObject() ? j->enabled() : j->isActiveAndEnabled());
    }
    linksStamp_ = stamp;
    placesRevision_ = ~uint64_t{0};
}

void MuscleRig::FixedUpdate() {
    if (!ready_) return;
    ApplyInternalCollisions();
    float dt = world().time().fixedDeltaTime;
    if (!(dt > 0)) return;
    if (!physics_) physics_ = world().GetSystem<PhysicsSystem>();
    Vec3 gravity = physics_ ? physics_->gravity() : Vec3{0, -9.81f, 0};
    // Muscles added to the list since set-up have no rest pose and rest.
    if (state_.size() != muscles.size()) state_.resize(muscles.size());
    if (!LinksCurrent()) ResolveLinks(GameObject::HierarchyChangeCount());
    // The bodies are read and pushed through the physics step list, where a ragdoll's bodies
    // lie together, rather than through each rigidbody and its record.
    if (physics_) {
        const uint64_t revision = physics_->stepListRevision();
        if (revision != placesRevision_) {
            for (size_t i = 0; i < links_.size(); ++i)
                links_[i].place = links_[i].drives ? physics_->StepPlace(*links_[i].bodyId) : -1;
            placesRevision_ = revision;
        }
    }
    StepScratch& scratch = Scratch(muscles.size());
    std::vector<TargetPose>& poses = scratch.targets;
    std::vector<BodyState>& bodyStates = scratch.bodies;
    // The targets and bodies lie apart from the rig and from each other: ask for them all now,
    // so the loops below find them arriving rather than wait for each in turn. (Every link is
    // live here: the references' identities are the objects themselves.)
    for (const Link& l : links_) {
        if (l.posed) Prefetch(l.targetId, 2); // a transform's hot part
        if (l.drives && l.place < 0) Prefetch(l.bodyId, 2);
    }
    // Each target's pose once: a muscle's joint also reads its parent's.
    for (size_t i = 0; i < muscles.size(); ++i) {
        const Link& l = links_[i];
        poses[i].valid = l.posed;
        if (l.posed) {
            const Transform* t = l.targetId;
            poses[i].position = t->position();
            poses[i].rotation = t->rotation();
            poses[i].body = poses[i].rotation * state_[i].rest.targetToBody;
        }
    }
    // The bodies in a short loop of their own: their records lie apart from each other and
    // from the rig, and a tight loop lets the processor fetch several at once. Driving or
    // pinning one muscle changes no other body's position or velocity, so reading them all
    // first gives what reading each in turn would.
    for (size_t i = 0; i < muscles.size(); ++i) {
        BodyState& s = bodyStates[i];
        const Link& l = links_[i];
        s.rb = nullptr;
        if (!l.drives) continue;
        Rigidbody* rb = const_cast<Rigidbody*>(l.bodyId);
        s.rb = rb;
        s.joint = l.joint ? const_cast<ConfigurableJoint*>(l.jointId) : nullptr;
        s.place = l.place;
        if (l.place < 0 || !physics_->StepBodyMotion(l.place, placesRevision_, s.position, s.velocity)) {
            s.place = -1;
            s.position = rb->position();
            s.velocity = rb->velocity();
        }
    }
    for (size_t i = 0; i < muscles.size(); ++i) {
        const BodyState& s = bodyStates[i];
        if (!s.rb) continue;
        DriveMuscle(muscles[i], state_[i], s.joint, poses.data(), i);
        PinMuscle(muscles[i], state_[i], s, poses[i], dt, gravity);
    }
}

MuscleRig::StepScratch& MuscleRig::Scratch(size_t muscles) {
    static thread_local StepScratch scratch;
    if (scratch.targets.size() < muscles) {
        scratch.targets.resize(muscles);
        scratch.bodies.resize(muscles);
    }
    return scratch;
}

void MuscleRig::DriveMuscle(const Muscle& m, MuscleState& s, ConfigurableJoint* joint, const TargetPose* poses, size_t index) {
    if (s.rest.parent < 0 || !joint) return;
    const TargetPose& pose = poses[index];
    const TargetPose& parentPose = poses[static_cast<size_t>(s.rest.parent)];
    if (!parentPose.valid) return;
    float weight = Mathf::Clamp01(muscleWeight) * Mathf::Clamp01(m.props.muscleWeight);
    float spring = std::max(0.0f, muscleSpring) * weight * s.rest.limbMass;
    float damper =
        std::max(0.0f, muscleDamper) * Mathf::Clamp01(muscleWeight) * std::max(0.0f, m.props.muscleDamper) * s.rest.limbMass;
    // Settings change rarely; pushing them costs a constraint update, so only on a real change.
    auto differs = [](float a, float b) { return std::fabs(a - b) > 1e-3f * std::max(1.0f, std::fabs(b)); };
    if (differs(spring, s.appliedSpring) || differs(damper, s.appliedDamper)) {
        joint->SetSlerpDrive({spring, damper, FLT_MAX});
        s.appliedSpring = spring;
        s.appliedDamper = damper;
    }
    if (spring <= 0) return;
    // The relation the two bodies would have if each sat on its target bone, as a turn of this
    // body's joint frame away from the rest relation.
    Quat relation = parentPose.body.Inverse() * pose.body;
    Quat target = s.rest.driveFrame * relation * s.rest.jointFrame;
    // A still pose (a standing leg) keeps its target: no constraint update for less than 0.1 degree.
    if (1.0f - std::fabs(Quat::Dot(target, s.appliedTarget)) < 4e-7f) return;
    joint->SetTargetRotation(target);
    s.appliedTarget = target;
}

void MuscleRig::PinMuscle(const Muscle& m, MuscleState& s, const BodyState& body, const TargetPose& target, float dt, Vec3 gravity) {
    Rigidbody& rb = *body.rb;
    Vec3 goal = target.position + target.rotation * s.rest.bodyInTarget;
    Vec3 goalVelocity = s.hasLastTarget ? (goal - s.lastTargetPosition) / dt : Vec3::Zero();
    // A target that jumped (a teleport, a swapped animation) is followed, not chased at speed.
    if (goalVelocity.LengthSquared() > 100.0f) goalVelocity = Vec3::Zero();
    s.lastTargetPosition = goal;
    s.hasLastTarget = true;

    float w = Mathf::Clamp01(pinWeight) * Mathf::Clamp01(m.props.pinWeight);
    if (w <= 0) return; // (a kinematic body ignores the pushes below)
    float tau = std::max(pinTime, dt);
    Vec3 wanted = goalVelocity + (goal - body.position) / tau;
    Vec3 change = (wanted - body.velocity) * w - gravity * (dt * w);
    if (body.place < 0 || !physics_->StepBodyVelocityChange(body.place, placesRevision_, change))
        rb.AddForce(change, ForceMode::VelocityChange);

    if (s.rest.parent < 0 && !m.joint) {
        // The root has no joint to turn it: pin its rotation too.
        Quat rotation;
        Vec3 spinNow;
        const bool listed = body.place >= 0 && physics_->StepBodySpin(body.place, placesRevision_, rotation, spinNow);
        if (!listed) {
            rotation = rb.rotation();
            spinNow = rb.angularVelocity();
        }
        Quat err = target.body * rotation.Inverse();
        if (err.w < 0) err = {-err.x, -err.y, -err.z, -err.w};
        float angle;
        Vec3 axis;
        err.ToAngleAxis(angle, axis);
        Vec3 spin = angle > 1e-3f ? axis.Normalized() * (angle * Mathf::Deg2Rad / tau) : Vec3::Zero();
        Vec3 spinChange = (spin - spinNow) * w;
        if (!listed || !physics_->StepBodySpinChange(body.place, placesRevision_, spinChange))
            rb.AddTorque(spinChange, ForceMode::VelocityChange);
    }
}

void MuscleRig::OnDisable() {
    // A switched-off rig leaves a limp ragdoll.
    for (size_t i = 0; i < muscles.size() && i < state_.size(); ++i)
        if (ConfigurableJoint* j = muscles[i].joint.get(); j && state_[i].appliedSpring != 0) {
            j->SetSlerpDrive({0, 0, FLT_MAX});
            state_[i].appliedSpring = state_[i].appliedDamper = 0;
        }
}

} // namespace engine
