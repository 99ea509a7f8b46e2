/*
 * Turns the program's arguments into a LaunchOptions and writes the help text, both from one table
 * of options. ParseCommandLine sets the defaults, looks up each argument by its exact name, takes
 * the next argument as the value if the table row names one, and runs the row's handler. A handler
 * checks the text and changes the options only when it is good; otherwise it returns false with a
 * reason, and parsing stops there. UsageText walks the same table, so a new row appears in parsing
 * and help together.
 */
#include "frontends/app/CommandLine.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#ifndef RAGDOLL_CONTENT_DIR
#error "RAGDOLL_CONTENT_DIR must name the content folder of the source tree"
#endif

namespace ragdoll {

namespace {

using Handler = std::function<bool(const std::string& value, LaunchOptions& o, std::string& error)>;

// One row of the option table. The views do not own their text, so they must point to something
// that lives as long as the table, such as string literals.
struct OptionSpec {
    std::string_view name;
    std::string_view valueName; // empty for a flag
    std::string_view help;
    Handler apply;
};

// Strict whole-text parses: no spaces, no trailing characters.
template <class T>
bool ParseInteger(std::string_view text, T& out) {
    // std::from_chars does not accept a leading plus, so one is dropped here: "+5" reads as 5,
    // while "++5" is refused by the next line.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Both tests are needed: "12x" parses without an error but stops before the end, and a number
    // too large for T sets the error code. After "12x" out already holds 12, so callers may use it
    // only when the result is true.
    return ec == std::errc() && end == text.data() + text.size();
}

// A cheap filter, not a parse: an optional sign, then only digits, points, exponent letters and
// signs, with at least one digit. It keeps out "inf" and "nan", which from_chars would accept, but
// lets "1.2.3" through for the caller to judge.
bool LooksNumeric(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return false;
    }
    return digit;
}

// A finite decimal number such as 2, 2.5, -0.25 or 1e3 ("inf" and "nan" are not numbers here).
bool ParseDecimal(std::string_view text, double& out) {
    if (!LooksNumeric(text)) return false;
    // The text cannot be empty here, because LooksNumeric has found a digit in it.
    if (text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Makes the handler of an option without a value: it sets the given member and cannot fail.
Handler Flag(bool LaunchOptions::*member) {
    return [member](const std::string&, LaunchOptions& o, std::string&) {
        o.*member = true;
        return true;
    };
}

// Makes the handler of an option that takes a path. Only an empty text is refused; whether the
// path exists is not checked here.
Handler PathValue(std::optional<std::filesystem::path> LaunchOptions::*member) {
    return [member](const std::string& v, LaunchOptions& o, std::string& error) {
        if (v.empty()) {
            error = "the path is empty";
            return false;
        }
        o.*member = std::filesystem::path(v);
        return true;
    };
}

// The table is built on the first call and shared by all later ones. Its order is the order of the
// help text.
const std::vector<OptionSpec>& Options() {
    static const std::vector<OptionSpec> table = {
        {"--help", "", "print this help and exit", Flag(&LaunchOptions::help)},
        {"--headless", "", "no window and no sound device; a virtual clock", Flag(&LaunchOptions::headless)},
        {"--fps", "N", "frames per second of the virtual clock, an integer from 1 (default 60)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             int fps = 0;
             // Parsed into a local first, so a refused value leaves the options as they were. The
             // other numeric handlers do the same.
             if (!ParseInteger(v, fps) || fps < 1 || fps > kMaxFps) {
                 error = Quoted(v) + " is not a whole number of frames per second from 1 to " + std::to_string(kMaxFps);
                 return false;
             }
             o.fps = fps;
             return true;
         }},
        {"--frames", "N", "stop after N frames (an integer from 0)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             int64_t n = 0;
             if (!ParseInteger(v, n) || n < 0) {
                 error = Quoted(v) + " is not a whole number of frames from 0";
                 return false;
             }
             o.frames = n;
             return true;
         }},
        {"--seconds", "S", "stop after S seconds of virtual time, S*fps frames (a decimal number from 0)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             double s = 0;
             if (!ParseDecimal(v, s) || s < 0 || s > 1e9) {
                 error = Quoted(v) + " is not a number of seconds from 0";
                 return false;
             }
             o.seconds = s;
             return true;
         }},
        {"--seed", "N", "seed of every random choice, an integer from 0 to 2^64-1 (default: a fresh seed, logged)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             uint64_t seed = 0;
             // For an unsigned type from_chars takes no minus sign, so "-1" fails here and does
             // not wrap around to a huge seed. 2^64 fails as out of range.
             if (!ParseInteger(v, seed)) {
                 error = Quoted(v) + " is not a whole number from 0 to 18446744073709551615";
                 return false;
             }
             o.seed = seed;
             return true;
         }},
        {"--data-dir", "DIR", "folder of the device store and the event files (default $XDG_DATA_HOME/ragdoll)",
         PathValue(&LaunchOptions::dataDir)},
        {"--pref", "KEY=VALUE", "store VALUE under KEY before start: an integer, a decimal number, else a string (repeatable)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             // Splits at the first '=', so the value may contain more of them: "a=b=c" stores
             // "b=c" under "a". An empty value is allowed and becomes an empty string.
             size_t eq = v.find('=');
             if (eq == std::string::npos) {
                 error = Quoted(v) + " has no '=': write KEY=VALUE";
                 return false;
             }
             if (eq == 0) {
                 error = Quoted(v) + " has an empty key: write KEY=VALUE";
                 return false;
             }
             PrefPreset p{v.substr(0, eq), {}};
             std::string why;
             if (!ParsePrefValue(std::string_view(v).substr(eq + 1), p.value, why)) {
                 error = Quoted(v) + ": " + why;
                 return false;
             }
             // Appends, so a repeated --pref adds an entry in command-line order, where other
             // options overwrite their earlier value.
             o.prefs.push_back(std::move(p));
             return true;
         }},
        {"--input", "FILE", "scripted pointer events, JSON {\"events\":[{\"t\":1.0,\"type\":\"down\",\"x\":540,\"y\":900}]}",
         PathValue(&LaunchOptions::inputFile)},
        {"--autoplay", "", "a bot plays: it attacks the living ragdolls with the current mode", Flag(&LaunchOptions::autoplay)},
        {"--offline", "", "every service sees no internet", Flag(&LaunchOptions::offline)},
        {"--remote-config", "FILE",
         "JSON object, key name to value, that both remote services serve (the 19 switches, \"mode_config_json\")",
         PathValue(&LaunchOptions::remoteConfigFile)},
        {"--ads", "FILE", "JSON object: fill, latency, failures and revenue of the simulated ad networks",
         PathValue(&LaunchOptions::adsFile)},
        {"--log", "FILE", "every log line as JSON lines {\"frame\":N,\"time\":S,\"level\":\"info\",\"text\":\"...\"}",
         PathValue(&LaunchOptions::logFile)},
        {"--events", "FILE",
         "analytics, progression and attribution events as JSON lines (default: events.jsonl in the data folder)",
         PathValue(&LaunchOptions::eventsFile)},
        {"--prefs-out", "FILE", "the store at exit, a JSON object key to value", PathValue(&LaunchOptions::prefsOut)},
        {"--ui-out", "FILE", "the visible UI elements at exit, a JSON array of {name, text, rect [x,y,w,h]}",
         PathValue(&LaunchOptions::uiOut)},
        {"--screenshot", "FILE", "a PNG of the last frame (desktop only)", PathValue(&LaunchOptions::screenshot)},
        {"--window-size", "WxH", "the desktop window's size in pixels, from 64x64 to 8192x8192 (default 540x960)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             // For "720x1280" the separator is at 3, giving 720 and 1280. A missing side leaves an
             // empty text and a second 'x' leaves trailing characters; ParseInteger refuses both.
             size_t x = v.find_first_of("xX");
             int w = 0, h = 0;
             if (x == std::string::npos || !ParseInteger(std::string_view(v).substr(0, x), w) ||
                 !ParseInteger(std::string_view(v).substr(x + 1), h)) {
                 error = Quoted(v) + " is not a size: write WIDTHxHEIGHT, e.g. 720x1280";
                 return false;
             }
             if (w < 64 || h < 64 || w > 8192 || h > 8192) {
                 error = Quoted(v) + ": each side must be from 64 to 8192 pixels";
                 return false;
             }
             o.windowWidth = w;
             o.windowHeight = h;
             return true;
         }},
        {"--overlay", "", "the desktop window opens with the debug overlay shown (F1 toggles it)", Flag(&LaunchOptions::overlay)},
        {"--scene", "NAME", "start scene, content/scenes/NAME.json (default: the app settings' startScene, else Demo)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             // The name becomes part of a file path, so separators and the two dot names are
             // refused to keep it a plain file name inside content/scenes.
             if (v.empty() || v.find_first_of("/\\") != std::string::npos || v == "." || v == "..") {
                 error = Quoted(v) + " is not a scene name (a file name in content/scenes without .json)";
                 return false;
             }
             o.scene = v;
             return true;
         }},
        {"--content", "DIR", "the content folder (default: the source tree's content folder)",
         [](const std::string& v, LaunchOptions& o, std::string& error) {
             if (v.empty()) {
                 error = "the path is empty";
                 return false;
             }
             // Replaces the default that ParseCommandLine stored before it read the arguments.
             o.contentDir = v;
             return true;
         }},
    };
    return table;
}

} // namespace

