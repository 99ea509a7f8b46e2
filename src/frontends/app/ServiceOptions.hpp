#pragma once
// The outside services' side of the command line and the content: the --remote-config file, the
// services' settings (content/settings/services.json: SDK keys and identifiers, the simulated
// latencies), and starting the simulated SDKs for a run (--offline is the application's
// reachability, --events the event file).

#include "platform/sdk/SdkRuntime.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace ragdoll {

class GameApp;

// A --remote-config file: a JSON object of key name to value. The 19 switches must have the type
// the game reads them as (a boolean, or an integer; "AdJump" any number), "mode_config_json" a
// string (what is inside is checked in play: a bad text is logged and the built-in levels stay);
// any other key is an error. False with `error` naming the file and the key.
bool CheckRemoteConfig(const nlohmann::json& doc, const std::filesystem::path& file, std::string& error);

// settings/services.json (optional). {"keys": {service: {name: string}}, "latency": {"init": s,
// "signIn": s, "fetch": s, "fetchTimeout": s, "call": s}, "served": {the values the remote
// services publish when no --remote-config is given, checked as that file}}. False with `error`
// naming the file and the field.
bool ReadServiceSettings(const std::filesystem::path& contentDir, engine::sdk::ServiceSettings& out, std::string& error);

// Before the start scene loads: the runtime gets the settings, the remote values and the seed;
// the events go to the app's events file; the attribution and progression SDKs start with their
// keys; headless the watchdog watches nothing.
void StartServices(GameApp& app, const engine::sdk::ServiceSettings& settings);

} // namespace ragdoll
