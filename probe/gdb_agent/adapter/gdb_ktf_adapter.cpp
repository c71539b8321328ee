// The target adapter over the debugger drivers: construction of the chains,
// connect and its report, memory reads, registers, run control and release.
// Breakpoints, lumen and the flash route have files of their own.
#include "adapter/gdb_ktf_adapter.h"

#include <algorithm>
#include <stdexcept>

#include "board_database.h"
#include "gdb_agent_system.h"
#include "proc_ids.h"
#include "pyl_ktf_driver.h"
#include "system/agent_display.h"
#include "uEnvironment.h"

namespace PYL_GDB_AGENT {

namespace {

// The run record of KTF_RUN_EX: run, its mode, and no further words.
constexpr uint32_t kRunRecord[3] = {1, 12, 0};
// LogStatus compares each of these four codes with its own field of status_: connection, security,
// power and reset in turn. They decide which lines of the connect report are left out.
constexpr uint32_t kConnectionLost = 1025;
constexpr uint32_t kNonSecure = 769;
constexpr uint32_t kPoweredDown = 257;
constexpr uint32_t kResetNotAsserted = 514;

// Driver calls taken through here report success as zero. Any other value, positive or negative,
// becomes kAdapterFailed, so the driver's own code does not reach the caller.
uint32_t Outcome(int32_t result)
{
    return result == 0 ? kAdapterOk : kAdapterFailed;
}

}  // namespace

// A null name becomes an empty string, because building a std::string from a null pointer is
// undefined. The board is kept as a plain pointer and is never deleted here, so it must outlive
// the adapter.
GdbKtfAdapter::GdbKtfAdapter(const char* cpuName, BoardDatabase* board, const char* deviceName)
    : deviceName_(deviceName != nullptr ? deviceName : ""), cpuName_(cpuName != nullptr ? cpuName : ""), board_(board)
{
    try {
        Initialise();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws. The drivers and
        // targets made so far are held by raw pointer, so they have to be released here before the
        // exception goes on.
        ReleaseTarget();
        throw;
    }
}

GdbKtfAdapter::~GdbKtfAdapter()
{
    ReleaseTarget();
}

void GdbKtfAdapter::Initialise()
{
    // This comes first because CreateTargetChain gives null until createTarget_ has been bound
    // from the library.
    LoadTargetAccess();
    rootTarget_ = CreateTargetChain(cpuName_);
    if (rootTarget_ == nullptr) {
        throw std::runtime_error("Unable to create driver");
    }
    // Despite its name, rootDriver_ is the core's own driver, the last one made; its parents sit
    // before it in drivers_. rootTarget_ is likewise the core's end of its chain.
    rootDriver_ = CreateDriver(cpuName_);
    if (rootDriver_ == nullptr) {
        throw std::runtime_error("Unable to create driver");
    }
    // This id comes from the board database and picks the register map. ReadProcessorInfo may
    // replace procId_ at connect with what the driver reports.
    procId_ = board_->GetProcId(cpuName_);
    cpuSupport_ = CpuSupport::ForProcessor(procId_);
    if (cpuSupport_ == nullptr) {
        // The exception text does not name the processor, so the type is shown here before
        // throwing.
        ShowBuilt(kErrorLevel, [&](std::ostream& line) { line << "Unsupported device: " << ProcessorTypeName(procId_); });
        throw std::runtime_error("Unable to create cpu support");
    }
    if (IsFernhiPart()) {
        LoadFlashLibrary();
    }
}

void GdbKtfAdapter::LoadTargetAccess()
{
    if (tgtaccessLibrary_.IsLoaded()) {
        return;
    }
    const std::string folder = PackageRoot() + "/probe/drivers/";
    std::string path = folder + "tgtaccess.dll";
    QX_KEL::uEnvironment::NormalizePath(path);
    if (!tgtaccessLibrary_.OpenLibrary(path.c_str())) {
        // The second spelling matters where file names are case-sensitive. The path is rebuilt
        // from the folder because NormalizePath has already changed the first one in place.
        path = folder + "TgtAccess.dll";
        QX_KEL::uEnvironment::NormalizePath(path);
        if (!tgtaccessLibrary_.OpenLibrary(path.c_str())) {
            throw std::runtime_error("Unable to load target adapter");
        }
    }
    // A missing entry point does not throw here. A null createTarget_ makes CreateTargetChain
    // return null, and Initialise then reports that the driver cannot be created.
    createTarget_ = reinterpret_cast<CreateTarget_t>(BindSymbol(tgtaccessLibrary_, "CreateTargetAdapter"));
    deleteTarget_ = reinterpret_cast<DeleteTarget_t>(BindSymbol(tgtaccessLibrary_, "DeleteTargetAdapter"));
}

void* GdbKtfAdapter::BindSymbol(QX_KEL::uDll& library, const char* name)
{
    if (void* symbol = library.GetSymbol(name)) {
        return symbol;
    }
    // Some libraries export C names with a leading underscore, so "CreateTargetAdapter" is looked
    // up again as "_CreateTargetAdapter". The result is null when neither exists.
    return library.GetSymbol((std::string("_") + name).c_str());
}

std::string GdbKtfAdapter::DriverPath(const std::string& name) const
{
    // The processor id is looked up for the name given, not for cpuName_, so each link of a chain
    // gets the driver file for its own kind of device.
    return DriverFilePath(PackageRoot(), board_->connectionKind, board_->GetProcId(name));
}

TgtTarget* GdbKtfAdapter::CreateTargetChain(const std::string& name)
{
    if (createTarget_ == nullptr) {
        return nullptr;
    }
    const char* parentName = board_->GetParentName(name);
    // The recursion climbs until a device has no parent, then creates on the way back. For a core
    // C under B under A, targets_ receives A, B, C, and each creation is handed the parent just
    // made.
    TgtTarget* parent = parentName != nullptr ? CreateTargetChain(parentName) : nullptr;
    const std::string path = DriverPath(name);
    const std::string reference = board_->boardName + "/" + name;
    TgtTarget* target = createTarget_(path.c_str(), reference.c_str(), board_->boardPath.c_str(), board_->port, parent);
    if (target != nullptr) {
        targets_.push_back(target);
    }
    return target;
}

// Builds the parent's driver first, then a separate target chain for that parent, then this
// driver. For C under B under A this makes three drivers and three more targets (A for B's driver,
// then A and B for C's), besides the three targets of the core's own chain.
PylKtfDriver* GdbKtfAdapter::CreateDriver(const std::string& name)
{
    Show(kStepLevel, "CreateDriver() called");
    const char* parentName = board_->GetParentName(name);
    PylKtfDriver* parentDriver = nullptr;
    TgtTarget* parentTarget = nullptr;
    if (parentName != nullptr) {
        const std::string parent = parentName;
        parentDriver = CreateDriver(parent);
        parentTarget = CreateTargetChain(parent);
    }
    const std::string path = DriverPath(name);
    ShowBuilt(kStepLevel, [&](std::ostream& line) {
        line << "Creating KTF driver. Driver=" << path << ",board=" << board_->boardName << ", cpu=" << name
             << ",connection=" << board_->port;
    });
    auto driver = std::make_unique<PylKtfDriver>(path.c_str(), board_->boardName.c_str(), name.c_str(),
                                                 board_->boardPath.c_str(), board_->port, parentDriver,
                                                 reinterpret_cast<uintptr_t>(parentTarget));
    // Init is tried only after Load succeeds. On failure the unique_ptr destroys this driver,
    // while parents already in drivers_ stay there until ReleaseTarget.
    if (!driver->Load() || driver->Init() != 0) {
        return nullptr;
    }
    // Ownership passes to the drivers_ list here; ReleaseTarget deletes what it holds. The
    // pointers returned and kept elsewhere do not own the driver.
    drivers_.push_back(driver.release());
    return drivers_.back();
}

uint32_t GdbKtfAdapter::Connect()
{
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    int32_t result = rootDriver_->Connect();
    if (rootTarget_ != nullptr) {
        // The target adapter's connect decides, whatever the driver's gave.
        result = rootTarget_->Connect();
    }
    // A failed connect skips AfterConnect, so the status, capabilities and breakpoint choice of an
    // earlier connect stay as they were.
    if (result != 0) {
        return kAdapterFailed;
    }
    return AfterConnect();
}

uint32_t GdbKtfAdapter::AfterConnect()
{
    Ktf::TargetStatus status{};
    // Reading into a local keeps the previous status_ intact when the driver cannot give a new
    // one.
    if (rootDriver_->GetStatus(&status) == 0) {
        status_ = status;
    }
    // The processor id and byte order must be read before LogProcessorType shows them, and before
    // any register is converted with bigEndian_.
    ReadProcessorInfo();
    rootDriver_->GetCapabilities(&generalCaps_, &emulationCaps_, &simulationCaps_);
    LogProcessorType();
    LogStatus();
    LogCapabilities();
    // ChooseHardwareBreakpoints sets these flags but never clears them, and it tests the lumen
    // flag to decide on the fallback. Without the reset, a reconnect would keep the old choice.
    useLumenBreakpoints_ = 0;
    useDriverBreakpoints_ = 0;
    ChooseHardwareBreakpoints();
    CreateFlashDevice();
    return kAdapterOk;
}

void GdbKtfAdapter::ReadProcessorInfo()
{
    uint32_t driverId = 0;
    // Here true means success, unlike the driver calls that return zero. On failure procId_ keeps
    // its earlier value.
    if (rootDriver_->GetProcessorId(&driverId)) {
        procId_ = ProcIdOfDriverId(driverId);
    }
    // Starting from zero means little endian is assumed if the call leaves the flag unwritten.
    uint8_t flag = 0;
    rootDriver_->GetTargetProperty(&flag);
    bigEndian_ = flag;
}

void GdbKtfAdapter::LogProcessorType()
{
    ShowBuilt(kProgressLevel, [&](std::ostream& line) {
        line << GetName() << " - Processor type =" << ProcessorTypeName(procId_)
             << (bigEndian_ != 0 ? " (Big endian)" : " (Little endian)");
    });
}

void GdbKtfAdapter::LogStatus()
{
    // GetName returns null without a driver, which a std::string cannot be built from. Connect's
    // check of rootDriver_ before AfterConnect rules that out.
    const std::string name = GetName();
    const auto show = [&](int level, uint32_t code) { Show(level, name + " - " + StatusText(code)); };
    // An error replaces the whole report, as the other fields are not shown beside it.
    if (status_.error != 0) {
        show(kErrorLevel, status_.error);
        return;
    }
    show(kProgressLevel, status_.connection);
    // The execution state is left out once the connection is lost. With no error, a live
    // connection, security 769, reset 514 and power other than 257, exactly two lines appear:
    // connection and execution.
    if (status_.connection != kConnectionLost) {
        show(kStepLevel, status_.execution);
    }
    if (status_.security != kNonSecure) {
        show(kStepLevel, status_.security);
    }
    if (status_.power == kPoweredDown) {
        show(kErrorLevel, status_.power);
    }
    if (status_.reset != kResetNotAsserted) {
        show(kStepLevel, status_.reset);
    }
}

void GdbKtfAdapter::LogCapabilities()
{
    const std::pair<const char*, uint32_t> words[] = {{" - General Capabilities=0x", generalCaps_},
                                                      {" - Emulation Capabilities=0x", emulationCaps_},
                                                      {" - Simulation Capabilities=0x", simulationCaps_}};
    // Not a structured binding: C++17 lambdas cannot capture one.
    for (const auto& entry : words) {
        // A word of zero has nothing to report and is skipped. Others are shown in hexadecimal, so
        // 26 appears as 0x1a.
        if (entry.second != 0) {
            ShowBuilt(kCapabilityLevel,
                      [&](std::ostream& line) { line << GetName() << entry.first << std::hex << entry.second; });
        }
    }
}

uint32_t GdbKtfAdapter::Disconnect()
{
    // Breakpoints go first, while the driver is still connected. This step also runs when there is
    // no driver.
    clear_all_bps();
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    rootDriver_->Disconnect();
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::ReadMemory(uint64_t address, uint8_t* destination, uint32_t length, uint32_t)
{
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    // The driver delivers one 32-bit element for each byte asked for, so reading 4 bytes needs a
    // 16-byte buffer. Reading straight into the destination would overrun it.
    std::vector<uint32_t> elements(length);
    if (rootDriver_->ReadMemory(static_cast<uint32_t>(address), 0, length, 0, 0, 0, 0, elements.data()) != 0) {
        return kAdapterFailed;
    }
    for (uint32_t index = 0; index < length; ++index) {
        // The low eight bits of each element are the byte. The destination is written only after
        // the whole read has succeeded.
        destination[index] = static_cast<uint8_t>(elements[index]);
    }
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::Continue()
{
    return rootDriver_ == nullptr ? kAdapterNoDriver : Outcome(rootDriver_->Run(kRunRecord));
}

uint32_t GdbKtfAdapter::Step()
{
    return rootDriver_ == nullptr ? kAdapterNoDriver : Outcome(rootDriver_->Step());
}

uint32_t GdbKtfAdapter::Halt()
{
    return rootDriver_ == nullptr ? kAdapterNoDriver : Outcome(rootDriver_->Halt());
}

uint32_t GdbKtfAdapter::Reset()
{
    return rootDriver_ == nullptr ? kAdapterNoDriver : Outcome(rootDriver_->Reset());
}

uint32_t GdbKtfAdapter::GetState(uint32_t* state, uint32_t* signal)
{
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    Ktf::TargetStatus status{};
    // On failure neither status_ nor the caller's outputs are touched.
    if (rootDriver_->GetStatus(&status) != 0) {
        return kAdapterFailed;
    }
    status_ = status;
    // Execution values 0 to 3 are the states that are not halted, and they leave *signal
    // unwritten, so a caller should read it only when the state is kStateHalted. Any other value
    // counts as halted.
    switch (status_.execution) {
    case 0:
        *state = kStateUnknown;
        break;
    case 1:
        *state = kStateRunning;
        break;
    case 2:
        *state = kStateLowPower;
        break;
    case 3:
        *state = kStateRunningFree;
        break;
    default:
        *state = kStateHalted;
        *signal = kTrapSignal;
        break;
    }
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::GetPcRegister()
{
    return rootDriver_ != nullptr && cpuSupport_ != nullptr ? cpuSupport_->PcRegister() : 0;
}

uint32_t GdbKtfAdapter::GetRegisterBlockSize()
{
    return rootDriver_ != nullptr && cpuSupport_ != nullptr ? cpuSupport_->BlockSize() : 0;
}

uint32_t GdbKtfAdapter::GetRegisterSize(uint32_t number)
{
    // Valid numbers run from 0 to the count less one. Only the register map is needed, so this
    // answers without a driver.
    if (cpuSupport_ == nullptr || number >= cpuSupport_->RegisterCount()) {
        return kNoSuchRegister;
    }
    return cpuSupport_->Size(number);
}

void GdbKtfAdapter::ToBytes(uint32_t value, uint32_t size, uint8_t* bytes) const
{
    value = MaskToSize(value, size);
    // Four bytes are written whatever the size, so the destination needs room for four. With size
    // 4, 0x12345678 becomes 78 56 34 12 in little endian and 12 34 56 78 in big endian.
    for (uint32_t index = 0; index < 4; ++index) {
        const uint32_t shift = bigEndian_ != 0 ? 8 * (3 - index) : 8 * index;
        bytes[index] = static_cast<uint8_t>(value >> shift);
    }
}

uint32_t GdbKtfAdapter::FromBytes(const uint8_t* bytes, uint32_t size) const
{
    uint32_t value = 0;
    for (uint32_t index = 0; index < 4; ++index) {
        const uint32_t shift = bigEndian_ != 0 ? 8 * (3 - index) : 8 * index;
        // The cast comes before the shift because a uint8_t is promoted to signed int, where
        // moving a byte such as 0x80 up by 24 bits would reach the sign bit.
        value |= static_cast<uint32_t>(bytes[index]) << shift;
    }
    return MaskToSize(value, size);
}

uint32_t GdbKtfAdapter::ReadRegister(uint32_t number, uint8_t* destination)
{
    if (rootDriver_ == nullptr || cpuSupport_ == nullptr || number >= cpuSupport_->RegisterCount()) {
        return kAdapterNoDriver;
    }
    const uint32_t size = cpuSupport_->Size(number);
    const uint32_t id = cpuSupport_->DriverId(number);
    // A register in the map that the driver does not know reads as zeros and succeeds.
    // ReadRegisters instead marks such a register as not valid.
    if (id == kNoDriverRegister) {
        std::fill(destination, destination + size, 0);
        return kAdapterOk;
    }
    uint32_t value = 0;
    if (rootDriver_->ReadRegister(id, &value) != 0) {
        return kAdapterFailed;
    }
    ToBytes(value, size, destination);
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::ReadRegisters(uint8_t* values, uint8_t* valid)
{
    if (cpuSupport_ == nullptr || rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    uint32_t offset = 0;
    // Registers are packed in number order, and the walk ends when the block is full. With 4-byte
    // registers and a block size of 8, numbers 0 and 1 are read; later ones are reachable through
    // ReadRegister alone.
    for (uint32_t number = 0; number < cpuSupport_->RegisterCount() && offset < cpuSupport_->BlockSize(); ++number) {
        const uint32_t size = cpuSupport_->Size(number);
        const uint32_t id = cpuSupport_->DriverId(number);
        uint32_t value = 0;
        const bool read = id != kNoDriverRegister && rootDriver_->ReadRegister(id, &value) == 0;
        if (read) {
            ToBytes(value, size, values + offset);
        }
        // The valid map has one entry per value byte, not per register. A register that could not
        // be read is marked 0, its value is not filled in, and the call still succeeds.
        std::fill(valid + offset, valid + offset + size, read ? 1 : 0);
        offset += size;
    }
    return kAdapterOk;
}

uint32_t GdbKtfAdapter::WriteRegister(uint32_t number, const uint8_t* source)
{
    if (cpuSupport_ == nullptr || number >= cpuSupport_->RegisterCount()) {
        return kAdapterNoDriver;
    }
    const uint32_t id = cpuSupport_->DriverId(number);
    // Writes to a register the driver does not know are accepted and dropped, matching its zero
    // reads. This is decided before the driver check, so it succeeds even without one.
    if (id == kNoDriverRegister) {
        return kAdapterOk;
    }
    if (rootDriver_ == nullptr) {
        return kAdapterNoDriver;
    }
    const uint32_t value = FromBytes(source, cpuSupport_->Size(number));
    return Outcome(rootDriver_->WriteRegister(id, &value));
}

uint32_t GdbKtfAdapter::WriteRegisters(const uint8_t* values)
{
    if (rootDriver_ == nullptr || cpuSupport_ == nullptr) {
        return kAdapterNoDriver;
    }
    uint32_t offset = 0;
    // The layout must stay the same as in ReadRegisters, so that a block read there can be changed
    // and written back here.
    for (uint32_t number = 0; number < cpuSupport_->RegisterCount() && offset < cpuSupport_->BlockSize(); ++number) {
        const uint32_t size = cpuSupport_->Size(number);
        const uint32_t id = cpuSupport_->DriverId(number);
        if (id != kNoDriverRegister) {
            const uint32_t value = FromBytes(values + offset, size);
            rootDriver_->WriteRegister(id, &value);
        }
        // The offset advances for skipped registers too; otherwise every later register would take
        // its value from the wrong place.
        offset += size;
    }
    return kAdapterOk;
}

const char* GdbKtfAdapter::GetName()
{
    return rootDriver_ != nullptr ? rootDriver_->cpuName().c_str() : nullptr;
}

// Serves both the destructor and a constructor that failed part way, so each step copes with
// things that were never made.
void GdbKtfAdapter::ReleaseTarget()
{
    // The flash device belongs to the flash library, which goes with it.
    flashDevice_.reset();
    flashUtility_.reset();
    // The pointer leads into the flash library and would dangle after the unload below.
    createFlashDevice_ = nullptr;
    if (flashLibrary_.IsLoaded()) {
        flashLibrary_.Unload();
    }
    // These two only alias entries of the lists below, so they are cleared and not deleted.
    rootDriver_ = nullptr;
    rootTarget_ = nullptr;
    // Every driver quits before any is destroyed: a driver's quit reaches
    // its parent, which comes before it in the list.
    for (PylKtfDriver* driver : drivers_) {
        driver->Quit();
    }
    for (PylKtfDriver* driver : drivers_) {
        delete driver;
    }
    drivers_.clear();
    // Targets go after the drivers, since each driver with a parent was given the address of that
    // parent's target.
    for (TgtTarget* target : targets_) {
        if (deleteTarget_ != nullptr) {
            deleteTarget_(target);
        }
    }
    targets_.clear();
    createTarget_ = nullptr;
    deleteTarget_ = nullptr;
    // The targets were made by this library and are handed back through its own function, so it
    // can be unloaded only once they are gone.
    if (tgtaccessLibrary_.IsLoaded()) {
        tgtaccessLibrary_.Unload();
    }
    cpuSupport_.reset();
}

}  // namespace PYL_GDB_AGENT
