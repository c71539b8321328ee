// The bus-watch use case and its block in use-case text.
#include "usecase_kinds.h"
#include "usecase_text_printer.h"
#include "usecase_text_reader.h"

namespace {

// Bit numbers wrap at 32, so bit 35 gives 1 << 3 = 8. Without the modulo, a shift by 32 or more
// would be undefined.
std::uint32_t DoBitMask(std::uint32_t bit)
{
    return 1u << (bit % 32);
}

}  // namespace

BWUsecaseInfo::~BWUsecaseInfo() = default;

void BWUsecaseInfo::SetDoBit(std::uint32_t bit, bool on)
{
    if (on) {
        doMask_ |= DoBitMask(bit);
    } else {
        // The inverted mask clears one bit and keeps the others: 254 without bit 3 is 246.
        doMask_ &= ~DoBitMask(bit);
    }
}

bool BWUsecaseInfo::GetDoBit(std::uint32_t bit) const
{
    return (doMask_ & DoBitMask(bit)) != 0;
}

void BWUsecaseInfo::SetCr(std::int32_t cr)
{
    cr_ = cr;
}

std::int32_t BWUsecaseInfo::GetCr() const
{
    return cr_;
}

void BWUsecaseInfo::SetDf(std::int32_t df)
{
    df_ = df;
}

std::int32_t BWUsecaseInfo::GetDf() const
{
    return df_;
}

void BWUsecaseInfo::SetMode(std::int32_t mode)
{
    mode_ = mode;
}

std::int32_t BWUsecaseInfo::GetMode() const
{
    return mode_;
}

namespace UsecaseText {
namespace {

// A bus-watch block starts with the type line "type=BWT", which is then
// read as a key line whose key is ignored.
class BusWatchBlockReader : public InfoBlockReader<BWUsecaseInfo> {
public:
    using InfoBlockReader::InfoBlockReader;

private:
    bool IsOtherKind(const std::string& firstLine) const override
    {
        // The match is exact, so "type=BWT2" or a leading blank makes the block another kind.
        return firstLine != "type=BWT";
    }

    void ApplyKey(const std::string& key, const std::string& value) override
    {
        // The id key of this kind is "sid". A plain "id" line matches nothing below and is
        // ignored, as is the type line.
        if (ApplySharedKey(info_, "sid", key, value)) {
            return;
        }
        if (key == "cr") {
            info_.SetCr(ReadNumber(value));
        } else if (key == "df") {
            info_.SetDf(ReadNumber(value));
        } else if (key == "mode") {
            info_.SetMode(ReadNumber(value));
        } else if (key == "do") {
            // ReadNumber clamps at 2147483647, so a mask with bit 31 set must be given as a
            // negative number, the form PrintBlock writes.
            info_.SetDoMask(static_cast<std::uint32_t>(ReadNumber(value)));
        }
    }
};

}  // namespace

void ReadBlocks(std::istream& in, std::vector<BWUsecaseInfo>& infos)
{
    BusWatchBlockReader(infos).Read(in);
}

std::int32_t PrintBlock(const BWUsecaseInfo& info, std::string& text)
{
    BlockPrinter printer(text);
    printer.Line("{");
    // The type line has to come directly after "{", because IsOtherKind sees only the first line
    // of a block.
    printer.Field("type", "BWT");
    printer.Field("sid", info.GetId());
    printer.Field("name", info.GetName());
    printer.Field("jobid", info.GetJobId());
    printer.Field("probe", info.GetProbe());
    printer.Field("sw", info.GetSw());
    printer.Field("cr", info.GetCr());
    printer.Field("df", info.GetDf());
    printer.Field("mode", info.GetMode());
    // The mask is written as a signed number: all bits set is "do=-1".
    printer.Field("do", static_cast<std::int32_t>(info.GetDoMask()));
    printer.Line("}");
    // The printer is created per call, so the status speaks for this block alone.
    return printer.Status();
}

}  // namespace UsecaseText
