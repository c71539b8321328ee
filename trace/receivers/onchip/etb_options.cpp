/*
 * Turns an XML option file into a list of channel option records and writes such a list back. On
 * loading, SAX callbacks look each element name up in the option table, gather the element's text
 * and append a record built from the table row when the element ends; the finished list is then
 * sorted by id. Saving writes just the keys and values, so names, choices and flags come from the
 * table again at the next load. An empty path bypasses the parser and gives the table's defaults.
 */
#include "etb_options.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>
#include <optional>
#include <string_view>

#include "lumenToolsError.h"
#include "onchip_log.h"
#include "uFile.h"
#include "xml_support.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The row order is the order of the default list and differs from the id order: id 18
// (MEMETB_ADDRESS) sits in row 3 and id 3 in row 5, so an id must not be used as an index. The
// order inside the choices matters too: "1,0" makes an option default to 1, "0,1" to 0. Keys are
// written as XML element names by Save and must be valid as such.
const OptionDescriptor kOptionTable[kOptionTableRows] = {
    {eETB_ETBTYPE, 0, eETB_NONE, "ETBTYPE", "ETB Type", "ETB Selection", "Auto,Remote-Memory", 0, kControlList, 1,
     1, 1},
    {eETB_ENABLETARGETSYNCHRONIZATION, 0, eETB_NONE, "ENABLETARGETSYNCHRONIZATION",
     "Synchronize trace with target execution", "Sample Configuration", "1,0", 0, kControlTwoState, 0, 0, 0},
    {eETB_CIRCULARBUFFER, 0, eETB_NONE, "CIRCULARBUFFER", "Trace Buffer Type", "Sample Configuration",
     "Circular buffer,Stop on buffer full", 0, kControlTwoChoices, 1, 1, 0},
    {eETB_MEMETB_ADDRESS, 0, eETB_NONE, "MEMETB_ADDRESS", "Buffer Address / IP Address", "Sample Configuration",
     "auto or hex address or x.x.x.x", 0, kControlFreeText, 1, 1, 0},
    {eETB_MEMETB_SIZE, 0, eETB_NONE, "MEMETB_SIZE", "Buffer Size / Core Id", "Sample Configuration",
     "auto or buffer size or CPU id", 0, kControlFreeText, 1, 1, 0},
    {eETB_DSP_STALLCPU, 1, eETB_NONE, "DSP_STALLCPU", "Stall CPU", "Options to Minimize Trace Data Loss", "0,1", 1,
     kControlTwoState, 0, 1, 0},
    {eETB_DSP_DBGMHPISTALLS, 1, eETB_DSP_STALLCPU, "DSP_DBGMHPISTALLS",
     "Stall during code protected by DBGM and HPI service", "Options to Minimize Trace Data Loss", "0,1", 1,
     kControlTwoState, 0, 1, 0},
    {eETB_DSP_ENABLEPC, 0, eETB_NONE, "DSP_ENABLEPC", "Program flow", "Global Data Stream Enables", "1,0", 1,
     kControlTwoState, 0, 1, 0},
    {eETB_DSP_ENABLEREAD, 0, eETB_NONE, "DSP_ENABLEREAD", "Memory reads", "Global Data Stream Enables", "1,0", 1,
     kControlTwoState, 0, 1, 0},
    {eETB_DSP_ENABLETIME, 0, eETB_NONE, "DSP_ENABLETIME", "Timing", "Global Data Stream Enables", "1,0", 1,
     kControlTwoState, 0, 1, 0},
    {eETB_DSP_ENABLEWRITE, 0, eETB_NONE, "DSP_ENABLEWRITE", "Memory writes", "Global Data Stream Enables", "1,0", 1,
     kControlTwoState, 0, 1, 0},
    {eETB_DSP_TRACERTI, 1, eETB_NONE, "DSP_TRACERTI", "Trace Real Time Interrupts",
     "Trace Collection Options During Emulation Halts", "0,1", 1, kControlTwoState, 0, 1, 0},
    {eETB_DSP_TRACEEMUHALTS, 1, eETB_NONE, "DSP_TRACEEMUHALTS", "Trace time of Emulation halts",
     "Trace Collection Options During Emulation Halts", "0,1", 1, kControlTwoState, 0, 1, 0},
    {eETB_DSP_EXPORTFRAMESIZE, 0, eETB_NONE, "DSP_EXPORTFRAMESIZE", "Export frame size", "Data Export Options",
     "Low,High", 1, kControlList, 0, 1, 1},
    {eETB_ARM_TRACECOLLECTION, 0, eETB_NONE, "ARM_TRACECOLLECTION", "Trace collection wrt Trigger",
     "Trigger Position", "Before,After,About", 1, kControlList, 1, 0, 1},
    {eETB_ARM_STALLCPU, 0, eETB_NONE, "ARM_STALLCPU", "Stall CPU", "Tracing Options", "0,1", 1, kControlTwoState, 1,
     0, 0},
    {eETB_ARM_MONITORCPRT, 0, eETB_NONE, "ARM_MONITORCPRT", "Monitor CPRT", "Tracing Options", "0,1", 1,
     kControlTwoState, 1, 0, 0},
    {eETB_ARM_NODATATRACEONFIFOFULL, 0, eETB_NONE, "ARM_NODATATRACEONFIFOFULL", "Suppress Data Trace on FIFO Full",
     "Tracing Options", "0,1", 1, kControlTwoState, 1, 0, 0},
    {eETB_ARM_CYCLEACCURATETRACE, 0, eETB_NONE, "ARM_CYCLEACCURATETRACE", "Cycle Accurate Tracing",
     "Tracing Options", "1,0", 1, kControlTwoState, 1, 0, 0},
    {eETB_ARM_EXPORTFRAMESIZE, 0, eETB_NONE, "ARM_EXPORTFRAMESIZE", "Trace export frame size",
     "Trace Export Options", "Low,High", 1, kControlList, 1, 0, 1},
    {eETB_NONE, 0, eETB_NONE, "", "", "", "", 0, kControlEndOfTable, 0, 0, 0},
};

