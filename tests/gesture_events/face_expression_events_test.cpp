#include "gesture_events/face_expression_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"

namespace corvalo {
namespace {

using testing::Frame;
using testing::Frames;
using testing::TriggerCalls;
using testing::joined;
using testing::repeated;

const TriggerCalls click{{"click", {}}};
const TriggerCalls press{{"press", {}}};
const TriggerCalls release{{"release", {}}};

class FaceExpression : public testing::EventFrames {
protected:
    FaceExpression() {
        // Must come before the first add, which creates the module under the name set here. The
        // count is written next because the base fixture's configuration has no mouth_events.
        use_module("head", {"head"});
        use_trigger_count(5);
    }

    void use_trigger_count(int count) const {
        Config::_reset();
        folder.write("config.json", R"({"events": {"mouth_events": {"frames_for_press": 3, "trigger_count": )" +
                                        std::to_string(count) + "}}}");
    }

    void add(const std::shared_ptr<MouthTriggerEvent>& event, const std::set<std::string>& bound) {
        // All three expressions are put on the model although an event uses just one, so frames
        // can show the others and prove that they are ignored.
        add_gestures({"smiling_gesture", "open_mouth_gesture", "raise_eye_brow_gesture"});
        add_event(event, bound, {{"head", "head"}});
    }
};

Frame face(const std::set<std::string>& gestures, TriggerCalls calls = {}) { return {{{"head", gestures}}, calls}; }
const Frame smile = face({"smiling_gesture"});
const Frame plain = face({});
// The head is not found, while plain is a face without any expression. Both end an expression.
const Frame no_face{{}, {}};

// The count adds up over interruptions: two smiles, a plain face, a lost face and three more
// smiles reach 5. It starts again only after a release, when four smiles are once more too few. A
// count of 0 or below is not taken as reached at once; it never fires.
TEST_F(FaceExpression, FiresAtTheCountOnceAndReleasesWhenTheExpressionEnds) {
    struct Case {
        std::string name;
        int trigger_count;
        std::set<std::string> bound;
        Frames frames;
    };
    const std::vector<Case> cases = {
        {"count 1", 1, {"click", "release"}, {face({"smiling_gesture"}, click), smile, face({}, release), plain}},
        {"short activations add up", 5, {"click", "release"},
         joined({{smile, smile, plain, no_face, smile, smile, face({"smiling_gesture"}, click)}, repeated(smile, 40),
                 {face({}, release), plain}, repeated(smile, 4), {face({"smiling_gesture"}, click)}})},
        {"press when click is unbound", 3, {"press", "release"},
         {smile, smile, face({"smiling_gesture"}, press), smile, {{}, release}}},
        {"click is preferred to press", 2, {"click", "press", "release"},
         {smile, face({"smiling_gesture"}, click), face({"open_mouth_gesture"}, release)}},
        {"nothing bound", 2, {}, {smile, smile, smile, plain}},
        {"count 0 never fires", 0, {"click", "release"}, joined({repeated(smile, 10), {plain, smile}})},
        {"count -1 never fires", -1, {"click", "release"}, joined({repeated(smile, 10), {plain}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use_trigger_count(c.trigger_count);
        // The event is built after the count is written, because it keeps the value it reads at
        // construction.
        add(std::make_shared<SmilingEvent>(), c.bound);
        expect_frames(c.frames);
        remove_events();
    }
}

// The other two expressions are shown for three frames, more than the count of 2, and must add
// nothing. The event then needs two frames of its own gesture, and the return of the others ends
// it.
TEST_F(FaceExpression, EachClassWatchesItsOwnExpression) {
    use_trigger_count(2);
    const std::vector<std::pair<std::shared_ptr<MouthTriggerEvent>, std::string>> events = {
        {std::make_shared<SmilingEvent>(), "smiling_gesture"},
        {std::make_shared<OpenMouthEvent>(), "open_mouth_gesture"},
        {std::make_shared<RaiseEyeBrowEvent>(), "raise_eye_brow_gesture"}};
    for (const auto& [event, gesture] : events) {
        SCOPED_TRACE(gesture);
        add(event, {"click", "release"});
        std::set<std::string> others = {"smiling_gesture", "open_mouth_gesture", "raise_eye_brow_gesture"};
        others.erase(gesture);
        expect_frames({face(others), face(others), face(others), face({gesture}), face({gesture}, click),
                       face(others, release)});
        remove_events();
    }
}

// The count is the fixture's 5, so four smiles leave nothing held and five or more do. With no
// function bound, even a held expression is removed without a call.
TEST_F(FaceExpression, RemovalReleasesWhatIsHeldAndNothingElse) {
    struct Case {
        std::string name;
        std::set<std::string> bound;
        Frames before;
        TriggerCalls at_removal;
    };
    const std::vector<Case> cases = {
        {"pressed", {"press", "release"}, repeated(smile, 6), release},
        {"clicked, expression still held", {"click", "release"}, repeated(smile, 5), release},
        {"counting", {"press", "release"}, repeated(smile, 4), {}},
        {"released", {"press", "release"}, joined({repeated(smile, 5), {plain}}), {}},
        {"held, nothing bound", {}, repeated(smile, 6), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add(std::make_shared<SmilingEvent>(), c.bound);
        // The calls of these frames are left unchecked, since they differ by binding and other
        // tests cover them.
        for (const auto& frame : c.before) run_frame(frame.shows);
        EXPECT_EQ(remove_events(), c.at_removal);
    }
}

TEST_F(FaceExpression, ConstructionNeedsTheCountAndOneGesture) {
    EXPECT_THROW(MouthTriggerEvent({"smiling_gesture", "open_mouth_gesture"}), RuntimeError);
    EXPECT_THROW(MouthTriggerEvent(NameSet{}), RuntimeError);
    for (const char* settings : {R"({"frames_for_press": 3})", R"({"trigger_count": 3})"}) {
        Config::_reset();
        folder.write("config.json", R"({"events": {"mouth_events": )" + std::string(settings) + "}}");
        EXPECT_THROW(SmilingEvent(), ConfigPathError) << settings;
    }
    const GestureEvents registry;
    for (const std::string name : {"SmilingEvent", "OpenMouthEvent", "RaiseEyeBrowEvent"}) {
        use_trigger_count(3);
        const auto event = registry.get_event(name).create(name, Json::parse(R"({"key": "space"})"));
        EXPECT_EQ(event->get_all_used_gestures().size(), 1u) << name;
    }
    EXPECT_THROW(registry.get_event("MouthTriggerEvent"), RuntimeError);
}

}  // namespace
}  // namespace corvalo
