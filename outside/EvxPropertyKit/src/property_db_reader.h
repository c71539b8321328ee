// Reads a property database file into its element tree with the SAX parser.
//
// The file is outside input: no external DTD is loaded, no external entity is
// resolved (a reference to one fails the file), and entity expansion is
// limited.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace EvxPropertyKitDetail {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    unsigned line = 0;
};

// The document element of the file. Throws std::runtime_error naming the file,
// the line and the problem.
XmlElement ReadXmlFile(const std::string& path);

}  // namespace EvxPropertyKitDetail
