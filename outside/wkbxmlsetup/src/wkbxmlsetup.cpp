#include "wkbxmlsetup.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "xml_support.h"

namespace {

struct Setting {
    std::string key;
    std::string value;
};

struct Family {
    std::string number;
    std::string name;
    std::string type;
};

struct Connection {
    std::vector<Setting> context;
    std::vector<Family> families;
    std::vector<Setting> sim;
};

// A failure with the converter's result for it.
struct ConversionFailure : std::runtime_error {
    ConversionFailure(int32_t code, const std::string& reason) : std::runtime_error(reason), result(code) {}
    int32_t result;
};

bool IsDecimalFromOne(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text[0] == '0') {
        return false;
    }
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return false;
        }
    }
    return true;
}

bool IsDecimal(const std::string& text)
{
    return text == "0" || IsDecimalFromOne(text);
}

// Reads the elements of <connection>; anything a board file cannot say (a
// line end in a value, a key with "=", a family number that is no decimal
// from 1) is refused rather than written into a board that reads otherwise.
class ConnectionHandler : public xercesc::HandlerBase {
public:
    explicit ConnectionHandler(Connection& connection) : connection_(connection) {}

    void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override
    {
        const std::string element = QX_KEL::XmlChToString(name);
        ++depth_;
        if (depth_ == 1) {
            if (element != "connection") {
                throw ConversionFailure(kWkbxmlOtherRoot, "the root is <" + element + ">, not <connection>");
            }
            return;
        }
        if (depth_ > 2) {
            Fail("<" + element + "> inside another element");
        }
        if (element == "context" || element == "sim") {
            Setting setting{Required(attributes, element, "key"), Required(attributes, element, "value")};
            if (setting.key.empty() || setting.key.find('=') != std::string::npos) {
                Fail("<" + element + "> has the key \"" + setting.key + "\", which a board cannot hold");
            }
            (element == "context" ? connection_.context : connection_.sim).push_back(setting);
        } else if (element == "family") {
            Family family{Required(attributes, element, "number"), Required(attributes, element, "name"),
                          Required(attributes, element, "type")};
            if (!IsDecimalFromOne(family.number)) {
                Fail("<family> has the number \"" + family.number + "\", not a decimal number from 1");
            }
            if (!IsDecimal(family.type)) {
                Fail("<family> has the type \"" + family.type + "\", not a decimal number");
            }
            connection_.families.push_back(family);
        } else {
            Fail("<" + element + "> is no element of a connection file");
        }
    }

    void endElement(const XMLCh* const) override { --depth_; }

private:
    [[noreturn]] void Fail(const std::string& reason) const
    {
        const auto line = locator_ != nullptr ? locator_->getLineNumber() : 0;
        throw ConversionFailure(kWkbxmlUnreadable, "line " + std::to_string(line) + ": " + reason);
    }

    std::string Required(xercesc::AttributeList& attributes, const std::string& element, const char* name) const
    {
        const XMLCh* value = attributes.getValue(name);
        if (value == nullptr) {
            Fail("<" + element + "> needs the attribute \"" + name + "\"");
        }
        std::string text = QX_KEL::XmlChToString(value);
        if (text.find_first_of("\r\n") != std::string::npos) {
            Fail("<" + element + ">'s " + name + " holds a line end");
        }
        return text;
    }

    Connection& connection_;
    const xercesc::Locator* locator_ = nullptr;
    int depth_ = 0;
};

Connection ReadConnection(const std::string& path)
{
    if (!std::ifstream(path).is_open()) {
        throw ConversionFailure(kWkbxmlUnreadable, "cannot be read");
    }
    Connection connection;
    std::optional<QX_KEL::XercesSession> session;
    try {
        session.emplace();
    } catch (const xercesc::XMLException& failure) {
        throw ConversionFailure(kWkbxmlUnreadable, "the XML parser cannot start: " +
                                                       QX_KEL::XmlChToString(failure.getMessage()));
    }
    ConnectionHandler handler(connection);
    xercesc::SAXParser parser;
    // The file stands alone: no external DTD or entity is ever fetched.
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setDocumentHandler(&handler);
    parser.setErrorHandler(&handler);
    try {
        parser.parse(path.c_str());
    } catch (const xercesc::SAXParseException& failure) {
        throw ConversionFailure(kWkbxmlUnreadable, "line " + std::to_string(failure.getLineNumber()) + ": " +
                                                       QX_KEL::XmlChToString(failure.getMessage()));
    } catch (const xercesc::XMLException& failure) {
        throw ConversionFailure(kWkbxmlUnreadable, QX_KEL::XmlChToString(failure.getMessage()));
    }
    return connection;
}

std::string BoardText(const std::string& connectionFile, const Connection& connection)
{
    std::string text = "# The board of the connection file " + connectionFile + ".\n[context]\n";
    for (const Setting& setting : connection.context) {
        text += setting.key + " = " + setting.value + "\n";
    }
    for (const Family& family : connection.families) {
        text += "[family " + family.number + "]\nname = " + family.name + "\ntype = " + family.type + "\n";
    }
    if (!connection.sim.empty()) {
        text += "[sim]\n";
        for (const Setting& setting : connection.sim) {
            text += setting.key + " = " + setting.value + "\n";
        }
    }
    return text;
}

}  // namespace

QX_EXPORT_C int32_t WKBXMLToBoardConfigFile(std::string connectionFile, std::string boardFile)
{
    try {
        const std::string text = BoardText(connectionFile, ReadConnection(connectionFile));
        if (const auto failure = Platform::ReplaceFileContent(boardFile, text)) {
            std::fprintf(stderr, "wkbxmlsetup: %s cannot be written: %s\n", boardFile.c_str(), failure->reason.c_str());
            return kWkbxmlUnwritable;
        }
        return kWkbxmlConverted;
    } catch (const ConversionFailure& failure) {
        std::fprintf(stderr, "wkbxmlsetup: %s: %s\n", connectionFile.c_str(), failure.what());
        return failure.result;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "wkbxmlsetup: %s: %s\n", connectionFile.c_str(), failure.what());
        return kWkbxmlUnreadable;
    } catch (...) {
        return kWkbxmlUnreadable;
    }
}
