// The published hand and pose models against the plain reference evaluation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

#include "inference/model_runner.hpp"
#include "inference/tflite_model.hpp"
#include "inference/model_files.hpp"
#include "inference/reference_evaluator.hpp"

namespace corvalo::inference {
namespace {

using Shape = std::vector<std::size_t>;

struct PublishedModel {
    std::string file;
    Shape input_shape;
    std::vector<Shape> output_shapes;
};

std::ostream& operator<<(std::ostream& out, const PublishedModel& model) { return out << model.file; }

const std::vector<PublishedModel> published_models = {
    {"hand/palm_detection_full.tflite", {1, 192, 192, 3}, {{1, 2016, 18}, {1, 2016, 1}}},
    {"hand/palm_detection_lite.tflite", {1, 192, 192, 3}, {{1, 2016, 18}, {1, 2016, 1}}},
    {"hand/hand_landmark_full.tflite", {1, 224, 224, 3}, {{1, 63}, {1, 1}, {1, 1}, {1, 63}}},
    {"hand/hand_landmark_lite.tflite", {1, 224, 224, 3}, {{1, 63}, {1, 1}, {1, 1}, {1, 63}}},
    {"pose/pose_detection.tflite", {1, 224, 224, 3}, {{1, 2254, 12}, {1, 2254, 1}}},
    {"pose/pose_landmark_lite.tflite", {1, 256, 256, 3}, {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}}},
    {"pose/pose_landmark_full.tflite", {1, 256, 256, 3}, {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}}},
    {"pose/pose_landmark_heavy.tflite", {1, 256, 256, 3}, {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}}},
};

std::size_t element_count(const Shape& shape) {
    std::size_t count = 1;
    for (auto d : shape) count *= d;
    return count;
}

std::vector<float> random_image(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    std::vector<float> values(count);
    for (auto& v : values) v = distribution(generator);
    return values;
}

// Relative error of an output, ||actual - expected|| / ||expected|| (Euclidean norms), as the root
// mean square over several inputs. One input alone is not enough: on some inputs an output (the
// pose's world landmarks on noise) is so ill-conditioned that float rounding alone, in any runtime,
// comes near 1e-4.
// Differences below the smallest normal float are not counted (a float result cannot show them).
// Outputs of LOGISTIC are compared as the logits they come from: near 0 a sigmoid turns the
// logit's rounding into a relative error as large as the logit itself.
class RelativeError {
public:
    void add(const float* actual, const std::vector<double>& expected, bool is_probability) {
        ++_inputs;
        double raw = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i) raw += (actual[i] - expected[i]) * (actual[i] - expected[i]);
        if (std::sqrt(raw) <= std::numeric_limits<float>::min() * std::sqrt(double(expected.size()))) return;
        auto transform = [&](double p) { return is_probability ? std::log(p) - std::log1p(-p) : p; };
        double difference = 0.0;
        double size = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const double a = transform(actual[i]);
            const double b = transform(expected[i]);
            difference += (a - b) * (a - b);
            size += b * b;
        }
        _squares += difference / size;
    }
    double value() const { return _inputs == 0 ? 0.0 : std::sqrt(_squares / _inputs); }

private:
    int _inputs = 0;
    double _squares = 0.0;
};

// Whether a tensor is a LOGISTIC result, possibly reshaped.
bool made_by_logistic(const TfliteModel& model, int tensor) {
    for (const auto& op : model.operators) {
        if (op.outputs != std::vector<int>{tensor}) continue;
        if (op.is(BuiltinOperator::reshape)) return made_by_logistic(model, op.inputs[0]);
        return op.is(BuiltinOperator::logistic);
    }
    return false;
}

class PublishedModelTest : public ::testing::TestWithParam<PublishedModel> {};

TEST_P(PublishedModelTest, HasTheModelsInputAndOutputShapes) {
    CORVALO_REQUIRE_MODEL_FILE(path, GetParam().file);
    ModelRunner runner(path, 1);
    ASSERT_EQ(runner.input_count(), 1u);
    EXPECT_EQ(runner.input_shape(0), GetParam().input_shape);
    ASSERT_EQ(runner.output_count(), GetParam().output_shapes.size());
    for (std::size_t i = 0; i < runner.output_count(); ++i) EXPECT_EQ(runner.output_shape(i), GetParam().output_shapes[i]) << i;
}

