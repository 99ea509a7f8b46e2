/*
 * Gives the content tests components that record what the loader did to them, and a throwaway
 * folder to load from. Probe has fields of many kinds for scene files to fill, and writes a line
 * to the shared Trace list when it wakes and starts. A test registers the types before it loads
 * anything, and clears Trace if it means to read it.
 */
#pragma once
// Small component types and helpers the content tests build scenes from.

#include "platform/content/ContentLoader.hpp"
#include "platform/core/Core.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace content_test {

// What the probes saw, in order ("Awake gun peer=player", "Start gun").
inline std::vector<std::string>& Trace() {
    // A static inside an inline function is one object for the whole program, so all test files
    // that include this header share the list.
    static std::vector<std::string> lines;
    return lines;
}

class Spinner : public engine::Component {
public:
    float speed = 0;
    static void Reflect(engine::TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed); }
};

class Probe : public engine::Component {
public:
    std::string label;
    int value = 0;
    engine::Vec3 size;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::GameObject> prefab;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Probe> peer;
    engine::Ref<Spinner> spinner;
    std::vector<engine::Ref<Probe>> peers;

    // These strings are the keys that scene files use under "fields"; a key not listed here is an
    // unknown field.
    static void Reflect(engine::TypeBuilder<Probe>& t) {
        t.Field("label", &Probe::label);
        t.Field("value", &Probe::value);
        t.Field("size", &Probe::size);
        t.Field("target", &Probe::target);
        t.Field("prefab", &Probe::prefab);
        t.Field("anchor", &Probe::anchor);
        t.Field("peer", &Probe::peer);
        t.Field("spinner", &Probe::spinner);
        t.Field("peers", &Probe::peers);
    }
    // Reads the peer's label already in Awake, so the line shows whether references were set
    // before waking; "-" stands for a null peer.
    void Awake() override { Trace().push_back("Awake " + label + " peer=" + (peer ? peer->label : std::string("-"))); }
    void Start() override { Trace().push_back("Start " + label); }
};

// Registered but abstract: content cannot create it.
class Abstract : public engine::Component {
public:
    virtual void Act() = 0;
};

// Runs once per table case, so it relies on Ensure accepting a type that is already registered.
inline void RegisterTestTypes() {
    auto& r = engine::TypeRegistry::Global();
    r.Ensure<Probe>();
    r.Ensure<Spinner>();
    r.Ensure<Abstract>();
}

inline std::filesystem::path FixturesDir() { return CONTENT_FIXTURES_DIR; }

// A content folder of the test's own files under a fresh temp folder, named "content" so
// messages read "content/scenes/X.json".
class TempContent {
public:
    TempContent() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ragdoll-content-XXXXXX").string();
        // mkdtemp replaces the six X characters in the buffer itself, so pattern holds the real
        // folder name afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        base_ = pattern;
        std::filesystem::create_directories(root());
    }
    ~TempContent() {
        // The overload with an error code doesn't throw on a file system error, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    std::filesystem::path root() const { return base_ / "content"; }
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((root() / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next read.
        std::ofstream(root() / relative) << text;
    }
    void Copy(const std::filesystem::path& from, const std::string& relative) const {
        std::filesystem::create_directories((root() / relative).parent_path());
        std::filesystem::copy_file(from, root() / relative, std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path base_;
};

// Steps frames (with a short real pause each, so worker threads get to run) until `done` holds.
template <class Pred>
bool StepUntil(engine::World& world, Pred done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
        world.Step(1.0 / 60.0);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline std::vector<engine::GameObject*> LiveRoots(const engine::World& world) {
    std::vector<engine::GameObject*> out;
    // Templates are roots of the world too, but not part of the running scene.
    for (engine::GameObject* r : world.roots())
        if (!r->isTemplate()) out.push_back(r);
    return out;
}

} // namespace content_test