// The path is fixed when the program is built; --content overrides it at run time.
std::filesystem::path DefaultContentDir() { return std::filesystem::path(RAGDOLL_CONTENT_DIR); }

// Picks the stored type from the look of the text, trying integer, then decimal, then string: "42"
// is stored as an int, "2.5" and "1e3" as floats, "abc" as text. It returns false only for a
// number that the store's type cannot hold.
bool ParsePrefValue(std::string_view text, engine::KeyValueStore::Value& value, std::string& error) {
    int64_t wide = 0;
    if (ParseInteger(text, wide)) {
        // Parsing into 64 bits first lets 3000000000 be recognised as an integer and reported,
        // where a direct parse into int would fail and let it go on as a rounded float.
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
            error = Quoted(text) + " is outside the range of a stored integer";
            return false;
        }
        value = static_cast<int>(wide);
        return true;
    }
    if (LooksNumeric(text)) {
        std::string_view t = text.front() == '+' ? text.substr(1) : text;
        double d = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // Text that only looks numeric stops early and falls through to the string case: in
        // "2024-01-02" the number ends after 2024.
        if (end == t.data() + t.size()) {
            // The first test catches what a double cannot hold, such as 1e999; the second catches
            // what fits a double but not a float, such as 1e39.
            if (ec == std::errc::result_out_of_range || (ec == std::errc() && std::abs(d) > std::numeric_limits<float>::max())) {
                error = Quoted(text) + " is outside the range of a stored decimal number";
                return false;
            }
            if (ec == std::errc()) {
                value = static_cast<float>(d);
                return true;
            }
        }
    }
    value = std::string(text); // anything else is text, stored as given
    return true;
}

