/*
 * Wraps a debugger driver library, loaded at run time, behind methods that lock, call one entry
 * point and report failures. Load opens the library and binds the entry points; then Init,
 * Connect, the target operations, Disconnect and Quit follow in that order, guarded by the
 * initialized and connected flags. A driver can have a parent, which is brought up before it and
 * taken down after it. One mutex and one error text serve all instances in the process, so a
 * failure is fetched and shown while the lock is still held.
 */
#include "pyl_ktf_driver.h"

#include <cstring>
#include <ios>
#include <ostream>

#include "system/agent_display.h"
#include "uMutex.h"

namespace PYL_GDB_AGENT {

namespace {

// KTF_INIT_EX's codes of a driver that was not ready yet; KTF_CONNECT's of a
// target whose error response must be set first.
constexpr int32_t kInitRetryCodes[] = {-1057, -1056};
// Compared with the code that GetErrorText fetches, not with KTF_CONNECT's return value, which may
// differ from it.
constexpr int32_t kConnectRetryCodes[] = {-263, -1040};
constexpr int32_t kErrorResponseCode = -1040;
constexpr uint32_t kErrorTextBytes = 2048;
constexpr const char* kNoErrorText = "Error not available.  Could not find m_KTF_ERRSTR_EX3() in driver\n";

// Every driver call of the process runs under it; the parent-first chains
// enter it again on the same thread.
QX_KEL::uMutex& DriverLock()
{
    // Allocated once and deliberately not deleted, so a driver that is still used while static
    // objects are being destroyed at exit finds a living mutex. The language makes the first
    // initialisation thread-safe.
    static QX_KEL::uMutex& lock = *new QX_KEL::uMutex;
    return lock;
}

// The process's one driver error text.
char* ErrorText()
{
    // Shared by all instances: the next fetch by any of them overwrites it. Read it under
    // DriverLock, or copy it before letting go of the lock.
    static char text[kErrorTextBytes];
    return text;
}

bool IsOneOf(int32_t code, const int32_t (&codes)[2])
{
    return code == codes[0] || code == codes[1];
}

// Takes the function type from the entry field, so each binding needs no cast of its own. A null
// address becomes a null function pointer, which the later checks rely on.
template <typename Function>
void BindAs(Function& function, void* address)
{
    function = reinterpret_cast<Function>(address);
}

// As a const void*, the handle is written to a stream as an address.
const void* AsPointer(Ktf::Handle handle)
{
    return handle;
}

}  // namespace

// Turns null strings into empty ones and stores the settings; no library is opened and no driver
// called. An empty driver path is refused later by Load. The parent may be null, which means that
// there is no chain to walk.
PylKtfDriver::PylKtfDriver(const char* driverPath, const char* boardName, const char* cpuName,
                           const char* boardPath, uint32_t port, PylKtfDriver* parent, uint64_t parentTarget)
    : driverPath_(driverPath != nullptr ? driverPath : ""),
      boardName_(boardName != nullptr ? boardName : ""),
      cpuName_(cpuName != nullptr ? cpuName : ""),
      boardPath_(boardPath != nullptr ? boardPath : ""),
      port_(port),
      parent_(parent),
      parentTarget_(parentTarget)
{
}

// Does not call Quit, so whoever ends a session has to do that before the object goes.
PylKtfDriver::~PylKtfDriver() = default;

// Opens the library on the first call and returns true at once when it is loaded already. It takes
// no DriverLock, so it must be finished before other threads use this object.
bool PylKtfDriver::Load()
{
    if (library_.IsLoaded()) {
        return true;
    }
    if (driverPath_.empty()) {
        Show(kErrorLevel, "Attempt to load NULL driver");
        return false;
    }
    if (!library_.OpenLibrary(driverPath_.c_str())) {
        Show(kErrorLevel, "Failed to load driver: " + driverPath_);
        Show(kErrorLevel, library_.GetErrorText());
        return false;
    }
    return LoadDriver();
}

// Some libraries export their functions with a leading underscore, so "KTF_HALT" is tried first
// and "_KTF_HALT" second. The result is null when neither exists.
void* PylKtfDriver::GetEntryPoint(const char* name)
{
    if (void* address = library_.GetSymbol(name)) {
        return address;
    }
    return library_.GetSymbol((std::string("_") + name).c_str());
}

void PylKtfDriver::ShowRequiredMissing(const char* name)
{
    Show(kErrorLevel, std::string("Error! Required function ") + name + "not found in " + driverPath_);
}

// Binds everything first and judges afterwards, so that one attempt lists all the missing
// functions instead of stopping at the first. The result is false if a required one is absent; the
// methods test their pointers again before use.
bool PylKtfDriver::LoadDriver()
{
    Show(kLoadTraceLevel, "Loaded " + driverPath_ + ".");
    BindAs(entry_.initEx, GetEntryPoint("KTF_INIT_EX"));
    BindAs(entry_.quit, GetEntryPoint("KTF_QUIT"));
    BindAs(entry_.connect, GetEntryPoint("KTF_CONNECT"));
    BindAs(entry_.disconnect, GetEntryPoint("KTF_DISCONNECT"));
    BindAs(entry_.getErrStrEx3, GetEntryPoint("KTF_GETERRSTR_EX3"));
    BindAs(entry_.getProcId, GetEntryPoint("KTF_GET_PROC_ID"));
    BindAs(entry_.getProcMinorId, GetEntryPoint("KTF_GET_PROC_MINOR_ID"));
    BindAs(entry_.readMemBlk, GetEntryPoint("KTF_READMEM_BLK"));
    BindAs(entry_.writeMemBlk, GetEntryPoint("KTF_WRITEMEM_BLK"));
    BindAs(entry_.readReg, GetEntryPoint("KTF_READREG"));
    BindAs(entry_.writeReg, GetEntryPoint("KTF_WRITEREG"));
    BindAs(entry_.halt, GetEntryPoint("KTF_HALT"));
    BindAs(entry_.step, GetEntryPoint("KTF_STEP"));
    BindAs(entry_.runEx, GetEntryPoint("KTF_RUN_EX"));
    BindAs(entry_.stat, GetEntryPoint("KTF_STAT"));
    BindAs(entry_.statEx2, GetEntryPoint("KTF_STAT_EX2"));
    BindAs(entry_.clearBpEx, GetEntryPoint("KTF_CLEARBP_EX"));
    BindAs(entry_.clearBp, GetEntryPoint("KTF_CLEARBP"));
    BindAs(entry_.setBpEx, GetEntryPoint("KTF_SETBP_EX"));
    BindAs(entry_.setBp, GetEntryPoint("KTF_SETBP"));
    BindAs(entry_.getExtCapabilities, GetEntryPoint("KTF_GET_EXT_CAPABILITIES"));
    BindAs(entry_.getTargetProperties, GetEntryPoint("KTF_GET_TARGET_PROPERTIES"));
    BindAs(entry_.reset, GetEntryPoint("KTF_RESET"));
    BindAs(entry_.resetEx, GetEntryPoint("KTF_RESET_EX"));
    BindAs(entry_.setErrResponse, GetEntryPoint("KTF_SETERRRESPONSE"));
    BindAs(entry_.numHbpTypes, GetEntryPoint("KTF_NUM_HBP_TYPES"));

    // Status, clearing and setting breakpoints each have an extended and a plain form, and one of
    // the two is enough. The methods that use them prefer the extended form.
    const struct {
        const char* name;
        bool present;
    } required[] = {
        {"KTF_INIT_EX", entry_.initEx != nullptr},
        {"KTF_QUIT", entry_.quit != nullptr},
        {"KTF_CONNECT", entry_.connect != nullptr},
        {"KTF_DISCONNECT", entry_.disconnect != nullptr},
        {"KTF_GETERRSTR_EX3", entry_.getErrStrEx3 != nullptr},
        {"KTF_GET_PROC_ID", entry_.getProcId != nullptr},
        {"KTF_READMEM_BLK", entry_.readMemBlk != nullptr},
        {"KTF_WRITEMEM_BLK", entry_.writeMemBlk != nullptr},
        {"KTF_READREG", entry_.readReg != nullptr},
        {"KTF_WRITEREG", entry_.writeReg != nullptr},
        {"KTF_HALT", entry_.halt != nullptr},
        {"KTF_STEP", entry_.step != nullptr},
        {"KTF_RUN_EX", entry_.runEx != nullptr},
        {"KTF_STAT", entry_.stat != nullptr || entry_.statEx2 != nullptr},
        {"KTF_CLEARBP", entry_.clearBpEx != nullptr || entry_.clearBp != nullptr},
        {"KTF_SETBP", entry_.setBpEx != nullptr || entry_.setBp != nullptr},
        {"KTF_GET_EXT_CAPABILITIES", entry_.getExtCapabilities != nullptr},
        {"KTF_GET_TARGET_PROPERTIES", entry_.getTargetProperties != nullptr},
    };
    bool complete = true;
    for (const auto& function : required) {
        if (!function.present) {
            ShowRequiredMissing(function.name);
            complete = false;
        }
    }
    // Absence of these costs a warning but does not fail the load. Connect skips its second
    // attempt without KTF_SETERRRESPONSE, and GetHardwareBreakpointKinds answers 0 without
    // KTF_NUM_HBP_TYPES.
    const struct {
        const char* name;
        bool present;
    } optional[] = {
        {"KTF_RESET", entry_.reset != nullptr || entry_.resetEx != nullptr},
        {"KTF_SETERRRESPONSE", entry_.setErrResponse != nullptr},
        {"KTF_NUM_HBP_TYPES", entry_.numHbpTypes != nullptr},
    };
    for (const auto& function : optional) {
        if (!function.present) {
            Show(kErrorLevel, std::string("Warning! Function %s() not found in ") + function.name + "not found in " +
                                  driverPath_);
        }
    }
    return complete;
}

// Clears the session entry points, after which Init, Connect, Disconnect and Quit take their "not
// found" branches. The library itself is not closed here.
void PylKtfDriver::UnbindDriver()
{
    entry_.initEx = nullptr;
    entry_.quit = nullptr;
    entry_.connect = nullptr;
    entry_.disconnect = nullptr;
    Show(kLoadTraceLevel, "Unloaded " + driverPath_);
}

// Set after KTF_INIT_EX has succeeded. Connect refuses to work without this flag, Quit does
// nothing without it, and a further Init returns at once because of it.
void PylKtfDriver::MarkInitialized()
{
    initialized_ = true;
}

void PylKtfDriver::MarkUninitialized()
{
    initialized_ = false;
}

// Set after KTF_CONNECT has succeeded. It makes a repeated Connect return 0 without calling the
// driver, and it is what Disconnect checks before doing anything.
void PylKtfDriver::MarkConnected()
{
    connected_ = true;
}

void PylKtfDriver::MarkDisconnected()
{
    connected_ = false;
}

// Asks the driver about its latest error and returns the shared text; the second of the seven
// words goes to the caller as the error code. When the driver has no such function, a fixed text
// is returned and the code is left untouched, so callers preset it.
const char* PylKtfDriver::GetErrorText(int32_t* code)
{
    // Callers that fail inside a driver call hold this lock already, so it must be possible to
    // take it twice on one thread.
    QX_KEL::uMutexLock hold(DriverLock());
    char* text = ErrorText();
    text[0] = '\0';
    if (entry_.getErrStrEx3 == nullptr) {
        std::strncpy(text, kNoErrorText, kErrorTextBytes - 1);
        return text;
    }
    uint32_t words[7] = {};
    char name[64] = {};
    entry_.getErrStrEx3(handle_, &words[0], &words[1], &words[2], &words[3], &words[4], &words[5], &words[6], name,
                        sizeof name, text, kErrorTextBytes);
    // Ends the text inside the buffer even if the driver filled all 2048 bytes.
    text[kErrorTextBytes - 1] = '\0';
    if (code != nullptr) {
        *code = static_cast<int32_t>(words[1]);
    }
    return text;
}

void PylKtfDriver::ShowErrorText()
{
    Show(kErrorLevel, GetErrorText());
}

// Makes one KTF_INIT_EX call and reads the error code right after it, before another driver call
// can replace it. The caller must hold DriverLock and have checked that the entry point exists.
int32_t PylKtfDriver::AttemptInit(const std::string& emulator, Ktf::KtfInitRecord& record, int32_t& code)
{
    const int32_t result = entry_.initEx(nullptr, emulator.c_str(), port_, boardPath_.c_str(), 0, 0, 0, &record,
                                         &handle_);
    // Without an error function GetErrorText writes no code, and 0 is not among the retry codes,
    // so Init then makes no second attempt.
    code = 0;
    GetErrorText(&code);
    return result;
}

// Brings up the parent, then this driver, and returns 0 or KTF_INIT_EX's result; -1 means that the
// entry point is missing. The handle it obtains is what all later calls pass on.
int32_t PylKtfDriver::Init()
{
    QX_KEL::uMutexLock hold(DriverLock());
    // A driver initialised already (a parent the chain below brought up
    // before) keeps its handle: a second KTF_INIT_EX would lose the first.
    if (initialized_) {
        return 0;
    }
    // The parent comes first in the chain. Its own initialized flag makes this harmless when
    // another child has brought it up before.
    if (parent_ != nullptr) {
        parent_->Init();
    }
    // The driver expects board and processor in one name: board "sim_board" and processor "core0"
    // give "sim_board/core0".
    const std::string emulator = boardName_ + "/" + cpuName_;
    Ktf::KtfInitRecord record{};
    record.kind = Ktf::kKtfInitRecordKind;
    record.size = sizeof record;
    // The record carries the path as a 64-bit integer. It points into this object's string, which
    // stays in place during the calls below.
    record.boardPath = reinterpret_cast<uint64_t>(boardPath_.c_str());
    record.parentTarget = parentTarget_;
    if (entry_.initEx == nullptr) {
        Show(kErrorLevel, "FAILED! KTF_INIT_EX not found");
        return -1;
    }
    int32_t code = 0;
    int32_t result = AttemptInit(emulator, record, code);
    // One more attempt is made, and just for the two "not ready" codes: -1057 tries again, while
    // -1058 goes straight to the error. A second failure is final whatever its code.
    if (result != 0 && IsOneOf(code, kInitRetryCodes)) {
        result = AttemptInit(emulator, record, code);
    }
    if (result == 0) {
        MarkInitialized();
        return 0;
    }
    ShowBuilt(kErrorLevel, [&](std::ostream& line) {
        line << "FAILED! KTF_INIT_EX(emu=" << emulator << ",addr=" << port_ << ",cfg=" << boardPath_ << ")=" << result;
    });
    // The buffer still holds the text that the last attempt fetched, so it is shown without asking
    // the driver again. This depends on the lock having been held since.
    Show(kErrorLevel, ErrorText());
    return result;
}

// Needs a successful Init. Connects the parent first and then this driver, with a second attempt
// for targets that want their error response set. Returns 0 when connected, also if it was so
// already.
int32_t PylKtfDriver::Connect()
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (connected_) {
        return 0;
    }
    if (!initialized_) {
        Show(kErrorLevel, "Attempt to call connect before initialize");
        return -1;
    }
    if (parent_ != nullptr) {
        parent_->Connect();
    }
    if (entry_.connect == nullptr) {
        Show(kErrorLevel, "FAILED! KTF_CONNECT not found");
        return -1;
    }
    int32_t result = entry_.connect(handle_);
    if (result == 0) {
        MarkConnected();
        return 0;
    }
    // Preset because GetErrorText leaves it alone when the driver cannot report errors; 0 then
    // rules out the second attempt.
    int32_t code = 0;
    GetErrorText(&code);
    // Repeating the call alone is not enough for these codes: the error response is set in
    // between. Where the driver lacks that function, the first failure stands.
    if (IsOneOf(code, kConnectRetryCodes) && entry_.setErrResponse != nullptr) {
        entry_.setErrResponse(handle_, 0, kErrorResponseCode);
        result = entry_.connect(handle_);
        if (result == 0) {
            MarkConnected();
            return 0;
        }
        // Replaces the first attempt's text, so that the message below matches the result of the
        // second.
        GetErrorText();
    }
    ShowBuilt(kErrorLevel, [&](std::ostream& line) {
        line << "FAILED! KTF_CONNECT(hpid=" << AsPointer(handle_) << ")=" << result;
    });
    Show(kErrorLevel, ErrorText());
    return result;
}

