// The power/clock monitor use case and its block in use-case text.
#include "usecase_kinds.h"
#include "usecase_text_printer.h"
#include "usecase_text_reader.h"

PMIUsecaseInfo::~PMIUsecaseInfo() = default;

// The monitor has no id, probe or job of its own.
void PMIUsecaseInfo::SetId(std::int32_t)
{
}

std::int32_t PMIUsecaseInfo::GetId() const
{
    return -1;
}

void PMIUsecaseInfo::SetName(const char* name)
{
    name_ = UsecaseText::TextOrEmpty(name);
}

const char* PMIUsecaseInfo::GetName() const
{
    return name_.c_str();
}

void PMIUsecaseInfo::SetProbe(const char*)
{
}

const char* PMIUsecaseInfo::GetProbe() const
{
    return nullptr;
}

void PMIUsecaseInfo::SetSw(std::int32_t sampleWindow)
{
    sw_ = sampleWindow;
}

std::int32_t PMIUsecaseInfo::GetSw() const
{
    return sw_;
}

void PMIUsecaseInfo::SetJobId(std::int32_t)
{
}

std::int32_t PMIUsecaseInfo::GetJobId() const
{
    return -1;
}

namespace UsecaseText {
namespace {

// A power/clock block starts with the type line "type=PMI_CMI"; only the
// name and the sample window are read.
class PowerClockBlockReader : public InfoBlockReader<PMIUsecaseInfo> {
public:
    using InfoBlockReader::InfoBlockReader;

private:
    bool IsOtherKind(const std::string& firstLine) const override
    {
        return firstLine != "type=PMI_CMI";
    }

    void ApplyKey(const std::string& key, const std::string& value) override
    {
        if (key == "name") {
            info_.SetName(value.c_str());
        } else if (key == "sw") {
            info_.SetSw(ReadNumber(value));
        }
    }
};

}  // namespace

void ReadBlocks(std::istream& in, std::vector<PMIUsecaseInfo>& infos)
{
    PowerClockBlockReader(infos).Read(in);
}

std::int32_t PrintBlock(const PMIUsecaseInfo& info, std::string& text)
{
    BlockPrinter printer(text);
    printer.Line("{");
    printer.Field("type", "PMI_CMI");
    printer.Field("name", info.GetName());
    printer.Field("sw", info.GetSw());
    printer.Line("}");
    return printer.Status();
}

}  // namespace UsecaseText
