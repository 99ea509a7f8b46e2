/*
 * Simulates particles in a flat array and appends them to a render list. Play resets the clock,
 * the delay and the burst counters; each Advance then emits for the part of the frame past the
 * delay, moves and ages the particles, and ends the system when emission is over and the array is
 * empty. Emission and Emit both go through Spawn, which keeps to maxParticles and wakes the system
 * in the render system. Random choices come from the system's own generator, which must be seeded
 * before the first draw.
 */
#include "platform/render/ParticleSystem.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/render/RenderSystem.hpp"

#include <cmath>

namespace engine {

namespace {

// Floor for the loop length: with a duration of zero, a pass in EmitOverTime would consume no
// time.
constexpr float kMinDuration = 0.05f;
constexpr Vec3 kGravity{0, -9.81f, 0};
// Seeds systems without a seed of their own: different per system, the same on every run.
uint64_t g_nextSeed = 0x9e3779b97f4a7c15ull;

} // namespace

// The casts pick the overloads without arguments, which act on child systems too. Emit has a
// single overload and needs no cast.
void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startDelay", &ParticleSystem::startDelay)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Field("emissionEnabled", &ParticleSystem::emissionEnabled)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeBoxSize", &ParticleSystem::shapeBoxSize)
        .Field("sizeOverLifetimeEnd", &ParticleSystem::sizeOverLifetimeEnd)
        .Field("alphaOverLifetimeEnd", &ParticleSystem::alphaOverLifetimeEnd)
        .Field("drag", &ParticleSystem::drag)
        .Field("material", &ParticleSystem::material)
        .Field("renderEnabled", &ParticleSystem::renderEnabled)
        .Method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
        .Method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
        .Method("Pause", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Pause))
        .Method("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear))
        .Method("Emit", &ParticleSystem::Emit);
}

template <class F>
void ParticleSystem::ForFamily(bool withChildren, F&& f) {
    // This path does not check that the object is active, so a callback that cares has to do it,
    // as Play does.
    if (!withChildren) f(this);
    else gameObject().ForEachComponentInChildren<ParticleSystem>(f, false);
}

// A paused system only resumes, keeping its clock and particles. One still emitting is left alone.
// One that has finished emitting but still has live particles restarts, and those particles stay.
void ParticleSystem::Play(bool withChildren) {
    ForFamily(withChildren, [](ParticleSystem* p) {
        if (!p->gameObject().activeInHierarchy()) return;
        if (p->paused_) {
            p->paused_ = false;
            return;
        }
        if (p->playing_ && p->emitting_) return;
        p->Restart();
    });
}

int ParticleSystem::PeakParticles() const {
    // Lives overlap by the longest lifetime: what is emitted within one lifetime is alive at once.
    const float life = std::max(startLifetime.constantMin, startLifetime.constantMax);
    // With the defaults (life 5, loop 5, looping, rate 10), loopsAlive is 2 and the rate part is
    // 10 * min(5, 10) = 50.
    const float loop = std::max(kMinDuration, duration);
    const float loopsAlive = looping ? std::ceil(life / loop) + 1 : 1;
    double peak = std::ceil(std::max(0.0f, std::max(rateOverTime.constantMin, rateOverTime.constantMax)) * std::min(life, loop * loopsAlive));
    for (const ParticleBurst& b : bursts) {
        const float interval = std::max(1e-3f, b.repeatInterval);
        // A cycle count of 0 means the burst repeats until the loop ends. With interval 0.5, life
        // 1.2 and loop 5, that is 10 cycles, of which min(10, 3 + 1) = 4 can overlap.
        const float cycles = b.cycleCount > 0 ? static_cast<float>(b.cycleCount) : std::ceil(loop / interval);
        const float cyclesAlive = std::min(cycles, std::ceil(life / interval) + 1);
        peak += std::ceil(std::max(0.0f, std::max(b.count.constantMin, b.count.constantMax))) * cyclesAlive * loopsAlive;
    }
    // The sum is kept in double and capped before the cast, so large settings cannot overflow the
    // int; a negative maxParticles counts as 0.
    return static_cast<int>(std::min<double>(peak, std::max(0, maxParticles)));
}

