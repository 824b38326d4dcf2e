/*
 * Declares a recording class for each platform interface, every one holding just a reference to a
 * RecordingDesktop. The desktop must therefore be built before the devices and outlive them.
 * Devices given the same desktop share its state: after the scan-code device moves the cursor, the
 * pointer reads the new position once no cursor script is pending.
 */
#pragma once
// The platform interfaces of the recording back end: each call is recorded in a RecordingDesktop;
// queries answer from its script.

#include "platform/platform.hpp"
#include "platform/recording/recording_desktop.hpp"

namespace corvalo::recording {

// Button calls are only recorded and no button state is held, so a release without an earlier
// press is accepted like any other call.
class RecordingPointer : public Pointer {
public:
    explicit RecordingPointer(RecordingDesktop& desktop) : desktop_(desktop) {}
    PixelPoint cursor_position() override;
    void set_cursor_position(PixelPoint position) override;
    void press_button(MouseButton button) override;
    void release_button(MouseButton button) override;
    void turn_wheel(int wheel_units, WheelUse use) override;

private:
    // The reference cannot be rebound, so devices are not assignable; a copy records into the same
    // desktop.
    RecordingDesktop& desktop_;
};

// send_character can refuse its input with ValueError; send_special_key records whatever key it is
// given.
class RecordingVirtualKeyboard : public VirtualKeyboard {
public:
    explicit RecordingVirtualKeyboard(RecordingDesktop& desktop) : desktop_(desktop) {}
    void send_special_key(SpecialKey key, KeyDirection direction) override;
    void send_character(char32_t character, KeyDirection direction) override;

private:
    RecordingDesktop& desktop_;
};

// Sent scan codes do not act on the scripted state: num_lock_on changes its answer only through
// the desktop's set_num_lock, not through a key sent here.
class RecordingScanCodeDevice : public ScanCodeDevice {
public:
    explicit RecordingScanCodeDevice(RecordingDesktop& desktop) : desktop_(desktop) {}
    void send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) override;
    void send_click(MouseButton button) override;
    void move_cursor(PixelPoint position) override;
    bool num_lock_on() override;
    ArrowScanCodes arrow_scan_codes() override;

private:
    RecordingDesktop& desktop_;
};

// Both methods answer the next scripted result, whatever arguments they were given, so a test
// chooses which call in the sequence fails.
class RecordingTouchInjection : public TouchInjection {
public:
    explicit RecordingTouchInjection(RecordingDesktop& desktop) : desktop_(desktop) {}
    TouchResult initialize_touch_injection(std::uint32_t max_count, std::uint32_t feedback_mode) override;
    TouchResult inject_touch_input(std::span<const PointerTouchInfo> contacts) override;

private:
    RecordingDesktop& desktop_;
};

// The areas come from the desktop at each call, so a change made between two calls shows in the
// second.
class RecordingMonitors : public Monitors {
public:
    explicit RecordingMonitors(RecordingDesktop& desktop) : desktop_(desktop) {}
    std::vector<WorkArea> work_areas() override;

private:
    RecordingDesktop& desktop_;
};

// Leaves a record and does not touch the DPI setting of the running process.
class RecordingDpiAwareness : public DpiAwareness {
public:
    explicit RecordingDpiAwareness(RecordingDesktop& desktop) : desktop_(desktop) {}
    void set_process_dpi_aware() override;

private:
    RecordingDesktop& desktop_;
};

class RecordingWebBrowser : public WebBrowser {
public:
    explicit RecordingWebBrowser(RecordingDesktop& desktop) : desktop_(desktop) {}

private:
    // Private here, yet still reached by virtual dispatch from WebBrowser, so calls arrive through
    // the base class and not on this type directly.
    void launch(const std::string& address) override;
    RecordingDesktop& desktop_;
};

// The name is recorded without looking for a window, so none has to exist.
class RecordingWindowOnTop : public WindowOnTop {
public:
    explicit RecordingWindowOnTop(RecordingDesktop& desktop) : desktop_(desktop) {}
    void keep_on_top(const std::string& window_name) override;

private:
    RecordingDesktop& desktop_;
};

// Records the wait and returns at once.
class RecordingSleeper : public Sleeper {
public:
    explicit RecordingSleeper(RecordingDesktop& desktop) : desktop_(desktop) {}
    void sleep_for(double seconds) override;

private:
    RecordingDesktop& desktop_;
};

}  // namespace corvalo::recording
