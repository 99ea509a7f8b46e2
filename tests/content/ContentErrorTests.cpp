/*
 * Feeds broken content to the scene loader, one table entry per mistake, and checks that the load
 * is refused with a message naming what is wrong and where. Each run writes its entry's files to a
 * temporary folder, installs a loader for that folder in a new World and calls LoadSceneNow.
 * Afterwards it looks for leftovers in two places: the world's roots, and the Trace list, to which
 * Probe components add a line when they wake. Trace is shared by the whole process, so a run
 * clears it before loading.
 */
#include "content/ContentTestTypes.hpp"

namespace {

using namespace content_test;
using engine::ContentLibrary;
using engine::ContentLoader;
using engine::World;

// One mistake and the message it must cause. The files are written under the content root, and the
// scene is given by name without folder or extension, so "S" loads scenes/S.json. An entry without
// files tests a scene that can't be found.
struct BadContent {
    const char* what;
    std::map<std::string, std::string> files; // relative path -> text
    const char* scene;
    // Each fragment is searched for on its own, so the test doesn't check their order or the text
    // between them. That lets an entry leave out wording it doesn't care about, such as the
    // parser's own description of a syntax error.
    std::vector<std::string> expected; // fragments of the message, file and field path first
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadContent. Without it a failing case would be shown as the raw bytes of the struct instead of
// its description.
void PrintTo(const BadContent& c, std::ostream* os) { *os << c.what; }

// A good first object with children and a template instance, so a late error has something to undo.
const std::string kGoodFirst =
    R"({"name":"Good","id":"good","components":[{"type":"Probe","fields":{"label":"good"}}],
        "children":[{"name":"Child","components":[{"type":"Probe","fields":{"label":"child"}}]},
                    {"template":"Crate","name":"Inner"}]})";

// Takes the text between the brackets, so a caller can pass several objects separated by commas;
// they become objects[0], objects[1] and so on in the expected paths. The text isn't checked here,
// which is what lets the entries pass faulty objects.
std::string Scene(const std::string& objects) { return R"({"objects":[)" + objects + "]}"; }

