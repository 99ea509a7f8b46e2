// The level flow's HUD: the level label, the next-gun button and the mode unlocks that come with
// each level, the settings panel, the debug level jump.

#include "game/progress/Counters.hpp"
#include "game/attacks/GunSprint.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/progress/Prefs.hpp"
#include "game/session/UIManager.hpp"
#include "game/session/UIManagerParts.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/InputField.hpp"

#include <cctype>
#include <charconv>

namespace game {

using namespace ui_parts;

namespace {

// "Level 07": the number with at least two digits.
std::string LevelLabel(int oneBased) {
    std::string digits = std::to_string(oneBased);
    if (oneBased >= 0 && oneBased < 10) digits = "0" + digits;
    return "Level " + digits;
}

// An integer with optional surrounding spaces and sign; anything else (or out of range) is 0.
int ParseIntOrZero(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b < e && text[b] == '+') ++b;
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + b, text.data() + e, value);
    if (ec != std::errc() || ptr != text.data() + e || b == e) return 0;
    return value;
}

} // namespace

void UIManager::ShowLevelNumber(int zeroBased) { SetText(Levelno, LevelLabel(NextCount(zeroBased))); }

void UIManager::CheckModesAndGunButton(int level) {
    engine::Log::Info("Checking Mode unlock For Level :: ", level);
    if (_modesManager) _modesManager->CheckUnlocked(level);
    if (InGunsMode() && Prefs::GetInt(keys::UnlockedGuns, 0) > 0 && !Session()->SpecialGuns) Show(NextGunBtn, true);
}

void UIManager::OnSettingPanel() {
    if (InGunsMode() && Session()->_gunSprint) Session()->_gunSprint->ResetData();
    if (SettingsPane && SettingsPane->transform().childCount() > 0)
        SettingsPane->transform().GetChild(0)->gameObject().SetActive(true);
}

void UIManager::DebugRestart() {
    inputValue_ = inputField ? ParseIntOrZero(inputField->text) : 0;
    if (inputValue_ < 0) {
        engine::Log::Warning("Debug level jump: ", inputValue_, " is not a level, jumping to 0");
        inputValue_ = 0;
    }
    SetLevelNum(inputValue_);
    if (inputValue_ < levelCount()) {
        SetAllLevelCompleted(false);
    } else {
        SetAllLevelCompleted(true);
        SetAfterGameCompleteLevelNum(inputValue_);
    }
    Restart();
}

} // namespace game
