#pragma once
// Opens a web address in the desktop's browser through xdg-open.
//
// The address goes to the program as one argument of its own, never through a shell, and only
// http and https addresses are handed on: anything else (file:, javascript:, an option such as
// "--help") is refused before a process starts.

#include <string>
#include <string_view>

namespace engine {

class SystemBrowser {
public:
    // `program` is a name looked up on PATH, or a path; tests pass a recording script.
    explicit SystemBrowser(std::string program = "xdg-open") : program_(std::move(program)) {}

    // True for "http://..." and "https://..." (scheme in any case) with something after the
    // scheme and no control characters.
    static bool IsWebAddress(std::string_view address);

    // Starts the program detached (it may outlive us, and leaves no zombie). Returns false with
    // `error` when the address is refused or the program could not be started.
    bool Open(const std::string& address, std::string& error) const;

private:
    std::string program_;
};

} // namespace engine
