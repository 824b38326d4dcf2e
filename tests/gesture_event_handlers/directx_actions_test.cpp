#include "gesture_event_handlers/directx_actions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "core/errors.hpp"
#include "platform/recording/recording_platform.hpp"

namespace corvalo {
namespace {

using directx_actions::ScanCodeActions;
using recording::ClickSent;
using recording::CursorRead;
using recording::NumLockRead;
using recording::RecordedCall;
using recording::RecordingPlatform;
using recording::ScanCodeSent;
using recording::Slept;

constexpr auto down = KeyDirection::down;
constexpr auto up = KeyDirection::up;

class DirectXActionsTest : public ::testing::Test {
protected:
    DirectXActionsTest() { platform.clear_calls(); }

    // A new worker; the arrow keys' scan codes it reads are not recorded.
    void start() {
        // If a worker is still there, emplace destroys it first, and so joins it.
        actions.emplace(platform, "ExerciseActions", diagnostics);
        platform.clear_calls();
    }
    // Runs what is queued and joins the worker.
    void finish() { actions.reset(); }

    // The calls without the fail-safe's cursor reads.
    std::vector<RecordedCall> sent_and_waited() const {
        std::vector<RecordedCall> calls;
        for (const auto& call : platform.calls()) {
            if (!std::holds_alternative<CursorRead>(call)) calls.push_back(call);
        }
        return calls;
    }

    // The worker uses the platform and the diagnostics, so actions stands last: it is destroyed
    // first, and the worker ends while both still exist.
    RecordingPlatform platform;
    std::ostringstream diagnostic_text;
    DiagnosticLines diagnostics{diagnostic_text};
    std::optional<ScanCodeActions> actions;
};

TEST_F(DirectXActionsTest, EachActionSendsItsInputsAndWaitsOnTheWorker) {
    struct Case {
        std::string name;
        std::function<void(ScanCodeActions&)> act;
        std::vector<RecordedCall> expected;
    };
    // A press is a down and an up, each followed by 0.1 s, and then waits of 0 and 0.1 s; a click
    // ends with the same last two. Arrow keys read Num Lock before each scan code, while insert is
    // extended but reads nothing. key_press lower-cases its key and key_down does not, so key_down
    // of "Up" sends nothing yet still waits.
    const std::vector<Case> cases = {
        {"key_press a", [](ScanCodeActions& a) { a.keyboard().key_press("a"); },
         {ScanCodeSent{30, false, down}, Slept{0.1}, ScanCodeSent{30, false, up}, Slept{0.1}, Slept{0}, Slept{0.1}}},
        {"key_press Up is lower-cased", [](ScanCodeActions& a) { a.keyboard().key_press("Up"); },
         {NumLockRead{}, ScanCodeSent{0x48, true, down}, Slept{0.1}, NumLockRead{}, ScanCodeSent{0x48, true, up},
          Slept{0.1}, Slept{0}, Slept{0.1}}},
        {"key_down insert", [](ScanCodeActions& a) { a.keyboard().key_down("insert"); },
         {ScanCodeSent{0x52, true, down}, Slept{0.1}}},
        {"key_up space", [](ScanCodeActions& a) { a.keyboard().key_up("space"); },
         {ScanCodeSent{57, false, up}, Slept{0.1}}},
        {"key_down Up sends nothing", [](ScanCodeActions& a) { a.keyboard().key_down("Up"); }, {Slept{0.1}}},
        {"left_click", [](ScanCodeActions& a) { a.clicker().left_click(); },
         {ClickSent{MouseButton::left}, Slept{0}, Slept{0.1}}},
        {"right_click", [](ScanCodeActions& a) { a.clicker().right_click(); },
         {ClickSent{MouseButton::right}, Slept{0}, Slept{0.1}}},
    };
    for (const auto& action : cases) {
        SCOPED_TRACE(action.name);
        start();
        action.act(*actions);
        // Must come before the checks, as the worker may still be sending until it is joined.
        finish();
        EXPECT_EQ(sent_and_waited(), action.expected);
    }
    // The key_down of an unknown name in the cases above is silent too.
    EXPECT_EQ(diagnostic_text.str(), "");
}

// Waits are recorded; a wait of more than 0 s blocks until the test opens the gate. A gate that is
// never opened gives way after a few seconds and says so, so a blocking caller fails the test.
class GatedSleeper : public Sleeper {
public:
    void sleep_for(double seconds) override {
        // Waiting on the condition variable gives up this lock, which lets the test's thread read
        // the waits or open the gate meanwhile.
        std::unique_lock lock(mutex_);
        // Recorded before blocking, so waits() includes a wait that is still going on.
        waits_.push_back(seconds);
        if (seconds <= 0) return;
        // Never counted down, so wait_until_blocked() is also true for a wait that has already
        // ended.
        ++blocked_;
        changed_.notify_all();
        // wait_for returns the value of the condition, so false means the time ran out with the
        // gate still shut. Once open, the gate stays open and later waits pass straight through.
        if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; })) gave_way_ = true;
    }
    // Blocks until a wait has begun (false after a few seconds without one).
    bool wait_until_blocked() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return blocked_ > 0; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool gave_way() {
        const std::lock_guard lock(mutex_);
        return gave_way_;
    }
    std::vector<double> waits() {
        const std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    // Guards the fields below, which the worker and the test's thread both use.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<double> waits_;
    int blocked_ = 0;
    bool open_ = false;
    bool gave_way_ = false;
};

