#pragma once
// A particle emitter simulated on the CPU in game time (muzzle flashes, hits, explosions, fire,
// sparks). One loop lasts `duration`; particles come at `rateOverTime` per second plus timed
// bursts, leave the emitter's shape at `startSpeed` and live `startLifetime` seconds.
//
// States: Play() starts (or resumes) it; isPlaying stays true until Stop() or, when not
// looping, until the loop is over and its last particle has died. Stop() ends emission and
// lets live particles finish (or clears them). An object switched off loses its particles; one
// switched on with playOnAwake starts again from the beginning.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/ParticleValues.hpp"
#include "platform/render/RenderList.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { None, Cone, Sphere, Hemisphere, Box, Circle };
enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

template <>
struct EnumNames<ParticleSystemSimulationSpace> {
    static constexpr std::pair<ParticleSystemSimulationSpace, std::string_view> values[] = {
        {ParticleSystemSimulationSpace::Local, "Local"}, {ParticleSystemSimulationSpace::World, "World"}};
};
template <>
struct EnumNames<ParticleSystemShapeType> {
    static constexpr std::pair<ParticleSystemShapeType, std::string_view> values[] = {
        {ParticleSystemShapeType::None, "None"},     {ParticleSystemShapeType::Cone, "Cone"},
        {ParticleSystemShapeType::Sphere, "Sphere"}, {ParticleSystemShapeType::Hemisphere, "Hemisphere"},
        {ParticleSystemShapeType::Box, "Box"},       {ParticleSystemShapeType::Circle, "Circle"}};
};

class ParticleSystem : public Component {
public:
    // --- main ---------------------------------------------------------------------------
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    MinMaxCurve startLifetime{5.0f};
    MinMaxCurve startSpeed{5.0f};
    MinMaxCurve startSize{1.0f};
    MinMaxGradient startColor;
    float gravityModifier = 0; // times the world's gravity (9.81 m/s² down)
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    bool useUnscaledTime = false;
    int maxParticles = 1000;
    int randomSeed = 0; // 0: a different sequence per system
    // --- emission -----------------------------------------------------------------------
    bool emissionEnabled = true;
    MinMaxCurve rateOverTime{10.0f};
    std::vector<ParticleBurst> bursts;
    // --- shape (in the emitter's space; cones and boxes emit along +Z) -------------------
    ParticleSystemShapeType shape = ParticleSystemShapeType::Cone;
    float shapeAngle = 25.0f; // cone half angle, degrees
    float shapeRadius = 1.0f;
    Vec3 shapeBoxSize{1, 1, 1};
    // --- over lifetime: multipliers reached at the end of each particle's life ------------
    float sizeOverLifetimeEnd = 1.0f;
    float alphaOverLifetimeEnd = 1.0f;
    float drag = 0; // fraction of speed lost per second
    // --- drawing ------------------------------------------------------------------------
    std::shared_ptr<Material> material; // tints startColor; its blend mode (opaque draws blended)
    bool renderEnabled = true;

    static void Reflect(TypeBuilder<ParticleSystem>& t);

    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause() { Pause(true); }
    void Pause(bool withChildren);
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    // Emits `count` particles now, playing or not.
    void Emit(int count);

    bool isPlaying() const { return playing_ && !paused_; }
    bool IsPlaying() const { return isPlaying(); }
    bool isEmitting() const { return playing_ && emitting_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    // True while playing or while any particle is left, here or (withChildren) below.
    bool IsAliveWithChildren(bool withChildren = true);
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Playing, paused or with live particles: what the render system has to keep advancing.
    bool needsAdvance() const { return playing_ || paused_ || !particles_.empty(); }
    float time() const { return time_; }
    // The most particles alive at once that the settings allow (their buffer is reserved to it).
    int PeakParticles() const;

    // Advances the simulation; the render system calls it each frame with the frame's game time
    // (or real time with useUnscaledTime).
    void Advance(float dt);
    void AppendParticles(RenderList& out) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;
    struct Particle {
        Vec3 position; // local or world, per simulationSpace
        Vec3 velocity;
        float age;
        float lifetime;
        float size;
        Color color;
    };
    struct BurstState {
        int cyclesDone = 0;
    };

    // Calls f for this system alone, or for it and the active systems below it.
    template <class F>
    void ForFamily(bool withChildren, F&& f);
    void Restart();
    void EmitOverTime(float dt);
    void Spawn(int count);
    void UpdateParticles(float dt);
    void Seed(bool restarting);
    float Random01();
    void Wake();

    std::vector<Particle> particles_;
    std::vector<BurstState> burstStates_;
    float time_ = 0;
    float delayLeft_ = 0;
    float rateCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    bool registered_ = false;
    bool awake_ = false; // in the render system's list of systems it advances
    uint64_t rng_ = 0;
    int appliedSeed_ = 0;
};

} // namespace engine
