/*
 * Opens a store in at most two attempts: when the first fails as Corrupt or Foreign, the database
 * and its log files are renamed to an unused name and the same path is opened again. That name is
 * built from the failure's reason and the caller's time. No state is kept between calls; the whole
 * outcome travels back in StoreOpening.
 */
#include "platform/storage/StoreRecovery.hpp"

#include <ctime>
#include <system_error>

namespace engine {

namespace {

// Whole seconds only, so two calls within one second give the same text; the numbering in FreeName
// tells them apart.
std::string UtcStamp(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A free name beside file: "<file>.<reason>-<stamp>", then "-2", "-3"...
std::filesystem::path FreeName(const std::filesystem::path& file, const std::string& tag) {
    std::error_code ec;
    std::filesystem::path candidate = file.string() + "." + tag;
    // The "-wal" name must be free too, or a leftover log could be paired with the wrong database.
    // With the plain name and "-2" both taken, the result ends in "-3".
    for (int n = 2; std::filesystem::exists(candidate, ec) || std::filesystem::exists(candidate.string() + "-wal", ec); ++n) {
        candidate = file.string() + "." + tag + "-" + std::to_string(n);
    }
    return candidate;
}

} // namespace

StoreOpening OpenStoreSettingAsideBadFile(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
    StoreOpening result;
    KeyValueStore::OpenFailure failure = KeyValueStore::OpenFailure::None;
    std::string why;
    result.store = KeyValueStore::Open(file, &why, &failure);
    if (result.store) return result;
    if (failure != KeyValueStore::OpenFailure::Corrupt && failure != KeyValueStore::OpenFailure::Foreign) {
        result.error = why;
        return result;
    }

    const std::string reason = failure == KeyValueStore::OpenFailure::Corrupt ? "corrupt" : "foreign";
    const std::filesystem::path aside = FreeName(file, reason + "-" + UtcStamp(now));
    std::error_code ec;
    // The database goes before its logs: if this rename fails, the return below leaves them all
    // under their old names.
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        result.error = why + "; it could not be moved aside to \"" + aside.string() + "\": " + ec.message();
        return result;
    }
    // Its log files belong with it: left behind, SQLite would replay them into the fresh store.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path part = file.string() + suffix;
        if (std::filesystem::exists(part, ec)) std::filesystem::rename(part, aside.string() + suffix, ec);
    }
    result.setAside = aside;
    result.note = why + "; it was moved to \"" + aside.string() + "\" and the game starts on a fresh store \"" +
                  file.string() + "\"";

    std::string freshWhy;
    result.store = KeyValueStore::Open(file, &freshWhy);
    // A second failure is final; setAside and note stay filled, so the caller can still find the
    // moved file.
    if (!result.store) result.error = result.note + ", which failed: " + freshWhy;
    return result;
}

} // namespace engine