void ParticleSystem::Restart() {
    // The buffer is sized once for the most particles this system has alive, so playing it
    // again (a pooled effect, a looping one) never grows it.
    particles_.reserve(static_cast<size_t>(PeakParticles()));
    // Has to come before any emission, because the generator's state starts at 0 and xorshift
    // never leaves 0.
    Seed(true);
    playing_ = true;
    emitting_ = true;
    paused_ = false;
    time_ = 0;
    // The delay is set here and not when a loop wraps, so it is waited out once per play.
    delayLeft_ = std::max(0.0f, startDelay);
    rateCarry_ = 0;
    burstStates_.assign(bursts.size(), {});
    Wake();
}

void ParticleSystem::Wake() {
    // Before its first enable the system is not registered: registering wakes it then.
    if (awake_ || !registered_) return;
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Wake(*this);
}

// Clearing the paused flag as well lets the remaining particles move on and die, since Advance
// does nothing while paused.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForFamily(withChildren, [behavior](ParticleSystem* p) {
        p->playing_ = false;
        p->emitting_ = false;
        p->paused_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p->particles_.clear();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForFamily(withChildren, [](ParticleSystem* p) {
        // An idle system is left as it is: the paused flag alone would make needsAdvance and
        // IsAliveWithChildren report true.
        if (p->playing_ || !p->particles_.empty()) p->paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    // The play state is untouched, so a playing system goes on emitting into the empty buffer.
    ForFamily(withChildren, [](ParticleSystem* p) { p->particles_.clear(); });
}

bool ParticleSystem::IsAliveWithChildren(bool withChildren) {
    bool alive = false;
    ForFamily(withChildren, [&](ParticleSystem* p) { alive = alive || p->playing_ || p->paused_ || !p->particles_.empty(); });
    return alive;
}

void ParticleSystem::Emit(int count) {
    // Does not rewind a seed already applied, so repeated calls continue the sequence instead of
    // repeating one pattern. A randomSeed changed since then takes effect here.
    Seed(false);
    Spawn(count);
}

void ParticleSystem::Seed(bool restarting) {
    // A fixed seed repeats the same pattern on every play; without one each system gets its own.
    if (randomSeed != 0) {
        if (restarting || randomSeed != appliedSeed_) {
            rng_ = static_cast<uint64_t>(static_cast<uint32_t>(randomSeed)) * 0x9e3779b97f4a7c15ull + 1;
            appliedSeed_ = randomSeed;
        }
    } else if (rng_ == 0) {
        rng_ = (g_nextSeed += 0x9e3779b97f4a7c15ull);
    }
}

float ParticleSystem::Random01() {
    // xorshift64*: private to the system, so effects never shift the game's random choices.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
    // The top 24 bits divided by 2^24 fit a float exactly, so the result is at least 0 and always
    // below 1.
    return static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Advance(float dt) {
    if (paused_ || dt <= 0) return;
    if (playing_ && emitting_) {
        float emitDt = dt;
        // Only the time left after the delay emits: with 0.1 s of delay left and a 0.25 s frame,
        // 0.15 s is emitted.
        if (delayLeft_ > 0) {
            float used = std::min(delayLeft_, emitDt);
            delayLeft_ -= used;
            emitDt -= used;
        }
        if (emitDt > 0) EmitOverTime(emitDt);
    }
    // Runs whether or not the system is playing, so particles from Emit or left after Stop still
    // live out their time. Particles spawned above also move by the whole frame here.
    UpdateParticles(dt);
    // A finished loop that is not repeated ends the system once its last particle is gone.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::EmitOverTime(float dt) {
    float loopLength = std::max(kMinDuration, duration);
    float remaining = dt;
    // A long frame may cross several loops; each pass handles what fits in the current loop.
    for (int guard = 0; remaining > 0 && emitting_ && guard < 1000; ++guard) {
        // A pass never crosses the loop's end, so burst times can be compared within one loop.
        float step = std::min(remaining, loopLength - time_);
        if (burstStates_.size() != bursts.size()) burstStates_.resize(bursts.size()); // bursts edited while playing
        if (emissionEnabled) {
            // The fraction carries over between frames: at 10 per second and 0.016 s frames, 0.16
            // is added each time, so the seventh frame reaches 1.12, spawns one and keeps 0.12.
            rateCarry_ += std::max(0.0f, rateOverTime.Evaluate(Random01())) * step;
            int n = static_cast<int>(rateCarry_);
            rateCarry_ -= static_cast<float>(n);
            Spawn(n);
            for (size_t i = 0; i < bursts.size() && i < burstStates_.size(); ++i) {
                const ParticleBurst& b = bursts[i];
                BurstState& s = burstStates_[i];
                float interval = std::max(1e-3f, b.repeatInterval);
                while (b.cycleCount == 0 || s.cyclesDone < b.cycleCount) {
                    float at = b.time + static_cast<float>(s.cyclesDone) * interval;
                    // A cycle fires when its time is in [time_, time_ + step), so the next step
                    // cannot fire it again. One due exactly at the loop's end is dropped.
                    if (at >= time_ + step || at >= loopLength) break;
                    // Counted before the time and probability checks, so a skipped or unlucky
                    // cycle is used up and the loop moves on.
                    ++s.cyclesDone;
                    if (at < time_) continue; // a cycle that fell before this play position
                    if (b.probability >= 1 || Random01() < b.probability)
                        Spawn(static_cast<int>(std::lround(b.count.Evaluate(Random01()))));
                }
            }
        }
        time_ += step;
        remaining -= step;
        // The tolerance absorbs float rounding that would otherwise leave a tiny extra step at the
        // end of the loop.
        if (time_ >= loopLength - 1e-6f) {
            if (looping) {
                time_ = 0;
                // Burst counters start over with each loop, so every burst fires again. rateCarry_
                // is kept, so the steady rate has no gap at the seam.
                burstStates_.assign(bursts.size(), {});
            } else {
                time_ = loopLength;
                emitting_ = false;
            }
        }
    }
}

void ParticleSystem::Spawn(int count) {
    // Limits the count to the free room; when that is zero or negative, the loop below does
    // nothing. The order of the random draws below is part of a fixed seed's pattern, so
    // reordering them changes how seeded effects look.
    count = std::min(count, std::max(0, maxParticles) - static_cast<int>(particles_.size()));
    const bool world = simulationSpace == ParticleSystemSimulationSpace::World;
    for (int i = 0; i < count; ++i) {
        // Shapes that set no direction, None and Box, emit along +Z.
        Vec3 pos, dir{0, 0, 1};
        auto randomDirection = [&] {
            // A uniform z with a uniform angle spreads directions evenly over the sphere, without
            // crowding at the poles.
            float z = Random01() * 2 - 1, a = Random01() * 2 * Mathf::PI;
            float r = std::sqrt(std::max(0.0f, 1 - z * z));
            return Vec3{r * std::cos(a), r * std::sin(a), z};
        };
        switch (shape) {
        case ParticleSystemShapeType::None: break;
        case ParticleSystemShapeType::Cone: {
            // The square root spreads points evenly over the disc's area; a plain random radius
            // would crowd the centre. With radius 1 and angle 25, a draw of 0.25 gives rr = 0.5
            // and a tilt of 12.5 degrees.
            float a = Random01() * 2 * Mathf::PI, rr = shapeRadius * std::sqrt(Random01());
            pos = {rr * std::cos(a), rr * std::sin(a), 0};
            // Tilt outward with the distance from the axis, up to the cone's half angle.
            float tilt =
                Mathf::Clamp(shapeAngle, 0.0f, 90.0f) * Mathf::Deg2Rad * (shapeRadius > 0 ? rr / shapeRadius : Random01());
            dir = Vec3{std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt)};
            break;
        }
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
            dir = randomDirection();
            // Mirroring the lower half keeps the spread even and uses the same number of draws as
            // the full sphere.
            if (shape == ParticleSystemShapeType::Hemisphere && dir.z < 0) dir.z = -dir.z;
            // The cube root does for the volume what the square root does for a disc.
            pos = dir * (shapeRadius * std::cbrt(Random01()));
            break;
        }
        case ParticleSystemShapeType::Box:
            pos = {(Random01() - 0.5f) * shapeBoxSize.x, (Random01() - 0.5f) * shapeBoxSize.y,
                   (Random01() - 0.5f) * shapeBoxSize.z};
            break;
        case ParticleSystemShapeType::Circle: {
            float a = Random01() * 2 * Mathf::PI, rr = shapeRadius * std::sqrt(Random01());
            dir = {std::cos(a), std::sin(a), 0};
            pos = dir * rr;
            break;
        }
        }
        Particle p;
        float speed = startSpeed.Evaluate(Random01());
        // World particles are placed once and do not follow the emitter afterwards; local ones
        // stay in its space and are transformed when drawn.
        p.position = world ? transform().TransformPoint(pos) : pos;
        p.velocity = (world ? transform().TransformDirection(dir) : dir) * speed;
        p.age = 0;
        // The floor keeps the lifetime above zero, as AppendParticles divides by it.
        p.lifetime = std::max(1e-3f, startLifetime.Evaluate(Random01()));
        p.size = std::max(0.0f, startSize.Evaluate(Random01()));
        p.color = startColor.Evaluate(Random01());
        particles_.push_back(p);
    }
    if (count > 0) Wake();
}

