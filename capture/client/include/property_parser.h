// The front-end property file: a text file of a "[Global]" section and one
// "[Channel n]" section per channel, each line of a section a property
// "name=value", read through one parser per process that the front end, its
// channels and the transmitters share.
//
// Reading a file: lines are read in pieces of up to 1023 characters, each
// piece cut at its first CR or LF and stripped of trailing blanks and tabs
// (leading blanks stay); pieces that are then empty or start with "#" are
// dropped. A kept line starting with "[" starts a section; any other is a
// property, split at its first "=" (no "=": an empty value). A value
// starting with "$" names an environment variable whose value replaces it
// when the property is looked up or applied by name.
//
// Every failure throws Exception (capture_exception.h).
#pragma once

#include <string>
#include <vector>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class Property;

// The parser interface; the declaration order is the slot order.
class PropertyParser {
public:
    // Forgets the lines, the selected section and the path; then, for a path,
    // remembers it and reads the file (eFILE with the path when it cannot be
    // opened).
    virtual void readFile(const char* path) = 0;
    // The path of the last file read, null when none.
    virtual const char* fileName() const = 0;
    // The number of section lines that contain the text anywhere. eSEQUENCE
    // "must call readFile first" before a file was read; eNULL for null.
    virtual unsigned countSections(const char* text) const = 0;
    // Selects the property lines after the first section line that contains
    // the text anywhere ("Channel 1" finds "[Channel 10]" when that comes
    // first), up to the next section line; null selects every line. eSEQUENCE
    // "must call readFile first"; eCONFIG with the text when no section line
    // matches (no section is selected then).
    virtual void setSection(const char* text) = 0;
    // The number of lines of the selected section. eSEQUENCE "must call
    // setSection first" when none is selected or it is empty.
    virtual unsigned numProperties() const = 0;
    // The name and, when value is not null, the value of the section's
    // property at the index, as written ("$" not expanded). eNULL for a null
    // name; eSEQUENCE as numProperties; eVALUE "invalid index".
    virtual void getPropertyAt(unsigned index, const char** name, const char** value = nullptr) = 0;
    // The expanded value of the section's first property of exactly that
    // name. eNULL for null arguments; eSEQUENCE as numProperties; eVALUE
    // "<value> not defined in environment variables" for a variable that is
    // not set; eNAME with the name when the section has no such property.
    virtual void getProperty(const char* name, const char** value) = 0;
    // Sets each property of the section on the object, in file order, with
    // its value expanded. An eNAME refusal (a property the object does not
    // know) is skipped; any other failure ends the call. eNULL for null;
    // eSEQUENCE as numProperties.
    virtual void applyTo(Property* object) = 0;
    virtual ~PropertyParser() = default;
};

class PropertyParser_1 : public PropertyParser {
public:
    void readFile(const char* path) override;
    const char* fileName() const override;
    unsigned countSections(const char* text) const override;
    void setSection(const char* text) override;
    unsigned numProperties() const override;
    void getPropertyAt(unsigned index, const char** name, const char** value = nullptr) override;
    void getProperty(const char* name, const char** value) override;
    void applyTo(Property* object) override;

private:
    void requireFile() const;
    void requireSection() const;
    // Splits the section's line at the index into name_ and value_.
    void split(unsigned index);
    // Replaces a "$NAME" value_ by the variable's value.
    void expand();

    std::vector<std::string> lines_;
    unsigned sectionStart_ = 0;
    unsigned sectionSize_ = 0;  // 0: no section selected
    std::string name_;
    std::string value_;
    std::string fileName_;
    bool haveFile_ = false;
};

// The parser of the process, made on the first call (eALLOC when it cannot
// be); each call counts one use. Called on one thread.
PropertyParser_1* GetPropertyParser();
// Gives one use back; the last one destroys the parser. Nothing when no use
// is counted; eFAIL for a pointer other than the process's parser.
void ReleasePropertyParser(PropertyParser* parser);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
