// The trend chart commands and the sample range.
#include "core/kelo_core.h"

#include "charts/limit_band.h"
#include "charts/trend_chart.h"
#include "platform/message_box.h"

static_assert(kChartValueCount == chart::kMaxSamples);

void CKeloCore::OnViewLine() {
    // Asked for by the user: an empty log is reported again.
    m_bNoDataShown = 0;
    SetViewMode(3);
    DrawChosenChart();
}

void CKeloCore::OnViewBar() {
    m_bNoDataShown = 0;
    SetViewMode(4);
    DrawChosenChart();
}

void CKeloCore::DrawChosenChart() {
    m_bChartChosen = true;
    DrawTrendChart();
    m_bChartChosen = false;
}

void CKeloCore::ShowNoDataMessage() {
    KeloMessageBox("Data not exist !");
}

void CKeloCore::DrawTrendChart() {
    const chart::SampleRange range = chart::SampleRange::Of(m_nRangeStart, m_nRangeEnd);
    if (m_log.Empty()) {
        // A run empties its log at a change of function or range and fills it again at the
        // next sample; until then the chart stands empty, whatever repaints it.
        if (m_bRunning != 0) {
            PaintGraphArea(EmptyTrendChart(range));
            if (!m_bChartChosen)
                return;
        }
        // Repaints and idle ticks draw again, also while the message is open: once is enough.
        if (m_bNoDataShown == 0) {
            m_bNoDataShown = 1;
            ShowNoDataMessage();
        }
        return;
    }
    m_bNoDataShown = 0;
    const chart::Plot plot = m_nViewMode == 4   ? chart::Plot::Bars
                             : m_nViewMode == 3 ? chart::Plot::Line
                                                : chart::Plot::None;
    TrendChart drawn = LayoutTrendChart(m_log, plot, range, m_fChartValues);
    m_szAxisTitle = drawn.szAxisTitle;
    const std::string_view scaleLine = m_log.Line(chart::ScaleLineIndex(m_log.Count()));
    if (const std::optional<LimitBand> band = BandAsShown(m_limitWatch.InForce(), scaleLine)) {
        const DrawList lines = LimitBandLines(drawn.scale, *band);
        drawn.primitives.insert(drawn.primitives.end(), lines.begin(), lines.end());
    }
    PaintGraphArea(drawn.primitives);
}

void CKeloCore::OnSampleRange() {
    int nStart = m_nRangeStart;
    int nEnd = m_nRangeEnd;
    if (!RunSampleRangeDialog(nStart, nEnd))
        return;
    m_nRangeStart = nStart;
    m_nRangeEnd = nEnd;
    // The chart on the screen follows at once.
    if (m_nViewMode == 3 || m_nViewMode == 4)
        DrawTrendChart();
}

void CKeloCore::ResetSampleRange() {
    m_nRangeStart = 0;
    m_nRangeEnd = kChartValueCount;
}
