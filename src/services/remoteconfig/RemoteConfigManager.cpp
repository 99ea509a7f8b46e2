/*
 * Keeps a list of typed variables in step with the designer defaults, the values stored in Prefs
 * and the remote service. StartAsync lays the stored values over the defaults, signs in when there
 * is a connection, adds a completion handler and then fetches. The handler leads to
 * ApplyRemoteConfig, which copies the service's values into the list and saves them to Prefs,
 * where the next start finds them. The typed getters read the list alone, so they answer at any
 * stage with the latest values it holds. The codec at the end converts one list entry from and to
 * JSON.
 */
#include "services/remoteconfig/RemoteConfigManager.hpp"

#include "game/progress/Prefs.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/RemoteConfigService.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <memory>

namespace game {

// The enumerator's name is the key both in Prefs and in the remote service, so renaming an
// enumerator loses touch with the values kept under the old name.
std::string_view PlaceholderName(AD_Placeholders key) { return engine::EnumName(key); }

// Compares the name with the enumerator names and returns the value type of the match: "AdTimer"
// gives IntegerType, an unlisted name gives nullopt. `unread` may be null; otherwise it is written
// on every call and ends up true only for AdJump.
std::optional<RemoteConfigVariableType> PlaceholderReadType(std::string_view name, bool* unread) {
    if (unread) *unread = false;
    for (const auto& [key, keyName] : engine::EnumNames<AD_Placeholders>::values) {
        if (keyName != name) continue;
        switch (key) {
        case AD_Placeholders::CurrentVersion:
        case AD_Placeholders::AdStartsFromLevel:
        case AD_Placeholders::ShowRateUsAfterLevels:
        case AD_Placeholders::RateUsLevelJump:
        case AD_Placeholders::AdTimer: return RemoteConfigVariableType::IntegerType;
        case AD_Placeholders::AdJump:
            if (unread) *unread = true;
            return RemoteConfigVariableType::IntegerType;
        // A new key counts as a bool unless it gets a case above.
        default: return RemoteConfigVariableType::BoolType;
        }
    }
    return std::nullopt;
}

void RemoteConfigManager::Reflect(engine::TypeBuilder<RemoteConfigManager>& t) {
    t.Field("isInitialized", &RemoteConfigManager::isInitialized);
    t.Field("remoteConfigVariables", &RemoteConfigManager::remoteConfigVariables);
    t.Method("SaveRemoteConfigValues", &RemoteConfigManager::SaveRemoteConfigValues);
    t.Method("InitializeAfterInternet", &RemoteConfigManager::InitializeAfterInternet);
    t.Method("UpdateRemoteConfigVariableValues", &RemoteConfigManager::UpdateRemoteConfigVariableValues);
}

// The first instance to wake keeps the role. A later one destroys its whole game object, not just
// this component, and returns before it could replace Instance.
void RemoteConfigManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    // Only an object without a parent is marked to survive scene loads.
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
}

void RemoteConfigManager::Start() {
    // Keeps a duplicate that Awake has given up from starting a fetch of its own, should its Start
    // still run.
    if (Instance.get() == this) StartRoutine(StartAsync());
}

void RemoteConfigManager::InitializeAfterInternet() {
    // Here the flag is set only by ApplyRemoteConfig, so a call before the first applied fetch
    // starts another full run, with its own handler and fetch.
    if (!isInitialized) StartRoutine(StartAsync());
}

namespace {

engine::sdk::RemoteConfigService& Service(engine::World& world) {
    return engine::sdk::SdkRuntime::Of(world).Get<engine::sdk::RemoteConfigService>();
}

// A step of the service that answers later: the routine waits on the flag.
struct Pending {
    // Shared by the callback and the waiting routine through a shared_ptr, so neither depends on
    // the other's lifetime. Callbacks set `ok` before `done`, because `done` is what releases the
    // routine.
    bool done = false;
    bool ok = false;
};

} // namespace

