// The sub-operation of the system cross-trigger (XTM) module: it enables the
// module, takes a free counter, timer or debug-signal router of the module's
// record (XTMResource) for an "XTM Function" job, programs it from the job
// tree, reads a counter back into the tree and gives the function back.
//
// The operations make one for each call (xtmOperationMaker, which is
// MakeXtmOperation of setup_services.h) and keep only
// the index XTMEnable answered between calls; what is taken lives in the
// module's record. Every register access is one 32-bit word through the
// owning server's host target at the database's "XTM Base Address" and its
// page, uncached, framed in the register log by "TXM Counter", "TXM Timer"
// or "TXM Router". A failed access writes the step's error record ("XTMOperation:
// Error n in EnableCounter() - Memory write failed"), closes the log and
// ends the call; the registers written before keep their values, and an
// enable that fails gives back what it took.
#pragma once

#include <cstdint>
#include <string>

#include "setup_services.h"
#include "sub_operation.h"

class XTMResource;

namespace TargetOperations {

class XTMOperation : public SubOperation, public IXtmOperation {
public:
    // The server's property database, base address and page, and its XTM
    // module's counts read once from the module; the job manager given
    // replaces the server's.
    XTMOperation(OperationServer* server, JobManagerInterface* jobManager);
    XTMOperation(const XTMOperation& other);

    IOperation* Clone() override;
    // From active, which the XTM never sets.
    bool IsEnabled(std::uint32_t moduleCode) override;
    // The register block's names, by the offset from the base address.
    std::string GetRegisterName(std::uint32_t address) override;

    // Enables the module (its function kind from bit 1, bit 0 set, bits
    // already set kept) and programs the chosen counter, timer or router:
    // its index, or -1 without a server, a job manager, a target or a free
    // one, on a failed access or for a tree without a function. The error
    // is left alone.
    std::int32_t XTMEnable(IProperty* root, std::string& error) override;
    // Stops the counter, timer or router of the kept index (0 to 31) and
    // gives it back; false for another index, without a server, a job
    // manager or a target, or on a failed access. The module stays enabled.
    bool XTMDisable(IProperty* root, std::string& error, std::int32_t& kept) override;
    // Counter index's value (a 64-bit counter: the upper word from index,
    // the lower from index + 1) into the tree's integer 0x80070010 and its
    // overflow bit into the boolean 0x80070011, where present; a failed read
    // stops, what was written stays.
    void UpdateCounterValue(IProperty* root, std::int32_t index) override;
    // The chosen function's property is flagged available while one of its
    // kind is free, unavailable otherwise; nothing without a job manager or
    // a chosen function.
    virtual void UpdateAvailability(IProperty* root);
    void MarkUnavailableFunctions(IProperty* root) override { UpdateAvailability(root); }

    // The first k of 0 to 3 whose 0x80080000 + k the tree holds; -1 for
    // none or without a job manager.
    std::int32_t GetFunctionKind(IProperty* root);

protected:
    ~XTMOperation() override = default;

private:
    std::int32_t EnableCounter(IProperty* root);
    std::int32_t EnableTimer(IProperty* root);
    std::int32_t EnableRouter(IProperty* root);
    bool DisableCounter(IProperty* root);
    bool DisableTimer(IProperty* root);
    bool DisableRouter(IProperty* root);

    // The owning server's module record; null without a server.
    XTMResource* Resource() const;
    bool Holds(IProperty* root, std::uint32_t id);
    std::uint32_t Width(IProperty* root);
    // The event number of the tree's "Event Type"; none without one.
    bool EventNumber(IProperty* root, std::uint32_t& event);
    // One 32-bit register of the block; false when the access failed.
    bool Read(std::uint32_t offset, std::uint32_t& value);
    bool Write(std::uint32_t offset, std::uint32_t value);

    // The counter, timer or router this call works on; -1 for none.
    std::int32_t counterIndex_ = 0;
};

}  // namespace TargetOperations
