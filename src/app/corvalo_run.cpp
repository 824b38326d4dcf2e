#include "app/corvalo_run.hpp"

#include <chrono>
#include <optional>
#include <ostream>

#include "app/error_report.hpp"
#include "app/keyboard_file_check.hpp"
#include "app/stop_request.hpp"
#include "body_module/body_position.hpp"
#include "core/model.hpp"
#include "core/opencv_threads.hpp"
#include "gesture_events/keyboard_events.hpp"
#include "head_module/head_frame_size.hpp"
#include "mode_controller/mode_controller.hpp"
#include "platform/desktop_platform.hpp"
#include "tools/camera.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"
#include "tools/view.hpp"

namespace corvalo {
namespace {

// Longer than a frame of a 30-a-second camera, so the window is polled only while frames are late;
// short enough, with the poll's few milliseconds, to end a stalled run within a tenth of a second.
constexpr std::chrono::milliseconds frame_wait_slice{40};

// What a run holds, in the order it is built; torn down in reverse.
struct Run {
    std::unique_ptr<Platform> platform;
    std::optional<EventEditor> event_definitions;
    std::optional<ModeControllerEditor> mode_table;
    std::unique_ptr<FrameSource> camera;
    std::unique_ptr<View> view;
    std::unique_ptr<Model> model;
    std::unique_ptr<ModeController> mode_controller;
    StopRequest stop;

    void load_static_data(const RunSetup& setup) {
        run_opencv_loops_on_calling_threads();
        // The keyboard's click gestures are the first configuration read: config.json loads here.
        KeyboardClickEvent::initialise_class_gestures();
        check_head_frame_size();
        platform = setup.make_platform();
        platform->dpi_awareness().set_process_dpi_aware();
        BodyPosition::load_class_data();
        event_definitions.emplace();
        mode_table.emplace();
        check_keyboard_file_if_used(mode_table->get_all_data(), event_definitions->get_all_data());
    }

    void build(const RunSetup& setup) {
        camera = setup.open_frame_source();
        // The view does not own the platform's window keeper; the platform outlives the view.
        std::shared_ptr<WindowOnTop> window_on_top(std::shared_ptr<void>{}, &platform->window_on_top());
        view = std::make_unique<View>(camera->height(), camera->width(), true, window_on_top);
        model = std::make_unique<Model>();
        mode_controller = std::make_unique<ModeController>(
            *model, view.get(), mode_table->get_all_data(), event_definitions->get_all_data(), ClassTables{},
            HandlerServices{[this]() -> Platform& { return *platform; }});
    }

    void loop() {
        while (await_frame()) {
            cv::Mat image;
            try {
                image = camera->read();
            } catch (const EndOfFrames&) {
                return;
            }
            mode_controller->change_mode_if_needed();
            model->process_frame(image);
            view->update_display(image);
        }
    }

    // True once the camera has a new frame; keeps the window live until then, and false once the
    // run is to end instead: Esc, a closed window or a stop signal ends the run within a tenth of a
    // second however long the camera stalls.
    bool await_frame() {
        while (!ending()) {
            if (camera->wait_for_frame(frame_wait_slice)) return true;
            view->poll_window();
        }
        return false;
    }

    bool ending() const { return view->is_closed() || stop.requested(); }

    void close() {
        mode_controller->close();
        camera->close();
    }

    // After an error: remove the events the engine holds (releasing held buttons and keys), whichever
    // mode they came from, and stop the capture thread, as far as each still works.
    void close_after_error(std::ostream& errors) {
        if (model) model->remove_all_events(errors);
        if (camera) camera->close();
    }
};

}  // namespace

RunSetup desktop_run_setup() {
    return {make_desktop_platform, [] { return std::make_unique<Camera>(); }};
}

int run_corvalo(const RunSetup& setup, std::ostream& errors) {
    Run run;
    try {
        run.load_static_data(setup);
        run.build(setup);
        run.loop();
        run.close();
        return 0;
    } catch (const std::exception& error) {
        errors << describe_error(error) << '\n';
        run.close_after_error(errors);
        return 1;
    }
}

}  // namespace corvalo
