/*
 * Checks the JSON that drives the simulated outside services and hands it to the SDK runtime when
 * a run starts. ReadServiceSettings and CheckRemoteConfig examine the input and report the first
 * problem through error; both send served values through CheckServedValues, so the settings and
 * the command line accept the same keys and types. StartServices works on values that were read
 * before, and reports an events file it cannot write only in the log. It fills the runtime first
 * and starts the two SDKs last, because their keys come from the runtime.
 */
#include "frontends/app/ServiceOptions.hpp"

#include "frontends/app/GameApp.hpp"
#include "frontends/app/InputFiles.hpp"
#include "platform/core/Log.hpp"
#include "platform/sdk/ANRSupervisor.hpp"
#include "platform/sdk/AttributionSdk.hpp"
#include "platform/sdk/EventLog.hpp"
#include "platform/sdk/ProgressionSdk.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

#include <cmath>
#include <fstream>
#include <memory>

namespace ragdoll {

namespace fs = std::filesystem;

namespace {

// The integer test has to come before is_number, which is true for integers as well: 3 gives "an
// integer" and 3.5 "a decimal number". The article is part of the text because callers append it
// straight after "got".
std::string TypeName(const nlohmann::json& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a decimal number";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a boolean";
    if (j.is_array()) return "an array";
    if (j.is_object()) return "an object";
    return "null";
}

// Judges a number by its value and not by how it is written: 3 and 3.0 pass, 3.5 does not, and
// 2147483648 fails as one past the 32-bit limit. Comparing as a double loses nothing here, since a
// double holds every 32-bit integer exactly.
bool IsWholeNumber(const nlohmann::json& j) {
    if (j.is_number_integer()) return j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
    if (!j.is_number_float()) return false;
    const double d = j.get<double>();
    return std::isfinite(d) && d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX;
}

} // namespace

namespace {

// Stops at the first bad entry; an empty object passes. The label opens each message, so the
// caller decides which source the user sees named.
bool CheckServedValues(const nlohmann::json& doc, const std::string& label, std::string& error) {
    if (!doc.is_object()) {
        error = label + ": expected a JSON object of key name to value, got " + TypeName(doc);
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        const std::string at = label + ": \"" + key + "\": ";
        // Handled before the type lookup, so this key never reaches it. Only the outer type is
        // tested; the text inside is not parsed here.
        if (key == "mode_config_json") {
            if (!value.is_string()) {
                error = at + "expected the mode configuration as a string of JSON text, got " + TypeName(value);
                return false;
            }
            continue;
        }
        bool unread = false;
        auto type = game::PlaceholderReadType(key, &unread);
        if (!type) {
            error = at + "unknown key (known: the 19 switches HideAllAds ... AdTimer, and mode_config_json)";
            return false;
        }
        // A key flagged as unread is not held to one type: a boolean, a number or a string passes,
        // while null, an array or an object is refused.
        if (unread) {
            if (!value.is_number() && !value.is_boolean() && !value.is_string()) {
                error = at + "expected a boolean, a number or a string, got " + TypeName(value);
                return false;
            }
        } else if (*type == game::RemoteConfigVariableType::BoolType && !value.is_boolean()) {
            error = at + "expected a boolean, got " + TypeName(value);
            return false;
        } else if (*type == game::RemoteConfigVariableType::IntegerType && !IsWholeNumber(value)) {
            error = at + "expected a 32-bit integer, got " + TypeName(value);
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckRemoteConfig(const nlohmann::json& doc, const fs::path& file, std::string& error) {
    return CheckServedValues(doc, FileLabel("--remote-config", file), error);
}

// Collects everything in a local s and moves it to out only at the end, so a failure leaves out as
// the caller had it. Fields the JSON does not mention keep the defaults of ServiceSettings.
bool ReadServiceSettings(const fs::path& contentDir, engine::sdk::ServiceSettings& out, std::string& error) {
    const fs::path file = contentDir / "settings/services.json";
    std::error_code ec;
    // Without the file, out stays untouched and the call still succeeds. With ec passed, exists
    // does not throw; a query that fails returns false and so counts as a missing file.
    if (!fs::exists(file, ec)) return true;
    nlohmann::json doc;
    if (!ReadJsonFile(file, "settings", doc, error)) return false;
    const std::string label = FileLabel("settings", file);
    if (!doc.is_object()) {
        error = label + ": expected a JSON object, got " + TypeName(doc);
        return false;
    }
    engine::sdk::ServiceSettings s;
    for (auto& [key, value] : doc.items()) {
        if (key == "keys") {
            if (!value.is_object()) {
                error = label + ": keys: expected an object of service to {name: string}, got " + TypeName(value);
                return false;
            }
            // Walks both levels before storing anything, so that a message can give the full path,
            // such as keys.progression.gameKey.
            for (auto& [service, names] : value.items()) {
                if (!names.is_object()) {
                    error = label + ": keys." + service + ": expected an object of name to string, got " + TypeName(names);
                    return false;
                }
                for (auto& [name, text] : names.items()) {
                    if (!text.is_string()) {
                        error = label + ": keys." + service + "." + name + ": expected a string, got " + TypeName(text);
                        return false;
                    }
                }
            }
            s.keys = value;
        } else if (key == "latency") {
            if (!value.is_object()) {
                error = label + ": latency: expected an object of seconds, got " + TypeName(value);
                return false;
            }
            // Pairs each JSON name with the member of s it fills. A new latency needs an entry
            // here and its name in the message below.
            const std::pair<const char*, double*> fields[] = {{"init", &s.initLatency},
                                                              {"signIn", &s.signInLatency},
                                                              {"fetch", &s.fetchLatency},
                                                              {"fetchTimeout", &s.fetchTimeout},
                                                              {"call", &s.callLatency}};
            for (auto& [name, seconds] : value.items()) {
                double* target = nullptr;
                for (auto& [fieldName, field] : fields)
                    if (name == fieldName) target = field;
                if (!target) {
                    error = label + ": latency." + name + ": unknown key (known: init, signIn, fetch, fetchTimeout, call)";
                    return false;
                }
                // The type is tested first because get<double> throws on a string. Zero passes.
                if (!seconds.is_number() || !std::isfinite(seconds.get<double>()) || seconds.get<double>() < 0) {
                    error = label + ": latency." + name + ": expected seconds, a number from 0, got " + TypeName(seconds);
                    return false;
                }
                *target = seconds.get<double>();
            }
        } else if (key == "served") {
            if (!CheckServedValues(value, label + ": served", error)) return false;
            s.served = value;
        } else {
            error = label + ": " + key + ": unknown key (known: keys, latency, served)";
            return false;
        }
    }
    out = std::move(s);
    return true;
}

void StartServices(GameApp& app, const engine::sdk::ServiceSettings& settings) {
    auto& runtime = engine::sdk::SdkRuntime::Of(app.world());
    // One set or the other, not a merge: keys found only in served are not published when
    // --remote-config is given. Even an empty object replaces them all.
    runtime.settings() = settings;
    // --remote-config replaces what the service publishes by default (the settings' "served").
    runtime.SetRemoteValues(app.remoteConfig().is_object() ? app.remoteConfig() : settings.served);
    // Derived from the run's seed, so the same seed gives the same start, yet the XOR makes it a
    // different number from app.seed() itself.
    runtime.random().Seed(app.seed() ^ 0x5e41ce5ull);
    engine::sdk::ANRSupervisor::SetWatchEnabled(!app.application().isHeadless());

    // Every analytics, progression and attribution event as a JSON line: this run's alone in a
    // file named by --events, appended to the data folder's own file otherwise.
    const bool named = app.options().eventsFile.has_value();
    // Shared because the sink below captures it: the stream must stay open after this function
    // returns, for as long as the sink exists.
    auto file = std::make_shared<std::ofstream>(app.eventsFile(),
                                                named ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app);
    if (*file) {
        engine::sdk::EventLog::SetSink([file](std::string_view line) {
            *file << line << '\n';
            // Flushed after each line, so events already written are not left in the stream's
            // buffer if the process dies.
            file->flush();
        });
    } else {
        // An empty sink takes the place of one set before. The run goes on without an events file.
        engine::sdk::EventLog::SetSink({});
        engine::Log::Error("services: cannot write ", app.eventsFile().string());
    }

    // Started last, so that the settings, the remote values and the event sink are in place before
    // either SDK runs.
    runtime.Get<engine::sdk::AttributionSdk>().Start(runtime.Key("attribution", "devKey"), runtime.Key("attribution", "appId"));
    runtime.Get<engine::sdk::ProgressionSdk>().Initialize(runtime.Key("progression", "gameKey"),
                                                          runtime.Key("progression", "secretKey"));
}

} // namespace ragdoll
