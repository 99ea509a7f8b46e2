/*
 * Reads a JSON description of simulated ad behaviour into an AdsScenario, checking types and
 * ranges on the way. Parse walks the top-level keys and hands each ad kind's object to Kind, which
 * hands its numbers to Number. The first problem ends the walk and returns false up the chain with
 * a message in error. Parsing fills a copy, so the caller's scenario changes only once the whole
 * document has passed.
 */
#include "platform/sdk/AdsScenario.hpp"

#include "platform/core/World.hpp"

#include <cmath>
#include <utility>

namespace engine::sdk {

namespace {

// Invalid UTF-8 is replaced, since dump would otherwise throw while an error message is being
// built. Text of 41 bytes is cut to 37 plus three dots, so the result never passes 40.
std::string Shown(const nlohmann::json& j) {
    std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

constexpr const char* kShare = "a number from 0 to 1";
constexpr const char* kNonNegative = "a number of 0 or more";

bool Number(const nlohmann::json& j, const std::string& path, const char* expected, double& out, std::string& error) {
    // Compares addresses, not text: the upper limit of 1 applies only when the caller passes
    // kShare itself.
    const double hi = expected == kShare ? 1.0 : INFINITY;
    // The type test comes first because get would throw on text. NaN makes both range comparisons
    // false, so only isfinite stops it.
    if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < 0 || j.get<double>() > hi) {
        error = path + ": expected " + expected + ", got " + Shown(j);
        return false;
    }
    out = j.get<double>();
    return true;
}

bool Kind(const nlohmann::json& j, const std::string& path, AdKindScenario& out, std::string& error) {
    if (!j.is_object()) {
        error = path + ": expected an object with fill, latency, failures, revenue, networks or countdown, got " + Shown(j);
        return false;
    }
    for (auto& [key, value] : j.items()) {
        const std::string at = path + "." + key;
        bool ok = true;
        if (key == "fill") ok = Number(value, at, kShare, out.fill, error);
        else if (key == "latency") ok = Number(value, at, kNonNegative, out.latency, error);
        else if (key == "failures") ok = Number(value, at, kShare, out.failures, error);
        else if (key == "revenue") ok = Number(value, at, kNonNegative, out.revenue, error);
        else if (key == "countdown") ok = Number(value, at, kNonNegative, out.countdown, error);
        else if (key == "networks") {
            if (!value.is_array() || value.empty()) {
                error = at + ": expected a non-empty array of network names, got " + Shown(value);
                return false;
            }
            // Collected apart and then moved in, so the listed names replace the default network
            // instead of joining it.
            std::vector<std::string> names;
            for (size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_string() || value[i].get<std::string>().empty()) {
                    error = at + "[" + std::to_string(i) + "]: expected a network name, got " + Shown(value[i]);
                    return false;
                }
                names.push_back(value[i].get<std::string>());
            }
            out.networks = std::move(names);
        } else {
            error = at + ": unknown key (known: fill, latency, failures, revenue, networks, countdown)";
            return false;
        }
        if (!ok) return false;
    }
    return true;
}

} // namespace

AdsScenario& AdsScenarioSetting::Of(World& world) { return world.System<AdsScenarioSetting>().scenario; }

// Sets only what differs from AdKindScenario's own defaults; interstitial keeps 0.01 dollars and 5
// seconds.
AdsScenario::AdsScenario() {
    rewarded.revenue = 0.02;
    rewarded.countdown = 6;
    banner.revenue = 0.001;
    rectBanner.revenue = 0.002;
    appOpen.revenue = 0.005;
    appOpen.networks = {"Google AdMob"};
    appOpen.countdown = 3;
    secondBanner.revenue = 0.001;
    secondBanner.networks = {"Google AdMob"};
}

bool AdsScenario::Parse(const nlohmann::json& doc, AdsScenario& out, std::string& error) {
    if (!doc.is_object()) {
        error = "expected a JSON object of ad kinds, got " + Shown(doc);
        return false;
    }
    // Starting from out lets omitted keys keep the values it already held.
    AdsScenario s = out;
    std::pair<const char*, AdKindScenario*> kinds[] = {
        {"interstitial", &s.interstitial}, {"rewarded", &s.rewarded}, {"banner", &s.banner},
        {"rectBanner", &s.rectBanner},     {"appOpen", &s.appOpen},   {"secondBanner", &s.secondBanner}};
    for (auto& [key, value] : doc.items()) {
        if (key == "initLatency") {
            if (!Number(value, key, kNonNegative, s.initLatency, error)) return false;
            continue;
        }
        AdKindScenario* kind = nullptr;
        for (auto& [name, k] : kinds)
            if (key == name) kind = k;
        if (!kind) {
            error = key + ": unknown key (known: initLatency, interstitial, rewarded, banner, rectBanner, appOpen, secondBanner)";
            return false;
        }
        if (!Kind(value, key, *kind, error)) return false;
    }
    out = std::move(s);
    return true;
}

} // namespace engine::sdk
