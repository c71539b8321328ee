// The trace-data-file check and the "DCM_COMMON" section of the common base.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "common_manager.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ConfigManagerTesting::CommonManager;
using ConfigManagerTesting::PipeFactoryDouble;
using ConfigManagerTesting::RecordingIdentifier;
using ConfigManagerTesting::ScriptedEvents;
using Qx::Kel::Trace::CpuDescriptor;
using Qx::Kel::Trace::kFormattedCompressed;
using Qx::Kel::Trace::kFormattedUncompressed;
using Bytes = std::vector<unsigned char>;
using Texts = std::vector<std::string>;

// Eight different bytes would be a time past what file systems keep.
constexpr std::int64_t kTime = 0x65A1B2C3;

Bytes Section(const std::string& file, const char* name = "DCM_COMMON", std::uint32_t version = 1)
{
    std::uint32_t size = 0;
    TdfFile::GetSectionSize(file.c_str(), name, version, size);
    Bytes data(size + 1);
    std::uint32_t read = 0;
    TdfFile::ReadSectionData(file.c_str(), name, version, data.data(), static_cast<std::uint32_t>(data.size()), read);
    data.resize(read);
    return data;
}

Bytes Entry(const std::string& name, const std::string& path, std::int64_t time)
{
    Bytes bytes(name.begin(), name.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
    for (int index = 0; index < 8; ++index) {
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(time) >> (8 * index)));
    }
    return bytes;
}

// A trace data file holding a "DCM_COMMON" section with the bytes.
std::string FileWithSection(const std::string& path, const Bytes& data)
{
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), "DCM_COMMON", 1, offset);
    if (!data.empty()) {
        std::uint32_t size = 0;
        TdfFile::WriteSectionData(path.c_str(), "DCM_COMMON", offset, data.data(), 1, data.size(), size);
    }
    return path;
}

class CommonSection : public ::testing::Test {
protected:
    CommonSection() { ConfigManagerTesting::TestProfile(); }

    // A program file with the modification time.
    std::string Program(const std::string& name, std::int64_t time = kTime) const
    {
        const std::string path = folder_ / name;
        QxTesting::WriteFile(path, name);
        ConfigManagerTesting::SetModificationTime(path, time);
        return path;
    }

    CpuDescriptor cpu_{"Cpu_0"};
    QxTesting::TemporaryFolder folder_;
    PipeFactoryDouble pipeFactory_;
};

TEST_F(CommonSection, TraceDataFilesAndTheSectionsBytes)
{
    const std::string tdf = folder_ / "trace.TDF";
    TdfFile::Create(tdf.c_str());
    QxTesting::WriteFile(folder_ / "short.tdf", "TDF");
    QxTesting::WriteFile(folder_ / "other.tdf", "TDF1....");
    QxTesting::WriteFile(folder_ / "xtdf", "TDF2");
    QxTesting::WriteFile(folder_ / "tdf", "TDF2");
    const struct {
        std::string path;
        bool isTdf;
    } files[] = {
        {tdf, true},
        {folder_ / "tdf", false},
        {folder_ / "xtdf", false},
        {folder_ / "short.tdf", false},
        {folder_ / "other.tdf", false},
        {folder_ / "missing.tdf", false},
    };
    for (const auto& row : files) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(TdfFile::IsTdfFile(row.path.c_str()), row.isTdf);
        CommonManager manager(cpu_);
        EXPECT_EQ(manager.SaveConfiguration(row.path, kFormattedCompressed), row.isTdf);
        EXPECT_EQ(manager.LoadConfiguration(row.path, kFormattedCompressed), row.isTdf);
    }
    EXPECT_FALSE(TdfFile::IsTdfFile(nullptr));

    // One CPU: its name, a zero, "prog.out", a zero, the time in 8 bytes.
    const std::string program = folder_ / "prog.out";
    const std::string saved = FileWithSection(folder_ / "one.tdf", Entry("Cpu_0", "prog.out", kTime));
    EXPECT_EQ(Section(saved).size(), 23u);
    {
        ScriptedEvents events({Program("prog.out"), ""});
        CommonManager manager(cpu_);
        manager.SetDeviceConfigEvents(&events);
        ASSERT_TRUE(manager.LoadConfiguration(saved, kFormattedCompressed));
        const std::string copy = folder_ / "copy.tdf";
        TdfFile::Create(copy.c_str());
        ASSERT_TRUE(manager.SaveConfiguration(copy, kFormattedCompressed));
        EXPECT_EQ(Section(copy), Entry("Cpu_0", program, kTime));
    }
}

