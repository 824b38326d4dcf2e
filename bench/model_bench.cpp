// Model::process_frame with fake modules: the engine's own cost per frame, including the worker
// threads and frame copies when several modules are held.

#include <benchmark/benchmark.h>

#include <sstream>

#include "core/model.hpp"
#include "support/fake_recognition.hpp"

namespace corvalo {
namespace {

void add_module(Model& model, const std::string& name, const std::string& bodypart) {
    auto scene = std::make_shared<testing::FakeScene>();
    scene->show(bodypart, {{"open", true}, {"pinched", false}});
    testing::FakeKindOptions options;
    options.tracker_names = {bodypart};
    model.add_module(name, std::make_shared<Module>(testing::fake_module_kind(scene, options)));
    model.add_gesture(name, name + "_gesture", {{"open", true}, {"pinched", false}});
}

void process_frame(benchmark::State& state, const std::vector<std::pair<std::string, std::string>>& modules) {
    std::ostringstream diagnostics;
    Model model(diagnostics);
    for (const auto& [name, bodypart] : modules) add_module(model, name, bodypart);
    const auto height = static_cast<int>(state.range(0));
    const auto width = static_cast<int>(state.range(1));
    const cv::Mat frame(height, width, CV_8UC3, cv::Scalar(10, 20, 30));
    for (auto _ : state) benchmark::DoNotOptimize(model.process_frame(frame));
}

void BM_ProcessFrame_OneModule(benchmark::State& state) { process_frame(state, {{"hand", "Left"}}); }
void BM_ProcessFrame_ThreeModules(benchmark::State& state) {
    process_frame(state, {{"hand", "Left"}, {"head", "head"}, {"body", "body"}});
}

// Frame sizes (height, width): a camera frame, and a tiny one that leaves out the cost of the copies.
BENCHMARK(BM_ProcessFrame_OneModule)->Args({480, 640})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ProcessFrame_ThreeModules)->Args({480, 640})->Args({8, 8})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace corvalo
