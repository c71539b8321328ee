// What a channel driver of the high-speed receiver asks of the receiver that
// made it: the device identifier object, which answers the capture probe's
// name and port and the device-database entries of a CPU, and the process's
// capture front end. The receiver owns both; they outlive its drivers.
#pragma once

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {
class FrontEnd;
}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL

namespace Qx {
namespace Kel {
namespace Trace {

class CChipIdLookup;

namespace RivoRcvr {

class ReceiverAccess {
public:
    // Null when the receiver has none.
    virtual CChipIdLookup* GetChipIdLookup() = 0;
    virtual QX_KEL::RIVO::CLIENT::FrontEnd* GetFrontEnd() = 0;

protected:
    ~ReceiverAccess() = default;
};

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
