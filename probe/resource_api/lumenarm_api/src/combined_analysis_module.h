// The analysis system of one Arm CPU: here, so far, the conversion of the
// host's job trees into the job model (job_tree_conversion.cpp) and the two
// fields it and the programming calls set.
#pragma once

#include "JobTreeNode.h"
#include "job_model.h"

namespace LumenArm {

// What ConvertJobTree answers.
constexpr int kJobTreeConverted = 0;
// A state whose first node is not an IF of a state.
constexpr int kJobTreeNotConvertible = 7;

class CCombinedAnalysisModule {
public:
    // Stores the job number, then appends the tree's entities to the list:
    // kJobTreeConverted, or kJobTreeNotConvertible when a state cannot be
    // converted, the entities made before it left in the list for the
    // caller. Only reads the tree and keeps nothing of it.
    int ConvertJobTree(const JobTreeNode* root, EntityList& entities, int jobNumber);

    // The job being converted or programmed.
    int jobNumber = 0;
    // Whether the job is only checked (ProgramLUMENUNITInTestMode).
    bool testMode = false;
};

}  // namespace LumenArm