// Expects the arguments without the program name, since every entry is read as an option or a
// value. On false, error holds the message and options may be partly filled from the arguments
// before the bad one, so they should not be used.
bool ParseCommandLine(const std::vector<std::string>& args, LaunchOptions& options, std::string& error) {
    options = LaunchOptions{};
    options.contentDir = DefaultContentDir();
    const auto& table = Options();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const OptionSpec* option = nullptr;
        for (const OptionSpec& s : table)
            if (s.name == arg) option = &s;
        if (!option) {
            size_t eq = arg.find('=');
            // Recognises the common "--fps=30" spelling, which is not supported, and answers with
            // the form that works: "--fps 30".
            if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
                for (const OptionSpec& s : table)
                    if (s.name == std::string_view(arg).substr(0, eq)) {
                        error = "unknown option " + Quoted(arg) + ": give the value after a space, as in " + std::string(s.name) +
                                " " + arg.substr(eq + 1);
                        return false;
                    }
            }
            if (arg.rfind("-", 0) == 0) error = "unknown option " + Quoted(arg);
            else error = "unexpected argument " + Quoted(arg) + " (options start with --)";
            return false;
        }
        std::string value;
        if (!option->valueName.empty()) {
            // A following "--" word counts as a missing value, so "--seed --offline" reports
            // --seed and does not swallow the next option. A single dash passes, which lets
            // "--seconds -1" reach the handler and get its message about the range.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = std::string(option->name) + " needs a value: " + std::string(option->name) + " " +
                        std::string(option->valueName);
                return false;
            }
            // Steps over the value, so that the loop does not read it as an option next.
            value = args[++i];
        }
        std::string why;
        // For a flag the value is still empty here, and its handler ignores it.
        if (!option->apply(value, options, why)) {
            error = std::string(option->name) + ": " + why;
            return false;
        }
    }
    return true;
}

// Lays the options out in two columns, with the help starting at column 24.
std::string UsageText() {
    std::ostringstream out;
    out << "Usage: ragdoll [options]\n"
           "Runs the ragdoll attack game: in a window when a display exists, else headless.\n\n"
           "Options:\n";
    for (const OptionSpec& s : Options()) {
        std::string left = "  " + std::string(s.name);
        if (!s.valueName.empty()) left += " " + std::string(s.valueName);
        out << left;
        // "  --fps N" is 9 characters long and gets 15 spaces. A left part of 24 or more would
        // touch its help, so the help then goes on a line of its own, indented to the same column.
        if (left.size() < 24) out << std::string(24 - left.size(), ' ');
        else out << "\n" << std::string(24, ' ');
        out << s.help << "\n";
    }
    out << "\nExit status: 0 when the run ended normally, 2 for a bad option or a bad input file\n"
           "(nothing is written to the store then), 1 when the run failed.\n";
    return out.str();
}

} // namespace ragdoll
