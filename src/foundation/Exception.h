#pragma once
// The engine's one exception type: a required configuration value is missing.

#include <stdexcept>
#include <string>

class vk_Exception : public std::exception {
public:
    explicit vk_Exception(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};
