/*
 * Builds the list of trace receivers from trace_server_config.xml on the first request, using a
 * Xerces SAX parser that calls back into this same object. startElement, characters and endElement
 * gather one receiver at a time in entry_, and the end of its element passes it to AddRcvr, which
 * checks that its library file exists. The folder chosen at construction serves both the
 * configuration file and the receiver libraries. Parse failures are only logged; the caller gets
 * whatever was listed up to then.
 */
#include "receiver_database.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/dynamic_library.h"
#include "platform/filesystem.h"
#include "platform_log.h"
#include "uEnvironment.h"
#include "xml_support.h"

namespace EvxTrace {

namespace {

constexpr const char* kFileName = "trace_server_config.xml";
constexpr const char* kInitialize = "EvxTrace::ReceiverDatabase_t::initialize";
constexpr const char* kAddRcvr = "EvxTrace::ReceiverDatabase_t::AddRcvr";
constexpr const char* kEndElement = "EvxTrace::ReceiverDatabase_t::endElement";

enum ElementCode : int {
    kTrace = 0,
    kReceiverSetup = 1,
    kReceiver = 2,
    kDisplayName = 3,
    kReceiverLibrary = 4,
    kMulticore = 5,
    kTargetAdapterLibrary = 6,
    kControl = 7,
    kDisplay = 8,
    kTransmitterSetup = 9,
    kTransmitter = 10,
    kTransmitterLibrary = 11,
    kTransmitterName = 12,
    // Stands for an unknown element name and also for the state after an element has ended; text
    // arriving under it is dropped.
    kNoElement = 13,
};

// Element names in the order they are compared.
const struct {
    const char16_t* name;
    ElementCode code;
} kElements[] = {
    {u"TRACE", kTrace},
    {u"RCVR-SETUP", kReceiverSetup},
    {u"RCVR", kReceiver},
    {u"DISPLAY-NAME", kDisplayName},
    {u"RCVRDLL-NAME", kReceiverLibrary},
    {u"RCVR-MULTICORE", kMulticore},
    {u"XMTR-SETUP", kTransmitterSetup},
    {u"XMTR", kTransmitter},
    {u"XMTRDLL-NAME", kTransmitterLibrary},
    {u"CONTROL", kControl},
    {u"DISPLAY", kDisplay},
    {u"TADLL-NAME", kTargetAdapterLibrary},
    {u"XMTR-NAME", kTransmitterName},
};

// The texts logged for the elements whose content is only reported.
const struct {
    ElementCode code;
    // Used as the log format with the element's text as its single argument, so each row needs
    // exactly one %s.
    const char* format;
} kIgnoredTexts[] = {
    {kTargetAdapterLibrary, "Target adapter name %s (ignored)"},
    {kControl, "Control name %s (ignored)"},
    {kDisplay, "Client name %s (ignored)"},
    {kTransmitterLibrary, "Transmitter library %s (ignored)"},
    {kTransmitterName, "Transmitter name %s (ignored)"},
};

ElementCode CodeOf(const XMLCh* name)
{
    // A null name becomes an empty one, which matches no row. The comparison is exact, so "rcvr"
    // does not count as RCVR.
    const std::u16string_view element(name != nullptr ? name : u"");
    for (const auto& row : kElements) {
        if (element == row.name) {
            return row.code;
        }
    }
    return kNoElement;
}

using QX_KEL::XmlChToString;

// A library name is a bare file name: anything that would reach another
// folder is refused.
bool IsBareName(const std::string& name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "../a".
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

// A function of this module, whose file tells the module's folder.
void ModuleMarker() {}

}  // namespace

ReceiverDatabase_t::ReceiverDatabase_t() : folder_(Folder()), currentCode_(kNoElement) {}

ReceiverDatabase_t::~ReceiverDatabase_t() = default;

std::string ReceiverDatabase_t::Folder()
{
    // The library loader never searches the working folder, so neither does
    // the database when LUMEN_BIN is unset.
    std::string folder = QX_KEL::uEnvironment::GetVariable("LUMEN_BIN");
    if (folder.empty()) {
        // The marker's address lies inside this module, so the lookup gives this library's own
        // path and not that of the host program. Cutting at the last separator turns
        // "/opt/x/lib.so" into "/opt/x", where '/' is the separator.
        folder = Platform::ModulePathOf(reinterpret_cast<const void*>(&ModuleMarker));
        const std::string::size_type slash = folder.rfind(Platform::kPathSeparator);
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    return folder;
}

std::vector<ReceiverEntry_t> ReceiverDatabase_t::GetReceivers()
{
    if (!parsed_) {
        initialize();
    }
    return receivers_;
}

void ReceiverDatabase_t::initialize()
{
    // Set before any work, so a failed parse is not tried again: later calls return the list as
    // this one left it.
    parsed_ = true;
    std::string path = folder_;
    QX_KEL::uEnvironment::AppendPath(path, kFileName);

    // Declared outside the try blocks so that it outlives the parser, which must be destroyed
    // while the XML platform is still up. The optional lets a failing start be caught separately.
    std::optional<QX_KEL::XercesSession> session;
    try {
        session.emplace();
    } catch (const xercesc::XMLException& exception) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "Error during XML initialization: %s",
                     XmlChToString(exception.getMessage()).c_str());
        // Without the platform no parser can be made.
        return;
    }
    try {
        std::unique_ptr<xercesc::SAXParser> parser = std::make_unique<xercesc::SAXParser>();
        // The file stands alone: no external DTD or entity is ever fetched.
        parser->setLoadExternalDTD(false);
        parser->setDisableDefaultEntityResolution(true);
        // The callbacks run inside parse, on this thread, so receivers_ is complete when parse
        // returns. The parser does not own its handlers.
        parser->setDocumentHandler(this);
        parser->setErrorHandler(this);
        try {
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kInitialize, "Trace Server: parsing %s", path.c_str());
            parser->parse(path.c_str());
            const int errors = static_cast<int>(parser->getErrorCount());
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kInitialize, "Trace Server: parsed %s error %d", path.c_str(), errors);
            if (errors != 0) {
                PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "Recoverable errors were detected while parsing %s",
                             path.c_str());
            }
        } catch (const xercesc::XMLException& exception) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "\nError during parsing: \n%s\n",
                         XmlChToString(exception.getMessage()).c_str());
        } catch (...) {
            // A Xerces SAXException is not an XMLException, so one thrown during the parse ends up
            // here. Receivers listed before the exception stay listed.
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize,
                         "Couldn't locate configuration file <trace_server_config.xml>.Please check your installation.");
        }
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize,
                     "Couldn't locate configuration file <trace_server_config.xml>.Please check your installation.");
    }
}

