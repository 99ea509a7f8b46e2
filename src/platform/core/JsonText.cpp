#include "platform/core/JsonText.hpp"

#include <fstream>
#include <sstream>
#include <vector>

namespace engine {

namespace {

// Thrown from the parser's callback to stop at the depth limit; never leaves this file.
struct TooDeep {
    std::string path;
};

// Where the parser is, kept from its events: one entry per open container.
class PathTracker {
public:
    void Open(bool array) { frames_.push_back({array, 0, {}}); }
    void Close() {
        if (!frames_.empty()) frames_.pop_back();
        Advance(); // the closed container was one value of its parent
    }
    void Key(const nlohmann::json& key) {
        if (!frames_.empty() && key.is_string()) frames_.back().key = key.get<std::string>();
    }
    void Advance() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    int Depth() const { return static_cast<int>(frames_.size()); }
    std::string Path() const {
        std::string path;
        for (const Frame& f : frames_)
            if (f.array || !f.key.empty())
                path += "/" + (f.array ? std::to_string(f.index) : f.key); // a new object has no key yet
        return path.empty() ? "/" : path;
    }

private:
    struct Frame {
        bool array;
        size_t index;
        std::string key;
    };
    std::vector<Frame> frames_;
};

// 1-based line and column of a byte offset.
std::string Position(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// nlohmann's message without its "[json.exception.x.n] " tag and "parse error at line 1, column 2: ".
std::string Reason(const nlohmann::json::exception& e) {
    std::string what = e.what();
    if (what.rfind("[json.exception.", 0) == 0)
        if (size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    if (size_t col = what.find(", column "); col != std::string::npos && what.rfind("parse error", 0) == 0)
        if (size_t colon = what.find(": ", col); colon != std::string::npos) what = what.substr(colon + 2);
    return what;
}

} // namespace

std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string_view label, std::string& error, int maxDepth) {
    PathTracker where;
    const nlohmann::json::parser_callback_t track = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
        case E::object_start:
        case E::array_start:
            where.Open(event == E::array_start);
            if (where.Depth() > maxDepth) throw TooDeep{where.Path()};
            break;
        case E::object_end:
        case E::array_end: where.Close(); break;
        case E::key: where.Key(parsed); break;
        case E::value: where.Advance(); break;
        }
        return true;
    };
    const std::string prefix(label);
    try {
        return nlohmann::json::parse(text.begin(), text.end(), track);
    } catch (const TooDeep& deep) {
        error = prefix + ": nested deeper than " + std::to_string(maxDepth) + " levels at " + deep.path;
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte is the 1-based offset of the last character read.
        error = prefix + ":" + Position(text, e.byte > 0 ? e.byte - 1 : 0) + ": not valid JSON: " + Reason(e);
    } catch (const nlohmann::json::exception& e) {
        // A number past double range: nlohmann names the number, not where it is.
        std::string why = Reason(e);
        const size_t quote = why.find('\'');
        const size_t end = quote == std::string::npos ? quote : why.find('\'', quote + 1);
        if (end != std::string::npos) {
            const std::string number = why.substr(quote + 1, end - quote - 1);
            if (size_t at = text.find(number); !number.empty() && at != std::string_view::npos) {
                error = prefix + ":" + Position(text, at) + ": " + why;
                return std::nullopt;
            }
        }
        error = prefix + ": " + why;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string_view label, std::string& error, int maxDepth) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        error = std::string(label) + ": cannot read the file";
        return std::nullopt;
    }
    return ParseJsonText(text.str(), label, error, maxDepth);
}

std::string JsonFaultMessage(std::string_view label, const nlohmann::json::exception& e) {
    return std::string(label) + ": " + Reason(e);
}

} // namespace engine
