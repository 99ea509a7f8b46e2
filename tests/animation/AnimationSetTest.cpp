/*
 * Checks how animation sets are read from JSON and how the library finds them by name. The first
 * two tests hand documents in memory to ReadAnimationSet: ValidSet is the sound baseline, and each
 * row of kBroken spoils a fresh copy and states the error it must give. The TempSets tests go
 * through the global AnimationLibrary instead, with files written to a temporary directory. That
 * library is shared by the whole process, so the fixture puts its directory setting back
 * afterwards.
 */
#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/AnimationSetReader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace engine;
using nlohmann::json;

namespace {

// A valid set that each case below breaks in one place.
json ValidSet() {
    // The cases below reach into this document by index, so the order of its entries matters:
    // parameter 0 is the trigger, 1 the float and 2 the bool, and state 1 is the blend tree. Clip
    // A's last key sits exactly on its length of 2, which shows that a key at the very end is
    // accepted.
    return json::parse(R"({
      "parameters": [{"name": "hit", "type": "trigger"}, {"name": "f", "type": "float", "default": 0.5},
                     {"name": "b", "type": "bool"}],
      "clips": [{"name": "A", "length": 2, "bones": {"Bone": {"rotation": [[0, 0, 0, 0], [2, 10, 0, 0]]}}},
                {"name": "B", "length": 1, "bones": {"Bone": {"offset": [[0, 0, 1, 0]]}}}],
      "layers": [{"name": "Base", "defaultState": "S",
                  "states": [{"name": "S", "clip": "A"},
                             {"name": "T", "blendTree": {"parameter": "f", "motions": [{"clip": "A", "threshold": 0}, {"clip": "B", "threshold": 1}]}}],
                  "transitions": [{"from": "S", "to": "T", "conditions": [{"parameter": "f", "greater": 0.2}]}]}]
    })");
}

struct BrokenCase {
    const char* label;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // It edits the document in place.
    void (*breakIt)(json&);
    const char* expected; // fragment of the error
};

// Some rows upset more than the field they aim at, and the expected text then fixes which fault
// has to be reported. Renaming clip B to A also leaves the blend tree's "B" without a clip, yet
// the duplicate name must appear; a length of 0 also puts the key at 2 outside the clip, yet the
// length must be named. The threshold row sets the second threshold to 0, equal to the first, so
// equal thresholds are refused as well as falling ones.
const BrokenCase kBroken[] = {
    {"misspelt field", [](json& j) { j["clips"][0]["lenght"] = 2; }, "set.json: clips[0].lenght: unknown field"},
    {"no length", [](json& j) { j["clips"][0].erase("length"); }, "clips[0].length: missing"},
    {"zero length", [](json& j) { j["clips"][0]["length"] = 0; }, "clips[0].length: must be greater than 0"},
    {"key after the end", [](json& j) { j["clips"][0]["bones"]["Bone"]["rotation"][1][0] = 3; },
     "clips[0].bones.Bone.rotation[1]: key time 3 is outside the clip's length 2"},
    {"keys out of order", [](json& j) { j["clips"][0]["bones"]["Bone"]["rotation"] = json::parse("[[1,0,0,0],[0.5,0,0,0]]"); },
     "clips[0].bones.Bone.rotation[1]: keys must be in time order"},
    {"short key", [](json& j) { j["clips"][0]["bones"]["Bone"]["rotation"][0] = json::parse("[0, 1, 2]"); },
     "rotation[0]: expected [time, x, y, z]"},
    {"bone without keys", [](json& j) { j["clips"][1]["bones"]["Bone"] = json::object(); },
     "clips[1].bones.Bone: has neither rotation nor offset keys"},
    {"two clips A", [](json& j) { j["clips"][1]["name"] = "A"; }, "clips[1].name: a second clip named 'A'"},
    {"unknown clip", [](json& j) { j["layers"][0]["states"][0]["clip"] = "Nope"; },
     "layers[0].states[0].clip: no clip named 'Nope'"},
    {"unknown default state", [](json& j) { j["layers"][0]["defaultState"] = "Q"; },
     "layers[0].defaultState: no state named 'Q'"},
    {"bad parameter type", [](json& j) { j["parameters"][0]["type"] = "int"; },
     "parameters[0].type: 'int' is not float, bool or trigger"},
    {"float condition without a test", [](json& j) { j["layers"][0]["transitions"][0]["conditions"][0].erase("greater"); },
     "layers[0].transitions[0].conditions[0]: 'f' is a float"},
    {"trigger condition with a test",
     [](json& j) { j["layers"][0]["transitions"][0]["conditions"][0] = json::parse(R"({"parameter":"hit","equals":true})"); },
     "'hit' is a trigger"},
    {"transition that would always fire", [](json& j) { j["layers"][0]["transitions"][0].erase("conditions"); },
     "layers[0].transitions[0]: needs a condition or an exitTime"},
    {"transition to nowhere", [](json& j) { j["layers"][0]["transitions"][0]["to"] = "Z"; },
     "layers[0].transitions[0].to: no state named 'Z' in this layer"},
    {"blend tree on a bool", [](json& j) { j["layers"][0]["states"][1]["blendTree"]["parameter"] = "b"; },
     "layers[0].states[1].blendTree.parameter: 'b' is not a float"},
    {"thresholds not growing", [](json& j) { j["layers"][0]["states"][1]["blendTree"]["motions"][1]["threshold"] = 0; },
     "motions[1].threshold: thresholds must grow"},
    {"layer weight above one", [](json& j) { j["layers"][0]["weight"] = 2; }, "layers[0].weight: must be between 0 and 1"},
    {"no layers", [](json& j) { j["layers"] = json::array(); }, "layers: a set needs at least one layer"},
    {"not an object", [](json& j) { j = json::array(); }, "(document): expected a JSON object"},
};

} // namespace

