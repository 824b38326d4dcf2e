/*
 * Smooths vote counts by keeping a bounded window of recent vote maps, newest at the front, and
 * averaging each class over it on every call.
 */
#include "body_module/classification/ema_smoothing.hpp"

namespace corvalo {

EMASmoothing::EMASmoothing() : window_size(10), alpha(0.3) {}

SmoothedVotes EMASmoothing::operator()(const PoseVotes& data) {
    window_data.push_front(data);
    while (window_data.size() > static_cast<std::size_t>(window_size)) window_data.pop_back();
    SmoothedVotes keys;
    for (const PoseVotes& entry : window_data) {
        for (const auto& [name, votes] : entry) keys.emplace(name, 0.0);
    }
    for (auto& [name, smoothed] : keys) {
        double factor = 1.0, top_sum = 0.0, bottom_sum = 0.0;
        for (const PoseVotes& entry : window_data) {
            // An entry without the class still adds its weight to `bottom_sum`, so newest 10 and
            // older 0 give 10 / 1.7, about 5.88.
            const auto found = entry.find(name);
            top_sum += factor * (found == entry.end() ? 0.0 : found->second);
            bottom_sum += factor;
            factor *= 1.0 - alpha;
        }
        smoothed = top_sum / bottom_sum;
    }
    return keys;
}

}  // namespace corvalo
