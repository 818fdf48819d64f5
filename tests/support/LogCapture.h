#pragma once

#include "core/Logger.h"

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace ostrel_test {

// A stream buffer that a logging thread may fill while the test reads it.
class LockedTextBuffer : public std::streambuf {
public:
    std::string str() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return text_;
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> guard(mutex_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        std::lock_guard<std::mutex> guard(mutex_);
        text_.push_back(traits_type::to_char_type(ch));
        return ch;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// Captures what the global logger prints while it lives, at the given threshold, and restores the logger
// afterwards. Safe to read while other threads log.
class LogCapture {
public:
    explicit LogCapture(int threshold = ostrel::DEBUG) : saved_(ostrel::log.threshold()) {
        ostrel::log.setThreshold(threshold);
        ostrel::log.setOutput(&out_);
    }
    ~LogCapture() {
        ostrel::log.setOutput(nullptr);
        ostrel::log.setThreshold(saved_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return buffer_.str(); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    int saved_;
    LockedTextBuffer buffer_;
    std::ostream out_{&buffer_};
};

} // namespace ostrel_test
