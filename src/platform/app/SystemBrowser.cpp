#include "platform/app/SystemBrowser.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path the way execvp would find it; found here, before forking, so that the
// child only calls what is safe between fork and exec.
std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : std::string();
    const char* env = std::getenv("PATH");
    std::string_view path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = path.find(':');
        std::string dir(path.substr(0, colon));
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        path.remove_prefix(colon + 1);
    }
}

void WriteErrno(int fd, int error) {
    ssize_t ignored = ::write(fd, &error, sizeof error);
    (void)ignored;
}

} // namespace

bool SystemBrowser::IsWebAddress(std::string_view address) {
    size_t schemeLength = 0;
    if (StartsWithNoCase(address, "http://")) schemeLength = 7;
    else if (StartsWithNoCase(address, "https://")) schemeLength = 8;
    else return false;
    if (address.size() == schemeLength) return false;
    for (char c : address)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

bool SystemBrowser::Open(const std::string& address, std::string& error) const {
    if (!IsWebAddress(address)) {
        error = "refused to open \"" + address + "\": only http and https addresses go to the browser";
        return false;
    }
    std::string path = FindProgram(program_);
    if (path.empty()) {
        error = "cannot open \"" + address + "\": " + program_ + " was not found";
        return false;
    }

    // A pipe that closes on exec tells us whether the program started: nothing arrives when it
    // did, the errno arrives when it did not.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        error = std::string("cannot open \"") + address + "\": " + std::strerror(errno);
        return false;
    }
    std::string arg0 = program_;
    std::string arg1 = address;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    pid_t child = ::fork();
    if (child < 0) {
        int e = errno;
        ::close(status[0]);
        ::close(status[1]);
        error = std::string("cannot open \"") + address + "\": " + std::strerror(e);
        return false;
    }
    if (child == 0) {
        // The intermediate child forks the program and leaves at once, so the program is
        // re-parented to init and never becomes our zombie.
        pid_t program = ::fork();
        if (program < 0) {
            WriteErrno(status[1], errno);
            ::_exit(1);
        }
        if (program > 0) ::_exit(0);
        ::setsid(); // keep the browser out of our terminal's Ctrl-C
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::close(devnull);
        }
        ::execv(path.c_str(), argv);
        WriteErrno(status[1], errno);
        ::_exit(127);
    }

    ::close(status[1]);
    int waitStatus = 0;
    while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {}
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(status[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(status[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        error = "cannot open \"" + address + "\": " + program_ + ": " + std::strerror(childError);
        return false;
    }
    return true;
}

} // namespace engine
