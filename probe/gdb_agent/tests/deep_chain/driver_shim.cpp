// The Cortex-M driver of the deep-chain test: the GDB agent binds it as
// pylh_drivercortexm.dvr, and it hands every call to razorodi_emu.dvr, the
// debug-interface board's driver beside it, which lacks two of the entry
// points the agent requires. Before it loads that driver it loads the host's
// logger from <its folder>/../../common/bin, as the host would, so that
// razorodi_emu finds the package (and TetherLib) from there.
//
// It adds KTF_GETERRSTR_EX3 (the pending text of KTF_GETERRSTR_EX2, its
// flags as the code) and KTF_GET_EXT_CAPABILITIES (fixed words), and turns
// the agent's breakpoint types into razorodi_emu's flags: 0, a software
// breakpoint, into the Thumb flag, 255, a hardware one, into the hardware
// flag. A driver that cannot be loaded fails every call with its reason.
#include <cstring>
#include <string>

#include "KtfDriver.h"
#include "platform/dynamic_library.h"
#include "platform/export.h"

namespace {

constexpr uint32_t kSoftwareType = 0;
constexpr uint32_t kHardwareType = 255;
// The value is 0x1000, and it replaces the agent's type altogether; it is not added to it.
constexpr uint32_t kThumbFlag = 1u << 12;
constexpr uint32_t kHardwareFlag = 1u;
// What KTF_GET_EXT_CAPABILITIES answers: general, simulation, emulation.
constexpr uint32_t kGeneralCapabilities = 0x0F;
constexpr uint32_t kSimulationCapabilities = 0;
constexpr uint32_t kEmulationCapabilities = 0x01;

// The pointers may be called only while the failure text is empty. Otherwise at least one of them
// may be null, which is why Forward tests the text and not the pointer.
struct Driver {
    // Holds the first reason found, and doubles as the error text that KTF_GETERRSTR_EX3 reports.
    std::string failure;
    Ktf::KTF_INIT_EX_t initEx = nullptr;
    Ktf::KTF_QUIT_t quit = nullptr;
    Ktf::KTF_CONNECT_t connect = nullptr;
    Ktf::KTF_DISCONNECT_t disconnect = nullptr;
    Ktf::KTF_GET_PROC_ID_t getProcId = nullptr;
    Ktf::KTF_READMEM_BLK_t readMemBlk = nullptr;
    Ktf::KTF_WRITEMEM_BLK_t writeMemBlk = nullptr;
    Ktf::KTF_READREG_t readReg = nullptr;
    Ktf::KTF_WRITEREG_t writeReg = nullptr;
    Ktf::KTF_HALT_t halt = nullptr;
    Ktf::KTF_STEP_t step = nullptr;
    Ktf::KTF_RUN_EX_t runEx = nullptr;
    Ktf::KTF_STAT_t stat = nullptr;
    Ktf::KTF_SETBP_EX_t setBpEx = nullptr;
    Ktf::KTF_CLEARBP_EX_t clearBpEx = nullptr;
    Ktf::KTF_GET_TARGET_PROPERTIES_t getTargetProperties = nullptr;
    Ktf::KTF_RESET_EX_t resetEx = nullptr;
    Ktf::KTF_NUM_HBP_TYPES_t numHbpTypes = nullptr;
    Ktf::KTF_GETERRSTR_EX2_t getErrStrEx2 = nullptr;
};

// The function type comes from the field passed in, and the cast checks nothing, so the name and
// the field must be paired correctly at each call. The first missing name is kept: if KTF_QUIT and
// KTF_STEP were both absent, the text would name KTF_QUIT, which is bound earlier.
template <typename Function>
void Bind(Platform::LibraryHandle library, const char* name, Function& function, std::string& failure)
{
    function = reinterpret_cast<Function>(Platform::FindSymbol(library, name));
    if (function == nullptr && failure.empty()) {
        failure = std::string("razorodi_emu.dvr lacks ") + name;
    }
}

// A failure is returned inside the Driver and not thrown, with the pointers not yet bound left
// null. Neither library is closed again, because the bound pointers lead into the driver for the
// rest of the process.
Driver LoadDriver()
{
    Driver driver;
    // The folder as the agent named it, links not resolved: the package's
    // drivers folder.
    std::string folder = Platform::LoadedLibraryPath("pylh_drivercortexm.dvr");
    // Keeps the last slash, so file names can be appended directly:
    // "/pkg/x/drivers/pylh_drivercortexm.dvr" becomes "/pkg/x/drivers/". Without a slash, npos + 1
    // wraps to 0, the whole text is erased and the paths below become relative.
    folder.erase(folder.rfind('/') + 1);
    // From "/pkg/x/drivers/" the two steps up lead to "/pkg/common/bin/qx_logsink.so".
    const std::string logger = folder + "../../common/bin/qx_logsink.so";
    // The handle is only tested, not kept: the logger just has to be in the process before
    // razorodi_emu.dvr is opened below.
    if (Platform::OpenLibrary(logger) == nullptr) {
        driver.failure = "cannot load " + logger + ": " + Platform::LastLibraryErrorText();
        return driver;
    }
    const std::string path = folder + "razorodi_emu.dvr";
    Platform::LibraryHandle library = Platform::OpenLibrary(path);
    if (library == nullptr) {
        driver.failure = "cannot load " + path + ": " + Platform::LastLibraryErrorText();
        return driver;
    }
    // All bindings share this one text, so a single missing entry point makes the whole driver
    // unusable, even for calls that were bound.
    std::string& failure = driver.failure;
    Bind(library, "KTF_INIT_EX", driver.initEx, failure);
    Bind(library, "KTF_QUIT", driver.quit, failure);
    Bind(library, "KTF_CONNECT", driver.connect, failure);
    Bind(library, "KTF_DISCONNECT", driver.disconnect, failure);
    Bind(library, "KTF_GET_PROC_ID", driver.getProcId, failure);
    Bind(library, "KTF_READMEM_BLK", driver.readMemBlk, failure);
    Bind(library, "KTF_WRITEMEM_BLK", driver.writeMemBlk, failure);
    Bind(library, "KTF_READREG", driver.readReg, failure);
    Bind(library, "KTF_WRITEREG", driver.writeReg, failure);
    Bind(library, "KTF_HALT", driver.halt, failure);
    Bind(library, "KTF_STEP", driver.step, failure);
    Bind(library, "KTF_RUN_EX", driver.runEx, failure);
    Bind(library, "KTF_STAT", driver.stat, failure);
    Bind(library, "KTF_SETBP_EX", driver.setBpEx, failure);
    Bind(library, "KTF_CLEARBP_EX", driver.clearBpEx, failure);
    Bind(library, "KTF_GET_TARGET_PROPERTIES", driver.getTargetProperties, failure);
    Bind(library, "KTF_RESET_EX", driver.resetEx, failure);
    Bind(library, "KTF_NUM_HBP_TYPES", driver.numHbpTypes, failure);
    Bind(library, "KTF_GETERRSTR_EX2", driver.getErrStrEx2, failure);
    return driver;
}

// Loaded at the first call, once for the process.
const Driver& TheDriver()
{
    // The static is initialised once even if several threads make the first call together; the
    // others wait for it. The object is on the heap and never deleted, so calls made while the
    // process exits still find it. A failed load is kept as well and is not tried again.
    static const Driver& driver = *new Driver(LoadDriver());
    return driver;
}

// The driver's entry point called with the arguments, or the failure value
// when the driver could not be bound.
template <typename Function, typename Result, typename... Arguments>
Result Forward(Function Driver::*entry, Result failure, Arguments... arguments)
{
    // Only the chosen side of the conditional is evaluated, so a null pointer is not called after
    // a failed load. Arguments are passed by value, but pointers among them still lead to the
    // caller's own buffers, which stay untouched on failure.
    const Driver& driver = TheDriver();
    return driver.failure.empty() ? (driver.*entry)(arguments...) : failure;
}

// A type that is neither of the two passes through unchanged: 0 gives 0x1000, 255 gives 1, and 3
// stays 3.
uint32_t Flags(uint32_t type)
{
    return type == kSoftwareType ? kThumbFlag : type == kHardwareType ? kHardwareFlag : type;
}

// A null buffer or a capacity of 0 writes nothing; without the second test, capacity - 1 would
// wrap to a huge length. strncpy adds no terminator when it cuts the text, so the last byte is set
// by hand: "razorodi_emu" with a capacity of 6 becomes "razor". A null text becomes an empty one.
void CopyText(const char* text, char* buffer, uint32_t capacity)
{
    if (buffer != nullptr && capacity > 0) {
        std::strncpy(buffer, text != nullptr ? text : "", capacity - 1);
        buffer[capacity - 1] = '\0';
    }
}

}  // namespace

