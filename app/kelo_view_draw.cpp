// Drawing into the graph area through its Surface.
#include "app/kelo_view.h"

// The logic dump display of m_dump lands here.
void CKeloView::DrawLogicDump() {}

// The line and bar trend chart of the log lands here.
void CKeloView::DrawTrendChart() {}
