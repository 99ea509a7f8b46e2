/*
 * Reads JSON inputs and checks output paths ahead of time, turning each failure into a message
 * that starts with FileLabel's text. Both functions return false on the first problem found.
 */
#include "frontends/app/InputFiles.hpp"

#include "platform/core/JsonText.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace ragdoll {

std::string FileLabel(std::string_view what, const std::filesystem::path& file) {
    return std::string(what) + " '" + file.string() + "'";
}

bool ReadJsonFile(const std::filesystem::path& file, std::string_view what, nlohmann::json& out, std::string& error) {
    std::error_code ec;
    // Asked first because opening a folder for reading can succeed on some systems and fail only
    // later, with a less clear message.
    if (std::filesystem::is_directory(file, ec)) {
        error = FileLabel(what, file) + ": is a folder, not a file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = FileLabel(what, file) + ": cannot read the file: " + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = FileLabel(what, file) + ": cannot read the file";
        return false;
    }
    auto parsed = engine::ParseJsonText(buffer.str(), FileLabel(what, file), error);
    if (!parsed) return false;
    // `out` is assigned only after a successful parse, so a failure leaves it as it was.
    out = std::move(*parsed);
    return true;
}

bool CheckWritableFile(const std::filesystem::path& file, std::string_view what, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = file.parent_path();
    // A bare name such as "ui.json" has an empty parent path and means the current folder.
    if (folder.empty()) folder = ".";
    if (fs::is_directory(file, ec)) {
        error = FileLabel(what, file) + ": is a folder, not a file";
        return false;
    }
    if (!fs::is_directory(folder, ec)) {
        error = FileLabel(what, file) + ": the folder '" + folder.string() + "' does not exist";
        return false;
    }
    // An existing file needs write permission itself; a new one needs a folder that can be written
    // and entered.
    if (fs::exists(file, ec)) {
        if (::access(file.c_str(), W_OK) != 0) {
            error = FileLabel(what, file) + ": cannot write the file: " + std::strerror(errno);
            return false;
        }
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = FileLabel(what, file) + ": cannot create a file in '" + folder.string() + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace ragdoll
