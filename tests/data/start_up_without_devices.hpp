#pragma once
// The program's start-up on the current data folder without camera or desktop, for the tests and
// fuzz targets of the data files: the configuration and class-wide data, the event and mode tables,
// the default mode, then a switch to every mode of the mode table, with frames passed in each.

#include <functional>
#include <sstream>

#include <opencv2/core.hpp>

#include "app/error_report.hpp"
#include "body_module/body_position.hpp"
#include "core/errors.hpp"
#include "core/model.hpp"
#include "gesture_events/keyboard_events.hpp"
#include "mode_controller/mode_controller.hpp"
#include "platform/recording/recording_platform.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"
#include "tools/view.hpp"

namespace corvalo::testing {

// Builds the modules with `modules` and the handlers on a recording back end. Each frame, a plain
// 640 x 480 picture, goes through the engine; the last of each mode then goes to `show`. After an
// error the engine's events are removed, as the program does, and the error passes on.
inline void start_up_without_devices(ModuleTable modules, const std::function<void(View&, cv::Mat&)>& show) {
    constexpr int frames_per_mode = 2;
    std::ostringstream diagnostics;
    Config::_reset();
    KeyboardClickEvent::initialise_class_gestures();
    recording::RecordingPlatform platform;
    BodyPosition::load_class_data(diagnostics);
    EventEditor event_definitions;
    ModeControllerEditor mode_table;

    View view(480, 640);
    Model model(diagnostics);
    ClassTables tables{GestureEvents::standard_classes(), GestureEventHandlers::standard_handlers(),
                       std::move(modules)};
    auto pass_frames = [&] {
        cv::Mat frame;
        for (int i = 0; i < frames_per_mode; ++i) {
            frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(40));
            model.process_frame(frame);
        }
        show(view, frame);
    };
    try {
        const HandlerServices services{[&]() -> Platform& { return platform; }, &diagnostics};
        ModeController controller(model, &view, mode_table.get_all_data(), event_definitions.get_all_data(),
                                  std::move(tables), services);
        pass_frames();
        for (const auto& [mode, events] : mode_table.get_all_data().at("modes").items()) {
            controller.set_next_mode(mode);
            controller.change_mode_if_needed();
            pass_frames();
        }
        controller.close();
    } catch (...) {
        model.remove_all_events(diagnostics);
        throw;
    }
}

// Whether the line a person reads for a start-up error on a broken `file` leads to it: the line
// names the file, or the error is a name the file gives that another file, named, lacks.
inline bool leads_to_the_file(const Error& error, const std::string& file) {
    if (describe_error(error).find(file) != std::string::npos) return true;
    const auto* missing = dynamic_cast<const MissingKeyError*>(&error);
    return missing != nullptr && !missing->subject().empty() && !missing->data_file().empty();
}

}  // namespace corvalo::testing
