#include "property_parser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "capture_exception.h"
#include "front_end.h"
#include "platform/environment.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// Pieces of a line longer than this are read as lines of their own.
constexpr int kLinePiece = 1023;

bool IsSection(const std::string& line)
{
    return !line.empty() && line[0] == '[';
}

// The line as kept: cut at its first CR or LF, without trailing blanks and
// tabs.
std::string Trimmed(const char* piece)
{
    std::string line(piece, std::strcspn(piece, "\r\n"));
    line.erase(line.find_last_not_of(" \t") + 1);
    return line;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The process's parser and its use count.
PropertyParser_1* sharedParser = nullptr;
unsigned sharedUses = 0;

}  // namespace

void PropertyParser_1::readFile(const char* path)
{
    // The path may be fileName() itself (reading the same file again).
    const std::optional<std::string> file = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
    lines_.clear();
    sectionStart_ = 0;
    sectionSize_ = 0;
    fileName_.clear();
    haveFile_ = false;
    if (!file) {
        return;
    }
    fileName_ = *file;
    haveFile_ = true;
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file->c_str(), "r"));
    if (stream == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eFILE, file->c_str());
    }
    char piece[kLinePiece + 1];
    while (std::fgets(piece, sizeof piece, stream.get()) != nullptr) {
        std::string line = Trimmed(piece);
        if (!line.empty() && line[0] != '#') {
            lines_.push_back(std::move(line));
        }
    }
}

const char* PropertyParser_1::fileName() const
{
    return haveFile_ ? fileName_.c_str() : nullptr;
}

unsigned PropertyParser_1::countSections(const char* text) const
{
    requireFile();
    if (text == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, "section");
    }
    unsigned count = 0;
    for (const std::string& line : lines_) {
        if (IsSection(line) && line.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

void PropertyParser_1::setSection(const char* text)
{
    requireFile();
    sectionStart_ = 0;
    sectionSize_ = 0;
    if (text == nullptr) {
        sectionSize_ = static_cast<unsigned>(lines_.size());
        return;
    }
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        if (IsSection(lines_[index]) && lines_[index].find(text) != std::string::npos) {
            std::size_t end = index + 1;
            while (end < lines_.size() && !IsSection(lines_[end])) {
                ++end;
            }
            sectionStart_ = static_cast<unsigned>(index + 1);
            sectionSize_ = static_cast<unsigned>(end - index - 1);
            return;
        }
    }
    throw Exception(__FILE__, __LINE__, Exception::eCONFIG, text);
}

unsigned PropertyParser_1::numProperties() const
{
    requireSection();
    return sectionSize_;
}

void PropertyParser_1::getPropertyAt(unsigned index, const char** name, const char** value)
{
    if (name == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, nullptr);
    }
    requireSection();
    if (index >= sectionSize_) {
        throw Exception(__FILE__, __LINE__, Exception::eVALUE, "invalid index");
    }
    split(index);
    *name = name_.c_str();
    if (value != nullptr) {
        *value = value_.c_str();
    }
}

void PropertyParser_1::getProperty(const char* name, const char** value)
{
    if (name == nullptr || value == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, nullptr);
    }
    requireSection();
    for (unsigned index = 0; index < sectionSize_; ++index) {
        split(index);
        if (name_ == name) {
            expand();
            *value = value_.c_str();
            return;
        }
    }
    throw Exception(__FILE__, __LINE__, Exception::eNAME, name);
}

void PropertyParser_1::applyTo(Property* object)
{
    if (object == nullptr) {
        throw Exception(__FILE__, __LINE__, Exception::eNULL, nullptr);
    }
    requireSection();
    for (unsigned index = 0; index < sectionSize_; ++index) {
        split(index);
        expand();
        try {
            object->setProperty(name_.c_str(), value_.c_str());
        } catch (const Exception& refused) {
            if (refused.status() != Exception::eNAME) {
                throw;
            }
        }
    }
}

void PropertyParser_1::requireFile() const
{
    if (!haveFile_) {
        throw Exception(__FILE__, __LINE__, Exception::eSEQUENCE, "must call readFile first");
    }
}

void PropertyParser_1::requireSection() const
{
    if (sectionSize_ == 0) {
        throw Exception(__FILE__, __LINE__, Exception::eSEQUENCE, "must call setSection first");
    }
}

void PropertyParser_1::split(unsigned index)
{
    const std::string& line = lines_[sectionStart_ + index];
    const std::size_t equals = line.find('=');
    name_.assign(line, 0, equals);
    if (equals == std::string::npos) {
        value_.clear();
    } else {
        value_.assign(line, equals + 1, std::string::npos);
    }
}

void PropertyParser_1::expand()
{
    if (value_.empty() || value_[0] != '$') {
        return;
    }
    const std::optional<std::string> variable = Platform::GetEnvironmentVariable(value_.substr(1));
    if (!variable) {
        const std::string text = value_ + " not defined in environment variables";
        throw Exception(__FILE__, __LINE__, Exception::eVALUE, text.c_str());
    }
    value_ = *variable;
}

PropertyParser_1* GetPropertyParser()
{
    if (sharedParser == nullptr) {
        sharedParser = new (std::nothrow) PropertyParser_1;
        if (sharedParser == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eALLOC, "property parser");
        }
    }
    ++sharedUses;
    return sharedParser;
}

void ReleasePropertyParser(PropertyParser* parser)
{
    if (sharedUses == 0) {
        return;
    }
    if (parser != sharedParser) {
        throw Exception(__FILE__, __LINE__, Exception::eFAIL, "invalid property parser");
    }
    if (--sharedUses == 0) {
        delete sharedParser;
        sharedParser = nullptr;
    }
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
