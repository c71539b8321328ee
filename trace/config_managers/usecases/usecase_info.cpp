// The statistics-counter use case and its block in use-case text.
#include "usecase_kinds.h"
#include "usecase_text_printer.h"
#include "usecase_text_reader.h"

using UsecaseText::TextOrEmpty;

UsecaseInfo::~UsecaseInfo() = default;

void UsecaseInfo::SetSuppress(bool suppress)
{
    suppress_ = suppress;
}

bool UsecaseInfo::GetSuppress() const
{
    return suppress_;
}

// The item is copied, so the caller keeps its own. Null adds nothing.
void UsecaseInfo::AddItem(const Item* item)
{
    if (item) {
        items_.push_back(*item);
    }
}

// Null texts are stored as empty ones. The formula code keeps its default here; ReadEntry is where
// it is derived from the formula.
void UsecaseInfo::AddEntry(const char* name, const char* formula, const char* unit, std::int32_t ofmask)
{
    Entry entry;
    entry.name = TextOrEmpty(name);
    entry.formula = TextOrEmpty(formula);
    entry.unit = TextOrEmpty(unit);
    entry.ofmask = ofmask;
    entries_.push_back(entry);
}

std::uint32_t UsecaseInfo::GetItemCount() const
{
    return static_cast<std::uint32_t>(items_.size());
}

std::uint32_t UsecaseInfo::GetEntryCount() const
{
    return static_cast<std::uint32_t>(entries_.size());
}

// The pointer leads into the vector, so a later AddItem may move the items and leave it dangling.
// An index past the end gives null.
const UsecaseInfo::Item* UsecaseInfo::GetItem(std::uint32_t index) const
{
    return index < items_.size() ? &items_[index] : nullptr;
}

// As with GetItem, adding another entry may invalidate the pointer.
const UsecaseInfo::Entry* UsecaseInfo::GetEntry(std::uint32_t index) const
{
    return index < entries_.size() ? &entries_[index] : nullptr;
}

namespace UsecaseText {
namespace {

// The code of a counter's formula: the number in the (at most three)
// characters after its first ":", 0 without one.
std::int32_t FormulaCode(const std::string& formula)
{
    const std::size_t colon = formula.find(':');
    // "a:1234" is cut to "123" and gives 123. If the colon is the last character, substr starts
    // exactly at the end, which is allowed and yields empty text.
    return colon == std::string::npos ? 0 : ReadNumber(formula.substr(colon + 1, 3));
}

// Statistics blocks carry no type line when printed; "type=SC" is accepted.
// Counter entries are groups "/$" ... "$/" inside the block.
class StatisticsBlockReader : public InfoBlockReader<UsecaseInfo> {
public:
    using InfoBlockReader::InfoBlockReader;

private:
    bool IsOtherKind(const std::string& firstLine) const override
    {
        // A block whose first line doesn't begin with "type" counts as statistics, whatever its
        // key. Case matters: "type=sc" is another kind and is skipped.
        return firstLine.compare(0, 4, "type") == 0 && firstLine != "type=SC";
    }

    LineResult ApplyLine(std::istream& in, const std::string& line) override
    {
        // Only the start of an entry is handled here. ReadEntry consumes the lines up to "$/", so
        // the base class doesn't see them.
        if (line != "/$") {
            return InfoBlockReader::ApplyLine(in, line);
        }
        std::string entryLine;
        // Text that ends right after "/$" still completes the info, only without an entry.
        if (!NextLine(in, entryLine)) {
            return LineResult::BlockComplete;
        }
        return ReadEntry(in, entryLine);
    }

    void ApplyKey(const std::string& key, const std::string& value) override
    {
        if (ApplySharedKey(info_, "id", key, value)) {
            return;
        }
        if (key == "suppress") {
            // Any number but 0 turns it on; "suppress=x" reads as 0 and turns it off.
            info_.SetSuppress(ReadNumber(value) != 0);
        } else if (!key.empty() && key[0] == '#') {
            // Items are not merged by number, so "#1=a" and "#1=b" give two. The number is what
            // follows "#", with its sign.
            UsecaseInfo::Item item;
            item.number = ReadNumber(key.substr(1));
            item.text = value;
            info_.AddItem(&item);
        }
    }

    // The entry's first line must be a key line. After it, lines without
    // "=" are passed over, "}" among them: an entry without "$/" runs on to
    // the end of the text.
    LineResult ReadEntry(std::istream& in, std::string line)
    {
        if (line.find('=') == std::string::npos) {
            return LineResult::Malformed;
        }
        UsecaseInfo::Entry entry;
        // The first line was already fetched by ApplyLine, so the body runs once before NextLine
        // is called.
        do {
            // The length is checked before splitting, so an overlong line without "=" is refused
            // too. Nothing of the entry has been added to the info at this point.
            if (IsTooLong(line)) {
                return LineResult::Malformed;
            }
            std::string key;
            std::string value;
            if (SplitKeyLine(line, key, value)) {
                ApplyEntryKey(entry, key, value);
            }
        } while (NextLine(in, line) && line != "$/");
        // Computed after the loop, because the formula line may come anywhere in the entry and the
        // last one counts.
        entry.formulaCode = FormulaCode(entry.formula);
        // This is also reached when the text ends before "$/". The info is then lost all the same,
        // since its block never closes.
        info_.AppendEntry(entry);
        return LineResult::Applied;
    }

    // A repeated key overwrites the earlier value, and unknown keys are ignored.
    static void ApplyEntryKey(UsecaseInfo::Entry& entry, const std::string& key, const std::string& value)
    {
        if (key == "name") {
            entry.name = value;
        } else if (key == "formula") {
            entry.formula = value;
        } else if (key == "unit") {
            entry.unit = value;
        } else if (key == "ofmask") {
            entry.ofmask = ReadNumber(value);
        }
    }
};

}  // namespace

void ReadBlocks(std::istream& in, std::vector<UsecaseInfo>& infos)
{
    StatisticsBlockReader(infos).Read(in);
}

std::int32_t PrintBlock(const UsecaseInfo& info, std::string& text)
{
    BlockPrinter printer(text);
    printer.Line("{");
    printer.Field("id", info.GetId());
    printer.Field("name", info.GetName());
    printer.Field("jobid", info.GetJobId());
    printer.Field("probe", info.GetProbe());
    printer.Field("sw", info.GetSw());
    printer.Field("suppress", info.GetSuppress() ? 1 : 0);
    for (std::uint32_t index = 0; index < info.GetItemCount(); ++index) {
        // The index stays below the count, so GetItem does not return null here; the same holds
        // for GetEntry below.
        const UsecaseInfo::Item& item = *info.GetItem(index);
        printer.Field("#" + std::to_string(item.number), item.text);
    }
    for (std::uint32_t index = 0; index < info.GetEntryCount(); ++index) {
        const UsecaseInfo::Entry& entry = *info.GetEntry(index);
        // ReadEntry needs a key line right after "/$". Should the texts below be refused, the
        // short ofmask line still provides one. The formula code is not printed, as reading
        // derives it again.
        printer.Line("/$");
        printer.Field("name", entry.name);
        printer.Field("formula", entry.formula);
        printer.Field("unit", entry.unit);
        printer.Field("ofmask", entry.ofmask);
        printer.Line("$/");
    }
    printer.Line("}");
    return printer.Status();
}

}  // namespace UsecaseText