TEST_F(DirectXActionsTest, KeyPressReturnsWhileItsWaitsRunOnTheWorker) {
    // Local to the test while the worker is a member of the fixture, so finish() has to run before
    // this goes out of scope.
    GatedSleeper sleeper;
    actions.emplace(platform.scan_code_device(), platform.pointer(), sleeper, "ExerciseActions", diagnostics);
    actions->keyboard().key_press("a");
    // If the caller had run the waits itself, the shut gate would have held it for the full
    // timeout and set this flag.
    EXPECT_FALSE(sleeper.gave_way()) << "key_press waited for its own waits";
    // Once the worker is in its first wait, the key-down has been sent and the key-up cannot have
    // been, which makes the next check exact.
    ASSERT_TRUE(sleeper.wait_until_blocked());
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(), (std::vector<ScanCodeSent>{{30, false, down}}));
    // The gate opens before the join; in the other order finish() would sit through the timeout.
    sleeper.open();
    finish();
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(), (std::vector<ScanCodeSent>{{30, false, down}, {30, false, up}}));
    EXPECT_EQ(sleeper.waits(), (std::vector<double>{0.1, 0.1, 0, 0.1}));
    EXPECT_FALSE(sleeper.gave_way());
}

TEST_F(DirectXActionsTest, ActionsFromTheCallerArriveInCallOrderEveryTime) {
    // Repeated because a wrong order between threads may show up only in some runs.
    for (int run = 0; run < 100; ++run) {
        start();
        actions->keyboard().key_down("w");
        actions->keyboard().key_up("w");
        actions->clicker().left_click();
        actions->keyboard().key_down("w");
        actions->keyboard().key_up("w");
        finish();
        const auto calls = sent_and_waited();
        std::vector<RecordedCall> inputs;
        for (const auto& call : calls) {
            // Only the order of the inputs counts here, so the waits are left out.
            if (!std::holds_alternative<Slept>(call)) inputs.push_back(call);
        }
        ASSERT_EQ(inputs, (std::vector<RecordedCall>{ScanCodeSent{17, false, down}, ScanCodeSent{17, false, up},
                                                     ClickSent{MouseButton::left}, ScanCodeSent{17, false, down},
                                                     ScanCodeSent{17, false, up}}))
            << "run " << run;
    }
}

