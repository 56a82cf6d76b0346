// The queue of device buffers: order kept through wrapping and growing.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/ring_queue.h"

namespace sotto::testing {
namespace {

using platform::RingQueue;

void expect_same(const RingQueue<int> &queue, const std::deque<int> &model) {
    ASSERT_EQ(queue.size(), model.size());
    EXPECT_EQ(queue.empty(), model.empty());
    for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(queue[i], model[i]) << "element " << i;
    }
}

// Each step pushes `push` values, then pops `pop`: the queue wraps before it grows
// and grows while wrapped.
struct Step {
    int push;
    int pop;
};

TEST(RingQueue, KeepsOrderAcrossWrapsAndGrowth) {
    const std::vector<Step> steps = {{10, 7}, {12, 0}, {9, 20}, {40, 3}, {1, 1}, {0, 41}, {70, 69}, {5, 6}};
    RingQueue<int> queue;
    std::deque<int> model;
    int next = 0;
    for (const Step &step : steps) {
        for (int i = 0; i < step.push; ++i, ++next) {
            queue.push_back(next);
            model.push_back(next);
        }
        for (int i = 0; i < step.pop; ++i) {
            ASSERT_EQ(queue.front(), model.front());
            queue.pop_front();
            model.pop_front();
        }
        expect_same(queue, model);
    }
}

TEST(RingQueue, ClearEmptiesAndTheQueueIsUsableAgain) {
    RingQueue<int> queue;
    for (int i = 0; i < 21; ++i) {
        queue.push_back(i);
    }
    queue.pop_front();
    queue.clear();
    expect_same(queue, {});
    queue.push_back(5);
    queue.push_back(6);
    expect_same(queue, {5, 6});
}

} // namespace
} // namespace sotto::testing
