/*
 * Turns engine callbacks into text lines of the form "label.Update", so that a test can check
 * their order and number; several probes may write to one Journal and are told apart by their
 * labels.
 */
#pragma once
// A component that records the lifecycle calls it receives into a shared journal.

#include "platform/core/Core.hpp"

#include <string>
#include <vector>

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    // Gives the first match, or -1 when there is none; -1 sorts before every real index, so an
    // order check should also make sure the line exists.
    int IndexOf(const std::string& s) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == s) return static_cast<int>(i);
        return -1;
    }
    int Count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines) n += l == s;
        return n;
    }
};

class Probe : public engine::Component {
public:
    // Not owned, and it must outlive the probe, since OnDestroy still writes to it. While null,
    // nothing is logged.
    Journal* journal = nullptr;
    std::string label;
    int updates = 0;
    int fixedUpdates = 0;

    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        ++updates;
        Log("Update");
    }
    // Counted but not journaled, so fixed steps leave no lines among the others.
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void Ping() { Log("Ping"); }

    static void Reflect(engine::TypeBuilder<Probe>& t) {
        t.Field("label", &Probe::label);
        t.Method("Ping", &Probe::Ping);
    }

private:
    void Log(const std::string& what) {
        if (journal) journal->Add(label + "." + what);
    }
};
