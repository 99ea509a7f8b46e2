/*
 * Builds simulated ads out of ordinary UI objects under one lazily made root canvas.
 * ShowFullScreen assembles the screen, its card, countdown and close button, then hands the state
 * and callbacks to an AdOverlayView. From there the view's Update drives everything: it counts
 * down, swaps the countdown for the close button, and after Close waits for a later frame to take
 * the ad down and report it. Banner strips are simpler, being kept by id and only switched on and
 * off. The overlay holds its objects through Refs and checks them before use, so a destroyed
 * object reads as absent.
 */
#include "platform/sdk/AdsOverlay.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

#include <cmath>

namespace engine::sdk {

namespace {

// A child rectangle of `parent`: anchors, size beyond them and position, as content would set.
GameObject& Box(World& world, const std::string& name, GameObject& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 size,
                Vec2 position = {}) {
    // Size is added to the span between the anchors: anchors 0 to 1 across a 440 wide parent with
    // a size of -40 give a width of 400, while equal anchors make the size absolute.
    GameObject& o = world.CreateObject(name, &parent.transform());
    auto& r = o.AddComponent<RectTransform>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.sizeDelta = size;
    r.anchoredPosition = position;
    return o;
}

Image& Fill(GameObject& o, Color color) {
    auto& image = o.AddComponent<Image>();
    image.color = color;
    return image;
}

Text& Label(GameObject& o, const std::string& text, int size, Color color, TextAnchor alignment = TextAnchor::MiddleCenter) {
    auto& label = o.AddComponent<Text>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.alignment = alignment;
    // Labels sit on top of what they describe, so they let the pointer through; otherwise the "X"
    // would be hit instead of the close button under it.
    label.raycastTarget = false;
    return label;
}

// Rounds up, so 4.2 s left reads "Close in 5" and the text does not show 0 while time remains.
std::string CountdownText(double remaining) { return "Close in " + std::to_string(static_cast<int>(std::ceil(remaining))); }

} // namespace

// --- the full-screen view ------------------------------------------------------------------------

void AdOverlayView::Update() {
    if (closed_) return;
    if (closing_) {
        // A press in frame 100 is acted on in frame 101 at the earliest.
        if (world().time().frameCount <= closeFrame_) return;
        closed_ = true;
        // The callback is moved to a local and run last, when the ad is already inactive. It can
        // therefore put up another ad, and `fullScreen()` no longer returns this one.
        auto closed = std::move(onClosed_);
        world().Destroy(&gameObject());
        gameObject().SetActive(false);
        if (closed) closed();
        return;
    }
    if (remaining_ <= 0) return;
    // Unscaled time keeps the countdown going when the game's time scale is slowed or zero.
    remaining_ -= world().time().unscaledDeltaTime;
    // The small tolerance treats a rounding remainder as finished; without it, 1e-12 s left would
    // still show "Close in 1" for another frame.
    if (remaining_ > 1e-9) {
        if (countdownText) countdownText->SetText(CountdownText(remaining_));
        return;
    }
    // Exactly zero makes `closable()` true and stops later updates at the test above, so the
    // completion callback fires once.
    remaining_ = 0;
    if (countdownText) countdownText->gameObject().SetActive(false);
    if (closeButton) closeButton->gameObject().SetActive(true);
    if (auto done = std::move(onCountdownDone_)) done();
}

void AdOverlayView::Close() {
    // Presses before the countdown ends are ignored, as are repeated ones, which would otherwise
    // move `closeFrame_` on.
    if (closed_ || closing_ || !closable()) return;
    closing_ = true;
    closeFrame_ = world().time().frameCount;
}

// --- the overlay ---------------------------------------------------------------------------------

AdsOverlay& AdsOverlay::Of(World& world) { return world.System<AdsOverlay>(); }

GameObject& AdsOverlay::Root() {
    // The root is made on first use, and made again if the earlier one has been destroyed.
    if (GameObject* root = root_.get()) return *root;
    GameObject& root = world_.CreateObject("AdsOverlay");
    auto& rect = root.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    auto& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = kSortingOrder;
    canvas.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    // Sizes and offsets in this overlay are in units of this 540 by 960 layout, not in screen
    // pixels.
    canvas.referenceResolution = {540, 960};
    canvas.matchWidthOrHeight = 0.5f;
    world_.DontDestroyOnLoad(root);
    root_ = &root;
    return root;
}

AdOverlayView& AdsOverlay::ShowFullScreen(const std::string& kind, const std::string& title, const std::string& network,
                                          double countdown, std::function<void()> onCountdownDone,
                                          std::function<void()> onClosed) {
    // One full-screen ad at a time, as on a phone: a new one replaces the old without its report.
    if (AdOverlayView* old = fullScreen_.get()) {
        // The old ad's callbacks are dropped without being run, so a caller waiting for its
        // `onClosed` hears nothing.
        world_.Destroy(&old->gameObject());
        old->gameObject().SetActive(false);
    }
    GameObject& screen = Box(world_, kind + "Ad", Root(), {0, 0}, {1, 1}, {0, 0});
    Fill(screen, Color(0.08f, 0.09f, 0.13f, 0.97f)); // takes every touch, as the SDK's own view does
    GameObject& card = Box(world_, "AdCard", screen, {0.5f, 0.5f}, {0.5f, 0.5f}, {440, 520}, {0, 20});
    Fill(card, Color(0.93f, 0.55f, 0.18f, 1));
    Label(Box(world_, "AdTitle", card, {0, 1}, {1, 1}, {-40, 90}, {0, -70}), title, 40, Color(1, 1, 1, 1));
    Label(Box(world_, "AdBody", card, {0, 0.5f}, {1, 0.5f}, {-40, 160}), "Your game continues after this ad.", 24,
          Color(1, 1, 1, 0.9f));
    Label(Box(world_, "AdNetwork", card, {0, 0}, {1, 0}, {-40, 50}, {0, 45}), "Ad by " + network, 20, Color(1, 1, 1, 0.8f));
    // The countdown and the close button share the top right corner, so only one of them is active
    // at a time.
    GameObject& countdownBox = Box(world_, "AdCountdown", screen, {1, 1}, {1, 1}, {200, 60}, {-110, -50});
    Text& countdownText =
        Label(countdownBox, CountdownText(countdown), 26, Color(0.85f, 0.88f, 0.95f, 1), TextAnchor::MiddleRight);
    GameObject& close = Box(world_, "AdCloseButton", screen, {1, 1}, {1, 1}, {84, 84}, {-56, -56});
    Fill(close, Color(0.95f, 0.95f, 0.97f, 1));
    auto& button = close.AddComponent<Button>();
    Label(Box(world_, "AdCloseLabel", close, {0, 0}, {1, 1}, {0, 0}), "X", 44, Color(0.1f, 0.1f, 0.14f, 1));

    auto& view = screen.AddComponent<AdOverlayView>();
    view.kind = kind;
    view.countdownText = &countdownText;
    view.closeButton = &button;
    view.remaining_ = countdown;
    view.onCountdownDone_ = std::move(onCountdownDone);
    view.onClosed_ = std::move(onClosed);
    // The listener holds a Ref instead of a plain reference, so a press after the view is gone
    // does nothing.
    Ref<AdOverlayView> self(&view);
    button.onClick.AddListener([self] {
        if (AdOverlayView* v = self.get()) v->Close();
    });
    const bool closable = countdown <= 0;
    close.SetActive(closable);
    countdownBox.SetActive(!closable);
    fullScreen_ = &view;
    // Update returns at once when no time remains, so an ad without a countdown has to report
    // completion here. This comes after `fullScreen_` is set, letting the callback find this ad,
    // and the exchange empties the member before the call.
    if (closable && view.onCountdownDone_) std::exchange(view.onCountdownDone_, nullptr)();
    return view;
}

AdOverlayView* AdsOverlay::fullScreen() const {
    AdOverlayView* v = fullScreen_.get();
    // An ad that was closed or replaced is inactive, so it is not reported even if its object
    // still exists.
    return v && v->gameObject().activeInHierarchy() ? v : nullptr;
}

void AdsOverlay::ShowStrip(const std::string& id, const std::string& label, Place place) {
    // A strip that still exists is only switched back on, keeping its first label and place; the
    // new arguments count only when one has to be built.
    if (GameObject* strip = strips_[id].get()) {
        strip->SetActive(true);
        return;
    }
    GameObject* strip = nullptr;
    switch (place) {
    // The offset is half the strip's height of 56, upwards from the bottom edge here and downwards
    // from the top edge in the next case.
    case Place::Bottom: strip = &Box(world_, "AdBanner", Root(), {0, 0}, {1, 0}, {0, 56}, {0, 28}); break;
    case Place::Top: strip = &Box(world_, "AdBanner", Root(), {0, 1}, {1, 1}, {0, 56}, {0, -28}); break;
    case Place::Centre: strip = &Box(world_, "AdRectBanner", Root(), {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 250}); break;
    }
    Fill(*strip, Color(0.16f, 0.42f, 0.86f, 1));
    Label(Box(world_, "AdBannerLabel", *strip, {0, 0}, {1, 1}, {-20, 0}), label, 22, Color(1, 1, 1, 1));
    strips_[id] = strip;
}

void AdsOverlay::HideStrip(const std::string& id) {
    // Looks the id up with `find`, since indexing would add an empty entry for an unknown id.
    auto it = strips_.find(id);
    if (it != strips_.end())
        if (GameObject* strip = it->second.get()) strip->SetActive(false);
}

bool AdsOverlay::stripShown(const std::string& id) const {
    auto it = strips_.find(id);
    // Tests the strip's own switch, the one ShowStrip and HideStrip set, regardless of whether its
    // parents are active.
    return it != strips_.end() && it->second && it->second->activeSelf();
}

} // namespace engine::sdk