// Samples one value of each kind the reader fills in, so that a section that is parsed but dropped
// shows up here and not in the broken cases, which see only errors.
TEST(AnimationSet, ReadsAValidSet) {
    std::string error;
    auto set = ReadAnimationSet(ValidSet(), "Valid", "set.json", error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->parameters.size(), 3u);
    // 0.5 has an exact binary form, so the exact comparison holds.
    EXPECT_EQ(set->parameters[1].defaultFloat, 0.5f);
    // The asset name joins the set name passed in and the clip's own name with a slash.
    EXPECT_EQ(set->clips[0]->assetName, "Valid/A");
    EXPECT_EQ(set->layers[0].states[1].motions.size(), 2u);
    EXPECT_EQ(set->layers[0].transitions[0].conditions[0].mode, ConditionMode::Greater);
}

TEST(AnimationSet, EveryBrokenFieldIsNamedWithItsFile) {
    for (const BrokenCase& c : kBroken) {
        // A fresh document for each row; otherwise the first break would stay in and hide the
        // later ones.
        json doc = ValidSet();
        c.breakIt(doc);
        std::string error;
        EXPECT_FALSE(ReadAnimationSet(doc, "Broken", "set.json", error)) << c.label;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.label << ": got \"" << error << "\"";
        // rfind from position 0 can match only at the very start, so this demands the file name as
        // a prefix and not just somewhere in the text.
        EXPECT_EQ(error.rfind("set.json: ", 0), 0u) << c.label << ": got \"" << error << "\"";
    }
}

namespace {
// Gives each test an empty set directory of its own and points the global library at it for the
// length of the test.
struct TempSets : ::testing::Test {
    std::filesystem::path dir;
    std::string previous;
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("anim_sets_" + std::to_string(::getpid()));
        // Creates the parent too; the subfolder must exist before Write can open
        // "sub/Nested.json".
        std::filesystem::create_directories(dir / "sub");
        previous = AnimationLibrary::Global().directory();
        AnimationLibrary::Global().SetDirectory(dir.string());
    }
    void TearDown() override {
        // The library is turned away from the directory before the files go.
        AnimationLibrary::Global().SetDirectory(previous);
        std::filesystem::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the next Load.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / (name + ".json")) << text; }
};
} // namespace

