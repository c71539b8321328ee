#include "web_db_testing/profile_rows.h"

#include "profile_db.h"

namespace ProfileDbTesting {

ColumnInfo BackToBackLayout(const std::vector<std::uint32_t>& widths)
{
    ColumnInfo layout;
    layout.count = static_cast<std::uint32_t>(widths.size());
    std::uint32_t offset = 0;
    for (std::uint32_t column = 0; column < layout.count; ++column) {
        layout.names.push_back("c" + std::to_string(column));
        layout.byteSizes.push_back(static_cast<int>(widths[column]));
        layout.validMasks.push_back(1U << (column % 32));
        layout.textFlags.push_back(0);
        layout.offsets.push_back(offset);
        layout.kinds.push_back(0);
        offset += widths[column];
    }
    return layout;
}

void TraceRows::Add(const std::map<std::uint32_t, std::uint64_t>& values)
{
    const std::size_t rowStart = data_.size();
    const std::size_t flagStart = valid_.size();
    data_.resize(rowStart + layout_.RowBytes());
    valid_.resize(flagStart + layout_.ValidBytes());
    for (const auto& [column, value] : values) {
        if (column >= layout_.count) {
            continue;
        }
        valid_[flagStart + column / 8] |= static_cast<unsigned char>(1U << (column % 8));
        const auto width = static_cast<std::uint32_t>(layout_.byteSizes[column]);
        for (std::uint32_t byte = 0; byte < width && byte < 8; ++byte) {
            data_[rowStart + layout_.offsets[column] + byte] = static_cast<unsigned char>(value >> (8 * byte));
        }
    }
    ++count_;
}

int AddRunFromCounts(ProfileDB& database, const ProfileProcessor::CountMap& counts, const std::string& comments,
                     const std::string& settings, std::int64_t date, std::uint32_t executableId)
{
    std::vector<std::uint64_t> addresses, executionCounts, cycleCounts;
    for (const auto& [address, count] : counts) {
        addresses.push_back(address);
        executionCounts.push_back(count.first);
        cycleCounts.push_back(count.second);
    }
    return database.AddRun(comments, settings, date, addresses.data(), executionCounts.data(), cycleCounts.data(),
                           static_cast<std::uint32_t>(addresses.size()), executableId);
}

}  // namespace ProfileDbTesting
