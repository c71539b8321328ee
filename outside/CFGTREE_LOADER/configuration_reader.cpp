#include "configuration_reader.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <vector>

#include "EmuTgtLinkModels.h"

namespace CfgTree {

namespace {

using xercesc::AttributeList;

std::string ToUtf8(const XMLCh* text)
{
    if (text == nullptr) {
        return std::string();
    }
    xercesc::TranscodeToStr utf8(text, "UTF-8");
    return reinterpret_cast<const char*>(utf8.str());
}

// Where each element may stand and which attributes it takes.
struct ElementRule {
    const char* name;
    const char* parent;  // null for the root
    std::initializer_list<const char*> required;
    std::initializer_list<const char*> optional;
};

const ElementRule kElementRules[] = {
    {"configuration", nullptr, {}, {}},
    {"fault", "configuration", {"call"}, {"board", "message", "after", "count"}},
    {"board", "configuration", {"name"}, {"datafile", "soc"}},
    {"probe", "board", {"section", "name", "value"}, {}},
    {"processor", "board", {"name", "id"}, {"parent", "datafile"}},
    {"property", "board", {"name", "value"}, {}},
    {"property", "processor", {"name", "value"}, {}},
};

const char* const kProbeSections[] = {"scanlib", "brdk", "dot7", "swd"};

class ConfigurationHandler : public xercesc::HandlerBase {
public:
    explicit ConfigurationHandler(Configuration& configuration) : configuration_(configuration) {}

    void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

    void startElement(const XMLCh* const name, AttributeList& attributes) override
    {
        const std::string element = ToUtf8(name);
        CheckRule(element, attributes);
        open_.push_back(element);
        if (element == "fault") {
            Fault fault;
            fault.call = Attribute(attributes, "call");
            fault.board = Attribute(attributes, "board");
            fault.message = Attribute(attributes, "message");
            if (fault.message.empty()) {
                fault.message = "injected failure of " + fault.call;
            }
            fault.after = ParseInteger(attributes, "after", 0, 0, std::numeric_limits<int32_t>::max());
            fault.count = ParseInteger(attributes, "count", -1, -1, std::numeric_limits<int32_t>::max());
            configuration_.faults.push_back(fault);
        } else if (element == "board") {
            Board board;
            board.name = Attribute(attributes, "name");
            board.dataFile = Attribute(attributes, "datafile");
            board.soc = Attribute(attributes, "soc");
            if (!board.soc.empty() && EmuTgtLinkTesting::FindSocProcessor(board.soc.c_str(), nullptr) < 0) {
                Fail("board \"" + board.name + "\" names an unknown SoC \"" + board.soc + "\"");
            }
            configuration_.boards.push_back(board);
        } else if (element == "probe") {
            AddProbeSetting(attributes);
        } else if (element == "processor") {
            Processor processor;
            processor.name = Attribute(attributes, "name");
            processor.id = static_cast<uint32_t>(ParseInteger32(attributes, "id"));
            processor.parentName = Attribute(attributes, "parent");
            processor.dataFile = Attribute(attributes, "datafile");
            CheckSocProcessor(configuration_.boards.back(), processor);
            configuration_.boards.back().processors.push_back(processor);
        } else if (element == "property") {
            auto& properties = open_[open_.size() - 2] == "processor"
                                   ? configuration_.boards.back().processors.back().properties
                                   : configuration_.boards.back().properties;
            properties[Attribute(attributes, "name")] = static_cast<uint32_t>(ParseInteger32(attributes, "value"));
        }
    }

    void endElement(const XMLCh* const) override
    {
        if (open_.back() == "board") {
            LinkProcessors(configuration_.boards.back());
        }
        open_.pop_back();
    }

    [[noreturn]] void Fail(const std::string& message) const
    {
        std::string where = "line " + std::to_string(locator_ != nullptr ? locator_->getLineNumber() : 0);
        throw std::runtime_error(where + ": " + message);
    }

private:
    void CheckRule(const std::string& element, AttributeList& attributes) const
    {
        const char* parent = open_.empty() ? nullptr : open_.back().c_str();
        for (const ElementRule& rule : kElementRules) {
            if (element != rule.name || (parent == nullptr) != (rule.parent == nullptr) ||
                (parent != nullptr && std::string(parent) != rule.parent)) {
                continue;
            }
            for (const char* required : rule.required) {
                if (attributes.getValue(required) == nullptr) {
                    Fail("<" + element + "> needs the attribute \"" + required + "\"");
                }
            }
            for (XMLSize_t index = 0; index < attributes.getLength(); ++index) {
                const std::string attribute = ToUtf8(attributes.getName(index));
                bool known = false;
                for (const auto& names : {rule.required, rule.optional}) {
                    for (const char* name : names) {
                        known = known || attribute == name;
                    }
                }
                if (!known) {
                    Fail("<" + element + "> has an unknown attribute \"" + attribute + "\"");
                }
            }
            return;
        }
        Fail("<" + element + "> is not expected " + (parent == nullptr ? std::string("as the root")
                                                                        : "inside <" + std::string(parent) + ">"));
    }

    static std::string Attribute(AttributeList& attributes, const char* name)
    {
        return ToUtf8(attributes.getValue(name));
    }

    long long ParseInteger(AttributeList& attributes, const char* name, long long absent, long long minimum,
                           long long maximum) const
    {
        const XMLCh* value = attributes.getValue(name);
        if (value == nullptr) {
            return absent;
        }
        const std::string text = ToUtf8(value);
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(text.c_str(), &end, text.rfind("0x", 0) == 0 ? 16 : 10);
        if (text.empty() || *end != '\0' || errno != 0 || number < minimum || number > maximum) {
            Fail("\"" + std::string(name) + "\" is not an integer from " + std::to_string(minimum) + " to " +
                 std::to_string(maximum) + ": \"" + text + "\"");
        }
        return number;
    }

