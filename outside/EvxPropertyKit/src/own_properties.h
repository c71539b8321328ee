// The databases' own properties: one property per database and template,
// made from the template on first request and kept by the kit, which the
// callers change in place (a claimed channel's allowed values, a narrowed
// template) without taking a reference.
#pragma once

namespace EvxPropertyKitDetail {

// Releases every database's own properties; what was borrowed from them is
// gone with them.
void ForgetOwnProperties();

}  // namespace EvxPropertyKitDetail
