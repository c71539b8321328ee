#include "xml_options_handler.h"

#include <xercesc/sax/AttributeList.hpp>

#include <cstdio>
#include <string_view>

#include "lumenToolsError.h"
#include "uLogManager.h"
#include "xml_support.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using QX_KEL::XmlChToString;

constexpr const char* kComponent = "SerlineRcvr_XmlOptions";
constexpr const char* kReceiverName = "SWO Trace";

bool Is(const XMLCh* name, std::u16string_view element)
{
    return name != nullptr && std::u16string_view(name) == element;
}

// Ends the parse: the reader reports every such file alike.
[[noreturn]] void Abort(const std::string& text)
{
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsError::Error);
}

}  // namespace

void XMLOptionsHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attributes)
{
    text_.clear();
    if (Is(name, u"VERSION")) {
        inVersion_ = true;
        versionSeen_ = true;
        if (attributes.getLength() == 0) {
            Abort("VERSION tag in xml file is missing version and copyright attributes.");
        }
        for (XMLSize_t index = 0; index < attributes.getLength(); ++index) {
            if (!Is(attributes.getName(index), u"version")) {
                continue;
            }
            const std::string value = XmlChToString(attributes.getValue(index));
            if (std::sscanf(value.c_str(), "%u.%u.%u.%u", &version_[0], &version_[1], &version_[2], &version_[3]) !=
                4) {
                Abort("Invalid version attribute in VERSION tag of xml file: '" + value +
                      "'.\nVersion attribute format should be <Major>.<Minor>.<BugFix>.<Patch>"
                      "'\nWhere Major, Minor, BugFix and Patch are unsigned decimal values.");
            }
        }
        return;
    }
    if (Is(name, u"RCVRNAME")) {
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
    if (inRcvrName_ || currentId_ < eSWO_NONE) {
        text_ += XmlChToString(chars, length);
    }
}

void XMLOptionsHandler::endElement(const XMLCh* const name)
{
    if (Is(name, u"VERSION")) {
        inVersion_ = false;
        return;
    }
    if (Is(name, u"RCVRNAME")) {
        inRcvrName_ = false;
        // An element without text passes.
        if (!text_.empty() && text_ != kReceiverName) {
            Abort("Invalid RCVRNAME tag value in xml file: '" + text_ + "'.");
        }
        text_.clear();
        return;
    }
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
