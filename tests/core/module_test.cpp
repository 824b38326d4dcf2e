/*
 * Drives a Module through whole frames, with a fake kind whose detector reads a shared FakeScene,
 * so no camera or model is needed. A test registers gestures as maps from primitive names to
 * wanted values, changes the scene, runs a frame and compares the gestures that began. Module and
 * scene persist between the frames of a test, so the order of steps matters: what begins depends
 * on what the previous frame saw. The last tests build their modules directly to check
 * construction, error passing and the set-up done once per class.
 */
#include "core/module.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fake_recognition.hpp"

namespace corvalo {
namespace {

using testing::FakeScene;

class ModuleTest : public ::testing::Test {
protected:
    // Declared before the module, whose initializer uses it: members are initialized in
    // declaration order.
    std::shared_ptr<FakeScene> scene = std::make_shared<FakeScene>();
    Module module{testing::fake_module_kind(scene)};
    cv::Mat image = cv::Mat::zeros(4, 4, CV_8UC3);

    // One frame: the names and body parts of the gestures that began, sorted.
    std::vector<std::string> frame() {
        // Fresh for each call, so anything remembered from one frame to the next is held by the
        // module or the scene.
        RawData data;
        std::vector<std::string> began;
        for (const auto& gesture : module.update_and_get_activated_gestures(data, image)) {
            began.push_back(gesture->get_name() + "@" + gesture->get_bodypart_name());
        }
        // Makes the result independent of the order in which the module returns gestures; expected
        // lists must be written sorted too.
        std::sort(began.begin(), began.end());
        return began;
    }
    using Began = std::vector<std::string>;
};

TEST_F(ModuleTest, WithoutGesturesTheDetectorDoesNotRun) {
    scene->show("Left", {{"a", true}});
    RawData data;
    EXPECT_TRUE(module.update_and_get_activated_gestures(data, image).empty());
    EXPECT_EQ(scene->detections, 0);
    EXPECT_TRUE(data.get_bodyparts().empty());
}

TEST_F(ModuleTest, FirstFrameTestsEveryFactoryOnEveryTracker) {
    module.add_gesture("pinch", {{"a", true}});
    module.add_gesture("fist", {{"b", true}});
    scene->show("Left", {{"a", true}, {"b", false}});
    scene->show("Right", {{"a", true}, {"b", true}});
    // Three of the four pairs match: Left shows b as false, so fist begins on Right alone.
    EXPECT_EQ(frame(), (Began{"fist@Right", "pinch@Left", "pinch@Right"}));
}

TEST_F(ModuleTest, AFactoryIsTestedOnlyWhenOneOfItsPrimitivesChanged) {
    module.add_gesture("pinch", {{"a", true}, {"b", false}});
    scene->show("Left", {{"a", true}, {"b", false}, {"c", true}});
    EXPECT_EQ(frame(), (Began{"pinch@Left"})) << "two changed primitives test the factory once";
    EXPECT_EQ(frame(), (Began{})) << "no change, no test";

    module.add_gesture("also_pinch", {{"a", true}});
    // Primitive a was already in use and stays true, so adding a second gesture on it is no
    // change.
    EXPECT_EQ(frame(), (Began{})) << "a pose held since before the gesture was added is not seen";
    // Letting a go false and then true gives the change that tests both factories.
    scene->show("Left", {{"a", false}, {"b", false}});
    EXPECT_EQ(frame(), (Began{}));
    scene->show("Left", {{"a", true}, {"b", false}});
    EXPECT_EQ(frame(), (Began{"also_pinch@Left", "pinch@Left"}));

    // Here a keeps its value and c alone triggers the test; the two older gestures stay silent
    // because a and b are unchanged.
    module.add_gesture("new_primitive", {{"c", true}, {"a", true}});
    scene->show("Left", {{"a", true}, {"b", false}, {"c", true}});
    EXPECT_EQ(frame(), (Began{"new_primitive@Left"})) << "a newly used primitive counts as changed";
}

TEST_F(ModuleTest, AMissingBodypartIsTestedAndFails) {
    module.add_gesture("pinch", {{"a", true}});
    scene->show("Left", {{"a", true}});
    EXPECT_EQ(frame(), (Began{"pinch@Left"}));
    scene->hide("Left");
    EXPECT_EQ(frame(), (Began{}));
    // The same value as before the hand vanished begins the gesture again, so a disappearance in
    // between counts as a change.
    scene->show("Left", {{"a", true}});
    EXPECT_EQ(frame(), (Began{"pinch@Left"}));
}

TEST_F(ModuleTest, RemovingAGestureKeepsSharedPrimitives) {
    module.add_gesture("pinch", {{"a", true}});
    module.add_gesture("pinch_fist", {{"a", true}, {"b", true}});
    EXPECT_EQ(module.get_currently_used_primitives(), (PrimitiveNames{"a", "b"}));
    module.remove_gesture("pinch_fist");
    EXPECT_EQ(module.get_currently_used_primitives(), (PrimitiveNames{"a"}));
    scene->show("Left", {{"a", true}, {"b", true}});
    EXPECT_EQ(frame(), (Began{"pinch@Left"}));
}

TEST_F(ModuleTest, RemovingTheLastGestureResetsAndDeactivates) {
    module.add_gesture("pinch", {{"a", true}});
    scene->show("Left", {{"a", true}});
    RawData data;
    const auto began = module.update_and_get_activated_gestures(data, image);
    ASSERT_EQ(began.size(), 1u);
    // Copied out so that it can still be updated after its factory is removed.
    const auto gesture = *began.begin();
    EXPECT_TRUE(gesture->update());

    module.remove_gesture("pinch");
    EXPECT_TRUE(module.get_currently_used_primitives().empty());
    EXPECT_FALSE(gesture->update()) << "the reset tracker holds no position";
    // Read after the removal, so the comparison covers just the frame that follows.
    const int detections = scene->detections;
    EXPECT_EQ(frame(), (Began{}));
    EXPECT_EQ(scene->detections, detections) << "an inactive module does not detect";
}

TEST_F(ModuleTest, AGestureWithoutPrimitivesNeverBegins) {
    module.add_gesture("anything", {});
    scene->show("Left", {{"a", true}});
    EXPECT_EQ(frame(), (Began{}));
    EXPECT_EQ(scene->detections, 1) << "it makes the module active";

    // Adding and removing a gesture with a primitive empties the set of used primitives again,
    // which switches detection off while "anything" is still registered.
    module.add_gesture("pinch", {{"a", true}});
    module.remove_gesture("pinch");
    const int detections = scene->detections;
    frame();
    EXPECT_EQ(scene->detections, detections) << "no used primitive left: inactive although a gesture is held";
}

TEST_F(ModuleTest, RemovingAGestureNotHeldFails) {
    EXPECT_THROW(module.remove_gesture("pinch"), MissingKeyError);
}

TEST(Module, TheBaseKindHasNoDetector) {
    EXPECT_THROW(Module{}, NotImplementedError);
}

TEST(Module, DetectorErrorsPassThrough) {
    auto scene = std::make_shared<FakeScene>();
    scene->failure = "camera exploded";
    Module module(testing::fake_module_kind(scene));
    // Needed to reach the failure: without a gesture the detector would not run.
    module.add_gesture("pinch", {{"a", true}});
    RawData data;
    EXPECT_THROW(module.update_and_get_activated_gestures(data, cv::Mat()), RuntimeError);
}

// A module class whose one-time set-up can be counted.
class CountingModule : public Module {
public:
    // The kind is altered while the base's argument is built, so the Module constructor already
    // receives the replaced hook.
    explicit CountingModule(ModuleKind kind) : Module(with_class_set_up(std::move(kind))) {}
    static void pre_initialize() { pre_initialize_class<CountingModule>(); }
    static void _do_pre_initiaization() { ++set_ups; }
    // Hides the base's flag of the same name, giving this class its own set-up state.
    static inline bool _pre_initialized = false;
    static inline int set_ups = 0;

private:
    static ModuleKind with_class_set_up(ModuleKind kind) {
        kind.pre_initialize = &CountingModule::pre_initialize;
        return kind;
    }
};

TEST(Module, TheClassIsSetUpOnceByItsFirstModuleWithAFlagOfItsOwn) {
    // Read rather than assumed false, since earlier tests in the same process may have built a
    // Module.
    const bool module_class_set_up = Module::_pre_initialized;
    auto scene = std::make_shared<FakeScene>();
    CountingModule first(testing::fake_module_kind(scene));
    EXPECT_EQ(CountingModule::set_ups, 1);
    CountingModule second(testing::fake_module_kind(scene));
    CountingModule::pre_initialize();
    EXPECT_EQ(CountingModule::set_ups, 1);
    EXPECT_TRUE(CountingModule::_pre_initialized);
    EXPECT_EQ(Module::_pre_initialized, module_class_set_up) << "the base class keeps its own flag";
}

}  // namespace
}  // namespace corvalo