    long long ParseInteger32(AttributeList& attributes, const char* name) const
    {
        return ParseInteger(attributes, name, 0, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<uint32_t>::max());
    }

    // A processor of a board that names its SoC is one of the SoC's, with
    // its family and subfamily (the bits below them may differ).
    void CheckSocProcessor(const Board& board, const Processor& processor) const
    {
        if (board.soc.empty()) {
            return;
        }
        uint32_t socId = 0;
        if (EmuTgtLinkTesting::FindSocProcessor(board.soc.c_str(), processor.name.c_str(), &socId) != 1) {
            Fail("processor \"" + processor.name + "\" of board \"" + board.name + "\" is not a processor of " +
                 board.soc);
        }
        constexpr uint32_t kFamilyAndSubfamily = 0xFFFFFC00;
        if ((processor.id & kFamilyAndSubfamily) != (socId & kFamilyAndSubfamily)) {
            Fail("processor \"" + processor.name + "\" of board \"" + board.name + "\" has the id " +
                 Hex(processor.id) + ", but " + board.soc + "'s " + processor.name + " is " + Hex(socId));
        }
    }

    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X", value);
        return text;
    }

    void AddProbeSetting(AttributeList& attributes) const
    {
        ProbeSetting setting{Attribute(attributes, "section"), Attribute(attributes, "name"),
                             Attribute(attributes, "value")};
        bool known = false;
        for (const char* section : kProbeSections) {
            known = known || setting.section == section;
        }
        if (!known) {
            Fail("unknown probe section \"" + setting.section + "\"");
        }
        // Each setting is one line of the board data file.
        if ((setting.name + setting.value).find_first_of("\r\n") != std::string::npos) {
            Fail("a probe setting may not hold a line break");
        }
        configuration_.boards.back().probe.push_back(setting);
    }

    // Resolves the parent names and refuses a tree with a cycle, which would
    // send a walk up the tree round for ever.
    void LinkProcessors(Board& board) const
    {
        for (Processor& processor : board.processors) {
            if (processor.parentName.empty()) {
                continue;
            }
            for (std::size_t index = 0; index < board.processors.size() && !processor.parent; ++index) {
                if (board.processors[index].name == processor.parentName) {
                    processor.parent = index;
                }
            }
            if (!processor.parent) {
                Fail("processor \"" + processor.name + "\" of board \"" + board.name + "\" names an unknown parent \"" +
                     processor.parentName + "\"");
            }
        }
        for (const Processor& processor : board.processors) {
            std::optional<std::size_t> ancestor = processor.parent;
            for (std::size_t steps = 0; ancestor; ++steps) {
                if (steps == board.processors.size()) {
                    Fail("the processors of board \"" + board.name + "\" form a cycle");
                }
                ancestor = board.processors[*ancestor].parent;
            }
        }
    }

    Configuration& configuration_;
    const xercesc::Locator* locator_ = nullptr;
    std::vector<std::string> open_;
};

// Keeps the parser library initialised for one parse.
class XercesSession {
public:
    XercesSession() { xercesc::XMLPlatformUtils::Initialize(); }
    ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

void ResolveDataFile(const std::filesystem::path& folder, std::string& dataFile)
{
    if (!dataFile.empty() && std::filesystem::path(dataFile).is_relative()) {
        dataFile = (folder / dataFile).string();
    }
}

}  // namespace

std::shared_ptr<Configuration> ReadConfiguration(const std::string& path)
{
    auto configuration = std::make_shared<Configuration>();
    const std::string prefix = "configuration \"" + path + "\": ";
    try {
        XercesSession session;
        std::string failure;
        {
            xercesc::SAXParser parser;
            ConfigurationHandler handler(*configuration);
            parser.setDocumentHandler(&handler);
            parser.setErrorHandler(&handler);
            parser.setValidationScheme(xercesc::SAXParser::Val_Never);
            parser.setDoNamespaces(false);
            parser.setLoadExternalDTD(false);
            // No entity resolver: with default resolution disabled an external
            // entity is a fatal error, never a file read.
            parser.setDisableDefaultEntityResolution(true);
            try {
                parser.parse(path.c_str());
            } catch (const xercesc::SAXParseException& e) {
                failure = (e.getLineNumber() != 0 ? "line " + std::to_string(e.getLineNumber()) + ": " : "") +
                          ToUtf8(e.getMessage());
            } catch (const xercesc::XMLException& e) {
                failure = ToUtf8(e.getMessage());
            }
        }
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }
    } catch (const xercesc::XMLException&) {
        throw std::runtime_error(prefix + "the XML parser could not start");
    } catch (const xercesc::OutOfMemoryException&) {
        throw std::runtime_error(prefix + "out of memory");
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(prefix + e.what());
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (Board& board : configuration->boards) {
        ResolveDataFile(folder, board.dataFile);
        for (Processor& processor : board.processors) {
            ResolveDataFile(folder, processor.dataFile);
        }
    }
    // Only a configuration read whole connects its boards to the simulation.
    for (const Board& board : configuration->boards) {
        if (!board.soc.empty() && !EmuTgtLinkTesting::SimulateSoc(board.name.c_str(), board.soc.c_str())) {
            throw std::runtime_error(prefix + "board \"" + board.name + "\" cannot be simulated as " + board.soc);
        }
    }
    return configuration;
}

}  // namespace CfgTree
