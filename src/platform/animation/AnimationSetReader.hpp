#pragma once
// Reads an animation set from its JSON document, validating every field. Errors read
// "<file>: <field path>: <what is wrong>".
//
// {
//   "include": ["HumanoidOverlays"],            other sets whose parameters, clips and layers
//                                               follow this file's (this file's clips win)
//   "parameters": [{"name": "hit", "type": "trigger"},
//                  {"name": "animChange", "type": "float", "default": 0}],
//   "clips": [{"name": "Idle", "length": 4, "loop": true, "interpolation": "smooth",
//              "bones": {"mixamorig:Spine": {"rotation": [[0, 2, 0, 0], [2, 4, 0, 0]],
//                                            "offset": [[0, 0, 0, 0]]}}}],
//                                               keys are [time, x, y, z]: Euler degrees for
//                                               rotations, metres for offsets
//   "layers": [{"name": "Base", "weight": 1, "blending": "override", "defaultState": "Idle",
//               "states": [{"name": "Idle", "clip": "Idle", "speed": 1},
//                          {"name": "Hurt", "blendTree": {"parameter": "animChange",
//                              "motions": [{"clip": "A", "threshold": 0}, ...]}},
//                          {"name": "None"}],
//               "transitions": [{"from": "Idle", "to": "Hurt", "duration": 0.1,
//                                "exitTime": 0.9, "toSelf": false,
//                                "conditions": [{"parameter": "hit"},
//                                               {"parameter": "sit", "equals": true},
//                                               {"parameter": "animChange", "greater": 0.2}]}]}]
// }
// A transition without "from" leaves any state.

#include "platform/animation/AnimationSet.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Fetches the validated document of an included set, or returns false with `error` set.
using IncludeLoader = std::function<bool(const std::string& name, nlohmann::json& document, std::string& error)>;

// Returns null with `error` set when the document is not a valid set.
std::shared_ptr<AnimationSet> ReadAnimationSet(const nlohmann::json& document, const std::string& name, const std::string& file,
                                               std::string& error, const IncludeLoader& includes = {});

} // namespace engine
