/*
 * Turns the parser's events into finished device and component entries. A start tag with a known
 * name goes on a stack and may open a pending entry, character data collects in one shared buffer,
 * and the end tag hands that buffer to the field chosen by the element and its parent. Closing a
 * device or component then moves it into the database if it is complete. Platform and family
 * values are held until their own end tags, because the entries inside are built from them.
 */
#include "database_handler.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace EvxTrace {

namespace {

using Element = database_handler_t::Element;

// None has no row: it is the answer for a name that is not in the table.
const struct {
    std::u16string_view name;
    Element element;
} kElements[] = {
    {u"EVX_TRACE", Element::EVX_TRACE},       {u"DB_MAJOR_V", Element::DB_MAJOR_V},
    {u"DB_MINOR_V", Element::DB_MINOR_V},     {u"DEVICES", Element::DEVICES},
    {u"PLATFORM", Element::PLATFORM},         {u"DEVICE", Element::DEVICE},
    {u"NAME", Element::NAME},                 {u"SUPPORT", Element::SUPPORT},
    {u"ID", Element::ID},                     {u"MASK", Element::MASK},
    {u"REVISION", Element::REVISION},         {u"COMPONENTS", Element::COMPONENTS},
    {u"FAMILY", Element::FAMILY},             {u"FAMILY_ID", Element::FAMILY_ID},
    {u"COMPONENT", Element::COMPONENT},       {u"SUBFAMILY_ID", Element::SUBFAMILY_ID},
    {u"TYPE", Element::TYPE},
};

// Names are compared exactly, on the parser's own text.
Element Known(const XMLCh* name)
{
    const std::u16string_view wanted(name);
    for (const auto& row : kElements) {
        if (row.name == wanted) {
            return row.element;
        }
    }
    return Element::None;
}

// Reads an unsigned 32-bit number the way strtoul does where long is 32 bits:
// leading white space, an optional sign, then digits in the base (0: C
// notation). Throws when there are no digits or the value needs more than 32
// bits, which ends the parse.
uint32_t ReadNumber(const std::string& text, int base)
{
    const char* digits = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*digits))) {
        ++digits;
    }
    const bool negative = *digits == '-';
    if (*digits == '-' || *digits == '+') {
        ++digits;
    }
    // Checked here because strtoull would itself skip more white space and take a second sign, so
    // "- 5" and "+-5" are refused.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) {
        throw std::runtime_error("no number in \"" + text + "\"");
    }
    // strtoull sets errno only on failure, so an old ERANGE would otherwise make a good number
    // look too large.
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits, nullptr, base);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
        throw std::runtime_error("number beyond 32 bits: \"" + text + "\"");
    }
    const uint32_t value = static_cast<uint32_t>(magnitude);
    // Negation wraps modulo 2^32: "-1" has magnitude 1 and gives 0xFFFFFFFF, which ReadDecimal
    // turns back into -1.
    return negative ? 0u - value : value;
}

int ReadDecimal(const std::string& text)
{
    return static_cast<int>(ReadNumber(text, 10));
}

}  // namespace

std::string Narrow(const XMLCh* text, std::size_t length)
{
    std::string narrow;
    for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
        // Characters above 0xFF lose their high byte: U+0141 becomes 0x41, "A".
        narrow += static_cast<char>(text[i] & 0xFF);
    }
    return narrow;
}

std::string Narrow(const XMLCh* text)
{
    return text != nullptr ? Narrow(text, std::u16string_view(text).size()) : std::string();
}

void database_handler_t::startElement(const XMLCh* const name, xercesc::AttributeList&)
{
    const Element element = Known(name);
    if (element == Element::None) {
        return;
    }
    // Unknown elements are never pushed, so a known element inside one sees the nearest known
    // ancestor as its parent.
    openElements_.push_back(element);
    // Drops what the enclosing element has collected so far, such as the line break and
    // indentation before this tag.
    text_.clear();
    Begin(element);
}

void database_handler_t::endElement(const XMLCh* const name)
{
    const Element element = Known(name);
    // The comparison also covers an empty stack, where Current() is None, so the pop below always
    // has an element to remove.
    if (element == Element::None || element != Current()) {
        return;
    }
    // An empty element sets no field: after an empty NAME a platform's nameSet stays false. The
    // text must be used before End, which releases the pending entry, and before the pop, which
    // changes what Parent() returns.
    if (!text_.empty()) {
        UseText(Parent(), element, text_);
        text_.clear();
    }
    End(element);
    openElements_.pop_back();
}

void database_handler_t::characters(const XMLCh* const chars, const XMLSize_t length)
{
    if (!openElements_.empty()) {
        text_ += Narrow(chars, length);
    }
}

void database_handler_t::warning(const xercesc::SAXParseException&)
{
}