// Works in the reverse order of Connect: this driver lets go before its parent does. Calling it
// without a connection does nothing, which lets Quit call it unconditionally.
void PylKtfDriver::Disconnect()
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (!connected_) {
        return;
    }
    if (entry_.disconnect == nullptr) {
        Show(kErrorLevel, "FAILED! KTF_DISCONNECT not found");
    } else if (const int32_t result = entry_.disconnect(handle_)) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_DISCONNECT(hpid=" << AsPointer(handle_) << ")=" << result;
        });
        ShowErrorText();
    }
    if (parent_ != nullptr) {
        parent_->Disconnect();
    }
    // The flag is cleared even if the driver reported a failure, so a later Connect calls the
    // driver again instead of trusting a broken session.
    MarkDisconnected();
}

// Ends the session from the inside out: disconnect, quit this driver, then quit the parent. A
// failure on the way is shown but does not stop the remaining steps, and there is no result to
// check.
void PylKtfDriver::Quit()
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (!initialized_) {
        return;
    }
    // The connection must go while the handle is still good; after KTF_QUIT it may not be passed
    // to the driver.
    Disconnect();
    if (entry_.quit == nullptr) {
        Show(kErrorLevel, "FAILED! KTF_QUIT not found");
    } else if (const int32_t result = entry_.quit(handle_)) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_QUIT(hpid=" << AsPointer(handle_) << ")=%" << result;
        });
        ShowErrorText();
    }
    if (parent_ != nullptr) {
        parent_->Quit();
    }
    MarkUninitialized();
}

