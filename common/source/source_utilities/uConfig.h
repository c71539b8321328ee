// A small settings file held in memory as named sections of named text
// variables, read and written in an INI-like or an XML-like line format.
//
// The XML-like format is one element per line with no root element, no
// attributes and no escaping: a value holding "<" or ">" cannot be read
// back. Stored files depend on the format, so it stays as it is.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "source_utilities_error.h"

namespace QX_KEL {

class uConfig {
public:
    // Bad arguments and file failures.
    class error : public source_utilities_error {
    public:
        using source_utilities_error::source_utilities_error;
    };
    // A variable that is not there.
    class name_error : public error {
    public:
        using error::error;
    };

    struct variable {
        std::string name;
        std::string value;
    };

    struct section {
        std::string name;
        std::list<variable> variables;
    };

    // Formats; any value other than kIni selects the XML-like format.
    static constexpr int kIni = 0;
    static constexpr int kXml = 1;

    explicit uConfig(int format = kIni);
    virtual ~uConfig();

    void SetPath(const char* path);

    // Reads the file into the sections already in memory: a section read
    // replaces the first section of that name, others are kept. Malformed
    // lines are skipped.
    void Read();

    // Replaces the file's content with the header (when given) and all
    // sections. The file holds its old content or the whole new one: when
    // any write fails, the old file is left as it was and error names the
    // reason.
    void Write(const char* header = nullptr);

    // Sets the first variable of that name (in the first section of that
    // name when one is given) or appends it. The variable returned stays
    // valid until the sections next change.
    const variable& SetVariable(const char* name, const char* value, const char* section = nullptr);

    // The first variable of that name, in the first section of that name or
    // in any section; throws name_error when there is none.
    const variable& GetVariable(const char* name, const char* section = nullptr) const;

    // Appends copies of the variables of the first section of that name, or
    // of every section.
    void GetVariables(std::vector<variable>& variables, const char* section = nullptr) const;

    // Removes the first section of that name; nothing when there is none.
    void RemoveSection(const char* name);

    // Sets each (name, value) in the section of the settings file at the
    // path, in the format given, and writes the file whole with the header:
    // a variable the file holds keeps its place, a new one follows the
    // section's last, and the file's other variables and sections stay. A
    // file that cannot be read is written afresh. Throws error when the file
    // cannot be written.
    static void StoreVariables(const std::string& path, int format, const char* section,
                               const std::vector<std::pair<const char*, std::string>>& values,
                               const char* header);

private:
    class Reader;

    // The first section of that name, or null.
    section* FindSection(const std::string& name);

    std::string path_;
    std::list<section> sections_;
    int format_;
};

}  // namespace QX_KEL
