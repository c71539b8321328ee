// The stand-in's exports: a chip-identification object over the database
// file that CHIPIDLOOKUP_DATABASE names, a journal of what the objects of
// this library were asked to load, save and look up, and a control that
// refuses creation. Saved into a trace data file (kind 0), an object appends the
// "DEVID" section, version 1: a "name = value" line per characteristic of
// the database's first device.
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "TdfFile.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "lumenToolsError.h"
#include "platform/environment.h"
#include "platform/export.h"

namespace {

using ChipIdLookupTesting::ChipIdDatabase;
using Qx::Kel::Trace::CChipIdLookup;

constexpr const char* kDatabaseVariable = "CHIPIDLOOKUP_DATABASE";
constexpr const char* kDeviceIdSection = "DEVID";
constexpr std::uint32_t kDeviceIdVersion = 1;

// The type information of the interfaces the library hands out, emitted here
// so that the library exports it, whatever the compiler inlines.
__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {
    &typeid(Qx::Kel::Trace::CChipIdLookup),
    &typeid(Qx::Kel::Trace::ChipIdEntry),
    &typeid(Qx::Kel::Trace::ChipIdItem),
    &typeid(Qx::Kel::Trace::ChipIdModuleRecord),
    &typeid(Qx::Kel::Trace::ChipIdRegister),
};

struct TestState {
    std::mutex lock;
    std::string lines;
    std::string snapshot;
    bool refuseCreate = false;
};

TestState& ModuleTestState()
{
    static TestState& state = *new TestState;
    return state;
}

void Record(const std::string& line)
{
    TestState& state = ModuleTestState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.lines += line + "\n";
}

// A database whose loads, saves and lookup texts also go into the module's
// journal.
class JournaledDatabase final : public ChipIdDatabase {
public:
    bool SaveConfiguration(const std::string& path, std::int32_t kind) override
    {
        Record("SaveConfiguration " + path + " " + std::to_string(kind));
        ChipIdDatabase::SaveConfiguration(path, kind);
        return kind != 0 || SaveDeviceId(path);
    }
    bool LoadConfiguration(const std::string& path, std::int32_t kind) override
    {
        Record("LoadConfiguration " + path + " " + std::to_string(kind));
        return ChipIdDatabase::LoadConfiguration(path, kind);
    }
    void GetLookupText(std::string& text, const std::string& cpu, int selector) override
    {
        Record("GetLookupText " + cpu + " " + std::to_string(selector));
        ChipIdDatabase::GetLookupText(text, cpu, selector);
    }

private:
    // False when the file is no trace data file or cannot be written.
    bool SaveDeviceId(const std::string& path)
    {
        if (!TdfFile::IsTdfFile(path.c_str())) {
            return false;
        }
        std::string lines;
        if (const ChipIdLookupTesting::DatabaseEntry* device = FirstDevice()) {
            for (const auto& [name, value] : device->Characteristics()) {
                lines += name + " = " + value + "\n";
            }
        }
        try {
            std::uint32_t offset = 0;
            TdfFile::AddSection(path.c_str(), kDeviceIdSection, kDeviceIdVersion, offset);
            if (!lines.empty()) {
                std::uint32_t sectionSize = 0;
                TdfFile::WriteSectionData(path.c_str(), kDeviceIdSection, offset, lines.data(), 1, lines.size(),
                                          sectionSize);
            }
        } catch (const Qx::Kel::Lumen::lumenToolsErrorIF&) {
            return false;
        }
        return true;
    }
};

// The database the variable names; an empty one when it is unset.
ChipIdDatabase* MakeDatabase()
{
    auto database = std::make_unique<JournaledDatabase>();
    const std::optional<std::string> path = Platform::GetEnvironmentVariable(kDatabaseVariable);
    if (!path || path->empty()) {
        return database.release();
    }
    std::ifstream file(*path);
    if (!file) {
        throw std::runtime_error(*path + ": cannot be opened");
    }
    try {
        ChipIdLookupTesting::ReadDatabaseText(file, *database);
    } catch (const std::exception& error) {
        throw std::runtime_error(*path + ": " + error.what());
    }
    return database.release();
}

bool CreateRefused()
{
    TestState& state = ModuleTestState();
    const std::lock_guard<std::mutex> hold(state.lock);
    return state.refuseCreate;
}

}  // namespace

QX_EXPORT_C CChipIdLookup* CreateChipIdLookup()
{
    if (CreateRefused()) {
        Record("CreateChipIdLookup refused");
        return nullptr;
    }
    try {
        CChipIdLookup* lookup = MakeDatabase();
        Record("CreateChipIdLookup");
        return lookup;
    } catch (const std::exception& error) {
        Record(std::string("CreateChipIdLookup failed: ") + error.what());
    } catch (...) {
        Record("CreateChipIdLookup failed");
    }
    return nullptr;
}

QX_EXPORT_C void DestroyChipIdLookup(CChipIdLookup* lookup, int)
{
    if (lookup == nullptr) {
        return;
    }
    delete lookup;
    Record("DestroyChipIdLookup");
}

// The same as DestroyChipIdLookup, under the name some users give it back to.
QX_EXPORT_C void TmpDestroyChipIdLookup(CChipIdLookup* lookup, int)
{
    if (lookup == nullptr) {
        return;
    }
    delete lookup;
    Record("TmpDestroyChipIdLookup");
}

// Test control: every creation, failure, load, save, lookup text and
// destruction of this library's objects since the last clear, one line each
// ("LoadConfiguration <path> <kind>"). The text stays valid until the next call.
QX_EXPORT_C const char* ChipIdLookupTest_Calls()
{
    TestState& state = ModuleTestState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.snapshot = state.lines;
    return state.snapshot.c_str();
}

QX_EXPORT_C void ChipIdLookupTest_ClearCalls()
{
    TestState& state = ModuleTestState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.lines.clear();
}

// Test control: while on, CreateChipIdLookup makes no object and answers null.
QX_EXPORT_C void ChipIdLookupTest_RefuseCreate(bool refuse)
{
    TestState& state = ModuleTestState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.refuseCreate = refuse;
}
