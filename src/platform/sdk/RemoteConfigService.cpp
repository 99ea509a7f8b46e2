/*
 * Simulates a remote configuration service on top of SdkRuntime, with no network traffic of its
 * own. Each asynchronous call reads the online state when it is made, picks a latency to match and
 * hands a trivial job to the service thread; the runtime then runs the callback on the main
 * thread, where the flags and the configuration change. Sign-in depends on an initialisation that
 * has already completed, while a fetch checks neither. The typed getters read what the last
 * successful fetch left.
 */
#include "platform/sdk/RemoteConfigService.hpp"

#include "platform/core/Log.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <cmath>
#include <limits>

namespace engine::sdk {

namespace {

class SimulatedRemoteConfig final : public RemoteConfigService {
public:
    explicit SimulatedRemoteConfig(SdkRuntime& runtime) : runtime_(runtime) {}

    bool InternetReachable() const override { return runtime_.Online(); }

    // The outcome is fixed at the call: going offline before the callback is due does not change
    // it.
    void InitializeAsync(Done done) override {
        const bool online = runtime_.Online();
        const double latency = online ? runtime_.settings().initLatency : runtime_.settings().fetchTimeout;
        runtime_.Call<bool>(
            thread_, latency, [online] { return online; },
            [this, done = std::move(done)](bool ok) {
                // A later failed attempt does not undo an earlier success.
                initialized_ = initialized_ || ok;
                if (done) done(ok);
            });
    }

    bool IsSignedIn() const override { return signedIn_; }

    void SignInAnonymouslyAsync(Done done) override {
        // Initialisation must have been delivered by now, not merely requested: signing in before
        // its callback has run fails after fetchTimeout, even when online.
        const bool ok = runtime_.Online() && initialized_;
        const double latency = ok ? runtime_.settings().signInLatency : runtime_.settings().fetchTimeout;
        runtime_.Call<bool>(
            thread_, latency, [ok] { return ok; },
            [this, done = std::move(done)](bool signedIn) {
                signedIn_ = signedIn_ || signedIn;
                if (done) done(signedIn);
            });
    }

    void AddFetchCompleted(FetchCompleted handler) override { handlers_.push_back(std::move(handler)); }

    void FetchConfigsAsync(const nlohmann::json&, const nlohmann::json&, Done done) override {
        const bool online = runtime_.Online();
        // The download works on a copy: the service thread never reads the runtime.
        nlohmann::json served = online ? runtime_.remoteValues() : nlohmann::json();
        const double latency = online ? runtime_.settings().fetchLatency : runtime_.settings().fetchTimeout;
        runtime_.Call<nlohmann::json>(
            thread_, latency, [served = std::move(served)] { return served; },
            [this, done = std::move(done)](nlohmann::json config) {
                // A fetch made offline carries null, so it ends here and the previous
                // configuration stays readable.
                if (!config.is_object()) {
                    if (done) done(false);
                    return;
                }
                // Replaced whole, not merged, and before the handlers run, so they already read
                // the new values.
                config_ = std::move(config);
                const FetchResponse response{"Success", "Remote"};
                auto handlers = handlers_; // a handler may add another
                for (auto& h : handlers)
                    if (h) h(response);
                if (done) done(true);
            });
    }

    bool GetBool(std::string_view key, bool fallback) const override {
        const nlohmann::json* v = Find(key);
        if (!v) return fallback;
        if (v->is_boolean()) return v->get<bool>();
        // 0 reads as false and 0.5 as true.
        if (v->is_number()) return v->get<double>() != 0;
        return fallback;
    }
    int GetInt(std::string_view key, int fallback) const override {
        const nlohmann::json* v = Find(key);
        if (!v || !v->is_number()) return fallback;
        const double d = v->get<double>();
        // The range is checked before the cast, which would be undefined for a value outside int:
        // 3.0 gives 3, while 3.5 and 3e9 give the fallback.
        if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return fallback;
        return static_cast<int>(d);
    }
    float GetFloat(std::string_view key, float fallback) const override {
        const nlohmann::json* v = Find(key);
        return v && v->is_number() ? v->get<float>() : fallback;
    }
    std::string GetString(std::string_view key, std::string fallback) const override {
        const nlohmann::json* v = Find(key);
        return v && v->is_string() ? v->get<std::string>() : fallback;
    }

private:
    // The pointer leads into config_, so it holds only until the next successful fetch; the
    // getters copy the value out at once.
    const nlohmann::json* Find(std::string_view key) const {
        auto it = config_.find(key);
        return it == config_.end() ? nullptr : &*it;
    }

    SdkRuntime& runtime_;
    bool initialized_ = false;
    bool signedIn_ = false;
    std::vector<FetchCompleted> handlers_;
    // Starts as an empty object, so every getter returns its fallback until a fetch succeeds.
    nlohmann::json config_ = nlohmann::json::object();
    // Last, so it is joined before the members above go.
    std::shared_ptr<ServiceThread> thread_ = std::make_shared<ServiceThread>("remote config");
};

} // namespace

std::shared_ptr<RemoteConfigService> RemoteConfigService::MakeSimulated(SdkRuntime& runtime) {
    return std::make_shared<SimulatedRemoteConfig>(runtime);
}

} // namespace engine::sdk
