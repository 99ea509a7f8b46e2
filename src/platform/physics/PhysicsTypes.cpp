/*
 * Holds the process-wide physics defaults and the JSON codecs for joint drives and collision
 * meshes. Both Read functions validate into a temporary and assign `out` only at the end, so a
 * failed read leaves the old value in place and explains itself in ctx.error. Write produces the
 * same layout that Read accepts.
 */
#include "platform/physics/PhysicsTypes.hpp"

#include "platform/physics/PhysicsSettings.hpp"

#include <cmath>

namespace engine {

// Built on the first call, so it can be used during start-up whatever the order of static
// initialization. Later changes reach only systems created afterwards, since each copies it.
PhysicsSettings& PhysicsSettings::Global() {
    static PhysicsSettings settings;
    return settings;
}

bool FieldCodec<JointDrive>::Read(const nlohmann::json& j, JointDrive& out, FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected an object with positionSpring, positionDamper, maximumForce";
        return false;
    }
    // Starts from the current value, so absent keys keep what they had: {"positionSpring": 50}
    // changes the spring alone.
    JointDrive d = out;
    for (auto& [key, value] : j.items()) {
        float* target = key == "positionSpring"   ? &d.positionSpring
                        : key == "positionDamper" ? &d.positionDamper
                        : key == "maximumForce"   ? &d.maximumForce
                                                  : nullptr;
        if (!target) {
            ctx.error = "unknown drive field '" + key + "'";
            return false;
        }
        // Checked as a double, before narrowing: 1e39 is finite and passes here, then is stored as
        // FLT_MAX instead of overflowing the float.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
            ctx.error = "drive field '" + key + "' must be a number of at least 0";
            return false;
        }
        *target = value.get<double>() > FLT_MAX ? FLT_MAX : value.get<float>();
    }
    out = d;
    return true;
}

nlohmann::json FieldCodec<JointDrive>::Write(const JointDrive& d) {
    return {{"positionSpring", d.positionSpring}, {"positionDamper", d.positionDamper}, {"maximumForce", d.maximumForce}};
}

// JSON null is a valid value and clears the mesh.
bool FieldCodec<CollisionMeshPtr>::Read(const nlohmann::json& j, CollisionMeshPtr& out, FieldReadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (!j.is_object() || !j.contains("vertices") || !j.contains("triangles")) {
        ctx.error = "expected {\"vertices\": [[x,y,z], ...], \"triangles\": [i, ...]}";
        return false;
    }
    auto mesh = std::make_shared<CollisionMesh>();
    const auto& vs = j["vertices"];
    const auto& ts = j["triangles"];
    if (!vs.is_array() || !ts.is_array()) {
        ctx.error = "vertices and triangles must be arrays";
        return false;
    }
    // Vertices are read before triangles because the index check below needs their final count.
    for (size_t i = 0; i < vs.size(); ++i) {
        Vec3 v;
        if (!detail::ReadFloats(vs[i], &v.x, 3, ctx)) {
            // Puts the element's index in front of the reason ReadFloats gave.
            ctx.error = "vertices[" + std::to_string(i) + "]: " + ctx.error;
            return false;
        }
        mesh->vertices.push_back(v);
    }
    if (ts.size() % 3 != 0) {
        ctx.error = "triangles must hold three indices per triangle";
        return false;
    }
    // Indices are compared as signed 64-bit values, so negative ones are caught before narrowing.
    // With 4 vertices, 0 to 3 are accepted.
    for (size_t i = 0; i < ts.size(); ++i) {
        if (!ts[i].is_number_integer() || ts[i].get<int64_t>() < 0 ||
            ts[i].get<int64_t>() >= static_cast<int64_t>(mesh->vertices.size())) {
            ctx.error = "triangles[" + std::to_string(i) + "] is not a vertex index";
            return false;
        }
        mesh->triangles.push_back(ts[i].get<uint32_t>());
    }
    out = std::move(mesh);
    return true;
}

nlohmann::json FieldCodec<CollisionMeshPtr>::Write(const CollisionMeshPtr& m) {
    if (!m) return nullptr;
    nlohmann::json vs = nlohmann::json::array();
    for (const Vec3& v : m->vertices) vs.push_back({v.x, v.y, v.z});
    return {{"vertices", vs}, {"triangles", m->triangles}};
}

} // namespace engine