void database_handler_t::error(const xercesc::SAXParseException& exception)
{
    RecordError(exception);
}

// HandlerBase would throw here. Recording the message instead lets parse return normally, so the
// caller has to look at the parser's error count.
void database_handler_t::fatalError(const xercesc::SAXParseException& exception)
{
    RecordError(exception);
}

void database_handler_t::RecordError(const xercesc::SAXParseException& exception)
{
    if (firstError_.empty()) {
        firstError_ = Narrow(exception.getMessage());
    }
}

database_handler_t::Element database_handler_t::Current() const
{
    return openElements_.empty() ? Element::None : openElements_.back();
}

database_handler_t::Element database_handler_t::Parent() const
{
    // With DEVICE and NAME on top of the stack, NAME is current and DEVICE is the parent.
    return openElements_.size() < 2 ? Element::None : openElements_[openElements_.size() - 2];
}

void database_handler_t::Begin(Element element)
{
    switch (element) {
    case Element::PLATFORM:
        platform_ = std::make_unique<PendingPlatform>();
        break;
    case Element::DEVICE:
        // A device belongs to a platform whose name and support are known.
        device_.reset();
        // NAME and SUPPORT must therefore come before DEVICE in the file. Otherwise device_ stays
        // null, and UseText and End pass over the whole element.
        if (platform_ && platform_->nameSet && platform_->supportSet) {
            device_ = std::make_unique<mydevice_t>(platform_->supported, platform_->name);
        }
        break;
    case Element::FAMILY:
        family_ = std::make_unique<PendingFamily>();
        break;
    case Element::COMPONENT:
        component_.reset();
        // The same order holds here: a component that starts before its family's FAMILY_ID has
        // been read is skipped.
        if (family_ && family_->idSet) {
            component_ = std::make_unique<mycomponent_t>(family_->id);
        }
        break;
    default:
        break;
    }
}

void database_handler_t::End(Element element)
{
    switch (element) {
    case Element::PLATFORM:
        platform_.reset();
        break;
    case Element::DEVICE:
        // An incomplete device is dropped without a message. After the move device_ is already
        // null, so the reset matters only for a dropped one.
        if (device_ && device_->IsComplete()) {
            database_.AddDevice(std::move(device_));
        }
        device_.reset();
        break;
    case Element::FAMILY:
        family_.reset();
        break;
    case Element::COMPONENT:
        if (component_ && component_->IsComplete()) {
            database_.AddComponent(std::move(component_));
        }
        component_.reset();
        break;
    default:
        break;
    }
}

void database_handler_t::UseText(Element parent, Element current, const std::string& text)
{
    // The parent decides first because NAME occurs under platforms, devices and components. Pairs
    // that match no field, such as white space left over at the end of a DEVICE, are ignored.
    switch (parent) {
    case Element::PLATFORM:
        if (platform_ && current == Element::NAME) {
            platform_->name = text;
            platform_->nameSet = true;
        } else if (platform_ && current == Element::SUPPORT) {
            // Only the exact text "true" counts; "True" or "1" means unsupported. The value still
            // counts as set, so the platform's devices are created either way.
            platform_->supported = text == "true";
            platform_->supportSet = true;
        }
        break;
    case Element::DEVICE:
        if (device_ && current == Element::NAME) {
            device_->SetName(text);
        } else if (device_ && current == Element::ID) {
            // Base 0 lets the prefix choose: "0x10" is 16 and "010" is 8, while the decimal fields
            // read "010" as 10.
            device_->SetId(ReadNumber(text, 0));
        } else if (device_ && current == Element::MASK) {
            device_->SetMask(ReadNumber(text, 0));
        }
        break;
    case Element::FAMILY:
        if (family_ && current == Element::FAMILY_ID) {
            family_->id = ReadDecimal(text);
            family_->idSet = true;
        }
        break;
    case Element::COMPONENT:
        if (component_ && current == Element::NAME) {
            component_->SetName(text);
        } else if (component_ && current == Element::SUBFAMILY_ID) {
            component_->SetSubfamily(ReadDecimal(text));
        } else if (component_ && current == Element::REVISION) {
            component_->SetRevision(ReadDecimal(text));
        } else if (component_ && current == Element::TYPE) {
            component_->SetType(ReadDecimal(text));
        }
        break;
    default:
        break;
    }
}

xercesc::InputSource* external_entity_refuser_t::resolveEntity(const XMLCh* const, const XMLCh* const systemId)
{
    // Static because the input source refers to this buffer without copying it.
    static const XMLByte kNothing[] = {0};
    // A null result would make the parser open the system id itself. The parser takes ownership of
    // the source returned here and deletes it.
    return new xercesc::MemBufInputSource(kNothing, 0, systemId);
}

}  // namespace EvxTrace
