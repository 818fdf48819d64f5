#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/system/LookingThread.h"

// A looking thread for each disk that may stall on its own, by a key its owner chooses (a project's name): a look at
// one project's files never waits behind a look at another's, whose network share may not answer for minutes. Each
// thread is made with the first look at its key and kept for as long as this set, so that those who post to it may
// hold it by reference. The window's thread only.
class LookingThreads {
public:
    explicit LookingThreads(bool inlineForTests = false) : inlineJobs(inlineForTests) {}

    LookingThreads(const LookingThreads&) = delete;
    LookingThreads& operator=(const LookingThreads&) = delete;

    // The thread of the key, made on first use.
    LookingThread& of(const std::string& key);
    // The thread of `from` serves `to` from now on (a project renamed), so that the jobs of the one disk still run in
    // the order they were posted. A thread `to` had before is kept for those who hold it.
    void rename(const std::string& from, const std::string& to);
    // The key's thread serves no later look at the key (its project closed): one made for it later is a new thread, so
    // that a look stuck on the old disk holds none at the new one. The thread is kept for those who hold it.
    void retire(const std::string& key);
    // Runs every job on the poster's thread from now on (see LookingThread::runInline).
    void runInline();

private:
    bool inlineJobs;
    std::map<std::string, std::unique_ptr<LookingThread>> threads;
    // Threads that lost their key to a rename or were retired: still held by those who posted to them.
    std::vector<std::unique_ptr<LookingThread>> retired;
};