namespace {

using Lumen::lumenToolsError;
using QX_KEL::uLogger;
using QX_KEL::IsElement;
using QX_KEL::XmlChToString;
using QX_KEL::XmlEscaped;

constexpr const char* kReceiverName = "ETB";
constexpr const char* kCopyright = "Copyright QX trace";
constexpr const char* kMissingTagsText =
    "RCVRNAME xml tag not found in this xml file.\n"
    "If this file was created with Trace V1.0, then please recreate\n"
    "the file using Trace V1.1 software by setting the same options\n"
    "and saving to the same file name.\n"
    "It is also possible this file is corrupted. Saving the file again\n"
    "as desribed above will resolve this problem.";


// Does not return, so callers need no return statement after it. The severity only labels the
// exception: a Warning is thrown just as an Error is.
[[noreturn]] void Fail(const std::string& text, lumenToolsError::Severity_Type severity = lumenToolsError::Error)
{
    throw lumenToolsError(text, severity);
}

// Spaces are kept and a text without a comma comes back as one entry, as with the hints of the
// free-text rows. An empty text gives an empty list.
std::vector<std::string> SplitChoices(const char* choices)
{
    std::vector<std::string> split;
    std::string_view rest(choices);
    while (!rest.empty()) {
        const std::string_view::size_type comma = rest.find(',');
        // For "Low,High" the comma is at 3, so "Low" is stored and "High" remains. The next search
        // finds no comma, substr then takes the whole rest, and the emptied view ends the loop.
        split.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return split;
}

// A record with the fields of the row and the value.
ChannelOption FromRow(const OptionDescriptor& row, std::string value)
{
    ChannelOption option;
    option.id = static_cast<int>(row.id);
    option.parentId = static_cast<int>(row.parentId);
    option.key = row.key;
    option.displayName = row.displayName;
    option.choices = SplitChoices(row.choices);
    option.arm = row.arm;
    option.dsp = row.dsp;
    option.controlKind = static_cast<int>(row.controlKind);
    option.advanced = row.advanced;
    option.list = row.list;
    option.stallOrHalt = row.stallOrHalt;
    option.value = std::move(value);
    option.group = row.group;
    return option;
}

// The Xerces platform for the life of the object; a failed start is the
// reader's error.
class XmlPlatform {
public:
    XmlPlatform()
    {
        try {
            // The session is started here rather than as a plain member so that its exception
            // arises inside the try block and can be turned into a lumenToolsError.
            session_.emplace();
        } catch (const xercesc::XMLException& exception) {
            Fail("Error during XML initialization! Message:\n" + XmlChToString(exception.getMessage()));
        }
    }

private:
    std::optional<QX_KEL::XercesSession> session_;
};

}  // namespace

// The comparison is case-sensitive: "etbtype" gives eETB_NONE, and the reader then ignores that
// element like any unknown one.
uint32_t ChannelOptionsHandler::OptionIdFromKey(const std::string& key)
{
    for (const OptionDescriptor& row : kOptionTable) {
        if (row.id != eETB_NONE && key == row.key) {
            return row.id;
        }
    }
    return eETB_NONE;
}

// Needed because the row order is not the id order. Asking for eETB_NONE finds the end row, 20, so
// a caller that wants a real option has to exclude that id first.
int ChannelOptionsHandler::FindOptionIndex(uint32_t id)
{
    for (int index = 0; index < kOptionTableRows; ++index) {
        if (kOptionTable[index].id == id) {
            return index;
        }
    }
    return -1;
}

ChannelOptionList ChannelOptionsHandler::BuildDefaultOptions()
{
    // Built on the first call and kept; later calls return a copy, so a caller may change its
    // values without altering the defaults.
    if (defaults_.empty()) {
        for (const OptionDescriptor& row : kOptionTable) {
            if (row.id != eETB_NONE) {
                // front() needs at least one choice in the row. The end row has none and is
                // skipped by the id test; a new row with empty choices would break this.
                defaults_.push_back(FromRow(row, SplitChoices(row.choices).front()));
            }
        }
    }
    return defaults_;
}

ChannelOptionList ChannelOptionsHandler::Load(const std::string& path)
{
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: loading options from %s.", path.c_str());
    if (path.empty()) {
        return BuildDefaultOptions();
    }
    // Declared outside the block because the parser keeps pointers to it and its records are read
    // after the parser and the platform are gone.
    XMLOptionsHandler handler;
    {
        // Must come before the parser: locals are destroyed in reverse order, so the parser is
        // deleted while Xerces is still running.
        XmlPlatform platform;
        auto parser = std::make_unique<xercesc::SAXParser>();
        // The file stands alone: no external DTD, schema or entity is read.
        parser->setLoadExternalDTD(false);
        parser->setDisableDefaultEntityResolution(true);
        parser->setDoSchema(false);
        // One object serves as document handler, error handler and entity resolver, so the
        // callbacks share its state.
        parser->setDocumentHandler(&handler);
        parser->setErrorHandler(&handler);
        parser->setEntityResolver(&handler);
        try {
            parser->parse(path.c_str());
        } catch (const xercesc::XMLException& exception) {
            Fail("\nError during parsing: \n" + XmlChToString(exception.getMessage()) + "\n");
        } catch (const Lumen::lumenToolsErrorIF&) {
            // Errors thrown by the handler's own callbacks, such as a wrong receiver name, pass
            // through with their text. Without this clause the catch-all below would replace it.
            throw;
        } catch (...) {
            // Malformed XML ends here: the inherited fatalError throws a SAXParseException, which
            // is not an XMLException.
            Fail("Undefined exception occurred while parsing emulation setup file");
        }
        // The inherited error callback lets recoverable errors pass, so parsing runs to the end
        // and the count is the only trace of them. The file is still refused.
        if (parser->getErrorCount() != 0) {
            Fail("Recoverable errors were detected while parsing " + path, lumenToolsError::Warning);
        }
    }
    // Both elements must have occurred somewhere in the file, in either order. An empty RCVRNAME
    // counts as seen.
    if (!handler.SawVersionAndReceiverName()) {
        Fail(kMissingTagsText);
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: returning parsed otions.");
    handler.SortOptions();
    return handler.GetChannelOptions();
}

// Both arguments are checked before the file is opened, because mode "w" empties an existing file.
void ChannelOptionsHandler::Save(const ChannelOptionList& options, const std::string& path)
{
    if (options.empty()) {
        Fail("Invalid options to save.");
    }
    if (path.empty()) {
        Fail("No XML file specified to save options.");
    }
    QX_KEL::uFile file;
    if (!file.Open(path.c_str(), "w")) {
        Fail("Cannot open file for writing.");
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- This file defines how ETB Trace Control is available for a given configuration. -->\n"
                       "<CHANNEL-SETUP>\n";
    text += std::string("\t<VERSION version=\"1.1.0.0\" Copyright=\"") + kCopyright + "\"></VERSION>\n";
    text += std::string("\t<RCVRNAME>") + kReceiverName + "</RCVRNAME>\n";
    for (const ChannelOption& option : options) {
        // Only the value is escaped; the key goes out as it stands. Records keep the caller's
        // order, since a later load sorts them anyway.
        text += "\t<" + option.key + ">" + XmlEscaped(option.value) + "</" + option.key + ">\n";
    }
    text += "</CHANNEL-SETUP>\n";
    const bool written = file.Write(text.data(), text.size()) == text.size();
    // Close is called first so that the file is closed even after a short write, and a failure on
    // closing is reported as well.
    if (!file.Close() || !written) {
        Fail("Cannot write the options file.");
    }
}

xercesc::InputSource* XMLOptionsHandler::resolveEntity(const XMLCh* const, const XMLCh* const)
{
    // An empty source in place of whatever the entity names.
    static const XMLByte kNothing[] = {0};
    // The parser takes ownership of the returned source, but the source does not own the bytes, so
    // these are static. The length 0 is what makes the entity empty; the single byte is there
    // because an array needs an element.
    return new xercesc::MemBufInputSource(kNothing, 0, "nothing");
}

void XMLOptionsHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attributes)
{
    // Drops what was gathered before this tag, so an element starts with empty text.
    text_.clear();
    if (IsElement(name, u"VERSION")) {
        inVersion_ = true;
        versionSeen_ = true;
        // The result is an error text; an empty one means the version was accepted.
        const std::string error = QX_KEL::ReadOptionsFileVersion(attributes, version_);
        if (!error.empty()) {
            Fail(error);
        }
        return;
    }
    if (IsElement(name, u"RCVRNAME")) {
        inReceiverName_ = true;
        receiverNameSeen_ = true;
        return;
    }
    // Options must not be nested. An inner element replaces this id and its end resets it, so the
    // outer option ends with eETB_NONE and gives no record. The root element is handled as an
    // unknown one.
    currentId_ = ChannelOptionsHandler::OptionIdFromKey(XmlChToString(name));
    current_ = ChannelOption();
}

void XMLOptionsHandler::characters(const XMLCh* const chars, const XMLSize_t length)
{
    // Text outside a known element, such as the line breaks between tags, is dropped because the
    // id is eETB_NONE there.
    if (inReceiverName_ || (!inVersion_ && currentId_ != eETB_NONE)) {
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
        inReceiverName_ = false;
        // An empty element passes.
        if (!text_.empty() && text_ != kReceiverName) {
            Fail("Invalid RCVRNAME tag value in xml file: '" + text_ + "'.");
        }
        text_.clear();
        return;
    }
    const int row = currentId_ != eETB_NONE ? ChannelOptionsHandler::FindOptionIndex(currentId_) : -1;
    if (row >= 0) {
        // All fields but the value come from the table. The text is taken as it stands and is not
        // compared with the row's choices.
        current_ = FromRow(kOptionTable[row], text_);
        LogOnchipRecord(1, QX_KEL::uLogger::kMessage, "ETB Receiver: adding option to list %s.",
                        current_.displayName.c_str());
        options_.push_back(current_);
    }
    text_.clear();
    // Without this reset, white space up to the next tag would still be gathered for the finished
    // option.
    ResetCurrentOption();
}

void XMLOptionsHandler::SortOptions()
{
    if (options_.empty()) {
        return;
    }
    ChannelOptionList sorted;
    // One pass over the list for each id keeps repeats in file order: ids 18, 0, 18 become 0, 18,
    // 18.
    for (int id = 0; id < static_cast<int>(eETB_NONE); ++id) {
        for (const ChannelOption& option : options_) {
            if (option.id == id) {
                sorted.push_back(option);
            }
        }
    }
    options_ = std::move(sorted);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