// False means that the question could not be asked, because of a missing function or a null
// pointer. True says nothing about the id itself, which is passed on unchecked.
bool PylKtfDriver::GetProcessorId(uint32_t* driverId)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.getProcId == nullptr || driverId == nullptr) {
        return false;
    }
    *driverId = entry_.getProcId(handle_);
    // The minor id is asked for, but its value is not kept.
    if (entry_.getProcMinorId != nullptr) {
        entry_.getProcMinorId(handle_);
    }
    return true;
}

// A null pointer skips that query, so a caller can ask for a single word. The selectors do not
// follow the parameter order: 0 is general, 2 emulation and 1 simulation.
int32_t PylKtfDriver::GetCapabilities(uint32_t* general, uint32_t* emulation, uint32_t* simulation)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.getExtCapabilities == nullptr) {
        ShowRequiredMissing("KTF_GET_EXT_CAPABILITIES");
        return -1;
    }
    if (general != nullptr) {
        *general = entry_.getExtCapabilities(handle_, 0);
    }
    if (emulation != nullptr) {
        *emulation = entry_.getExtCapabilities(handle_, 2);
    }
    if (simulation != nullptr) {
        *simulation = entry_.getExtCapabilities(handle_, 1);
    }
    return 0;
}

// Asks for property 1 and reduces the answer to a flag: just the value 1 gives 1, and anything
// else gives 0. With a null pointer there is nothing to fill, so 0 is returned before the entry
// point is even checked.
int32_t PylKtfDriver::GetTargetProperty(uint8_t* flag)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (flag == nullptr) {
        return 0;
    }
    if (entry_.getTargetProperties == nullptr) {
        ShowRequiredMissing("KTF_GET_TARGET_PROPERTIES");
        return -1;
    }
    *flag = entry_.getTargetProperties(handle_, 1) == 1 ? 1 : 0;
    return 0;
}

