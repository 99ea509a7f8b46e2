#pragma once
// The remote-configuration service with its service platform and anonymous sign-in, as the game
// uses it: its own reachability check, initialisation, sign-in, fetch-completed handlers, a fetch
// with user and app attributes, and typed reads of the fetched configuration with a default.
//
// Every callback runs on the main thread. The simulated service (MakeSimulated) serves the
// runtime's remote values (--remote-config); offline its initialisation and sign-in fail and a
// fetch fails after the runtime's fetch timeout, calling no fetch-completed handler.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine::sdk {

class SdkRuntime;

class RemoteConfigService {
public:
    // What a completed fetch reports; the game does not look inside.
    struct FetchResponse {
        std::string status; // "Success" or "Failed"
        std::string origin; // "Remote"
    };
    using Done = std::function<void(bool ok)>;
    using FetchCompleted = std::function<void(const FetchResponse&)>;

    virtual ~RemoteConfigService() = default;

    virtual bool InternetReachable() const = 0;
    virtual void InitializeAsync(Done done) = 0; // the service platform
    virtual bool IsSignedIn() const = 0;
    virtual void SignInAnonymouslyAsync(Done done) = 0;
    // Each call adds one more handler; every completed fetch calls all of them, in order.
    virtual void AddFetchCompleted(FetchCompleted handler) = 0;
    // `done(true)` after the handlers ran; `done(false)` when the fetch failed (no handler runs).
    virtual void FetchConfigsAsync(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes, Done done) = 0;

    // The fetched configuration by key; `fallback` when the key is absent or not of the type (a
    // number reads as a bool when non-zero, an integer-valued number as an int).
    virtual bool GetBool(std::string_view key, bool fallback) const = 0;
    virtual int GetInt(std::string_view key, int fallback) const = 0;
    virtual float GetFloat(std::string_view key, float fallback) const = 0;
    virtual std::string GetString(std::string_view key, std::string fallback) const = 0;

    static std::shared_ptr<RemoteConfigService> MakeSimulated(SdkRuntime& runtime);
};

} // namespace engine::sdk
