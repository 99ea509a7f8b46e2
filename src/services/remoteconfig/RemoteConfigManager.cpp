#include "services/remoteconfig/RemoteConfigManager.hpp"

#include "game/progress/Prefs.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

namespace game {

std::string_view PlaceholderName(AD_Placeholders key) { return engine::EnumName(key); }

void RemoteConfigManager::Reflect(engine::TypeBuilder<RemoteConfigManager>& t) {
    t.Field("isInitialized", &RemoteConfigManager::isInitialized);
    t.Field("remoteConfigVariables", &RemoteConfigManager::remoteConfigVariables);
    t.Method("SaveRemoteConfigValues", &RemoteConfigManager::SaveRemoteConfigValues);
    t.Method("UpdateRemoteConfigVariableValues", &RemoteConfigManager::UpdateRemoteConfigVariableValues);
}

void RemoteConfigManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
}

// The stored values of the last completed fetch replace the designer defaults.
void RemoteConfigManager::Start() {
    if (Instance.get() == this) UpdateRemoteConfigVariableValues();
}

const RemoteConfigVariable* RemoteConfigManager::Find(AD_Placeholders key) const {
    for (const auto& v : remoteConfigVariables)
        if (v.placeholderName == key) return &v;
    engine::Log::Error("Remote config has no entry for ", PlaceholderName(key));
    return nullptr;
}

bool RemoteConfigManager::GetRemoteConfigBoolValue(AD_Placeholders key) const {
    const auto* v = Find(key);
    return v ? v->boolValue : false;
}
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

void RemoteConfigManager::SetCustomBoolPlaceholder(AD_Placeholders key, bool value) {
    Prefs::SetInt(PlaceholderName(key), ConvertBoolToInteger(value));
    UpdateRemoteConfigVariableValues();
}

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
            ctx.error = key + ": " + ctx.error;
            return false;
        }
    }
    out = std::move(v);
    return true;
}

nlohmann::json FieldCodec<game::RemoteConfigVariable>::Write(const game::RemoteConfigVariable& v) {
    return {{"placeholderName", std::string(EnumName(v.placeholderName))},
            {"variableType", std::string(EnumName(v.variableType))},
            {"boolValue", v.boolValue},
            {"integerValue", v.integerValue},
            {"floatValue", v.floatValue},
            {"stringValue", v.stringValue}};
}

} // namespace engine
