// The base of a Cortex-M core's trace resources, the DWT event trace and the
// ITM software-message trace: each serves the StartTrace actions of an
// entity without a comparison that its MatchActions accepts, and takes the
// entity's condition then.
#pragma once

#include <list>

#include "analysis_resource.h"

namespace LumenArm {

class CCortexMTraceResource : public CARMAnalysisResource {
public:
    using CARMAnalysisResource::CARMAnalysisResource;

    // An entity whose condition has an operator or children: kResultNotServed;
    // else MatchActions, and when it answers kResultDone the condition (when
    // there is one) is taken.
    int Allocate(CARMEntity& entity) override
    {
        CIfCondition* root = entity.condition.get();
        if (root != nullptr && (root->op != kOperatorWordNone || !root->children.empty())) {
            return kResultNotServed;
        }
        if (MatchActions(entity.actions) != kResultDone) {
            return kResultNotServed;
        }
        if (root != nullptr) {
            root->taken = true;
        }
        return kResultDone;
    }
    // Variant 2 leaves the DWT's profiling-counter and PC-sampling targets
    // unserved; 0, the only one the system sets, serves them all.
    virtual void SetVariant(int newVariant) { variant = newVariant; }
    // Takes the actions the resource serves; kResultDone when the entity is
    // served.
    virtual int MatchActions(std::list<CEntityAction>& actions) = 0;

protected:
    int variant = 0;
};

}  // namespace LumenArm