TEST_F(DirectXActionsTest, AFailSafeStopEndsOnlyThatActionAndLeavesNoKeyDown) {
    start();
    // Placed before the actions are queued, so the worker already finds the cursor in the corner
    // at its first action. Both actions stop before sending anything, and each writes its own
    // line.
    platform.set_cursor({0, 0});
    actions->keyboard().key_down("a");
    actions->clicker().right_click();
    finish();
    EXPECT_TRUE(platform.calls_of<ScanCodeSent>().empty());
    EXPECT_TRUE(platform.calls_of<ClickSent>().empty());
    const std::string stop = "Fail-safe stop: the cursor stands at the top-left corner of the screen (0, 0)";
    EXPECT_EQ(diagnostic_text.str(), "ExerciseActions: key_down of \"a\" stopped: " + stop +
                                         "\nExerciseActions: right_click stopped: " + stop + "\n");

    // The cursor reaches the corner between the key-down and the key-up of a press; the next
    // action still runs.
    diagnostic_text.str("");
    platform.script_cursor_positions({{5, 5}, {5, 5}, {5, 5}, {0, 0}, {5, 5}});
    start();
    actions->keyboard().key_press("a");
    actions->keyboard().key_press("b");
    finish();
    // The key-up with code 30 is sent although the fail-safe stopped the press, so "a" does not
    // stay down; the press of "b" then runs in full.
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(),
              (std::vector<ScanCodeSent>{{30, false, down}, {30, false, up}, {48, false, down}, {48, false, up}}));
    EXPECT_EQ(diagnostic_text.str(), "ExerciseActions: key_press of \"a\" stopped: " + stop + "\n");
}

// The recording pointer, except that the given cursor reads (counted from 1) fail, as a desktop
// connection that breaks does.
class FailingPointer : public Pointer {
public:
    // Keeps a reference to the wrapped pointer, which must therefore outlive this one.
    FailingPointer(Pointer& pointer, std::set<int> failing_reads) : pointer_(pointer), failing_(std::move(failing_reads)) {}
    PixelPoint cursor_position() override {
        // Counts before it looks, so the first read is number 1. A failing read throws without
        // reaching the wrapped pointer; with {5}, reads 1 to 4 pass and so do those from 6 on.
        if (failing_.contains(++reads_)) throw RuntimeError("the pointer cannot be read");
        return pointer_.cursor_position();
    }
    void set_cursor_position(PixelPoint position) override { pointer_.set_cursor_position(position); }
    void press_button(MouseButton button) override { pointer_.press_button(button); }
    void release_button(MouseButton button) override { pointer_.release_button(button); }
    void turn_wheel(int wheel_units, WheelUse use) override { pointer_.turn_wheel(wheel_units, use); }

private:
    Pointer& pointer_;
    std::set<int> failing_;
    int reads_ = 0;
};

TEST_F(DirectXActionsTest, AnActionThatFailsWithAKeyDownLetsUpEveryKeyTheWorkerHeld) {
    // Reads: 1 the key-down of "a"; 2 to 5 the press of the Up arrow with Num Lock on, whose
    // key-up read (5) fails between its key-down and its key-up; 6 and 7 the press of "c".
    platform.set_num_lock(true);
    // Local like the sleeper above, so the worker must be joined before the test returns.
    FailingPointer pointer(platform.pointer(), {5});
    actions.emplace(platform.scan_code_device(), pointer, platform.sleeper(), "ExtremityActions", diagnostics);
    platform.clear_calls();
    actions->keyboard().key_down("a");
    actions->keyboard().key_press("up");
    actions->keyboard().key_press("c");
    finish();
    // With Num Lock on, the arrow's 0x48 is enclosed by 0xE0. After the failed read the held keys
    // go up in reverse order: 0x48, 0xE0, then 30, which an earlier, successful action had
    // pressed. The clean-up thus covers what the worker holds, not just the keys of the failed
    // action. "c" (46) follows as usual.
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(),
              (std::vector<ScanCodeSent>{{30, false, down},
                                         {0xE0, false, down},
                                         {0x48, true, down},
                                         {0x48, true, up},
                                         {0xE0, false, up},
                                         {30, false, up},
                                         {46, false, down},
                                         {46, false, up}}));
    EXPECT_EQ(diagnostic_text.str(), "ExtremityActions: key_press of \"up\" stopped: the pointer cannot be read\n");
}