TEST_F(TempSets, LoadsByNameOnceAndReportsBadFiles) {
    Write("Good", ValidSet().dump());
    Write("sub/Nested", ValidSet().dump());
    Write("Garbled", "{ not json");
    auto good = AnimationLibrary::Global().Load("Good");
    ASSERT_TRUE(good);
    EXPECT_EQ(AnimationLibrary::Global().Load("Good"), good) << "a set is read once and shared";
    EXPECT_TRUE(AnimationLibrary::Global().Load("sub/Nested"));
    // The part after the last slash is the clip and the part before it the set; B is the second
    // clip, and the very same object as in the loaded set is expected.
    EXPECT_EQ(AnimationLibrary::Global().LoadClip("Good/B"), good->clips[1]);

    // One row per way to fail: no file, broken JSON, a name that climbs out of the directory and
    // an absolute path. In the garbled text the parser takes the n for the start of null and stops
    // at the o, the fourth character, hence 1:4.
    struct Bad {
        const char* name;
        const char* expected;
    } bad[] = {{"Missing", "Missing.json: cannot open the animation set"},
               {"Garbled", "Garbled.json:1:4: not valid JSON"},
               {"../Good", "'../Good' is not a valid animation set name"},
               {"/etc/passwd", "is not a valid animation set name"}};
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(AnimationLibrary::Global().Load(b.name, &error)) << b.name;
        EXPECT_NE(error.find(b.expected), std::string::npos) << b.name << ": got \"" << error << "\"";
    }
    std::string error;
    // The set itself loads here; only the clip is absent, and the error still names the set's
    // file.
    EXPECT_FALSE(AnimationLibrary::Global().LoadClip("Good/Nope", &error));
    EXPECT_NE(error.find("Good.json: no clip named 'Nope'"), std::string::npos) << error;
}

// Person has one layer and Overlay two, so the merged set has three: Base stays at index 0 and
// HitReaction lands at 2. Code that addresses layers by number relies on this order.
TEST_F(TempSets, IncludesAddParametersClipsAndLayersAfterTheSetsOwn) {
    Write("Overlay", R"({
      "parameters": [{"name": "hit", "type": "trigger"}],
      "clips": [{"name": "Flinch", "length": 1, "bones": {"Spine": {"rotation": [[0, 10, 0, 0]]}}}],
      "layers": [{"name": "Gesture", "states": [{"name": "None"}]},
                 {"name": "HitReaction", "states": [{"name": "None"}, {"name": "Hit", "clip": "Flinch"}],
                  "transitions": [{"to": "Hit", "conditions": [{"parameter": "hit"}]}]}]
    })");
    Write("Person", R"({
      "include": ["Overlay"],
      "clips": [{"name": "Stand", "length": 1, "bones": {"Spine": {"rotation": [[0, 0, 0, 0]]}}}],
      "layers": [{"name": "Base", "states": [{"name": "Stand", "clip": "Stand"}]}]
    })");
    // Includes itself, so reading it has to end at a depth limit and not recurse for ever.
    Write("Loop", R"({"include": ["Loop"], "layers": [{"name": "Base", "states": [{"name": "S"}]}]})");
    Write("BadInclude", R"({"include": ["Nowhere"], "layers": [{"name": "Base", "states": [{"name": "S"}]}]})");

    std::string error;
    auto person = AnimationLibrary::Global().Load("Person", &error);
    ASSERT_TRUE(person) << error;
    ASSERT_EQ(person->layers.size(), 3u);
    EXPECT_EQ(person->layers[0].name, "Base");
    EXPECT_EQ(person->layers[2].name, "HitReaction");
    EXPECT_GE(person->FindParameter("hit"), 0);
    EXPECT_GE(person->FindClip("Flinch"), 0);

    EXPECT_FALSE(AnimationLibrary::Global().Load("Loop", &error));
    EXPECT_NE(error.find("nest too deep"), std::string::npos) << error;
    EXPECT_FALSE(AnimationLibrary::Global().Load("BadInclude", &error));
    // The error is placed at the include entry of the including file, not only at the name that
    // could not be found.
    EXPECT_NE(error.find("BadInclude.json: include[0]: cannot include 'Nowhere'"), std::string::npos) << error;
}
