// Collects the option records of a serial-wire options file while it is
// parsed (serline_channel_options.h describes the file).
#pragma once

#include <xercesc/sax/HandlerBase.hpp>

#include <string>

#include "serline_channel_options.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

// A callback that finds the file wrong throws lumenToolsError, which ends
// the parse. Warnings and recoverable errors are only counted by the parser;
// a fatal error ends the parse with the library's exception.
class XMLOptionsHandler : public xercesc::HandlerBase {
public:
    XMLOptionsHandler() = default;

    virtual void ResetCurrent() { currentId_ = eSWO_NONE; }
    virtual ChannelOptionsList GetChannelOptions() const { return collected_; }
    // Reorders the records by id (0 to 7), repeats in file order; drops
    // records of any other id.
    virtual void SortOptions();

    bool SawVersionAndReceiverName() const { return versionSeen_ && rcvrNameSeen_; }

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const name) override;

private:
    uint32_t currentId_ = eSWO_NONE;
    ChannelOptionsList collected_;
    // The text of the current element, joined from the pieces the parser
    // delivers; applied when the element ends.
    std::string text_;
    bool inRcvrName_ = false;
    bool inVersion_ = false;
    unsigned version_[4] = {0, 0, 0, 0};
    bool versionSeen_ = false;
    bool rcvrNameSeen_ = false;
};

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