// The parent and the out pointer go straight to razorodi_emu, so the handle the agent receives is
// that driver's own. Nothing is wrapped or recorded here, and this is why the other entry points
// can pass the handle on as it comes.
QX_EXPORT_C int32_t KTF_INIT_EX(Ktf::Handle parent, const char* emulator, uint32_t port, const char* boardPath,
                                uint32_t a, uint32_t b, uint32_t c, void* record, Ktf::Handle* out)
{
    return Forward(&Driver::initEx, -1, parent, emulator, port, boardPath, a, b, c, record, out);
}

QX_EXPORT_C int32_t KTF_QUIT(Ktf::Handle handle)
{
    return Forward(&Driver::quit, -1, handle);
}

QX_EXPORT_C int32_t KTF_CONNECT(Ktf::Handle handle)
{
    return Forward(&Driver::connect, -1, handle);
}

QX_EXPORT_C int32_t KTF_DISCONNECT(Ktf::Handle handle)
{
    return Forward(&Driver::disconnect, -1, handle);
}

// The failure value is 0u and not -1, unsigned like the result.
QX_EXPORT_C uint32_t KTF_GET_PROC_ID(Ktf::Handle handle)
{
    return Forward(&Driver::getProcId, 0u, handle);
}

QX_EXPORT_C int32_t KTF_READMEM_BLK(Ktf::Handle handle, uint32_t address, uint32_t page, uint32_t count, uint32_t a,
                                    uint32_t b, uint32_t c, uint32_t d, uint32_t* elements)
{
    return Forward(&Driver::readMemBlk, -1, handle, address, page, count, a, b, c, d, elements);
}

