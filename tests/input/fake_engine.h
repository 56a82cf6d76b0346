// An Engine record with only what the file input reaches: the error callback, the
// stream property services and the input channel's offered MIME type, recording what
// the module hands them.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "sotto/engine.h"

namespace sotto::testing {

struct Report {
    int32_t source;
    std::string category;
    std::string message;
};

struct FakeEngine {
    Engine engine{};
    InputChannel input{};
    std::vector<Report> reports;
    std::map<std::string, std::variant<std::string, int32_t>> properties;

    FakeEngine() {
        engine.user_data = this;
        engine.input = &input;
        input.mime_type = "unknown";
        engine.error_callback = [](void *user, int32_t source, int32_t, const char *category, const char *message) {
            static_cast<FakeEngine *>(user)->reports.push_back({source, category, message});
        };
        engine.services.stream_set_string = [](Engine *e, const char *name, const char *text) {
            self(e).properties[name] = std::string(text);
            return int32_t{STATUS_OK};
        };
        engine.services.stream_set_integer = [](Engine *e, const char *name, int32_t value) {
            self(e).properties[name] = value;
            return int32_t{STATUS_OK};
        };
    }
    FakeEngine(const FakeEngine &) = delete;
    FakeEngine &operator=(const FakeEngine &) = delete;

    static FakeEngine &self(Engine *e) { return *static_cast<FakeEngine *>(e->user_data); }
};

} // namespace sotto::testing
