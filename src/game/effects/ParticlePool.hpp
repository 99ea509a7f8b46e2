#pragma once
// One pool of the particle effect manager, as designers write it:
// {"tag": "Explosion", "prefab": "@Explosion", "poolSize": 3}.

#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"

#include <string>

namespace engine {
class GameObject;
}

namespace game {

struct ParticlePool {
    std::string tag;                        // the pool's name, asked for by SpawnParticle
    engine::Ref<engine::GameObject> prefab; // the effect object copied into the pool
    int poolSize = 0;                       // copies made when the manager starts
};

} // namespace game

template <>
struct engine::FieldCodec<game::ParticlePool> {
    static bool Read(const nlohmann::json& j, game::ParticlePool& out, FieldReadContext& ctx);
    static void Copy(const game::ParticlePool& src, game::ParticlePool& dst, const CloneMap& map);
    static nlohmann::json Write(const game::ParticlePool& pool);
};
