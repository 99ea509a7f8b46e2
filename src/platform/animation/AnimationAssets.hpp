/*
 * Converts between JSON fields and shared animation assets. Read turns a name into an asset
 * through the global library, Write turns the asset back into its name, and Copy passes on the
 * same pointer. A null in the JSON and a null pointer stand for each other, so an unset field
 * survives a round trip.
 */
#pragma once
// Designer fields that name animation assets in content: an animation set by name ("Idle") and
// a clip by "<Set>/<Clip>" ("Dancing/Dance"). Both load through AnimationLibrary::Global().

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/core/FieldCodec.hpp"

#include <memory>

namespace engine {

using AnimatorControllerRef = std::shared_ptr<RuntimeAnimatorController>;
using AnimationClipRef = std::shared_ptr<const AnimationClip>;

template <>
struct FieldCodec<AnimatorControllerRef> {
    static bool Read(const nlohmann::json& j, AnimatorControllerRef& out, FieldReadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) {
            ctx.error = "expected the name of an animation set";
            return false;
        }
        // The library's reason becomes the field's error, and out keeps its earlier value when the
        // load fails.
        std::string why;
        auto set = AnimationLibrary::Global().Load(j.get<std::string>(), &why);
        if (!set) {
            ctx.error = why;
            return false;
        }
        out = set;
        return true;
    }
    // Copies share the controller, as they share any other asset.
    static void Copy(const AnimatorControllerRef& src, AnimatorControllerRef& dst, const CloneMap&) { dst = src; }
    static nlohmann::json Write(const AnimatorControllerRef& c) { return c ? nlohmann::json(c->name()) : nlohmann::json(); }
};

// Works like the controller codec, except that the name must hold both set and clip, since
// LoadClip splits it at the last slash.
template <>
struct FieldCodec<AnimationClipRef> {
    static bool Read(const nlohmann::json& j, AnimationClipRef& out, FieldReadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) {
            ctx.error = "expected \"<Set>/<Clip>\"";
            return false;
        }
        std::string why;
        auto clip = AnimationLibrary::Global().LoadClip(j.get<std::string>(), &why);
        if (!clip) {
            ctx.error = why;
            return false;
        }
        out = clip;
        return true;
    }
    static void Copy(const AnimationClipRef& src, AnimationClipRef& dst, const CloneMap&) { dst = src; }
    // Writes assetName rather than the clip's short name, because Read needs the set part to find
    // the clip again.
    static nlohmann::json Write(const AnimationClipRef& c) { return c ? nlohmann::json(c->assetName) : nlohmann::json(); }
};

} // namespace engine
