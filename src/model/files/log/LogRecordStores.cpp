/*
 * Gives a read its columns in two ways: CopiedRecords decodes the fields into a block of its own,
 * while MappedRecords only notes where the records start and how far apart they lie. In both,
 * reserve must come before column, which relies on what it sets.
 */
#include "model/files/log/LogRecordStores.h"

#include "model/files/log/ColumnBlock.h"
#include "model/files/log/OslogFormat.h"

namespace ostrel::oslog {

void CopiedRecords::reserve(std::size_t fields, std::size_t capacity, const char* /*start*/) {
    block_ = std::make_shared<ColumnBlock>(fields, capacity);
    fields_ = fields;
}

void CopiedRecords::store(const char* records, std::size_t first, std::size_t count) {
    const std::size_t recordSize = FIELD_SIZE * fields_;
    // Field by field, so that each column is written in one run while the reading steps a record
    // at a time.
    for (std::size_t k = 0; k < fields_; ++k) {
        double* column = block_->column(k) + first;
        const char* field = records + FIELD_SIZE * k;
        for (std::size_t r = 0; r < count; ++r, field += recordSize) {
            column[r] = decodeDouble(field);
        }
    }
}

void CopiedRecords::storePartial(const char* record, std::size_t at, std::size_t fields) {
    for (std::size_t k = 0; k < fields; ++k) {
        block_->column(k)[at] = decodeDouble(record + FIELD_SIZE * k);
    }
}

LogColumn CopiedRecords::column(std::size_t k, std::size_t count) const {
    // The pointer shares ownership of the whole block, so a column keeps it alive after the store
    // is gone.
    return LogColumn(std::shared_ptr<const double>(block_, block_->column(k)), count);
}

std::uint64_t CopiedRecords::bytesFor(std::size_t fields, std::size_t capacity) const {
    return std::uint64_t{FIELD_SIZE} * fields * capacity;
}

void MappedRecords::reserve(std::size_t fields, std::size_t /*capacity*/, const char* start) {
    recordSize_ = FIELD_SIZE * fields;
    start_ = reinterpret_cast<const unsigned char*>(start);
}

LogColumn MappedRecords::column(std::size_t k, std::size_t count) const {
    // With 24-byte records, field 2 lies at bytes 16, 40, 64 and so on.
    return LogColumn(mapping_, start_ + FIELD_SIZE * k, count, recordSize_);
}

} // namespace ostrel::oslog
