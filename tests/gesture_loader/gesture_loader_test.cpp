/*
 * Checks how GestureLoader reads gestures.json and adds the wanted gestures to a Model, creating
 * recognition modules on demand. The fixture supplies a table of fake modules whose scenes the
 * test controls, and it counts each creation. A test writes the file, builds the loader, asks for
 * gestures by name and then looks at the model's modules. To learn which module received a
 * gesture, it runs a frame and reads the body part on which the gesture began.
 */
#include "gesture_loader/gesture_loader.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fake_event.hpp"
#include "support/fake_recognition.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::FakeScene;
using Names = std::vector<std::string>;

class GestureLoaderTest : public ::testing::Test {
protected:
    testing::TemporaryDataFolder folder;
    Model model;
    // One scene per module, kept by the fixture so that a test can set what a module sees after
    // the loader has created it.
    std::map<std::string, std::shared_ptr<FakeScene>> scenes = {
        {"hand", std::make_shared<FakeScene>()}, {"head", std::make_shared<FakeScene>()}};
    std::map<std::string, int> created;

    ModuleTable fake_modules() {
        ModuleTable table;
        for (const auto& [name, bodypart] : std::vector<std::pair<std::string, std::string>>{{"hand", "Left"}, {"head", "head"}}) {
            // The function runs only when the loader needs the module. It copies the name and body
            // part because the loop variables are gone by then, and counts its calls in the
            // fixture.
            table.insert_or_assign(name, [this, name, bodypart] {
                ++created[name];
                testing::FakeKindOptions options;
                options.tracker_names = {bodypart};
                return std::make_shared<Module>(testing::fake_module_kind(scenes.at(name), options));
            });
        }
        return table;
    }

    GestureLoader loader(const std::string& gestures_json) {
        // The file has to exist before the constructor runs, as a missing one makes it fail.
        folder.write("gestures.json", gestures_json);
        return GestureLoader(fake_modules());
    }

    Names module_names() const {
        const auto names = model.get_module_names();
        return {names.begin(), names.end()};
    }

    // Which body parts the named gesture begins on when every module sees all its primitives true.
    Names where_it_begins(const std::string& gesture_name) {
        auto log = std::make_shared<testing::CallLog>();
        auto event = std::make_shared<testing::FakeEvent>("e", NameSet{gesture_name}, log);
        model.switch_events({}, {{"e", event}});
        scenes.at("hand")->show("Left", {{"a", true}, {"b", true}});
        scenes.at("head")->show("head", {{"a", true}, {"b", true}});
        // The content of the picture does not matter, since the fake modules take what they see
        // from the scenes.
        model.process_frame(cv::Mat(2, 2, CV_8UC3));
        Names bodyparts;
        for (const auto& gesture : event->held()) bodyparts.push_back(gesture->get_bodypart_name());
        return bodyparts;
    }
};

TEST_F(GestureLoaderTest, AGestureOfTwoModulesCreatesBothAndGoesToTheFirst) {
    // The two definitions use different primitives, but only the one in the first module takes
    // effect. The second module is created all the same.
    const auto gestures = loader(R"({"hand": {"wave": {"a": true}}, "head": {"wave": {"b": true}}})");
    gestures.add_gestures_to_model(model, {"wave"});
    EXPECT_EQ(module_names(), (Names{"hand", "head"}));
    EXPECT_EQ(where_it_begins("wave"), (Names{"Left"}));
    EXPECT_EQ(scenes.at("head")->detections, 0) << "the head module holds no gesture";
}

TEST_F(GestureLoaderTest, FileOrderDecides) {
    // The same gesture with the modules swapped. Sorted by name, "hand" would come before "head",
    // so this fails if the order of the file is lost in reading.
    const auto gestures = loader(R"({"head": {"wave": {"b": true}}, "hand": {"wave": {"a": true}}})");
    gestures.add_gestures_to_model(model, {"wave"});
    EXPECT_EQ(module_names(), (Names{"head", "hand"}));
    EXPECT_EQ(where_it_begins("wave"), (Names{"head"}));
}

TEST_F(GestureLoaderTest, ModulesAreCreatedOnlyWhenNeeded) {
    const auto gestures =
        loader(R"({"hand": {"pinch": {"a": true}, "fist": {"b": true}}, "head": {"smile": {"a": true}}})");
    gestures.add_gestures_to_model(model, {});
    // An empty request and an unknown gesture name are both accepted without an error and create
    // nothing.
    gestures.add_gestures_to_model(model, {"undefined"});
    EXPECT_TRUE(module_names().empty());

    gestures.add_gestures_to_model(model, {"pinch", "fist"});
    // Asking again for a gesture of an existing module must reuse that module, so the creation
    // count stays at 1.
    gestures.add_gestures_to_model(model, {"pinch"});
    EXPECT_EQ(module_names(), (Names{"hand"}));
    EXPECT_EQ(created, (std::map<std::string, int>{{"hand", 1}}));
}

TEST_F(GestureLoaderTest, AModuleWithoutAKindFailsWhenOneOfItsGesturesIsNeeded) {
    // The table has no entry for "tail". The loader can still be built and "pinch" added; the
    // error comes only with "wag" and carries the module name as its key.
    const auto gestures = loader(R"({"tail": {"wag": {"a": true}}, "hand": {"pinch": {"a": true}}})");
    gestures.add_gestures_to_model(model, {"pinch"});
    try {
        gestures.add_gestures_to_model(model, {"wag"});
        FAIL() << "an unknown module kind was accepted";
    } catch (const MissingKeyError& error) {
        EXPECT_EQ(error.key(), "tail");
    }
}

TEST_F(GestureLoaderTest, AMissingGesturesFileFailsTheConstruction) {
    // No file has been written to the temporary folder here.
    EXPECT_THROW(GestureLoader{fake_modules()}, AssertionFailure);
}

}  // namespace
}  // namespace corvalo