// Uses the address, the count and the buffer. The unnamed parameters are accepted but ignored, and
// the driver gets 0 in their places. The buffer must have room for the whole count, as nothing
// here checks it.
int32_t PylKtfDriver::ReadMemory(uint32_t address, uint32_t, uint32_t count, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t* elements)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.readMemBlk == nullptr) {
        ShowRequiredMissing("KTF_READMEM_BLK");
        return -1;
    }
    const int32_t result = entry_.readMemBlk(handle_, address, 0, count, 0, 0, 0, 0, elements);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            // std::hex stays on to the end of the line, so a count of 256 reads as 100 and a
            // result of -1 as ffffffff.
            line << "FAILED! KTF_READEMEM_BLK(hpid=" << AsPointer(handle_) << std::hex << ",addr=" << address
                 << ",count=" << count << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

// The counterpart of ReadMemory with the same ignored parameters; the elements are just read. A
// failed block write is reported as a whole, without telling how much of it reached the target.
int32_t PylKtfDriver::WriteMemory(uint32_t address, uint32_t, uint32_t count, uint32_t, uint32_t, uint32_t, uint32_t,
                                  const uint32_t* elements)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.writeMemBlk == nullptr) {
        ShowRequiredMissing("KTF_WRITEMEM_BLK");
        return -1;
    }
    const int32_t result = entry_.writeMemBlk(handle_, address, 0, count, 0, 0, 0, 0, elements);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_WRITEMEM_BLK(hpid=" << AsPointer(handle_) << ",addr=0x" << std::hex << address
                 << ",count=" << count << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

// The id is the driver's own register number and is passed on unchanged. On failure the value
// should not be used, since nothing here resets it.
int32_t PylKtfDriver::ReadRegister(uint32_t id, uint32_t* value)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.readReg == nullptr) {
        ShowRequiredMissing("KTF_READREG");
        return -1;
    }
    const int32_t result = entry_.readReg(handle_, id, value);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_READREG(hpid=" << AsPointer(handle_) << ",regNo=" << id << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

// The value is passed by pointer, as the driver's interface wants it, and must not be null unless
// the driver allows that.
int32_t PylKtfDriver::WriteRegister(uint32_t id, const uint32_t* value)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.writeReg == nullptr) {
        ShowRequiredMissing("KTF_WRITEREG");
        return -1;
    }
    const int32_t result = entry_.writeReg(handle_, id, value);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_WRITEREG(hpid=" << AsPointer(handle_) << ",regNo=" << id << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

// Returns the driver's result, or -1 when the function is missing; 0 means that the request was
// accepted. GetStatus tells why and whether the target stands still.
int32_t PylKtfDriver::Halt()
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.halt == nullptr) {
        ShowRequiredMissing("KTF_HALT");
        return -1;
    }
    const int32_t result = entry_.halt(handle_, 0);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_HALT(hpid=" << AsPointer(handle_) << ",runAttrFlag=" << 0 << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

int32_t PylKtfDriver::Step()
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.step == nullptr) {
        ShowRequiredMissing("KTF_STEP");
        return -1;
    }
    const int32_t result = entry_.step(handle_, 0);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_STEP(hpid=" << AsPointer(handle_) << ",runAttrFlag=" << 0 << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

// The record goes to the driver as it is. If one is given it must hold at least three words,
// because the failure message shows the third as the count; a null record is shown as count 0.
int32_t PylKtfDriver::Run(const uint32_t* record)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.runEx == nullptr) {
        ShowRequiredMissing("KTF_RUN_EX");
        return -1;
    }
    const int32_t result = entry_.runEx(handle_, 0, record);
    if (result != 0) {
        ShowBuilt(kErrorLevel, [&](std::ostream& line) {
            line << "FAILED! KTF_RUN_EX(hpid=" << AsPointer(handle_) << ",runAttrFlag=" << 0 << ",count"
                 << (record != nullptr ? record[2] : 0) << ")=" << result;
        });
        ShowErrorText();
    }
    return result;
}

