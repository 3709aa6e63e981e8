#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

// A fresh directory of its own for the running test: tests run in parallel
// processes, so names must not collide.
inline std::filesystem::path scratchDirectory(const std::string& purpose) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = purpose + "_" + std::to_string(getpid());
    if (info != nullptr)
        name += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    const auto dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
