#pragma once
// What the simulated ad networks put on the screen, as the real SDKs put their own views over the
// app: a full-screen ad (interstitial, rewarded video, app-open) with a countdown and then a close
// button, and banner strips. They are ordinary UI objects on a canvas above every other one, kept
// across scene loads, so the window draws them, --ui-out lists them and the pointer (a person or
// the bot) presses their close buttons. Main thread only.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/WorldSystem.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace engine {

class Button;
class GameObject;
class Text;
class World;

namespace sdk {

// One full-screen ad on screen. The countdown runs on real time; at zero the close button
// appears (and a rewarded video has been watched).
class AdOverlayView final : public Component {
public:
    std::string kind; // "Interstitial", "RewardedVideo", "AppOpen"
    Ref<Text> countdownText;
    Ref<Button> closeButton;

    static void Reflect(TypeBuilder<AdOverlayView>&) {}

    bool closable() const { return remaining_ <= 0; }
    double remaining() const { return remaining_; }
    // The close button: the ad goes down in the next frame and reports it then, so the press that
    // closed it belongs to the ad, never to the game underneath.
    void Close();

    void Update() override;

private:
    friend class AdsOverlay;
    double remaining_ = 0;
    std::function<void()> onCountdownDone_;
    std::function<void()> onClosed_;
    bool closed_ = false;
    bool closing_ = false;
    int64_t closeFrame_ = 0;
};

class AdsOverlay final : public WorldSystem {
public:
    // Where a strip sits: a banner at the bottom (or top), a rectangular banner in the middle.
    enum class Place { Bottom, Top, Centre };

    static constexpr int kSortingOrder = 30000;

    explicit AdsOverlay(World& world) : world_(world) {}
    static AdsOverlay& Of(World& world);

    // Puts a full-screen ad up. `onCountdownDone` runs when the close button appears, `onClosed`
    // when it was pressed (after the ad is down).
    AdOverlayView& ShowFullScreen(const std::string& kind, const std::string& title, const std::string& network, double countdown,
                                  std::function<void()> onCountdownDone, std::function<void()> onClosed);
    // The full-screen ad on screen, or null.
    AdOverlayView* fullScreen() const;

    // Shows (or keeps) the strip named `id` with `label`; HideStrip takes it down.
    void ShowStrip(const std::string& id, const std::string& label, Place place);
    void HideStrip(const std::string& id);
    bool stripShown(const std::string& id) const;

private:
    GameObject& Root();

    World& world_;
    Ref<GameObject> root_;
    Ref<AdOverlayView> fullScreen_;
    std::map<std::string, Ref<GameObject>> strips_;
};

} // namespace sdk
} // namespace engine
