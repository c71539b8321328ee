#include "property_db_reader.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>

#include <stdexcept>

namespace EvxPropertyKitDetail {

namespace {

using namespace xercesc;

// Far above what a property database needs, far below what would exhaust
// memory.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// One initialisation of the parser library for the life of the process. It
// is never terminated: code that runs at exit may still read a database.
void EnsureXerces()
{
    try {
        static const bool initialised = [] {
            XMLPlatformUtils::Initialize();
            return true;
        }();
        static_cast<void>(initialised);
    } catch (const XMLException&) {
        throw std::runtime_error("the XML parser cannot be initialised");
    }
}

std::string ToUtf8(const XMLCh* text)
{
    if (text == nullptr) {
        return std::string();
    }
    const TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

class ElementTreeHandler : public HandlerBase {
public:
    XmlElement document;

    void setDocumentLocator(const Locator* const locator) override { locator_ = locator; }

    void startElement(const XMLCh* const name, AttributeList& attributes) override
    {
        XmlElement* element = &document;
        if (!open_.empty()) {
            open_.back()->children.emplace_back();
            element = &open_.back()->children.back();
        }
        element->name = ToUtf8(name);
        element->line = locator_ != nullptr ? static_cast<unsigned>(locator_->getLineNumber()) : 0;
        for (XMLSize_t index = 0; index < attributes.getLength(); ++index) {
            element->attributes.emplace_back(ToUtf8(attributes.getName(index)), ToUtf8(attributes.getValue(index)));
        }
        open_.push_back(element);
    }

    void endElement(const XMLCh* const) override { open_.pop_back(); }

    void characters(const XMLCh* const text, const XMLSize_t length) override
    {
        for (XMLSize_t index = 0; index < length; ++index) {
            if (!XMLChar1_0::isWhitespace(text[index])) {
                Fail("text outside an attribute");
            }
        }
    }

    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& problem) override { Fail(ToUtf8(problem.getMessage())); }
    void fatalError(const SAXParseException& problem) override { Fail(ToUtf8(problem.getMessage())); }

    // External entities are never read; see the file comment.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override
    {
        Fail("external entity refused: " + ToUtf8(systemId));
        return nullptr;
    }

private:
    [[noreturn]] void Fail(const std::string& problem)
    {
        const unsigned line = locator_ != nullptr ? static_cast<unsigned>(locator_->getLineNumber()) : 0;
        throw std::runtime_error("line " + std::to_string(line) + ": " + problem);
    }

    const Locator* locator_ = nullptr;
    std::vector<XmlElement*> open_;
};

}  // namespace

XmlElement ReadXmlFile(const std::string& path)
{
    EnsureXerces();
    ElementTreeHandler handler;
    SecurityManager limits;
    limits.setEntityExpansionLimit(kEntityExpansionLimit);
    SAXParser parser;
    parser.setValidationScheme(SAXParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&limits);
    parser.setDocumentHandler(&handler);
    parser.setErrorHandler(&handler);
    parser.setEntityResolver(&handler);
    try {
        const TranscodeFromStr xmlPath(reinterpret_cast<const XMLByte*>(path.data()), path.size(), "UTF-8");
        const LocalFileInputSource source(xmlPath.str());
        parser.parse(source);
    } catch (const std::runtime_error& problem) {
        throw std::runtime_error(path + ": " + problem.what());
    } catch (const XMLException& problem) {
        throw std::runtime_error(path + ": " + ToUtf8(problem.getMessage()));
    } catch (const SAXException& problem) {
        throw std::runtime_error(path + ": " + ToUtf8(problem.getMessage()));
    }
    if (handler.document.name.empty()) {
        throw std::runtime_error(path + ": no document element");
    }
    return std::move(handler.document);
}

}  // namespace EvxPropertyKitDetail
