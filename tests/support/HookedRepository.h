#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "project/ResourceRepository.h"

namespace ostrel_test {

// The studio's byte store of documents, in which a test may hook the loads of one file: each load of it runs the
// hook first, on the loading thread, and then opens the file as ever. So a test can hold a read where it wants it.
class HookedRepository : public ResourceRepository {
public:
    using ResourceRepository::ResourceRepository;

    // Hooks the loads of the file; an empty hook lets them be.
    void hookLoadsOf(const std::filesystem::path& file, std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex);
        hookedFile = file.lexically_normal();
        loadHook = std::move(hook);
    }

    std::unique_ptr<std::istream> load(const std::string& path, std::string* refusal = nullptr) const override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (loadHook && std::filesystem::path(path).lexically_normal() == hookedFile) {
                hook = loadHook;
            }
        }
        if (hook) {
            hook();
        }
        return ResourceRepository::load(path, refusal);
    }

private:
    mutable std::mutex mutex;
    std::filesystem::path hookedFile;
    std::function<void()> loadHook;
};

} // namespace ostrel_test
