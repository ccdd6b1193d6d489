#pragma once

// A trace as pixel columns: each column of the view draws the minimum to the maximum of the
// samples under it, so a lone spike among a million samples shows in its own column; joints
// link a column's first sample to the sample before it unless a gap or another function lies
// between.

#include "viewer/run_model.h"

#include <vector>

namespace viewer {

struct ColumnSpan {
    int column;
    float min, max;
};

// From the column of one sample to the column of the next; columns may lie outside the view.
struct Joint {
    double column0;
    float value0;
    double column1;
    float value1;
};

struct TraceColumns {
    std::vector<ColumnSpan> spans;
    std::vector<Joint> joints;
    bool any = false;     // something to draw
    float lo = 0, hi = 0; // the extremes of the visible samples (or of the joints when none is)
};

// The column of a time in a view of `columns` columns from t0 to t1: floor, may be outside.
double ColumnOf(double t, double t0, double t1, int columns);

TraceColumns ColumnsOf(const Trace& trace, double t0, double t1, int columns, double gapSeconds);

} // namespace viewer
