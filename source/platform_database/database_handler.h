// Fills a platform database from the SAX events of its file, and keeps the
// parser from reading anything but that file.
#pragma once

#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform_database_lib.h"

namespace EvxTrace {

// Parser text as 8-bit text: the low 8 bits of each character, up to the
// length or the first zero.
std::string Narrow(const XMLCh* text, std::size_t length);
std::string Narrow(const XMLCh* text);

// Tracks the known elements of the file and turns their text into device and
// component entries. Parse errors never throw out of it: they count in the
// parser's error count, and the first one's message is kept.
class database_handler_t : public xercesc::HandlerBase {
public:
    explicit database_handler_t(database_t& database) : database_(database) {}

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* const name) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;

    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;

    // The message of the first error or fatal error; empty when none came.
    const std::string& GetFirstError() const { return firstError_; }

    // The elements the file format knows; every other element is transparent.
    enum class Element {
        EVX_TRACE, DB_MAJOR_V, DB_MINOR_V, DEVICES, PLATFORM, DEVICE, NAME, SUPPORT, ID, MASK,
        REVISION, COMPONENTS, FAMILY, FAMILY_ID, COMPONENT, SUBFAMILY_ID, TYPE, None,
    };

private:
    // What an element's start and end do to the pending entries.
    void Begin(Element element);
    void End(Element element);
    // Hands the text of the current element to the field it fills.
    void UseText(Element parent, Element current, const std::string& text);
    void RecordError(const xercesc::SAXParseException& exception);

    Element Current() const;
    Element Parent() const;

    struct PendingPlatform {
        std::string name;
        bool supported = false;
        bool nameSet = false;
        bool supportSet = false;
    };
    struct PendingFamily {
        int id = 0;
        bool idSet = false;
    };

    database_t& database_;
    std::vector<Element> openElements_;
    // The text of the current element so far: the parser may hand it over in
    // pieces (around references and section boundaries).
    std::string text_;
    std::unique_ptr<PendingPlatform> platform_;
    std::unique_ptr<mydevice_t> device_;
    std::unique_ptr<PendingFamily> family_;
    std::unique_ptr<mycomponent_t> component_;
    std::string firstError_;
};

// Refuses every external entity and external DTD subset: each reads as empty,
// so nothing beyond the database file itself is ever opened or fetched.
class external_entity_refuser_t : public xercesc::EntityResolver {
public:
    xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;
};

}  // namespace EvxTrace
