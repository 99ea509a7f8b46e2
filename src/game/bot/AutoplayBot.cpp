/*
 * Plays the game by itself, one decision per frame. OnUpdate first lets the hand carry on its
 * gesture, then gives obstacles the frame, and asks the current mode's style for a move when no
 * obstacle claims it. The hand is shared by both, so an obstacle that cuts a gesture short tells
 * the last style it was interrupted. Waiting runs on unscaled time, the clock BotHand also uses,
 * so slowed or paused game time does not hold up the clicks.
 */
#include "game/bot/AutoplayBot.hpp"

#include "game/attacks/HunterController.hpp"
#include "game/attacks/KnifeController.hpp"
#include "game/attacks/ShootingController.hpp"
#include "game/attacks/ShurikenController.hpp"
#include "game/bot/GrabPlayStyle.hpp"
#include "game/bot/GunPlayStyle.hpp"
#include "game/bot/KickPlayStyle.hpp"
#include "game/bot/ThrowPlayStyle.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

namespace game::bot {

namespace {
constexpr double kAfterClick = 0.35; // real seconds for a clicked panel to close

ShootingController* Web() {
    GamePlayManager* session = SceneSession();
    return session && session->mainCamera ? session->mainCamera->GetComponent<ShootingController>() : nullptr;
}
// Both callbacks look the controller up on each call instead of keeping a pointer, which would
// dangle once a scene reload replaced the camera.
GrabWeaponView WebView() {
    return {[]() -> GrabCycle* { return Web(); }, [] { return Web() && Web()->isReady(); }};
}
GrabWeaponView WhipView() {
    return {[]() -> GrabCycle* { return HunterController::Instance.get(); },
            [] { return HunterController::Instance && HunterController::Instance->isReady(); }};
}
} // namespace

AutoplayBot::AutoplayBot(engine::World& world, uint64_t seed)
    : world_(world), random_(seed), hand_(world), obstacles_(DefaultObstacles()) {}

void AutoplayBot::SetPlayStyle(GameMode mode, std::unique_ptr<PlayStyle> style) { styles_[mode] = std::move(style); }

PlayStyle* AutoplayBot::playStyle(GameMode mode) const {
    auto it = styles_.find(mode);
    return it == styles_.end() ? nullptr : it->second.get();
}

// True means the frame belongs to an obstacle, even if the bot is just waiting for it, and the
// style gets no turn. The first obstacle in list order that is up wins.
bool AutoplayBot::HandleObstacles(double now) {
    for (const Obstacle& obstacle : obstacles_) {
        engine::Button* button = obstacle.open ? obstacle.open(world_) : nullptr;
        if (!button && obstacle.covers && obstacle.covers(world_)) {
            // Up, with nothing to press yet: the finger comes off and waits.
            if (hand_.busy() || hand_.fingerDown()) {
                hand_.Abort();
                if (lastStyle_) lastStyle_->Interrupted();
            }
            return true;
        }
        if (!button) continue;
        // A gesture of the game under way is cut short: the finger comes off first.
        if ((hand_.busy() || hand_.fingerDown()) && hand_.what() != obstacle.name) {
            hand_.Abort();
            if (lastStyle_) lastStyle_->Interrupted();
        }
        if (hand_.busy() || now < waitUntil_) return true;
        auto* rect = button->gameObject().GetComponent<engine::RectTransform>();
        if (!rect) {
            engine::Log::Warning("autoplay: the ", obstacle.name, "'s button ", button->gameObject().name, " has no rectangle");
            return true;
        }
        const engine::Rect r = rect->screenRect();
        const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine::Log::Info("autoplay: closes the ", obstacle.name, " with ", button->gameObject().name);
        hand_.Play(BotHand::Tap(centre), obstacle.name);
        ++closed_[obstacle.name];
        // For a tap queued at 10.0 the next click waits until 10.35. The finger lifts at least
        // 0.05 after it goes down, so the panel gets a little under 0.3 of that to close.
        waitUntil_ = now + kAfterClick;
        return true;
    }
    return false;
}

void AutoplayBot::OnUpdate() {
    const double now = world_.time().unscaledTime;
    hand_.Advance();
    if (HandleObstacles(now)) return;
    // The test is busy() and not fingerDown(), so a held finger is no reason in itself to skip the
    // style's turn.
    if (hand_.busy() || now < waitUntil_) return;

    GamePlayManager* session = SceneSession();
    if (!session) return;
    PlayStyle* style = playStyle(session->CurrentGameMode);
    // A null style is remembered too, so the old style hears of the change once, not every frame.
    if (style != lastStyle_) {
        if (lastStyle_) lastStyle_->Interrupted();
        lastStyle_ = style;
    }
    if (!style) {
        // insert reports true just the first time a mode is added, which keeps this to one warning
        // per mode.
        if (warnedModes_.insert(session->CurrentGameMode).second)
            engine::Log::Warning("autoplay: no play style for the mode ", engine::EnumName(session->CurrentGameMode), " yet");
        return;
    }
    BotContext ctx{world_, hand_, random_};
    style->Play(ctx);
}

AutoplayBot& StartAutoplayBot(engine::World& world, uint64_t seed) {
    auto& bot = world.AddSystem<AutoplayBot>(world, seed);
    bot.SetPlayStyle(GameMode::Kicking, std::make_unique<KickPlayStyle>());
    bot.SetPlayStyle(GameMode::Webing, std::make_unique<GrabPlayStyle>("web", WebView()));
    bot.SetPlayStyle(GameMode::Hunter, std::make_unique<GrabPlayStyle>("whip", WhipView()));
    // The lambda's stated return type turns the controller into its base, so one ThrowPlayStyle
    // serves both thrown weapons.
    bot.SetPlayStyle(GameMode::Knife, std::make_unique<ThrowPlayStyle>(
                                          "knife", []() -> ThrownWeapon* { return KnifeController::Instance.get(); }));
    bot.SetPlayStyle(GameMode::shuriken, std::make_unique<ThrowPlayStyle>(
                                             "shuriken", []() -> ThrownWeapon* { return ShurikenController::Instance.get(); }));
    bot.SetPlayStyle(GameMode::Guns, std::make_unique<GunPlayStyle>());
    engine::Log::Info("autoplay: the bot plays with seed ", seed);
    return bot;
}

} // namespace game::bot
