#pragma once
// A Model with fake module kinds, fake events and a captured diagnostic stream.

#include <gtest/gtest.h>

#include <sstream>

#include "core/model.hpp"
#include "support/fake_event.hpp"
#include "support/fake_recognition.hpp"

namespace corvalo::testing {

class ModelTest : public ::testing::Test {
protected:
    std::ostringstream diagnostics;
    Model model{diagnostics};
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    cv::Mat frame = cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));

    // Adds a fake module seeing `scene` under `name`, with the given tracker names.
    std::shared_ptr<FakeScene> add_fake_module(const std::string& name, std::set<std::string> trackers) {
        auto scene = std::make_shared<FakeScene>();
        FakeKindOptions options;
        options.tracker_names = std::move(trackers);
        model.add_module(name, std::make_shared<Module>(fake_module_kind(scene, options)));
        return scene;
    }

    std::shared_ptr<FakeEvent> event(const std::string& label, NameSet gestures) {
        return std::make_shared<FakeEvent>(label, std::move(gestures), log);
    }

    void add_events(const NamedEvents& events) { model.switch_events({}, events); }

    // Runs one frame and returns the calls that the events got in it.
    CallLog run_frame() {
        log->clear();
        model.process_frame(frame);
        return *log;
    }

    std::vector<std::string> module_names() const {
        const auto names = model.get_module_names();
        return {names.begin(), names.end()};
    }
};

}  // namespace corvalo::testing
