/*
 * Converts particle start values and bursts between JSON and their structs, with each Write
 * choosing a form that its own Read takes back. A Read works on temporaries or checks the whole
 * shape first and assigns `out` only on success, so a failed one leaves the caller's value as it
 * was. The burst codec passes its count to the curve codec, so a burst can emit a random number of
 * particles as well as a fixed one.
 */
#include "platform/render/ParticleValues.hpp"

namespace engine {

bool FieldCodec<MinMaxCurve>::Read(const nlohmann::json& j, MinMaxCurve& out, FieldReadContext& ctx) {
    if (j.is_number()) {
        out = MinMaxCurve(j.get<float>());
        return true;
    }
    // The two ends keep the order given, with no sorting: [5, 1] becomes min 5 and max 1, and
    // Evaluate(0.25) on it gives 4.
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        out = MinMaxCurve(j[0].get<float>(), j[1].get<float>());
        return true;
    }
    if (j.is_object() && j.contains("min") && j.contains("max") && j["min"].is_number() && j["max"].is_number()) {
        out = MinMaxCurve(j["min"].get<float>(), j["max"].get<float>());
        return true;
    }
    ctx.error = "expected a number, [min, max] or {\"min\": a, \"max\": b}";
    return false;
}

nlohmann::json FieldCodec<MinMaxCurve>::Write(const MinMaxCurve& v) {
    // Equal ends collapse to a bare number, so [3, 3] in content is written back as 3.
    if (v.constantMin == v.constantMax) return v.constantMax;
    return {v.constantMin, v.constantMax};
}

bool FieldCodec<MinMaxGradient>::Read(const nlohmann::json& j, MinMaxGradient& out, FieldReadContext& ctx) {
    Color a, b;
    if (j.is_object()) {
        // Both keys are required once the value is an object; other keys in it are ignored.
        if (!j.contains("min") || !j.contains("max")) {
            ctx.error = "expected {\"min\": colour, \"max\": colour}";
            return false;
        }
        if (!FieldCodec<Color>::Read(j["min"], a, ctx) || !FieldCodec<Color>::Read(j["max"], b, ctx)) return false;
        out = MinMaxGradient(a, b);
        return true;
    }
    // Two colours in a list: [[r,g,b], [r,g,b]] or ["#ff0000", "#ffff00"].
    if (j.is_array() && j.size() == 2 && !j[0].is_number()) {
        if (!FieldCodec<Color>::Read(j[0], a, ctx) || !FieldCodec<Color>::Read(j[1], b, ctx)) return false;
        out = MinMaxGradient(a, b);
        return true;
    }
    // A lone colour ends up here, also one spelled as numbers: a list that starts with a number is
    // not taken for a pair, whatever its length.
    if (!FieldCodec<Color>::Read(j, a, ctx)) return false;
    out = MinMaxGradient(a);
    return true;
}

nlohmann::json FieldCodec<MinMaxGradient>::Write(const MinMaxGradient& v) {
    if (v.colorMin == v.colorMax) return FieldCodec<Color>::Write(v.colorMax);
    return {{"min", FieldCodec<Color>::Write(v.colorMin)}, {"max", FieldCodec<Color>::Write(v.colorMax)}};
}

bool FieldCodec<ParticleBurst>::Read(const nlohmann::json& j, ParticleBurst& out, FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected a burst {\"time\": s, \"count\": n, \"cycles\": n, \"interval\": s}";
        return false;
    }
    // Starts from the struct's defaults, which stay for keys left out: {"time": 2} still means 30
    // particles in one cycle.
    ParticleBurst b;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = true;
        if (it.key() == "time") ok = FieldCodec<float>::Read(*it, b.time, ctx);
        else if (it.key() == "count") ok = FieldCodec<MinMaxCurve>::Read(*it, b.count, ctx);
        else if (it.key() == "cycles") ok = FieldCodec<int>::Read(*it, b.cycleCount, ctx);
        else if (it.key() == "interval") ok = FieldCodec<float>::Read(*it, b.repeatInterval, ctx);
        else if (it.key() == "probability") ok = FieldCodec<float>::Read(*it, b.probability, ctx);
        else {
            // Refusing unknown keys turns a misspelt property into an error instead of a silent
            // default.
            ctx.error = "unknown burst property \"" + it.key() + "\"";
            return false;
        }
        if (!ok) {
            ctx.error = "burst " + it.key() + ": " + ctx.error;
            return false;
        }
    }
    // Checked after the loop because cycles and interval depend on each other and may come in
    // either order. An interval of 0 passes with cycles 1 but fails with cycles 3, and also with
    // cycles 0, which repeats for the whole loop.
    if (b.time < 0 || b.cycleCount < 0 || (b.cycleCount != 1 && b.repeatInterval <= 0)) {
        ctx.error = "burst needs time >= 0, cycles >= 0 and a positive interval when it repeats";
        return false;
    }
    out = b;
    return true;
}

nlohmann::json FieldCodec<ParticleBurst>::Write(const ParticleBurst& b) {
    return {{"time", b.time},
            {"count", FieldCodec<MinMaxCurve>::Write(b.count)},
            {"cycles", b.cycleCount},
            {"interval", b.repeatInterval},
            {"probability", b.probability}};
}

} // namespace engine