// Translates KTF_STAT's single code into the five words that KTF_STAT_EX2 would fill. Code 2, for
// example, gives execution 0, power 257, connection 1024 and error 1284: powered down, because the
// board has no power.
bool PylKtfDriver::StatusOfCode(int32_t code, Ktf::TargetStatus& status)
{
    struct Row {
        uint32_t execution, power, connection, error, nonDebuggable;
    };
    // By code 0 to 15; code 5 has no row.
    static constexpr Row kRows[16] = {
        {1, 256, 1024, 0, 0}, {4, 256, 1024, 0, 0},    {0, 257, 1024, 1284, 0}, {7, 257, 1024, 1280, 0},
        {0, 0, 0, 1281, 0},   {0, 0, 0, 0, 0},         {6, 256, 1024, 0, 0},    {0, 0, 0, 1282, 0},
        {5, 256, 1024, 0, 0}, {3, 256, 1024, 0, 0},    {0, 0, 0, 1283, 0},      {3, 256, 1025, 0, 0},
        {7, 256, 1025, 0, 0}, {7, 256, 1025, 0, 1536}, {7, 256, 1025, 0, 1537}, {8, 256, 1024, 0, 0},
    };
    status = Ktf::TargetStatus{};
    // Must precede the table access, as the code comes straight from the driver. The words were
    // zeroed before it, so a refused code leaves no old values behind.
    if (code < 0 || code > 15 || code == 5) {
        return false;
    }
    const Row& row = kRows[code];
    status.execution = row.execution;
    status.power = row.power;
    status.connection = row.connection;
    status.error = row.error;
    status.nonDebuggable = row.nonDebuggable;
    return true;
}