void ReceiverDatabase_t::AddRcvr(const ReceiverEntry_t& entry)
{
    // This entry needs no library: it is listed without a file check and gets no libraryPath here.
    if (entry.displayName == "None") {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kAddRcvr, "None receiver will be added.");
        receivers_.push_back(entry);
        return;
    }
    // The entry is listed only when the very file a load would take exists.
    std::string path;
    // An empty or refused name leaves path empty, which the test below treats like a missing file.
    if (!entry.dllName.empty() && IsBareName(entry.dllName)) {
        path = folder_;
        QX_KEL::uEnvironment::AppendPath(path, Platform::LibraryFileName(entry.dllName).c_str());
    }
    if (!path.empty() && Platform::FileExists(path)) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kAddRcvr, "%s receiver library is available and will be added.",
                     path.c_str());
        receivers_.push_back(entry);
        // Set on the stored copy, since entry is const; it is the same path whose existence was
        // just checked.
        receivers_.back().libraryPath = path;
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kAddRcvr, "%s receiver library not available and won't be added.",
                     path.empty() ? entry.dllName.c_str() : path.c_str());
    }
}

void ReceiverDatabase_t::startElement(const XMLCh* const name, xercesc::AttributeList&)
{
    currentCode_ = CodeOf(name);
    text_.clear();
    if (currentCode_ == kReceiver) {
        // Each receiver starts afresh: nothing is inherited from the one before.
        entry_ = ReceiverEntry_t();
    }
}

void ReceiverDatabase_t::endElement(const XMLCh* const name)
{
    const ElementCode code = CodeOf(name);
    // Holds only for an element without children, because a child's end resets currentCode_. For a
    // RCVR holding a DISPLAY-NAME the code goes 2, then 3; the inner end finds 3 and stores the
    // name, then sets 13. The outer end compares 2 with 13 and skips the switch, which is why the
    // kReceiver test stands outside this block.
    if (code == currentCode_) {
        const char* text = text_.c_str();
        switch (code) {
        case kDisplayName:
            entry_.displayName = text_;
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kEndElement, "Receiver display name %s ", text);
            break;
        case kReceiverLibrary:
            entry_.dllName = text_;
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kEndElement, "Receiver library %s ", text);
            break;
        case kMulticore:
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kEndElement, "Receiver is multicore: %s ", text);
            // Just these three spellings count as true; "1", or "true" with blanks around it,
            // gives false.
            entry_.multicore = text_ == "true" || text_ == "True" || text_ == "TRUE";
            break;
        default:
            for (const auto& row : kIgnoredTexts) {
                if (row.code == code) {
                    PLATFORM_LOG(PLATFORM_LOG_COMMON, kEndElement, row.format, text);
                }
            }
            break;
        }
    }
    if (code == kReceiver) {
        AddRcvr(entry_);
    }
    currentCode_ = kNoElement;
    text_.clear();
}

void ReceiverDatabase_t::characters(const XMLCh* const chars, const XMLSize_t length)
{
    // The parser may deliver one element's text in several pieces, so they are appended;
    // startElement clears the text beforehand. The length is passed on because a piece need not
    // end in a null character.
    if (currentCode_ != kNoElement) {
        text_ += XmlChToString(chars, length);
    }
}

}  // namespace EvxTrace
