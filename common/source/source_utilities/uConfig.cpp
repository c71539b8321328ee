/*
 * Keeps a configuration as an ordered list of named sections of name and value pairs, and reads
 * and writes it as INI or as simple line-based XML. Read trims each line and hands it to a Reader,
 * which merges it into the sections already in memory; Write builds the whole text from memory and
 * replaces the file. Both need SetPath first. Lookups scan in stored order, so the first match
 * wins. Comments in a file are not stored, so they are lost when it is read and written back.
 */
#include "uConfig.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/filesystem.h"
#include "uString.h"

namespace QX_KEL {

namespace {

const char kBlanks[] = " \t\r\n";
// The platform's text line end.
const char kLineEnd[] = "\n";

// unique_ptr calls its deleter for non-null pointers only, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A text shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

// The state of one Read. A section line only names the current section and
// marks it pending; the section is made by the first variable line under it,
// replacing the first section of that name in memory.
class uConfig::Reader {
public:
    explicit Reader(uConfig& config) : config_(config) {}

    void IniLine(const std::string& line);
    void XmlLine(std::string line);

private:
    void BeginSection(std::string name);
    void AddVariable(std::string name, std::string value);

    uConfig& config_;
    // Empty until a section line is read, and the empty name is that of the unnamed section.
    std::string name_;
    bool pending_ = false;
    // Points into config_.sections_, so it must be taken anew whenever a section is added or
    // removed.
    section* current_ = nullptr;
};

// A section line without variables under it has no effect: it neither creates the section nor
// empties one of that name in memory.
void uConfig::Reader::BeginSection(std::string name)
{
    name_ = std::move(name);
    pending_ = true;
    current_ = nullptr;
}

void uConfig::Reader::AddVariable(std::string name, std::string value)
{
    if (pending_) {
        // The old section goes first, otherwise FindSection would keep finding it before the new
        // one. If a file has [A] twice with variables under both, the second block replaces the
        // first.
        config_.RemoveSection(name_.c_str());
        config_.sections_.push_back(section{name_, {}});
        current_ = &config_.sections_.back();
        pending_ = false;
    } else if (current_ == nullptr) {
        // Variables before any section line go to the unnamed section.
        current_ = config_.FindSection(name_);
        if (current_ == nullptr) {
            config_.sections_.push_back(section{name_, {}});
            current_ = &config_.sections_.back();
        }
    }
    current_->variables.push_back(variable{std::move(name), std::move(value)});
}

void uConfig::Reader::IniLine(const std::string& line)
{
    if (line.empty() || line[0] == '#') {
        return;
    }
    const std::string::size_type equals = line.find('=');
    // The equals sign is tested before the brackets, so "list=[1]" is a variable and not a
    // section. The first one divides: "k=x=y" gives k and "x=y".
    if (equals != std::string::npos) {
        std::string name = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // Read has trimmed the ends of the line, so only the sides next to the equals sign are
        // left to trim.
        uString::TrimRight(name, kBlanks);
        uString::TrimLeft(value, kBlanks);
        if (!name.empty()) {
            AddVariable(std::move(name), std::move(value));
        }
        return;
    }
    // The first opening and the last closing bracket count, so "[a[b]]" names the section "a[b]".
    const std::string::size_type open = line.find('[');
    const std::string::size_type close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && open < close) {
        BeginSection(line.substr(open + 1, close - open - 1));
    }
}

void uConfig::Reader::XmlLine(std::string line)
{
    if (line.empty() || StartsWith(line, "<?") || StartsWith(line, "<!--")) {
        return;
    }
    // With both brackets made the same character, one Split call cuts the line at each of them.
    for (char& character : line) {
        if (character == '<') {
            character = '>';
        }
    }
    // "<NAME>" gives "", NAME; "<KEY>value</KEY>" gives "", KEY, value, /KEY.
    std::vector<std::string> pieces;
    uString::Split(pieces, line.c_str(), ">");
    // A closing "</NAME>" also gives two pieces, but the second starts with a slash and is passed
    // over. It does not end the section: later variables still go there until another section line
    // comes.
    if (pieces.size() == 2 && !pieces[1].empty()) {
        if (pieces[1][0] != '/') {
            BeginSection(pieces[1]);
        }
    } else if (pieces.size() == 4 && !pieces[1].empty() && pieces[3] == "/" + pieces[1]) {
        uString::TrimRight(pieces[1], kBlanks);
        uString::TrimLeft(pieces[2], kBlanks);
        AddVariable(std::move(pieces[1]), std::move(pieces[2]));
    }
}

uConfig::uConfig(int format) : format_(format) {}

uConfig::~uConfig() = default;

void uConfig::SetPath(const char* path)
{
    if (path == nullptr) {
        throw error("failed to set null path for configuration file");
    }
    path_ = path;
}

// Sections in memory are not cleared first, so several files can be read one after the other, a
// later one replacing the named sections it has variables for.
void uConfig::Read()
{
    if (path_.empty()) {
        throw error("failed to open configuration file for reading because its path was never set");
    }
    const FileHandle file(Platform::OpenSharedFile(path_, "r"));
    if (!file) {
        throw error("failed to open \"" + path_ + "\" for reading");
    }
    Reader reader(*this);
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    // getline allocates the buffer and enlarges it as needed, so lines have no fixed limit. It is
    // reused for each line and freed once after the loop.
    while ((length = ::getline(&buffer, &capacity, file.get())) >= 0) {
        std::string line(buffer, static_cast<std::size_t>(length));
        uString::TrimLeft(line, kBlanks);
        uString::TrimRight(line, kBlanks);
        if (format_ == kIni) {
            reader.IniLine(line);
        } else {
            reader.XmlLine(std::move(line));
        }
    }
    std::free(buffer);
}

// Reads, changes and rewrites the file in one call, so sections and variables not named in values
// are kept. Only a failure of Read is caught; errors from SetVariable and Write reach the caller.
void uConfig::StoreVariables(const std::string& path, int format, const char* section,
                             const std::vector<std::pair<const char*, std::string>>& values, const char* header)
{
    uConfig config(format);
    config.SetPath(path.c_str());
    try {
        config.Read();
    } catch (const error&) {
        // A missing or unreadable file is written afresh.
    }
    for (const auto& [name, value] : values) {
        config.SetVariable(name, value.c_str(), section);
    }
    config.Write(header);
}

void uConfig::Write(const char* header)
{
    if (path_.empty()) {
        throw error("failed to open configuration file for writing because its path was never set");
    }
    std::string text;
    if (header != nullptr) {
        text += header;
        text += kLineEnd;
    }
    for (const section& part : sections_) {
        const bool named = !part.name.empty();
        if (format_ == kIni) {
            if (named) {
                text += "[" + part.name + "]" + kLineEnd;
            }
            for (const variable& item : part.variables) {
                text += item.name + "=" + item.value + kLineEnd;
            }
            continue;
        }
        if (named) {
            text += "<" + part.name + ">" + kLineEnd;
        }
        for (const variable& item : part.variables) {
            // The tab is for the eye only, as Read trims it away. A variable without a name would
            // give the tag "<>", so it is left out.
            if (!item.name.empty()) {
                text += (named ? "\t<" : "<") + item.name + ">" + item.value + "</" + item.name + ">" + kLineEnd;
            }
        }
        if (named) {
            text += "</" + part.name + ">" + kLineEnd;
        }
    }
    // The old file stays as it was unless the whole new content is written.
    if (const std::optional<Platform::FileReplaceFailure> failure = Platform::ReplaceFileContent(path_, text)) {
        if (!failure->opened) {
            throw error("failed to open \"" + path_ + "\" for writing");
        }
        throw error("failed to write \"" + path_ + "\": " + failure->reason);
    }
}

// Without a section name the first variable of that name in any section is changed, and only if
// there is none is it added to the unnamed section. With a section name, only the first section so
// named is searched. The returned reference is to the stored item, not to a copy.
const uConfig::variable& uConfig::SetVariable(const char* name, const char* value, const char* sectionName)
{
    if (name == nullptr) {
        throw error("failed to add configuration variable for null name");
    }
    if (value == nullptr) {
        throw error("failed to add configuration variable for null value");
    }
    section* target = nullptr;
    if (sectionName != nullptr) {
        target = FindSection(sectionName);
        if (target != nullptr) {
            for (variable& item : target->variables) {
                if (item.name == name) {
                    item.value = value;
                    return item;
                }
            }
        }
    } else {
        for (section& part : sections_) {
            for (variable& item : part.variables) {
                if (item.name == name) {
                    item.value = value;
                    return item;
                }
            }
        }
        target = FindSection("");
    }
    // A section found without the variable is still the target, so a new section is made only when
    // none was found.
    if (target == nullptr) {
        sections_.push_back(section{sectionName != nullptr ? sectionName : "", {}});
        target = &sections_.back();
    }
    target->variables.push_back(variable{name, value});
    return target->variables.back();
}

const uConfig::variable& uConfig::GetVariable(const char* name, const char* sectionName) const
{
    if (name == nullptr) {
        throw error("failed to retrieve configuration variable for null name");
    }
    for (const section& part : sections_) {
        if (sectionName != nullptr && part.name != sectionName) {
            continue;
        }
        for (const variable& item : part.variables) {
            if (item.name == name) {
                return item;
            }
        }
        if (sectionName != nullptr) {
            break;  // only the first section of that name
        }
    }
    // A lookup of "port" in section "net" is reported as "net::port". A missing variable throws
    // name_error, so callers can tell it from the error for a null name.
    const std::string qualified = sectionName != nullptr ? std::string(sectionName) + "::" + name : name;
    throw name_error("failed to retrieve configuration variable named \"" + qualified + "\"");
}

// Appends to what the caller's vector already holds. Without a section name it gathers all
// sections in order; an unknown section adds nothing and does not throw.
void uConfig::GetVariables(std::vector<variable>& variables, const char* sectionName) const
{
    for (const section& part : sections_) {
        if (sectionName != nullptr && part.name != sectionName) {
            continue;
        }
        variables.insert(variables.end(), part.variables.begin(), part.variables.end());
        if (sectionName != nullptr) {
            return;
        }
    }
}

void uConfig::RemoveSection(const char* name)
{
    if (name == nullptr) {
        return;
    }
    for (auto part = sections_.begin(); part != sections_.end(); ++part) {
        if (part->name == name) {
            // Erasing makes the iterator unusable, so the function returns at once. A further
            // section of the same name would stay.
            sections_.erase(part);
            return;
        }
    }
}

// The comparison is exact, upper and lower case included, and "" finds the unnamed section.
uConfig::section* uConfig::FindSection(const std::string& name)
{
    for (section& part : sections_) {
        if (part.name == name) {
            return &part;
        }
    }
    return nullptr;
}

}  // namespace QX_KEL