QX_EXPORT_C int32_t KTF_WRITEMEM_BLK(Ktf::Handle handle, uint32_t address, uint32_t page, uint32_t count, uint32_t a,
                                     uint32_t b, uint32_t c, uint32_t d, const uint32_t* elements)
{
    return Forward(&Driver::writeMemBlk, -1, handle, address, page, count, a, b, c, d, elements);
}

QX_EXPORT_C int32_t KTF_READREG(Ktf::Handle handle, uint32_t id, uint32_t* value)
{
    return Forward(&Driver::readReg, -1, handle, id, value);
}

QX_EXPORT_C int32_t KTF_WRITEREG(Ktf::Handle handle, uint32_t id, const uint32_t* value)
{
    return Forward(&Driver::writeReg, -1, handle, id, value);
}

QX_EXPORT_C int32_t KTF_HALT(Ktf::Handle handle, uint32_t flags)
{
    return Forward(&Driver::halt, -1, handle, flags);
}

QX_EXPORT_C int32_t KTF_STEP(Ktf::Handle handle, uint32_t flags)
{
    return Forward(&Driver::step, -1, handle, flags);
}

QX_EXPORT_C int32_t KTF_RUN_EX(Ktf::Handle handle, uint32_t flags, const uint32_t* record)
{
    return Forward(&Driver::runEx, -1, handle, flags, record);
}

// The result is itself a status code, so an unbound driver answers with the code 5 here and not
// with -1.
QX_EXPORT_C int32_t KTF_STAT(Ktf::Handle handle)
{
    return Forward(&Driver::stat, 5, handle);
}

QX_EXPORT_C int32_t KTF_SETBP_EX(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t count, uint32_t access)
{
    return Forward(&Driver::setBpEx, -1, handle, address, Flags(type), count, access);
}

// The type goes through the same Flags as in KTF_SETBP_EX, so a breakpoint is cleared with the
// flags it was set with.
QX_EXPORT_C int32_t KTF_CLEARBP_EX(Ktf::Handle handle, uint32_t address, uint32_t type, uint32_t count,
                                   uint32_t access)
{
    return Forward(&Driver::clearBpEx, -1, handle, address, Flags(type), count, access);
}

QX_EXPORT_C int32_t KTF_GET_TARGET_PROPERTIES(Ktf::Handle handle, uint32_t which)
{
    return Forward(&Driver::getTargetProperties, 0, handle, which);
}

QX_EXPORT_C int32_t KTF_RESET_EX(Ktf::Handle handle, uint32_t resetIndex)
{
    return Forward(&Driver::resetEx, -1, handle, resetIndex);
}

// An unbound driver counts as one with no kinds of hardware breakpoint, not as an error.
QX_EXPORT_C int32_t KTF_NUM_HBP_TYPES(Ktf::Handle handle)
{
    return Forward(&Driver::numHbpTypes, 0, handle);
}

// Answered from the constants alone: the handle is ignored and the driver is not loaded for it. An
// index of 0 gives 0x0F, 1 gives 0, and any other gives 1.
QX_EXPORT_C uint32_t KTF_GET_EXT_CAPABILITIES(Ktf::Handle, uint32_t which)
{
    return which == 0 ? kGeneralCapabilities : which == 1 ? kSimulationCapabilities : kEmulationCapabilities;
}

// The result is 0 on every path, so the caller has to judge by the text and the code. The five
// unnamed out pointers are not written.
QX_EXPORT_C int32_t KTF_GETERRSTR_EX3(Ktf::Handle handle, uint32_t* word1, uint32_t* code, uint32_t*, uint32_t*,
                                      uint32_t*, uint32_t*, uint32_t*, char* name, uint32_t nameBytes, char* text,
                                      uint32_t textBytes)
{
    const Driver& driver = TheDriver();
    uint32_t flags = 0;
    // After a failed load the driver is not asked; its reason is the text, flags stays 0 and the
    // handle does not matter. This is how the agent learns why the other calls fail.
    const char* pending = driver.failure.empty() ? driver.getErrStrEx2(handle, &flags) : driver.failure.c_str();
    if (word1 != nullptr) {
        *word1 = 0;
    }
    if (code != nullptr) {
        *code = flags;
    }
    // The name is fixed, so it is given even when razorodi_emu itself could not be loaded.
    CopyText("razorodi_emu", name, nameBytes);
    CopyText(pending, text, textBytes);
    return 0;
}