// Prefers the extended call, which fills the words itself, and falls back to the single code and
// StatusOfCode. A null pointer still queries the driver, so errors are shown even when the words
// are not wanted.
int32_t PylKtfDriver::GetStatus(Ktf::TargetStatus* status)
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.statEx2 != nullptr) {
        Ktf::TargetStatus words{};
        const int32_t result = entry_.statEx2(handle_, &words);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_STAT_EX(hpid=" << AsPointer(handle_) << ")=" << result;
            });
            ShowErrorText();
            // The caller's record is left as it was, because the words were collected in a local
            // copy.
            return result;
        }
        if (status != nullptr) {
            *status = words;
        }
        return 0;
    }
    if (entry_.stat != nullptr) {
        const int32_t code = entry_.stat(handle_);
        Ktf::TargetStatus words{};
        if (!StatusOfCode(code, words)) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_STAT(hpid=" << AsPointer(handle_) << ")=" << code;
            });
            ShowErrorText();
        }
        if (status != nullptr) {
            *status = words;
        }
        return 0;
    }
    ShowRequiredMissing("KTF_STAT_EX()/KTF_STAT_EX");
    return -1;
}

// Sets a single breakpoint, as the count is fixed at 1, through the extended call if the driver
// has it, with access 0, and through the plain one otherwise. A failure of the extended call is
// returned, not tried again with the plain one.
int32_t PylKtfDriver::SetBreakpoint(uint32_t address, uint32_t type)
{
    QX_KEL::uMutexLock hold(DriverLock());
    int32_t result = 0;
    if (entry_.setBpEx != nullptr) {
        result = entry_.setBpEx(handle_, address, type, 1, 0);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_SETBP_EX(hpid=" << AsPointer(handle_) << ",addr=0x" << std::hex << address
                     << ",type=" << type << ",count=" << 1 << ",access=" << 0 << ")=" << result;
            });
            ShowErrorText();
        }
    } else if (entry_.setBp != nullptr) {
        result = entry_.setBp(handle_, address, type, 1);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_SETBP(hpid=" << AsPointer(handle_) << ",addr=0x" << std::hex << address
                     << ",type=" << type << ",count=" << 1 << ")=" << result;
            });
            ShowErrorText();
        }
    } else {
        ShowRequiredMissing("KTF_SETBP()/KTF_SETBP_EX");
    }
    return result;
}

