#pragma once
// The progression-analytics SDK: level start and complete events, sent without a gate. Called on
// the main thread; the simulated SDK sends them to the EventLog as kind "progression",
// {"status": "start" | "complete" | "fail"}.

#include <memory>
#include <string>

namespace engine::sdk {

class SdkRuntime;

enum class ProgressionStatus { Start, Complete, Fail };
std::string_view ToString(ProgressionStatus status);

class ProgressionSdk {
public:
    virtual ~ProgressionSdk() = default;
    // The game key and secret key (settings).
    virtual void Initialize(const std::string& gameKey, const std::string& secretKey) = 0;
    virtual void NewProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;

    static std::shared_ptr<ProgressionSdk> MakeSimulated(SdkRuntime& runtime);
};

} // namespace engine::sdk
