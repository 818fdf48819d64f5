/*
 * Keeps one heap-allocated looking thread per key; one that loses its key moves to a retired list,
 * so references from of() outlive renames and retirements.
 */
#include "core/system/LookingThreads.h"

#include <utility>

LookingThread& LookingThreads::of(const std::string& key) {
    std::unique_ptr<LookingThread>& thread = threads[key];
    if (!thread) {
        thread = std::make_unique<LookingThread>(inlineJobs);
    }
    return *thread;
}

void LookingThreads::rename(const std::string& from, const std::string& to) {
    auto node = threads.extract(from);
    if (node.empty() || from == to) {
        // With equal names the entry is already out of the map, and without reinsertion its thread
        // would be destroyed with the node.
        if (!node.empty()) {
            threads.insert(std::move(node));
        }
        return;
    }
    if (auto taken = threads.find(to); taken != threads.end()) {
        retired.push_back(std::move(taken->second));
        threads.erase(taken);
    }
    node.key() = to;
    threads.insert(std::move(node));
}

void LookingThreads::retire(const std::string& key) {
    if (auto found = threads.find(key); found != threads.end()) {
        retired.push_back(std::move(found->second));
        threads.erase(found);
    }
}

void LookingThreads::runInline() {
    // The flag reaches threads that of() makes later; the loops switch those already made, retired
    // ones included.
    inlineJobs = true;
    for (auto& [key, thread] : threads) {
        thread->runInline();
    }
    for (auto& thread : retired) {
        thread->runInline();
    }
}