void ParticleSystem::UpdateParticles(float dt) {
    if (particles_.empty()) return;
    Vec3 g = kGravity * gravityModifier;
    // Local velocities are in the emitter's space, so gravity is turned into it to keep pulling
    // down in the world when the emitter is tilted.
    if (simulationSpace == ParticleSystemSimulationSpace::Local) g = transform().InverseTransformDirection(g);
    // Clamped at 0 so that strong drag on a long frame stops a particle instead of reversing it:
    // drag 2 over 0.6 s would give -0.2.
    float keep = drag > 0 ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, so removal costs the same at any index but does not
            // keep the order. The index stays put because the moved particle has not been updated
            // yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }
}

void ParticleSystem::AppendParticles(RenderList& out) const {
    if (!renderEnabled || particles_.empty()) return;
    ParticleBatch batch;
    // Taken before the vertices are added: the batch is the range of out.particles that starts
    // here.
    batch.start = static_cast<uint32_t>(out.particles.size());
    batch.count = static_cast<uint32_t>(particles_.size());
    batch.layer = gameObject().layer();
    Color tint = material ? material->color : Color::White();
    batch.blend = material && material->blend != BlendMode::Opaque ? material->blend : BlendMode::Transparent;
    const bool local = simulationSpace == ParticleSystemSimulationSpace::Local;
    Mat4 m = local ? transform().localToWorldMatrix() : Mat4::Identity();
    for (const Particle& p : particles_) {
        float t = p.age / p.lifetime;
        ParticleVertex v;
        v.position = local ? m.MultiplyPoint(p.position) : p.position;
        // With an end value of 0, a particle aged 1 s of 4 has t = 0.25 and is drawn at 0.75 of
        // its size.
        v.size = p.size * Mathf::LerpUnclamped(1.0f, sizeOverLifetimeEnd, t);
        v.color = p.color * tint;
        v.color.a *= Mathf::Clamp01(Mathf::LerpUnclamped(1.0f, alphaOverLifetimeEnd, t));
        out.particles.push_back(v);
    }
    out.particleBatches.push_back(batch);
}

void ParticleSystem::OnEnable() {
    // Registration happens once and outlasts OnDisable. It comes before Play because Wake does
    // nothing for an unregistered system.
    if (!registered_) {
        registered_ = true;
        world().System<RenderSystem>().Register(*this);
    }
    // Only this system is started; each child decides by its own playOnAwake when it is enabled.
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    playing_ = emitting_ = paused_ = false;
    particles_.clear();
}

} // namespace engine