// Mirrors SetBreakpoint with the same choice of calls and the same count of 1. The type is passed
// to the driver along with the address, so the caller has to remember how the breakpoint was set.
int32_t PylKtfDriver::ClearBreakpoint(uint32_t address, uint32_t type)
{
    QX_KEL::uMutexLock hold(DriverLock());
    int32_t result = 0;
    if (entry_.clearBpEx != nullptr) {
        result = entry_.clearBpEx(handle_, address, type, 1, 0);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_CLEARBP_EX(hpid=" << AsPointer(handle_) << ",addr=0x" << std::hex << address
                     << ",type=" << type << ",count=" << 1 << ",access=" << 0 << ")=" << result;
            });
            ShowErrorText();
        }
    } else if (entry_.clearBp != nullptr) {
        result = entry_.clearBp(handle_, address, type, 1);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_CLEARBP(hpid=" << AsPointer(handle_) << ",addr=0x" << std::hex << address
                     << ",type=" << type << ",count=" << 1 << ")=" << result;
            });
            ShowErrorText();
        }
    } else {
        ShowRequiredMissing("KTF_CLEARBP()/KTF_CLEARBP_EX");
    }
    return result;
}

// Uses reset number 0 with the extended call, and the plain call where the extended one is
// missing. The connected and initialized flags are not touched, so the session goes on with the
// same handle.
int32_t PylKtfDriver::Reset()
{
    QX_KEL::uMutexLock hold(DriverLock());
    int32_t result = 0;
    if (entry_.resetEx != nullptr) {
        result = entry_.resetEx(handle_, 0);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_RESET_EX(hpid=" << AsPointer(handle_) << ", nResetID=" << 0 << ")=" << result;
            });
            ShowErrorText();
        }
    } else if (entry_.reset != nullptr) {
        result = entry_.reset(handle_);
        if (result != 0) {
            ShowBuilt(kErrorLevel, [&](std::ostream& line) {
                line << "FAILED! KTF_RESET(hpid=" << AsPointer(handle_) << ")=" << result;
            });
            ShowErrorText();
        }
    } else {
        ShowRequiredMissing("KTF_RESET()/KTF_RESET_EX");
    }
    return result;
}

// Returns the driver's number as it is. A driver without the function gives 0 after a message, so
// callers see "no kinds" and not a negative error.
int32_t PylKtfDriver::GetHardwareBreakpointKinds()
{
    QX_KEL::uMutexLock hold(DriverLock());
    if (entry_.numHbpTypes == nullptr) {
        ShowRequiredMissing("KTF_NUM_HBP_TYPES()");
        return 0;
    }
    return entry_.numHbpTypes(handle_);
}

}  // namespace PYL_GDB_AGENT
