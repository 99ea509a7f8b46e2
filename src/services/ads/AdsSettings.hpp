#pragma once
// The ads' identifiers from content/settings/ads.json: the mediation SDK key, the ad unit ids of
// both networks and their test units.
//
//   {"mediation": {"sdkKey": "...", "interstitialId": "...", "rewardedId": "...", "bannerId": "...",
//                  "rectBannerId": "...", "testInterstitialId": "...", ...},
//    "secondNetwork": {"appOpenId": "...", "bannerId": "...", "testAppOpenId": "...", "testBannerId": "..."}}
//
// A world without content (a unit test) has none: the components keep their designer values.

#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class AdsSettings {
public:
    static constexpr std::string_view kFile = "ads";

    explicit AdsSettings(engine::World& world) : world_(world) {}
    // The text at `key`, or empty (logged when the file exists but lacks the key).
    std::string String(std::string_view key) const;

private:
    engine::World& world_;
};

} // namespace game
