#pragma once
// Test helper: a file watcher the test drives. What it is told is reported at
// the next poll, which live reload makes once a frame.

#include <functional>
#include <string>
#include <vector>

#include "engine/FileWatcher.h"

class FakeFileWatcher : public vk_FileWatcher {
public:
    void Poll(std::vector<std::string>& changed) override {
        ++polls;
        if (beforePoll) beforePoll(polls);
        changed.insert(changed.end(), queued.begin(), queued.end());
        queued.clear();
    }

    // Reported at the next poll, in this order.
    std::vector<std::string> queued;
    // Runs at every poll (numbered from 1) before anything is reported: a
    // test may change files there and queue them.
    std::function<void(int poll)> beforePoll;
    int polls = 0;
};
