#include "serline_channel_options.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <optional>
#include <string_view>

#include "find_probe_com_ports.h"
#include "lumenToolsError.h"
#include "uFile.h"
#include "uLogManager.h"
#include "xml_options_handler.h"
#include "xml_support.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using Lumen::lumenToolsError;
using QX_KEL::XmlChToString;

constexpr const char* kComponent = "SerlineRcvr_XmlOptions";
constexpr const char* kMissingTagsText =
    "RCVRNAME xml tag not found in this xml file.\n"
    "If this file was created with Trace V1.0, then please recreate\n"
    "the file using Trace V1.1 software by setting the same options\n"
    "and saving to the same file name.\n"
    "It is also possible this file is corrupted. Saving the file again\n"
    "as desribed above will resolve this problem.";

[[noreturn]] void Fail(const std::string& text, lumenToolsError::Severity_Type severity = lumenToolsError::Error)
{
    throw lumenToolsError(text, severity);
}

// The pieces between the commas, empty ones kept: "" gives one empty piece.
std::vector<std::string> SplitValues(std::string_view text)
{
    std::vector<std::string> pieces;
    for (;;) {
        const std::string_view::size_type comma = text.find(',');
        pieces.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

void ChannelOptions::InitFromRow(const SwoOptionRow& row)
{
    id = row.id;
    kindCode = row.kindCode;
    key = row.key;
    label = row.label;
    displayKind = row.displayKind;
    advanced = row.advanced;
    extraFlag1 = row.extraFlag1;
    extraFlag2 = row.extraFlag2;
    group = row.group;
    probeKind = row.probeKind;
    values = SplitValues(row.values);
    if (id == eSWO_TS_PRESCALAR) {
        value = values.size() > 1 ? values[1] : std::string();
        return;
    }
    if (id == eSWO_COMPORT && values.front().empty()) {
        values = FindProbeComPorts(probeKind);
        if (values.empty()) {
            values.emplace_back();
        }
    }
    value = values.front();
}

uint32_t OptionIdFromKey(const std::string& key)
{
    for (const SwoOptionRow& row : kSwoOptionRows) {
        if (row.id != eSWO_NONE && key == row.key) {
            return row.id;
        }
    }
    return eSWO_NONE;
}

int FindOptionRow(uint32_t id)
{
    for (int index = 0; index < kSwoOptionRowCount; ++index) {
        if (kSwoOptionRows[index].id == id) {
            return index;
        }
    }
    return -1;
}

void ChannelOptionsHandler::LoadDefaults()
{
    if (!defaults_.empty()) {
        return;
    }
    for (SwoOptionRow& row : SwoOptionTable) {
        if (row.id == eSWO_NONE) {
            break;
        }
        row.probeKind = probeKind_;
        defaults_.emplace_back(row);
    }
}

ChannelOptionsList ChannelOptionsHandler::GetOptions(const std::string& fileName, uint32_t probeKind)
{
    probeKind_ = probeKind;
    for (SwoOptionRow& row : SwoOptionTable) {
        row.probeKind = probeKind;
    }
    if (fileName.empty()) {
        LoadDefaults();
        return defaults_;
    }

    XMLOptionsHandler handler;
    {
        std::optional<QX_KEL::XercesSession> session;
        try {
            session.emplace();
        } catch (const xercesc::XMLException& exception) {
            Fail("error during XML initialization" + XmlChToString(exception.getMessage()));
        }
        xercesc::SAXParser parser;
        // The file stands alone: no external DTD or entity is ever read.
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setDocumentHandler(&handler);
        parser.setErrorHandler(&handler);
        try {
            parser.parse(fileName.c_str());
        } catch (const xercesc::XMLException& exception) {
            Fail("eerror during XML parsing" + XmlChToString(exception.getMessage()));
        } catch (...) {
            // A fatal error of the parser, and every file the callbacks
            // refuse.
            Fail("Undefined exception occurred while parsing emulation setup file");
        }
        if (parser.getErrorCount() != 0) {
            Fail("Recoverable errors were detected while parsing " + fileName, lumenToolsError::Warning);
        }
    }
    if (!handler.SawVersionAndReceiverName()) {
        Fail(kMissingTagsText);
    }
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "%s: returning parsed otions.", kComponent);
    handler.SortOptions();
    return handler.GetChannelOptions();
}

void ChannelOptionsHandler::SaveOptions(const ChannelOptionsList& options, const std::string& fileName)
{
    if (options.empty()) {
        Fail("Invalid options to save.");
    }
    if (fileName.empty()) {
        Fail("No XML file specified to save options.");
    }
    QX_KEL::uFile file;
    if (!file.Open(fileName.c_str(), "w")) {
        Fail("Cannot open file for writing.");
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- This file defines how SWO Trace Control is available for a given configuration. -->\n"
                       "<CHANNEL-SETUP>\n"
                       "\t<VERSION version=\"1.1.0.0\" Copyright=\"Serial-wire receiver options\"></VERSION>\n"
                       "\t<RCVRNAME>SWO Trace</RCVRNAME>\n";
    for (const ChannelOptions& option : options) {
        text += "\t<" + option.key + ">" + QX_KEL::XmlEscaped(option.value) + "</" + option.key + ">\n";
    }
    text += "</CHANNEL-SETUP>\n";
    const bool written = file.Write(text.data(), text.size()) == text.size();
    // A file cut short would read back as other options, or not at all.
    if (!file.Close() || !written) {
        Fail("Cannot write the options file.");
    }
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
