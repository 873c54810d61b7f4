#pragma once
// Test helper: owns a mediator for the test's lifetime (unless one exists) and
// records every engine log line broadcast on it.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Mediator.h"

class LogCapture : public vk_Listener {
public:
    LogCapture();
    ~LogCapture() override;

    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    std::vector<std::string> lines;
    // True when some line contains `text`.
    bool Contains(const std::string& text) const;

private:
    std::unique_ptr<vk_Mediator> ownedMediator;
};