TEST_F(DirectXActionsTest, AKeyThatCannotBeLetUpIsReportedAndTheWorkerGoesOn) {
    // The desktop refuses every key-up of "a", the clean-up's too.
    struct BrokenKeyUps : ScanCodeDevice {
        explicit BrokenKeyUps(ScanCodeDevice& device) : device(device) {}
        void send_scan_code(std::uint16_t code, bool extended, KeyDirection direction) override {
            // Throws before forwarding, so a refused key-up never appears in the record. Key-downs
            // of 30 and other keys pass through.
            if (direction == up && code == 30) throw RuntimeError("the desktop refused the key-up");
            device.send_scan_code(code, extended, direction);
        }
        void send_click(MouseButton button) override { device.send_click(button); }
        void move_cursor(PixelPoint position) override { device.move_cursor(position); }
        bool num_lock_on() override { return device.num_lock_on(); }
        ArrowScanCodes arrow_scan_codes() override { return device.arrow_scan_codes(); }
        ScanCodeDevice& device;
    } device(platform.scan_code_device());
    actions.emplace(device, platform.pointer(), platform.sleeper(), "ExtremityActions", diagnostics);
    platform.clear_calls();
    actions->keyboard().key_down("a");
    actions->keyboard().key_up("a");
    actions->keyboard().key_press("c");
    finish();
    // "a" goes down and has no key-up in the record, yet "c" is pressed and let up normally.
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(),
              (std::vector<ScanCodeSent>{{30, false, down}, {46, false, down}, {46, false, up}}));
    // Two lines for one failure: the action's own, then that of the clean-up, which meets the same
    // refusal. No third line comes with "c", so the clean-up is not tried again after an action
    // that succeeds.
    EXPECT_EQ(diagnostic_text.str(),
              "ExtremityActions: key_up of \"a\" stopped: the desktop refused the key-up\n"
              "ExtremityActions: the clean-up after key_up of \"a\" stopped: the desktop refused the key-up\n");
}

TEST_F(DirectXActionsTest, AnAbsentKeyIsRefusedWithADiagnosticLine) {
    start();
    // An absent key sends nothing and is named "no key" in the line; the press after it still
    // runs.
    actions->keyboard().key_down(std::nullopt);
    actions->keyboard().key_press("a");
    finish();
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(), (std::vector<ScanCodeSent>{{30, false, down}, {30, false, up}}));
    EXPECT_EQ(diagnostic_text.str(), "ExerciseActions: key_down of no key stopped: the event definition gives no key\n");
}

TEST_F(DirectXActionsTest, ClosingRunsEveryQueuedActionBeforeItReturns) {
    start();
    for (int press = 0; press < 50; ++press) actions->keyboard().key_press("z");
    actions->keyboard().key_down("x");
    actions->keyboard().key_up("x");
    finish();
    const auto sent = platform.calls_of<ScanCodeSent>();
    // 50 presses send two scan codes each, and the down and up of "x" add two: 102. It asserts so
    // that back() is not called on an empty list.
    ASSERT_EQ(sent.size(), 102u);
    EXPECT_EQ(sent.back(), (ScanCodeSent{45, false, up}));
    // Four waits for each press, as in the first test, and one each for the down and the up of
    // "x": 202.
    EXPECT_EQ(platform.calls_of<Slept>().size(), 50u * 4 + 2);
}

}  // namespace
}  // namespace corvalo
