/*
 * Converts a pool entry to and from JSON and copies it between objects. Read fills a local pool
 * and hands it over only when every key has passed, so a failed read leaves the output as it was.
 */
#include "game/effects/ParticlePool.hpp"

#include "platform/core/GameObject.hpp"

namespace engine {

bool FieldCodec<game::ParticlePool>::Read(const nlohmann::json& j, game::ParticlePool& out, FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected an object with tag, prefab and poolSize";
        return false;
    }
    // Keys that are absent keep their defaults: an empty tag, no prefab and a size of 0.
    game::ParticlePool pool;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = true;
        if (it.key() == "tag") ok = FieldCodec<std::string>::Read(*it, pool.tag, ctx);
        else if (it.key() == "prefab") ok = FieldCodec<Ref<GameObject>>::Read(*it, pool.prefab, ctx);
        else if (it.key() == "poolSize") {
            ok = FieldCodec<int>::Read(*it, pool.poolSize, ctx);
            if (ok && pool.poolSize < 0) {
                ctx.error = "must not be negative";
                ok = false;
            }
        } else {
            ctx.error = "unknown key (expected one of: tag, prefab, poolSize)";
            ok = false;
        }
        if (!ok) {
            // Puts the key in front, so a size of -1 reports poolSize: must not be negative.
            ctx.error = it.key() + ": " + ctx.error;
            return false;
        }
    }
    out = std::move(pool);
    return true;
}

void FieldCodec<game::ParticlePool>::Copy(const game::ParticlePool& src, game::ParticlePool& dst, const CloneMap& map) {
    dst.tag = src.tag;
    dst.poolSize = src.poolSize;
    // The reference goes through its own codec so that the clone map is applied to it; the tag and
    // size are plain values.
    FieldCodec<Ref<GameObject>>::Copy(src.prefab, dst.prefab, map);
}

nlohmann::json FieldCodec<game::ParticlePool>::Write(const game::ParticlePool& pool) {
    return {{"tag", pool.tag}, {"prefab", FieldCodec<Ref<GameObject>>::Write(pool.prefab)}, {"poolSize", pool.poolSize}};
}

} // namespace engine
