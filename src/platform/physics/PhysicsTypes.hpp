#pragma once
// Small value types of the physics module: force modes, detection modes, joint settings and
// the collision mesh a MeshCollider uses. Each enum has designer names so content can set it.

#include "platform/core/FieldCodec.hpp"
#include "platform/math/Vec.hpp"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// How AddForce changes a body's motion (m = mass, dt = the physics step):
//   Force          continuous force, velocity change force * dt / m over the next step
//   Acceleration   continuous acceleration, velocity change force * dt (mass ignored)
//   Impulse        instantaneous, velocity change force / m
//   VelocityChange instantaneous, velocity change force (mass ignored)
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// Whether queries (ray casts, overlaps) report trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

enum class ConfigurableJointMotion { Locked, Limited, Free };

enum class RotationDriveMode { XYAndZ, Slerp };

enum class JointProjectionMode { None, PositionAndRotation };

// A spring-damper that pulls a joint toward its target rotation. Spring is torque per radian,
// damper torque per radian per second; maximumForce caps the motor toward targetAngularVelocity.
struct JointDrive {
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = FLT_MAX;
    constexpr bool operator==(const JointDrive&) const = default;
};

// Triangles of a MeshCollider, in the collider object's local space. Shared between copies.
struct CollisionMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles; // three indices per triangle
};
using CollisionMeshPtr = std::shared_ptr<const CollisionMesh>;

template <>
struct EnumNames<ForceMode> {
    static constexpr std::pair<ForceMode, std::string_view> values[] = {{ForceMode::Force, "Force"},
                                                                        {ForceMode::Acceleration, "Acceleration"},
                                                                        {ForceMode::Impulse, "Impulse"},
                                                                        {ForceMode::VelocityChange, "VelocityChange"}};
};
template <>
struct EnumNames<CollisionDetectionMode> {
    static constexpr std::pair<CollisionDetectionMode, std::string_view> values[] = {
        {CollisionDetectionMode::Discrete, "Discrete"},
        {CollisionDetectionMode::Continuous, "Continuous"},
        {CollisionDetectionMode::ContinuousDynamic, "ContinuousDynamic"},
        {CollisionDetectionMode::ContinuousSpeculative, "ContinuousSpeculative"}};
};
template <>
struct EnumNames<QueryTriggerInteraction> {
    static constexpr std::pair<QueryTriggerInteraction, std::string_view> values[] = {
        {QueryTriggerInteraction::UseGlobal, "UseGlobal"},
        {QueryTriggerInteraction::Ignore, "Ignore"},
        {QueryTriggerInteraction::Collide, "Collide"}};
};
template <>
struct EnumNames<ConfigurableJointMotion> {
    static constexpr std::pair<ConfigurableJointMotion, std::string_view> values[] = {
        {ConfigurableJointMotion::Locked, "Locked"},
        {ConfigurableJointMotion::Limited, "Limited"},
        {ConfigurableJointMotion::Free, "Free"}};
};
template <>
struct EnumNames<RotationDriveMode> {
    static constexpr std::pair<RotationDriveMode, std::string_view> values[] = {{RotationDriveMode::XYAndZ, "XYAndZ"},
                                                                                {RotationDriveMode::Slerp, "Slerp"}};
};
template <>
struct EnumNames<JointProjectionMode> {
    static constexpr std::pair<JointProjectionMode, std::string_view> values[] = {
        {JointProjectionMode::None, "None"}, {JointProjectionMode::PositionAndRotation, "PositionAndRotation"}};
};

// Content writes a drive as {"positionSpring": 100, "positionDamper": 5, "maximumForce": 1000}.
template <>
struct FieldCodec<JointDrive> : detail::PlainCopy<JointDrive> {
    static bool Read(const nlohmann::json& j, JointDrive& out, FieldReadContext& ctx);
    static nlohmann::json Write(const JointDrive& d);
};

// Content writes a mesh as {"vertices": [[x,y,z], ...], "triangles": [0,1,2, ...]}.
// Copies share the (immutable) mesh.
template <>
struct FieldCodec<CollisionMeshPtr> : detail::PlainCopy<CollisionMeshPtr> {
    static bool Read(const nlohmann::json& j, CollisionMeshPtr& out, FieldReadContext& ctx);
    static nlohmann::json Write(const CollisionMeshPtr& m);
};

} // namespace engine
