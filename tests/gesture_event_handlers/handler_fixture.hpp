#pragma once
// What the handler tests share: a recording view, a data folder with handler settings, the
// recording platform and a registry built on them.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/recording/recording_platform.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/view.hpp"

namespace corvalo::testing {

// A view that records every overlay update before handing it to the real overlay.
class RecordingView : public View {
public:
    struct Update {
        std::string name;
        Json args;
        bool operator==(const Update&) const = default;
    };

    using View::View;
    void update_display_element(const std::string& name, const Json& update_args) override {
        updates.push_back({name, update_args});
        View::update_display_element(name, update_args);
    }

    std::vector<Update> updates;
};

// Three levels, no cursor smoothing, a zoom window of 2.
inline const char* const default_handler_settings =
    R"({"aoi": {"spacing_levels": [0.5, 0.35, 0.2]}, "mouse": {"smoothing": 1}, "zoom": {"smoothing": 2}})";

// Writes config.json with these handler settings and has Config read it again.
inline void write_handler_config(const TemporaryDataFolder& folder, const std::string& handler_settings) {
    folder.write("config.json",
                 R"({"general": {"view": {"window_name": "handlers"}}, "handlers": )" + handler_settings + "}");
    Config::_reset();
}

// The worked example's setting: a 640 x 480 camera and one monitor with the work area 1920 x 1040.
class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override { platform.set_work_areas({{0, 0, 1920, 1040}}); }

    // Writes the settings, then makes the view and the registry (which has asked for no platform yet).
    void start(const std::string& handler_settings = default_handler_settings) {
        write_handler_config(folder, handler_settings);
        view = std::make_unique<RecordingView>(480, 640);
        handlers = std::make_unique<GestureEventHandlers>(
            [this](const std::optional<std::string>& mode) { mode_requests.push_back(mode); }, view.get(),
            GestureEventHandlers::standard_handlers(),
            HandlerServices{[this]() -> Platform& {
                                ++platform_requests;
                                return platform;
                            },
                            &diagnostics});
    }

    TriggerFunction function(const std::string& handler_name, const std::string& function_name) {
        return handlers->get_handler_func(handler_name, function_name);
    }

    std::vector<recording::CursorSet> cursor_moves() const { return platform.calls_of<recording::CursorSet>(); }

    TemporaryDataFolder folder;
    recording::RecordingPlatform platform;
    std::ostringstream diagnostics;
    std::vector<std::optional<std::string>> mode_requests;
    int platform_requests = 0;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<GestureEventHandlers> handlers;
};

}  // namespace corvalo::testing
