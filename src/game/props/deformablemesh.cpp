#include "game/props/deformablemesh.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshFilter.hpp"

#include <cmath>
#include <cstdio>

namespace game {

namespace {
constexpr float kMinDirection = 0.00001f;

void GiveToCollider(engine::MeshCollider& collider, const engine::Mesh& mesh) {
    collider.SetMesh(mesh.vertices(), mesh.triangles());
}
} // namespace

void deformablemesh::Reflect(engine::TypeBuilder<deformablemesh>& t) {
    t.Field("_updateMeshCollider", &deformablemesh::_updateMeshCollider)
        .Field("_meshCollider", &deformablemesh::_meshCollider)
        .Field("_meshFilter", &deformablemesh::_meshFilter);
}

void deformablemesh::Start() {
    if (!_meshFilter) _meshFilter = GetComponent<engine::MeshFilter>();
    if (_updateMeshCollider && !_meshCollider) _meshCollider = GetComponent<engine::MeshCollider>();
    if (!_meshFilter) return;

    const std::shared_ptr<engine::Mesh>& shared = _meshFilter->sharedMesh;
    if (!shared || !shared->isReadable) {
        engine::Log::Error("Mesh not readable!");
        return;
    }
    // The copy keeps everything the asset has: vertices, triangles, normals, texture
    // coordinates, colours, sub-meshes and bounds.
    _mesh = shared->Clone();
    _mesh->MarkDynamic();
    _meshFilter->SetMesh(_mesh);
    if (_updateMeshCollider && _meshCollider) GiveToCollider(*_meshCollider, *_mesh);
}

float deformablemesh::Falloff(float distance, float amount, float radius) {
    if (!(radius > 0) || distance >= radius) return 0;
    return (1 - distance / radius) * amount;
}

void deformablemesh::Deform(engine::Vec3 position, engine::Vec3 direction, float amount, float radius) {
    if (!_mesh) return;
    const double started = world().time().unscaledTime;

    const engine::Vec3 p = transform().InverseTransformPoint(position);
    engine::Vec3 d = transform().InverseTransformDirection(direction);
    d = d.Length() > kMinDirection ? d.Normalized() : engine::Vec3{};

    std::vector<engine::Vec3> vertices = _mesh->vertices();
    const float radiusSq = radius * radius;
    for (engine::Vec3& v : vertices) {
        const engine::Vec3 offset = v - p;
        const float s = engine::Vec3::Dot(offset, offset);
        if (s < radiusSq) v += d * Falloff(std::sqrt(s), amount, radius);
    }
    _mesh->SetVertices(std::move(vertices)); // a new version: the renderer uploads it again
    if (_updateMeshCollider && _meshCollider) GiveToCollider(*_meshCollider, *_mesh);

    // The time the dent took on the world's clock, which stands still within a frame (0 ms): the
    // machine's clock would make every headless run's log differ from the last.
    const double ms = (world().time().unscaledTime - started) * 1000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3fms", ms);
    engine::Log::Info(text);
}

} // namespace game
