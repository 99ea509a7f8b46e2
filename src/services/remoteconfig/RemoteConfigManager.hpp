#pragma once
// The remote switches of the game (ads, update prompt, rate-us prompt) with their designer
// defaults, mirrored in the device store under each value's name. Consumers read them through
// the typed getters of RemoteConfigManager::Instance and get what is in memory: the designer
// default, then the stored values of the last completed fetch (start routine, step 1), then the
// fetched values (every completed fetch).
//
// One per app run, kept across scene loads (a second manager destroys its own object). The start
// routine: stored values in; when the service's own reachability check says so, the service
// platform is initialised and an anonymous sign-in made; a fetch-completed handler is added (one
// more per run of the routine) and a fetch requested, also offline. A failure ends the routine
// quietly with the current values in force and isInitialized false, so that the mediation
// wrapper's InitializeAfterInternet can run it again once the device is online.

#include "platform/core/Component.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// The configuration keys; the name is the key on the service and in the store.
enum class AD_Placeholders {
    HideAllAds = 0,
    CanShowAppOpen = 1,
    CanShowAppOpenOnStart = 2,
    CanShowAppOpenOnResume = 3,
    CanShowBanner = 4,
    CanShowInterstitial = 5,
    CanShowRewarded = 6,
    CanShowUpdatePanel = 7,
    CurrentVersion = 8,
    ShowAdOnComplete = 9,
    UseNoInternetPopup = 10,
    AdStartsFromLevel = 11,
    AdJump = 12,
    FlexibleNetworkCheck = 13,
    ShowAdmobBanner = 14,
    CanShowRateUsPanel = 15,
    ShowRateUsAfterLevels = 16,
    RateUsLevelJump = 17,
    AdTimer = 18,
};

enum class RemoteConfigVariableType { BoolType = 0, IntegerType = 1, FloatType = 2, StringType = 3 };

// One designer entry: which key it holds, its declared type and a value of each type.
struct RemoteConfigVariable {
    AD_Placeholders placeholderName = AD_Placeholders::HideAllAds;
    RemoteConfigVariableType variableType = RemoteConfigVariableType::BoolType;
    bool boolValue = true;
    int integerValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

std::string_view PlaceholderName(AD_Placeholders key);
// How the game reads the key of that name (bool, int; AdJump is read by nobody: none), or none
// for a name that is no key.
std::optional<RemoteConfigVariableType> PlaceholderReadType(std::string_view name, bool* unread = nullptr);

class RemoteConfigManager final : public engine::Component {
public:
    bool isInitialized = false;
    std::vector<RemoteConfigVariable> remoteConfigVariables;

    // The live manager; a second one destroys its own object.
    static inline engine::Ref<RemoteConfigManager> Instance;

    // The user-attribute and app-attribute payloads of every fetch; they carry nothing.
    struct userAttributes {};
    struct appAttributes {};

    static void Reflect(engine::TypeBuilder<RemoteConfigManager>& t);

    // The field of the getter's type of the first entry for `key`; a missing entry reads as
    // false / 0 / 0 / empty with an error logged.
    bool GetRemoteConfigBoolValue(AD_Placeholders key) const;
    int GetRemoteConfigIntegerValue(AD_Placeholders key) const;
    float GetRemoteConfigFloatValue(AD_Placeholders key) const;
    std::string GetRemoteConfigStringValue(AD_Placeholders key) const;

    // Stores the value under the key's name as 1 / 0 and reloads every entry from the store.
    void SetCustomBoolPlaceholder(AD_Placeholders key, bool value);
    // Every entry's declared field to the store / from the store (the current value as default).
    void SaveRemoteConfigValues();
    void UpdateRemoteConfigVariableValues();

    static int ConvertBoolToInteger(bool status) { return status ? 1 : 0; }
    static bool ConvertIntegerToBool(int value) { return value != 0; }

    // Runs the start routine again while no fetch has been applied; otherwise nothing.
    void InitializeAfterInternet();
    // The start routine (Start runs it); each run adds one fetch-completed handler.
    engine::Routine StartAsync();
    // The service platform's initialisation, then an anonymous sign-in when nobody is signed in.
    engine::Routine InitializeRemoteConfigAsync(std::shared_ptr<bool> ok);
    // The fetch-completed handler: every entry from the fetched configuration, then to the store.
    void ApplyRemoteConfig();
    // Every entry's declared field from the fetched configuration (absent: false / 0 / 0 / "").
    void GetRemoteConfigValues();
    // Runs of the start routine so far (tests).
    int startRuns() const { return startRuns_; }

    void Awake() override;
    void Start() override;

    // Tests and tools: the entry for `key`, added with the given type when missing.
    RemoteConfigVariable& Entry(AD_Placeholders key, RemoteConfigVariableType type);

private:
    const RemoteConfigVariable* Find(AD_Placeholders key) const;
    int startRuns_ = 0;
};

} // namespace game

template <>
struct engine::EnumNames<game::AD_Placeholders> {
    using P = game::AD_Placeholders;
    static constexpr std::pair<P, std::string_view> values[] = {
        {P::HideAllAds, "HideAllAds"},
        {P::CanShowAppOpen, "CanShowAppOpen"},
        {P::CanShowAppOpenOnStart, "CanShowAppOpenOnStart"},
        {P::CanShowAppOpenOnResume, "CanShowAppOpenOnResume"},
        {P::CanShowBanner, "CanShowBanner"},
        {P::CanShowInterstitial, "CanShowInterstitial"},
        {P::CanShowRewarded, "CanShowRewarded"},
        {P::CanShowUpdatePanel, "CanShowUpdatePanel"},
        {P::CurrentVersion, "CurrentVersion"},
        {P::ShowAdOnComplete, "ShowAdOnComplete"},
        {P::UseNoInternetPopup, "UseNoInternetPopup"},
        {P::AdStartsFromLevel, "AdStartsFromLevel"},
        {P::AdJump, "AdJump"},
        {P::FlexibleNetworkCheck, "FlexibleNetworkCheck"},
        {P::ShowAdmobBanner, "ShowAdmobBanner"},
        {P::CanShowRateUsPanel, "CanShowRateUsPanel"},
        {P::ShowRateUsAfterLevels, "ShowRateUsAfterLevels"},
        {P::RateUsLevelJump, "RateUsLevelJump"},
        {P::AdTimer, "AdTimer"},
    };
};

template <>
struct engine::EnumNames<game::RemoteConfigVariableType> {
    using T = game::RemoteConfigVariableType;
    static constexpr std::pair<T, std::string_view> values[] = {
        {T::BoolType, "BoolType"}, {T::IntegerType, "IntegerType"}, {T::FloatType, "FloatType"}, {T::StringType, "StringType"}};
};

// {"placeholderName": "AdTimer", "variableType": "IntegerType", "integerValue": 30}; absent
// members keep the defaults of a new entry.
template <>
struct engine::FieldCodec<game::RemoteConfigVariable> : engine::detail::PlainCopy<game::RemoteConfigVariable> {
    static bool Read(const nlohmann::json& j, game::RemoteConfigVariable& out, FieldReadContext& ctx);
    static nlohmann::json Write(const game::RemoteConfigVariable& v);
};
