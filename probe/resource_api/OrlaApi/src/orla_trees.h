// The vision accelerator's own model of a job: one tree per IF of the host's
// job tree (and one for the job's unconditional action chain), each with its
// actions and a condition of nodes. The debug units cover a tree: a unit that
// takes it marks the condition leaves it matched and the actions it
// performs, and a tree is placed when its condition is satisfied and every
// action consumed.
//
// Actions and nodes are reference-counted: a tree holds one reference to
// each of its actions and to its condition, a node one to each child.
// Release drops one and destroys the object at zero. Code that walks a
// tree's actions or a node's children takes a copy of the pointers with one
// reference each (Held keeps one for a scope). Trees themselves belong to
// their list (TreeList) and release what they hold when they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Orla {

// The actions, nodes and trees alive now, for the tests.
int LiveObjects();

// One reference, released when the holder goes.
template <typename Object>
class Held {
public:
    Held() = default;
    explicit Held(Object* object) noexcept : object_(object) {}
    ~Held()
    {
        if (object_ != nullptr) {
            object_->Release();
        }
    }
    Held(Held&& other) noexcept : object_(other.Take()) {}
    Held& operator=(Held&& other) noexcept
    {
        if (this != &other) {
            Held dropped(std::move(*this));
            object_ = other.Take();
        }
        return *this;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Object* get() const { return object_; }
    Object* operator->() const { return object_; }
    Object& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // The reference, which the caller now holds.
    Object* Take() noexcept { return std::exchange(object_, nullptr); }

private:
    Object* object_ = nullptr;
};

class action {
public:
    action();
    action(int jobNumber, int actionType, int actionTarget);
    action(const action&) = delete;
    action& operator=(const action&) = delete;

    void AddReference() { ++refCount; }
    // The references left; the action is gone at 0.
    int Release();

    int job = -1;
    // The host's action code (eActionHaltCPU, ...).
    int type = 0;
    // Set by the unit that performs the action.
    uint8_t consumed = 0;
    int refCount = 1;
    // The host node's inputCode: for eActionDrivePin0 the trigger input.
    int target = -1;

protected:
    virtual ~action();
};

class node {
public:
    node();
    node(const node&) = delete;
    node& operator=(const node&) = delete;

    void AddReference() { ++refCount; }
    // The references left; the node, and its references to its children,
    // are gone at 0.
    int Release();

    // Takes over the child's reference, also when it cannot be added.
    void AddChild(node* child);
    std::size_t ChildCount() const { return children.size(); }
    // Copies the children in order into copies (room for ChildCount), one
    // new reference each; the count.
    std::size_t CopyChildren(node** copies) const;

    // Every child satisfied, and then an AND or OR node, or any other node
    // whose matched flag is set.
    bool IsSatisfied() const;

    int job = -1;
    // The host node's dataSize.
    int accessSize = 0;
    // Set by the unit that covers the node.
    uint8_t matched = 0;
    // The input a leaf compares (a host input code, or kCounterValueInput).
    int inputKind = 0;
    // The host's operator code; only 1 ("==") makes a leaf.
    int op = 0;
    uint64_t value = 0;
    uint64_t mask = 0;
    int refCount = 1;

protected:
    virtual ~node();

private:
    std::vector<node*> children;
};

class tree {
public:
    explicit tree(int jobNumber);
    tree(const tree&) = delete;
    tree& operator=(const tree&) = delete;
    // Releases the condition and the actions.
    virtual ~tree();

    // Takes over the action's reference, also when it cannot be added.
    void AddAction(action* added);
    std::size_t ActionCount() const { return actions.size(); }
    // Copies the actions in order into copies (room for ActionCount), one
    // new reference each; the count.
    std::size_t CopyActions(action** copies) const;
    // The condition with one new reference, or null.
    node* GetCondition() const;
    // Takes over the condition's reference; a condition the tree had is
    // released.
    void SetCondition(node* newCondition);

    // The condition (if any) satisfied and every action consumed.
    bool IsSatisfied() const;

    int job = -1;

private:
    std::vector<action*> actions;
    node* condition = nullptr;
};

using TreeList = std::vector<std::unique_ptr<tree>>;

// A node's children, or a tree's actions, with one reference each, released
// with the list.
std::vector<Held<node>> CopiedChildren(const node& parent);
std::vector<Held<action>> CopiedActions(const tree& owner);

// The input kind of a comparison with a counter's value.
constexpr int kCounterValueInput = 152;

}  // namespace Orla