TEST_F(CommonSection, EntriesRoundTripAndTheIdentificationGoesFirst)
{
    pipeFactory_.AddCpu("Cpu_0", Program("a.out", 100));
    pipeFactory_.AddCpu("Cpu_1", "");
    pipeFactory_.AddCpu("Cpu_2", Program("c.out", 300));
    const std::string file = folder_ / "trace.tdf";
    TdfFile::Create(file.c_str());
    RecordingIdentifier identifier;
    {
        CommonManager manager(cpu_, &identifier);
        EXPECT_FALSE(manager.SaveConfiguration(file, kFormattedUncompressed));
        // Not live yet: nothing is asked of the live system.
        ASSERT_TRUE(manager.SaveConfiguration(file, kFormattedCompressed));
        EXPECT_TRUE(Section(file).empty());
        ASSERT_TRUE(manager.LoadConfigurationLive());
        ASSERT_TRUE(manager.SaveConfiguration(file, kFormattedCompressed));
    }
    // The first section of the name is the one found.
    EXPECT_TRUE(Section(file).empty());
    const std::string second = folder_ / "second.tdf";
    TdfFile::Create(second.c_str());
    {
        CommonManager manager(cpu_, &identifier);
        ASSERT_TRUE(manager.LoadConfigurationLive());
        ASSERT_TRUE(manager.SaveConfiguration(second, kFormattedCompressed));
    }
    Bytes expected = Entry("Cpu_0", folder_ / "a.out", 100);
    const Bytes third = Entry("Cpu_2", folder_ / "c.out", 300);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(Section(second), expected);
    EXPECT_EQ(identifier.calls, (Texts{"Save " + file + " 0", "Save " + file + " 0", "Save " + second + " 0"}));

    CommonManager reader(cpu_, &identifier);
    ASSERT_TRUE(reader.LoadConfiguration(second, kFormattedCompressed));
    EXPECT_EQ(reader.CpuNames(), (Texts{"Cpu_0", "Cpu_2"}));
    EXPECT_EQ(reader.OutFiles()[1]->path, folder_ / "c.out");
    EXPECT_EQ(reader.OutFiles()[1]->modificationTime, 300);
    EXPECT_EQ(identifier.calls.back(), "Load " + second + " 0");
}

TEST_F(CommonSection, EmptyDamagedAndMissingSections)
{
    const std::string known = Program("known.out", 5);
    auto loaded = [&](const std::string& file) {
        RecordingIdentifier identifier;
        CommonManager manager(cpu_, &identifier);
        ScriptedEvents events({known});
        manager.SetDeviceConfigEvents(&events);
        std::string path;
        EXPECT_TRUE(manager.GetOutFile("Earlier", path));
        EXPECT_TRUE(manager.LoadConfiguration(file, kFormattedCompressed));
        Texts names = manager.CpuNames();
        names.insert(names.end(), identifier.calls.begin(), identifier.calls.end());
        return names;
    };
    // No data: the lists stay, the identification is not asked.
    EXPECT_EQ(loaded(FileWithSection(folder_ / "empty.tdf", {})), (Texts{"Earlier"}));
    // An entry cut short is dropped and ends the parse.
    Bytes cut = Entry("Cpu_0", known, 5);
    const Bytes partial = Entry("Cpu_1", known, 5);
    cut.insert(cut.end(), partial.begin(), partial.end() - 3);
    const std::string damaged = FileWithSection(folder_ / "damaged.tdf", cut);
    EXPECT_EQ(loaded(damaged), (Texts{"Cpu_0", "Load " + damaged + " 0"}));
    const Bytes nameOnly = {'C', 'p', 'u'};
    const std::string unended = FileWithSection(folder_ / "unended.tdf", nameOnly);
    EXPECT_EQ(loaded(unended), (Texts{"Load " + unended + " 0"}));

    const std::string without = folder_ / "without.tdf";
    TdfFile::Create(without.c_str());
    CommonManager manager(cpu_);
    try {
        manager.LoadConfiguration(without, kFormattedCompressed);
        ADD_FAILURE() << "no error";
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Section size cannot be located in the file.");
    }
}

TEST_F(CommonSection, LoadedProgramFilesAreCheckedOnDisk)
{
    const std::string same = Program("same.out", 50);
    const std::string changed = Program("changed.out", 61);
    const std::string adopted = Program("adopted.out", 70);
    Bytes data = Entry("A", same, 50);
    for (const Bytes& entry : {Entry("B", changed, 60), Entry("C", folder_ / "gone.out", 80), Entry("D", same, 1)}) {
        data.insert(data.end(), entry.begin(), entry.end());
    }
    const std::string file = FileWithSection(folder_ / "check.tdf", data);
    auto check = [&](ScriptedEvents* events) {
        CommonManager manager(cpu_);
        manager.SetDeviceConfigEvents(events);
        EXPECT_TRUE(manager.LoadConfiguration(file, kFormattedCompressed));
        Texts records;
        for (const auto& record : manager.OutFiles()) {
            records.push_back(record->path + " " + std::to_string(record->modificationTime));
        }
        return records;
    };
    // Without a handler the changed file ends the check.
    EXPECT_EQ(check(nullptr), (Texts{same + " 50", changed + " 60", folder_ / "gone.out 80", same + " 1"}));
    // A handler is asked for a changed file (reason 1), whose answer is
    // adopted with the time found before, and for a missing one (reason 0),
    // whose answer is taken as it is; its time differs from the record's and
    // the handler is not asked twice for one record, so the check ends there.
    ScriptedEvents events({adopted, adopted});
    EXPECT_EQ(check(&events), (Texts{same + " 50", adopted + " 61", adopted + " 80", same + " 1"}));
    EXPECT_EQ(events.requests, (Texts{changed + " (1)", folder_ / "gone.out (0)"}));
    // A missing file without a handler is emptied and ends the check.
    const std::string missingFirst = FileWithSection(folder_ / "missing.tdf", Entry("C", folder_ / "gone.out", 80));
    CommonManager manager(cpu_);
    ASSERT_TRUE(manager.LoadConfiguration(missingFirst, kFormattedCompressed));
    EXPECT_EQ(manager.OutFiles()[0]->path, "");
}

}  // namespace
