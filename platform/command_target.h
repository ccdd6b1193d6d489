#pragma once

// Command routing in place of the old message maps: every object on the route answers, by
// command id, whether it handles the command and what its update rule says, and carries it out.

// What an update rule reports for one command.
struct CCmdUI {
    bool enabled = true;
    bool checkable = false; // the rule sets a check mark
    bool checked = false;

    void Enable(bool on) { enabled = on; }
    void SetCheck(bool on) {
        checkable = true;
        checked = on;
    }
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // True when this target handles id; ui then holds its rule's answer (enabled when the
    // target has no rule of its own).
    virtual bool OnUpdateCommand(int id, CCmdUI& ui) const = 0;
    // Carries out id; false when this target does not handle it.
    virtual bool OnCommand(int id) = 0;
};
