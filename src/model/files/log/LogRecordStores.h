#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/system/LeasedMapping.h"
#include "model/resources/LogColumn.h"

namespace ostrel::oslog {

class ColumnBlock;

// Where a read keeps the records: copied into columns of their own (a file read through a stream), or left where they
// lie in a mapped file, each column then a view of one field of every record.
class RecordStore {
public:
    virtual ~RecordStore() = default;
    // Room for `capacity` records of `fields` numbers each (the time and the values), which start at `start` in what
    // the read hands out.
    virtual void reserve(std::size_t fields, std::size_t capacity, const char* start) = 0;
    // `count` whole records read at `records`, the store's records `first` on.
    virtual void store(const char* records, std::size_t first, std::size_t count) = 0;
    // The first `fields` numbers of record `at`, which the file cuts short after them.
    virtual void storePartial(const char* record, std::size_t at, std::size_t fields) = 0;
    // Field k of the first `count` records (field 0 the times).
    virtual LogColumn column(std::size_t k, std::size_t count) const = 0;
    // The memory `reserve` takes for that room.
    virtual std::uint64_t bytesFor(std::size_t fields, std::size_t capacity) const = 0;
    // The mapped file the columns view; none when they are the log's own.
    virtual std::shared_ptr<const LeasedMapping> mapping() const { return nullptr; }
};

// The records spread into one column block, every number taken bit for bit.
class CopiedRecords : public RecordStore {
public:
    void reserve(std::size_t fields, std::size_t capacity, const char* start) override;
    void store(const char* records, std::size_t first, std::size_t count) override;
    void storePartial(const char* record, std::size_t at, std::size_t fields) override;
    LogColumn column(std::size_t k, std::size_t count) const override;
    std::uint64_t bytesFor(std::size_t fields, std::size_t capacity) const override;

private:
    std::shared_ptr<ColumnBlock> block_;
    std::size_t fields_ = 0;
};

// The records left in the mapped file: nothing is copied, each column views one field of every record, a record's
// size apart. The numbers are the machine's own (little-endian) as they lie.
class MappedRecords : public RecordStore {
public:
    explicit MappedRecords(std::shared_ptr<const LeasedMapping> mapping) : mapping_(std::move(mapping)) {}

    void reserve(std::size_t fields, std::size_t capacity, const char* start) override;
    void store(const char*, std::size_t, std::size_t) override {}
    void storePartial(const char*, std::size_t, std::size_t) override {}
    LogColumn column(std::size_t k, std::size_t count) const override;
    std::uint64_t bytesFor(std::size_t, std::size_t) const override { return 0; }
    std::shared_ptr<const LeasedMapping> mapping() const override { return mapping_; }

private:
    std::shared_ptr<const LeasedMapping> mapping_;
    const unsigned char* start_ = nullptr;
    std::size_t recordSize_ = 0;
};

} // namespace ostrel::oslog