// One run from stored to fetched values. Without a connection the sign-in is skipped but the
// handler and the fetch still follow; a failed initialisation or sign-in ends the run before both.
engine::Routine RemoteConfigManager::StartAsync() {
    ++startRuns_;
    // 1. The stored values of the last completed fetch replace the designer defaults.
    UpdateRemoteConfigVariableValues();
    auto& service = Service(world());

    // 2. The service platform and the sign-in, when its own check finds a connection.
    if (service.InternetReachable()) {
        // The inner routine reports through this shared flag, which stays false on each of its
        // early exits.
        auto ok = std::make_shared<bool>(false);
        co_await InitializeRemoteConfigAsync(ok);
        if (!*ok) co_return; // 5. the values of step 1 stay in force
    }

    // 3. One more handler per run: a completion applies the values once per run, to one result.
    engine::Ref<RemoteConfigManager> self = this;
    // The handler holds a Ref and checks it when called, because a completion can come after this
    // component is gone. It is added before the fetch so that this fetch's completion finds it.
    service.AddFetchCompleted([self](const engine::sdk::RemoteConfigService::FetchResponse&) {
        if (RemoteConfigManager* m = self.get()) m->ApplyRemoteConfig();
    });

    // 4. The fetch, requested offline as well.
    auto fetch = std::make_shared<Pending>();
    // The values come in through the handler above; this callback only ends the wait.
    service.FetchConfigsAsync(nlohmann::json::object(), nlohmann::json::object(), [fetch](bool ok) {
        fetch->ok = ok;
        fetch->done = true;
    });
    std::function<bool()> fetchDone = [fetch] { return fetch->done; };
    co_await engine::Wait::Until(fetchDone);
}

// Initialises the service and then signs in anonymously, unless a sign-in already exists. `ok`
// becomes true only when every step that was needed has succeeded.
engine::Routine RemoteConfigManager::InitializeRemoteConfigAsync(std::shared_ptr<bool> ok) {
    auto& service = Service(world());
    auto init = std::make_shared<Pending>();
    service.InitializeAsync([init](bool done) {
        init->ok = done;
        init->done = true;
    });
    std::function<bool()> initDone = [init] { return init->done; };
    co_await engine::Wait::Until(initDone);
    if (!init->ok) co_return;
    if (!service.IsSignedIn()) {
        auto signIn = std::make_shared<Pending>();
        service.SignInAnonymouslyAsync([signIn](bool done) {
            signIn->ok = done;
            signIn->done = true;
        });
        std::function<bool()> signInDone = [signIn] { return signIn->done; };
        co_await engine::Wait::Until(signInDone);
        if (!signIn->ok) co_return;
    }
    *ok = true;
}

void RemoteConfigManager::ApplyRemoteConfig() {
    isInitialized = true;
    // The order matters: saving writes the list as it stands, so saving first would store the
    // values from before the fetch.
    GetRemoteConfigValues();
    SaveRemoteConfigValues();
    engine::Log::Info("RemoteConfigInIt");
}

// Overwrites in each entry the one field that its variableType selects. The fallbacks passed here
// are false, 0 and empty, not the entry's present value as in UpdateRemoteConfigVariableValues.
void RemoteConfigManager::GetRemoteConfigValues() {
    auto& service = Service(world());
    for (auto& v : remoteConfigVariables) {
        const std::string name(PlaceholderName(v.placeholderName));
        switch (v.variableType) {
        case RemoteConfigVariableType::BoolType: v.boolValue = service.GetBool(name, false); break;
        case RemoteConfigVariableType::IntegerType: v.integerValue = service.GetInt(name, 0); break;
        case RemoteConfigVariableType::FloatType: v.floatValue = service.GetFloat(name, 0.0f); break;
        case RemoteConfigVariableType::StringType: v.stringValue = service.GetString(name, std::string()); break;
        }
    }
}

// Returns the first match if a key is listed twice. The pointer leads into the vector, so it must
// not be kept across a call to Entry, which may grow the list.
const RemoteConfigVariable* RemoteConfigManager::Find(AD_Placeholders key) const {
    for (const auto& v : remoteConfigVariables)
        if (v.placeholderName == key) return &v;
    engine::Log::Error("Remote config has no entry for ", PlaceholderName(key));
    return nullptr;
}

// The entry's variableType is not checked: asking for the bool of an integer entry returns its
// boolValue, a field that neither a fetch nor a reload touches.
bool RemoteConfigManager::GetRemoteConfigBoolValue(AD_Placeholders key) const {
    const auto* v = Find(key);
    return v ? v->boolValue : false;
}
// A missing entry gives 0, which the caller cannot tell from a real 0; only the error logged by
// Find shows the difference.
int RemoteConfigManager::GetRemoteConfigIntegerValue(AD_Placeholders key) const {
    const auto* v = Find(key);
    return v ? v->integerValue : 0;
}
float RemoteConfigManager::GetRemoteConfigFloatValue(AD_Placeholders key) const {
    const auto* v = Find(key);
    return v ? v->floatValue : 0.0f;
}
std::string RemoteConfigManager::GetRemoteConfigStringValue(AD_Placeholders key) const {
    const auto* v = Find(key);
    return v ? v->stringValue : std::string();
}

