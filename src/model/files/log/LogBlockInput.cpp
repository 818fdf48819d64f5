/*
 * Keeps the unread bytes of a stream in one buffer, between begin_ and end_, moving them to its
 * front and reading on behind them when fill is asked for more than is left.
 */
#include "model/files/log/LogBlockInput.h"

#include <cstring>

namespace ostrel::oslog {

namespace {

// Small enough that a block stays in cache while its records are spread into the columns.
constexpr std::size_t BLOCK_SIZE = 256 * 1024;

} // namespace

LogBlockInput::LogBlockInput(std::istream& in) : in_(&in), buffer_(BLOCK_SIZE) {}

std::size_t LogBlockInput::fill(std::size_t wanted) {
    // Input in memory has ended_ set from the start and returns here, so buffer_ stays unused for
    // it.
    if (available() >= wanted || ended_ || failed_) {
        return available();
    }
    // Pointers taken from data() before this move no longer point at the same bytes.
    std::memmove(buffer_.data(), buffer_.data() + begin_, available());
    end_ -= begin_;
    begin_ = 0;
    if (buffer_.size() < wanted) {
        buffer_.resize(wanted);
    }
    while (end_ < wanted && !ended_ && !failed_) {
        in_->read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
        end_ += static_cast<std::size_t>(in_->gcount());
        if (in_->bad() || (in_->fail() && !in_->eof())) {
            failed_ = true;
        } else if (in_->eof()) {
            ended_ = true;
        }
    }
    return available();
}

} // namespace ostrel::oslog