TEST_P(PublishedModelTest, AgreesWithThePlainEvaluationOnRandomInputs) {
    CORVALO_REQUIRE_MODEL_FILE(path, GetParam().file);
    const auto model = read_tflite_model(path);
    const std::vector<unsigned> seeds = {5, 6, 7, 8, 9, 10};
    std::vector<std::vector<float>> images;
    std::vector<std::vector<std::vector<double>>> expected;
    for (const unsigned seed : seeds) {
        images.push_back(random_image(element_count(GetParam().input_shape), seed));
        expected.push_back(testing::ReferenceEvaluator(model).evaluate({images.back()}));
    }

    struct Execution {
        Runtime runtime;
        int threads;
        const char* name;
    };
    for (const auto& [runtime, threads, name] :
         {Execution{Runtime::onednn, 1, "oneDNN"}, Execution{Runtime::onednn_nhwc, 1, "oneDNN NHWC"},
          Execution{Runtime::onednn_blocked, 1, "oneDNN blocked"}, Execution{Runtime::xnnpack, 1, "XNNPACK"},
          Execution{Runtime::xnnpack, 4, "XNNPACK on 4 threads"}}) {
        ModelRunner runner(path, threads, PoolUse::always, runtime);
        EXPECT_EQ(runner.runs_on_pool(), threads > 1);
        std::vector<RelativeError> errors(runner.output_count());
        for (std::size_t input = 0; input < images.size(); ++input) {
            std::copy(images[input].begin(), images[input].end(), runner.input(0));
            runner.run();
            for (std::size_t i = 0; i < runner.output_count(); ++i) {
                ASSERT_EQ(expected[input][i].size(), element_count(runner.output_shape(i)));
                errors[i].add(runner.output(i), expected[input][i], made_by_logistic(model, model.outputs[i]));
            }
        }
        for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_LT(errors[i].value(), 1e-4) << "output " << i << ", " << name;
    }
}

TEST_P(PublishedModelTest, RepeatedRunsOnNewInputsGiveTheirOwnResults) {
    CORVALO_REQUIRE_MODEL_FILE(path, GetParam().file);
    ModelRunner runner(path, 2);
    const auto count = element_count(runner.input_shape(0));
    auto run_on = [&](unsigned seed) {
        const auto image = random_image(count, seed);
        std::copy(image.begin(), image.end(), runner.input(0));
        runner.run();
        return std::vector<float>(runner.output(0), runner.output(0) + element_count(runner.output_shape(0)));
    };
    const auto first = run_on(1);
    const auto second = run_on(2);
    EXPECT_NE(first, second);
    EXPECT_EQ(run_on(1), first);
}

// What a hand's tracking lanes rely on: a runner made with the runtime that another one chose by
// timing gives the same outputs for the same input, to the bit.
TEST_P(PublishedModelTest, ARunnerOnTheRuntimeAnotherChoseGivesTheSameOutputs) {
    CORVALO_REQUIRE_MODEL_FILE(path, GetParam().file);
    ModelRunner chooser(path, 1);
    const Runtime chosen = chooser.runtime();
    EXPECT_TRUE(chosen == Runtime::onednn_nhwc || chosen == Runtime::onednn_blocked || chosen == Runtime::xnnpack);
    ModelRunner follower(path, 1, PoolUse::where_it_pays, chosen);
    EXPECT_EQ(follower.runtime(), chosen);
    const auto image = random_image(element_count(chooser.input_shape(0)), 3);
    for (ModelRunner* runner : {&chooser, &follower}) {
        std::copy(image.begin(), image.end(), runner->input(0));
        runner->run();
    }
    for (std::size_t i = 0; i < chooser.output_count(); ++i) {
        const std::size_t count = element_count(chooser.output_shape(i));
        EXPECT_TRUE(std::equal(chooser.output(i), chooser.output(i) + count, follower.output(i))) << "output " << i;
    }
}

std::size_t thread_count() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

std::string thread_names() {
    std::string names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += " " + name;
    }
    return names;
}

// Runs `work` on a thread of its own and returns once that thread has left /proc/self/task, which
// can be a moment after the join.
void run_on_own_thread(const std::function<void()>& work) {
    pid_t id = 0;
    std::thread([&] {
        id = gettid();
        work();
    }).join();
    const std::filesystem::path entry = std::filesystem::path("/proc/self/task") / std::to_string(id);
    while (std::filesystem::exists(entry)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// oneDNN's OpenMP would start a team of threads on the first parallel region and keep them.
TEST(OnednnRuntime, StartsNoThreadsOfItsOwn) {
    CORVALO_REQUIRE_MODEL_FILE(path, "hand/hand_landmark_full.tflite");
    ModelRunner runner(path, 1, PoolUse::where_it_pays, Runtime::onednn);
    // A first thread of the process starts ThreadSanitizer's own helper thread, if any.
    run_on_own_thread([] {});
    const std::size_t before = thread_count();
    runner.run();
    run_on_own_thread([&] { runner.run(); });
    EXPECT_EQ(thread_count(), before) << thread_names();
}

INSTANTIATE_TEST_SUITE_P(AllModels, PublishedModelTest, ::testing::ValuesIn(published_models),
                         [](const auto& info) {
                             auto name = info.param.file.substr(info.param.file.find('/') + 1);
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

}  // namespace
}  // namespace corvalo::inference
