#include <string>
#include <vector>

#include "capture_exception.h"
#include "property_parser.h"
#include "transmitters.h"
#include "uLogManager.h"
#include "uString.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

void RequireArguments(const char* name, const void* value)
{
    if (name == nullptr || value == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, "property name or storage");
    }
}

FrontEnd* Required(FrontEnd* frontEnd)
{
    if (frontEnd == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, "front end");
    }
    return frontEnd;
}

}  // namespace

TransmitterBase_1::TransmitterBase_1(FrontEnd* frontEnd, int port)
    : frontEnd_(Required(frontEnd)),
      port_(port),
      channelNumber_(frontEnd_->numChannels()),
      propertyFile_(GetPropertyParser())
{
}

TransmitterBase_1::~TransmitterBase_1()
{
    try {
        ReleasePropertyParser(propertyFile_);
    } catch (const Exception&) {
        // Only a parser other than the process's is refused, and this one is it.
    }
}

void TransmitterBase_1::setProperty(const char* name, const char* value)
{
    RequireArguments(name, value);
    const std::string property = name;
    if (property == "drmXmtr") {
        drmXmtr_ = value;
    } else if (property == "pins") {
        std::vector<std::string> texts;
        uString::Split(texts, value, ",");
        std::vector<int> pins;
        for (const std::string& text : texts) {
            pins.push_back(uString::ToNumber<int32_t>(text.c_str()));
        }
        pins_ = std::move(pins);
    } else if (property == "xmtrType") {
        xmtrType_ = value;
    } else if (property == "numPins") {
        numPins_ = value;
    } else if (property == "xmtrMode") {
        xmtrMode_ = value;
    } else {
        throw Exception(__FILE__, __LINE__, Exception::eNAME, name);
    }
    needsUpdate_ = true;
}

void TransmitterBase_1::getProperty(const char* name, const char** value)
{
    RequireArguments(name, value);
    const std::string property = name;
    if (property == "drmXmtr") {
        *value = drmXmtr_.c_str();
    } else if (property == "xmtrType") {
        *value = xmtrType_.c_str();
    } else if (property == "numPins") {
        *value = numPins_.c_str();
    } else {
        throw Exception(__FILE__, __LINE__, Exception::eNAME, name);
    }
}

void TransmitterBase_1::update()
{
    applyPropertyFile();
}

void TransmitterBase_1::program(const char*, int)
{
    uLogManager& log = uLogManager::Instance();
    if (log.Level() >= 3) {
        log.PrintLine(uLogger::kFunction, "TransmitterBase_1::program");
    }
}

void TransmitterBase_1::end(bool) {}

void TransmitterBase_1::flush() {}

void TransmitterBase_1::shutdown() {}

void TransmitterBase_1::reset() {}

int TransmitterBase_1::numFrequencySettings()
{
    return 1;
}

bool TransmitterBase_1::hasTriggered()
{
    return false;
}

Pattern* TransmitterBase_1::getPattern()
{
    if (pattern_ == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eSEQUENCE, "no pattern programmed");
    }
    return pattern_.get();
}

void TransmitterBase_1::applyPropertyFile()
{
    propertyFile_->setSection("Global");
    propertyFile_->applyTo(this);
    propertyFile_->setSection(("Channel " + std::to_string(channelNumber_)).c_str());
    propertyFile_->applyTo(this);
    if (drmXmtr_.empty()) {
        drmXmtr_ = "pti";
    }
}

void TransmitterBase_1::takeProgramName(const char* programName)
{
    if (programName != nullptr) {
        programName_ = programName;
    }
}

void TransmitterBase_1::makePattern()
{
    pattern_.reset();
    if (programName_ == "none") {
        return;
    }
    const char* name = programName_ == "f0" && drmXmtr_ == "trace" ? "ff0" : programName_.c_str();
    pattern_ = CreatePattern(name, dataPins());
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