// Goes through Prefs and reloads the list from there, so the store and the list agree. For a key
// without an entry only the store changes. For a listed key the value lasts until the next applied
// fetch saves over it.
void RemoteConfigManager::SetCustomBoolPlaceholder(AD_Placeholders key, bool value) {
    Prefs::SetInt(PlaceholderName(key), ConvertBoolToInteger(value));
    UpdateRemoteConfigVariableValues();
}

// Bools share the integer store. The type chosen for each case must match the one in
// UpdateRemoteConfigVariableValues, which reads the same keys back.
void RemoteConfigManager::SaveRemoteConfigValues() {
    for (const auto& v : remoteConfigVariables) {
        auto name = PlaceholderName(v.placeholderName);
        switch (v.variableType) {
        case RemoteConfigVariableType::BoolType: Prefs::SetInt(name, ConvertBoolToInteger(v.boolValue)); break;
        case RemoteConfigVariableType::IntegerType: Prefs::SetInt(name, v.integerValue); break;
        case RemoteConfigVariableType::FloatType: Prefs::SetFloat(name, v.floatValue); break;
        case RemoteConfigVariableType::StringType: Prefs::SetString(name, v.stringValue); break;
        }
    }
}

// The present value is the fallback, so a key that was never stored keeps its designer default: an
// integer entry of 3 stays 3 with nothing stored and becomes 5 when 5 is stored.
void RemoteConfigManager::UpdateRemoteConfigVariableValues() {
    for (auto& v : remoteConfigVariables) {
        auto name = PlaceholderName(v.placeholderName);
        switch (v.variableType) {
        case RemoteConfigVariableType::BoolType: v.boolValue = Prefs::GetInt(name, ConvertBoolToInteger(v.boolValue)) != 0; break;
        case RemoteConfigVariableType::IntegerType: v.integerValue = Prefs::GetInt(name, v.integerValue); break;
        case RemoteConfigVariableType::FloatType: v.floatValue = Prefs::GetFloat(name, v.floatValue); break;
        case RemoteConfigVariableType::StringType: v.stringValue = Prefs::GetString(name, v.stringValue); break;
        }
    }
}

// Finds the entry or appends a new one. `type` counts only for a new entry; an existing one keeps
// its own. The returned reference holds only until the list grows again.
RemoteConfigVariable& RemoteConfigManager::Entry(AD_Placeholders key, RemoteConfigVariableType type) {
    for (auto& v : remoteConfigVariables)
        if (v.placeholderName == key) return v;
    RemoteConfigVariable v;
    v.placeholderName = key;
    v.variableType = type;
    remoteConfigVariables.push_back(v);
    return remoteConfigVariables.back();
}

} // namespace game

namespace engine {

// Reads into a local entry and moves it to `out` only at the end, so a failed read leaves `out` as
// it was. Absent members keep their defaults, while one unknown member rejects the whole entry.
bool FieldCodec<game::RemoteConfigVariable>::Read(const nlohmann::json& j, game::RemoteConfigVariable& out,
                                                  FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected an object with placeholderName and variableType";
        return false;
    }
    game::RemoteConfigVariable v;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool ok = true;
        if (key == "placeholderName") ok = FieldCodec<game::AD_Placeholders>::Read(*it, v.placeholderName, ctx);
        else if (key == "variableType") ok = FieldCodec<game::RemoteConfigVariableType>::Read(*it, v.variableType, ctx);
        else if (key == "boolValue") ok = FieldCodec<bool>::Read(*it, v.boolValue, ctx);
        else if (key == "integerValue") ok = FieldCodec<int>::Read(*it, v.integerValue, ctx);
        else if (key == "floatValue") ok = FieldCodec<float>::Read(*it, v.floatValue, ctx);
        else if (key == "stringValue") ok = FieldCodec<std::string>::Read(*it, v.stringValue, ctx);
        else {
            ctx.error = "unknown member \"" + key + "\"";
            return false;
        }
        if (!ok) {
            // Puts the member's name before the inner codec's message, so a bad number is reported
            // as "integerValue: " and the reason.
            ctx.error = key + ": " + ctx.error;
            return false;
        }
    }
    out = std::move(v);
    return true;
}

// Writes all six members whatever the variableType, under the same names that Read accepts.
// Enumerators go out as names, not numbers.
nlohmann::json FieldCodec<game::RemoteConfigVariable>::Write(const game::RemoteConfigVariable& v) {
    return {{"placeholderName", std::string(EnumName(v.placeholderName))},
            {"variableType", std::string(EnumName(v.variableType))},
            {"boolValue", v.boolValue},
            {"integerValue", v.integerValue},
            {"floatValue", v.floatValue},
            {"stringValue", v.stringValue}};
}

} // namespace engine