const BadContent kCases[] = {
    {"malformed JSON reports line and column",
     {{"scenes/S.json", "{\n  \"objects\": [\n    { \"name\": \"A\" \n  ]\n}\n"}},
     "S",
     {"content/scenes/S.json:4:3: ", "syntax error"}},
    {"missing scene file", {}, "Nope", {"content/scenes/Nope.json: file not found"}},
    {"a scene name that leaves the folder", {}, "../S", {"'../S' is not a valid scene name"}},
    {"no objects array", {{"scenes/S.json", "{}"}}, "S", {"content/scenes/S.json: objects: missing"}},
    {"unknown top-level key",
     {{"scenes/S.json", R"({"objects":[],"objets":[]})"}},
     "S",
     {"content/scenes/S.json: objets: unknown key"}},
    {"unknown key (a typo)",
     {{"scenes/S.json", Scene(R"({"name":"A","positon":[0,0,0]})")}},
     "S",
     {"content/scenes/S.json: objects[0].positon: unknown key", "position"}},
    {"unknown key deep in the tree",
     {{"scenes/S.json", Scene(R"({"children":[{},{"children":[{"compnents":[]}]}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].children[1].children[0].compnents: unknown key"}},
    {"name of the wrong type",
     {{"scenes/S.json", Scene(R"({"name":3})")}},
     "S",
     {"content/scenes/S.json: objects[0].name: expected a string"}},
    {"position of the wrong shape",
     {{"scenes/S.json", Scene(R"({"position":[1,2]})")}},
     "S",
     {"content/scenes/S.json: objects[0].position: expected an array of 3 numbers"}},
    {"unknown component type",
     {{"scenes/S.json", Scene(R"({"components":[{"type":"Nope"}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].type: unknown component type 'Nope'"}},
    {"abstract component type",
     {{"scenes/S.json", Scene(R"({"components":[{"type":"Abstract"}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].type: component type 'Abstract' cannot be created"}},
    {"unknown field",
     {{"scenes/S.json", Scene(R"({"components":[{"type":"Spinner"},{"type":"Probe","fields":{"sise":[1,1,1]}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[1].fields.sise: 'Probe' has no field 'sise'"}},
    {"wrong value type, late in the file",
     {{"templates/Crate.json", ""},
      {"scenes/S.json", Scene(kGoodFirst + R"(,{"name":"B"},{"components":[{"type":"Probe","fields":{"size":[1,"2",3]}}]})")}},
     "S",
     {"content/scenes/S.json: objects[2].components[0].fields.size: expected an array of 3 numbers"}},
    {"wrong element in a list field",
     {{"scenes/S.json", Scene(R"({"id":"a","components":[{"type":"Probe","fields":{"peers":["#a",7]}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].fields.peers[1]: expected a reference"}},
    {"unknown layer",
     {{"scenes/S.json", Scene(R"({"layer":"Nope"})")}},
     "S",
     {"content/scenes/S.json: objects[0].layer: unknown layer 'Nope'"}},
    {"layer number out of range",
     {{"scenes/S.json", Scene(R"({"layer":32})")}},
     "S",
     {"content/scenes/S.json: objects[0].layer: layer number must be 0 to 31"}},
    {"dangling #id",
     {{"scenes/S.json", Scene(R"({"components":[{"type":"Probe","fields":{"peer":"#ghost"}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].fields.peer: no object with id 'ghost' in this file"}},
    {"#id/Type naming a component the object lacks",
     {{"scenes/S.json", Scene(R"({"id":"a","components":[{"type":"Probe","fields":{"spinner":"#a/Spinner"}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].fields.spinner: \"#a\" has no Spinner"}},
    {"reference without # or @",
     {{"scenes/S.json", Scene(R"({"components":[{"type":"Probe","fields":{"target":"player"}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].fields.target: expected a reference"}},
    {"reference to the wrong kind of object",
     {{"scenes/S.json", Scene(R"({"id":"a","components":[{"type":"Spinner"}]},
                                 {"components":[{"type":"Probe","fields":{"peer":"#a"}}]})")}},
     "S",
     {"content/scenes/S.json: objects[1].components[0].fields.peer: the referenced object has no component"}},
    {"duplicate id",
     {{"scenes/S.json", Scene(R"({"id":"a"},{"children":[{"id":"a"}]})")}},
     "S",
     {"content/scenes/S.json: objects[1].children[0].id: duplicate id 'a' (first used at objects[0])"}},
    {"missing template",
     {{"scenes/S.json", Scene(R"({"template":"Nope"})")}},
     "S",
     {"content/scenes/S.json: objects[0].template: content/templates/Nope.json: file not found"}},
    {"missing template in a field",
     {{"scenes/S.json", Scene(R"({"components":[{"type":"Probe","fields":{"prefab":"@Ghost"}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].components[0].fields.prefab: content/templates/Ghost.json: file not found"}},
    {"bad field inside a template names both files",
     {{"templates/Bad.json", R"({"objects":[{"components":[{"type":"Probe","fields":{"value":1.5}}]}]})"},
      {"scenes/S.json", Scene(R"({"template":"Bad"})")}},
     "S",
     {"content/scenes/S.json: objects[0].template: ",
      "content/templates/Bad.json: objects[0].components[0].fields.value: expected an integer"}},
    {"template with two roots",
     {{"templates/Two.json", R"({"objects":[{},{}]})"}, {"scenes/S.json", Scene(R"({"template":"Two"})")}},
     "S",
     {"content/templates/Two.json: objects: a template file holds exactly one root object (found 2)"}},
    {"template cycle",
     {{"templates/A.json", R"({"objects":[{"children":[{"template":"B"}]}]})"},
      {"templates/B.json", R"({"objects":[{"children":[{"template":"A"}]}]})"},
      {"scenes/S.json", Scene(R"({"template":"A"})")}},
     "S",
     {"content/scenes/S.json: objects[0].template: ", "template cycle: A -> B -> A"}},
    {"override of a child the template lacks",
     {{"templates/Crate.json", ""},
      {"scenes/S.json", Scene(R"({"template":"Crate","overrides":[{"path":"Nope","type":"Probe"}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].overrides[0].path: template 'Crate' has no child 'Nope'"}},
    {"override of a component the child lacks",
     {{"templates/Crate.json", ""},
      {"scenes/S.json", Scene(R"({"template":"Crate","overrides":[{"path":"Lid","type":"Spinner"}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].overrides[0].type: 'Lid' has no Spinner"}},
    {"bad field in an override",
     {{"templates/Crate.json", ""},
      {"scenes/S.json", Scene(R"({"template":"Crate","overrides":[{"path":"Lid","type":"Probe","fields":{"label":5}}]})")}},
     "S",
     {"content/scenes/S.json: objects[0].overrides[0].fields.label: expected a string"}},
};

class ContentErrors : public ::testing::TestWithParam<BadContent> {};

TEST_P(ContentErrors, FailNamingFileAndFieldAndLeaveNothingBuilt) {
    RegisterTestTypes();
    // Lines left by earlier tests in this process would otherwise fail the last check.
    Trace().clear();
    const BadContent& c = GetParam();
    TempContent content;
    for (const auto& [path, text] : c.files) {
        // An empty text for the Crate template is a marker: the real fixture is copied in its
        // place, so the entries needn't repeat it. Under another path an empty text is written as
        // an empty file.
        if (path == "templates/Crate.json" && text.empty()) content.Copy(FixturesDir() / path, path);
        else content.Write(path, text);
    }
    World world;
    // The loader has to be installed before the scene is asked for. The library's root is the
    // folder named "content", which gives the messages their "content/" prefix.
    ContentLoader::Install(world, std::make_shared<ContentLibrary>(content.root()));
    engine::ScopedLogCapture log;
    std::string error;
    // Doesn't stop the test on failure, so the message and the leftovers are still checked.
    EXPECT_FALSE(world.LoadSceneNow(c.scene, &error));
    for (const std::string& fragment : c.expected) EXPECT_NE(error.find(fragment), std::string::npos) << error;
    // LiveRoots leaves out template objects, so a template kept by the loader doesn't count as a
    // leftover.
    EXPECT_TRUE(LiveRoots(world).empty()) << "a failed load leaves no objects";
    // A frame is run so that an object still waiting to wake or start would get its turn and show
    // up in Trace. The check bites in entries with sound Probes, such as the late error after
    // kGoodFirst.
    world.Step(1.0 / 60.0);
    EXPECT_TRUE(Trace().empty()) << "nothing of a failed load wakes";
}

// Makes one test per entry, numbered by its position in the table, so an entry inserted in the
// middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Table, ContentErrors, ::testing::ValuesIn(kCases));

} // namespace
