#include "razorodi_usb_binding.h"

#include <mutex>

#include "osal.h"

namespace TetherLib {

namespace {

struct UsbFunctions {
    decltype(&::InitializeRazorodiDevice) initialize = nullptr;
    decltype(&::InitializeRazorodiDeviceByIndex) initializeByIndex = nullptr;
    decltype(&::TerminateRazorodiDevice) terminate = nullptr;
    decltype(&::WriteRazorodiUSBPacket) writePacket = nullptr;
    decltype(&::ReadRazorodiUSBPacket) readPacket = nullptr;
    decltype(&::RazorodiEndpoint0Transfer) endpoint0Transfer = nullptr;
};

struct Binding {
    std::mutex lock;
    void* module = nullptr;
    int holds = 0;
    UsbFunctions functions;
};

Binding& TheBinding()
{
    static Binding& binding = *new Binding;
    return binding;
}

UsbFunctions Functions()
{
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> hold(binding.lock);
    return binding.functions;
}

template <typename Function>
bool Bind(void* module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(OSALDFnLoad(module, name));
    return function != nullptr;
}

}  // namespace

int32_t BindRazorodiUsb(int32_t* loaded)
{
    void* module = OSALDLoad("razorodi_usb.dll");
    if (loaded != nullptr) {
        *loaded = module != nullptr ? 1 : 0;
    }
    if (module == nullptr) {
        return 0;
    }
    UsbFunctions functions;
    // Every one is looked up, so that each missing one is reported.
    bool complete = Bind(module, "InitializeRazorodiDevice", functions.initialize);
    complete = Bind(module, "InitializeRazorodiDeviceByIndex", functions.initializeByIndex) && complete;
    complete = Bind(module, "TerminateRazorodiDevice", functions.terminate) && complete;
    complete = Bind(module, "WriteRazorodiUSBPacket", functions.writePacket) && complete;
    complete = Bind(module, "ReadRazorodiUSBPacket", functions.readPacket) && complete;
    complete = Bind(module, "RazorodiEndpoint0Transfer", functions.endpoint0Transfer) && complete;

    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> hold(binding.lock);
    binding.module = module;
    binding.functions = functions;
    ++binding.holds;
    return complete ? 1 : 0;
}

int32_t UnbindRazorodiUsb()
{
    void* module = nullptr;
    {
        Binding& binding = TheBinding();
        std::lock_guard<std::mutex> hold(binding.lock);
        if (binding.holds == 0) {
            return 0;
        }
        module = binding.module;
        if (--binding.holds == 0) {
            binding.module = nullptr;
            binding.functions = UsbFunctions{};
        }
    }
    OSALDFree(module);
    return 1;
}

RAZORODI_HANDLE UsbOpenByIndex(uint16_t vendorId, uint16_t productId, const char* interfaceGuid, uint32_t position,
                               uint32_t openMode, int32_t* opened)
{
    const auto initializeByIndex = Functions().initializeByIndex;
    if (initializeByIndex == nullptr) {
        if (opened != nullptr) {
            *opened = 0;
        }
        return nullptr;
    }
    return initializeByIndex(vendorId, productId, interfaceGuid, position, openMode, opened);
}

int32_t UsbTerminate(RAZORODI_HANDLE device)
{
    const auto terminate = Functions().terminate;
    return terminate != nullptr ? terminate(device) : 0;
}

int32_t UsbWritePacket(RAZORODI_HANDLE device, const uint8_t* bytes, uint32_t length, uint32_t* written)
{
    const auto writePacket = Functions().writePacket;
    if (writePacket == nullptr) {
        if (written != nullptr) {
            *written = 0;
        }
        return 0;
    }
    return writePacket(device, bytes, length, written);
}

int32_t UsbReadPacket(RAZORODI_HANDLE device, uint8_t* buffer, uint32_t capacity, uint32_t* received,
                      uint32_t timeoutMs, uint32_t flags)
{
    const auto readPacket = Functions().readPacket;
    if (readPacket == nullptr) {
        if (received != nullptr) {
            *received = 0;
        }
        return 55;
    }
    return readPacket(device, buffer, capacity, received, timeoutMs, flags);
}

int32_t UsbEndpoint0Transfer(RAZORODI_HANDLE device, uint8_t requestType, uint8_t request, uint16_t value,
                             uint16_t index, uint16_t length, uint8_t* buffer, uint32_t* transferred)
{
    const auto endpoint0Transfer = Functions().endpoint0Transfer;
    if (endpoint0Transfer == nullptr) {
        if (transferred != nullptr) {
            *transferred = 0;
        }
        return 0;
    }
    return endpoint0Transfer(device, requestType, request, value, index, length, buffer, transferred);
}

}  // namespace TetherLib
