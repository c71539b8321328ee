// Turns the element tree of a property database file into its templates,
// checking the file's form on the way (property_db/README.md).
#pragma once

#include <memory>
#include <string>

#include "property_db_reader.h"
#include "property_template.h"

namespace EvxPropertyKitDetail {

// Throws std::runtime_error naming the line and the problem when the file
// does not have the database's form.
std::shared_ptr<PropertyDatabase> BuildDatabase(const XmlElement& document, const std::string& path);

}  // namespace EvxPropertyKitDetail
