/*
 * Turns the parser's callbacks into option records: a start tag picks the option id, the text
 * callbacks gather the value, and the end tag fills a copy of the option's table row and appends
 * it to the list. VERSION and RCVRNAME elements are checked rather than collected, and a bad one
 * throws out of the callback. The records stay in file order until SortOptions regroups them by
 * id.
 */
#include "xml_options_handler.h"

#include <xercesc/sax/AttributeList.hpp>

#include "lumenToolsError.h"
#include "uLogManager.h"
#include "xml_support.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using QX_KEL::IsElement;
using QX_KEL::XmlChToString;

constexpr const char* kComponent = "SerlineRcvr_XmlOptions";
constexpr const char* kReceiverName = "SWO Trace";


// Ends the parse: the reader reports every such file alike.
[[noreturn]] void Abort(const std::string& text)
{
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsError::Error);
}

}  // namespace

void XMLOptionsHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attributes)
{
    text_.clear();
    if (IsElement(name, u"VERSION")) {
        inVersion_ = true;
        versionSeen_ = true;
        const std::string error = QX_KEL::ReadOptionsFileVersion(attributes, version_);
        if (!error.empty()) {
            Abort(error);
        }
        return;
    }
    if (IsElement(name, u"RCVRNAME")) {
        inRcvrName_ = true;
        rcvrNameSeen_ = true;
        return;
    }
    currentId_ = OptionIdFromKey(XmlChToString(name));
}

void XMLOptionsHandler::characters(const XMLCh* const chars, const XMLSize_t length)
{
    if (inVersion_) {
        return;
    }
    // Outside an option the id is eSWO_NONE, so the white space between elements is dropped here.
    if (inRcvrName_ || currentId_ < eSWO_NONE) {
        text_ += XmlChToString(chars, length);
    }
}

void XMLOptionsHandler::endElement(const XMLCh* const name)
{
    if (IsElement(name, u"VERSION")) {
        inVersion_ = false;
        return;
    }
    if (IsElement(name, u"RCVRNAME")) {
        // The match is exact: a space or line break around the name inside the element makes it
        // fail.
        inRcvrName_ = false;
        // An element without text passes.
        if (!text_.empty() && text_ != kReceiverName) {
            Abort("Invalid RCVRNAME tag value in xml file: '" + text_ + "'.");
        }
        text_.clear();
        return;
    }
    // An option's end tag resets the id, so the end tag of an element around it finds eSWO_NONE
    // and adds no second record.
    const int row = currentId_ < eSWO_NONE ? FindOptionRow(currentId_) : -1;
    if (row >= 0) {
        // Built from the row here, so that an element without text gives the
        // option's record with an empty value, and COMPORT lists the ports
        // found now.
        ChannelOptions option(SwoOptionTable[row]);
        option.value = text_;
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "%s: adding option to list %s.",
                                                  kComponent, option.label.c_str());
        collected_.push_back(std::move(option));
    }
    text_.clear();
    ResetCurrent();
}

void XMLOptionsHandler::SortOptions()
{
    // One pass over the list for each id keeps repeats in file order: ids 5, 2, 5 come out as 2,
    // 5, 5.
    ChannelOptionsList sorted;
    for (uint32_t id = 0; id < eSWO_NONE; ++id) {
        for (const ChannelOptions& option : collected_) {
            if (option.id == id) {
                sorted.push_back(option);
            }
        }
    }
    collected_ = std::move(sorted);
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
