// Rows of recordings and log files into traces: base units across ranges, one trace for each
// function, gaps, damaged and unfinished rows, files that are no run.
#include "tests/viewer/run_files.h"
#include "viewer/range_stats.h"
#include "viewer/run_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace viewer;
using namespace viewer_test;

// Starts a model on bytes that are expected to be a run. A refusal is reported with EXPECT because
// ASSERT needs a function that returns void; the caller then goes on with the model as it is.
RunModel Open(const std::string& bytes) {
    RunModel model;
    std::string refusal;
    EXPECT_TRUE(model.Start(bytes, "run.csv", refusal)) << refusal;
    return model;
}

// Readings in mV and V must meet in one trace in volts: 999.0 mV becomes 0.999 and -0.500 mV
// becomes -0.0005. The steps across the change of unit stay joined, so the line is not broken
// there.
TEST(RunModel, ARangeChangeKeepsOneTraceInBaseUnits) {
    const double t = Midnight() + 9 * 3600;
    const RunModel model = Open(kHeader + Row(t, "999.0", "mVdc") + Row(t + 1, "1.001") +
                                Row(t + 2, "-0.500", "mVdc"));
    ASSERT_EQ(model.Traces().size(), 1u);
    const Trace& trace = model.Traces()[0];
    EXPECT_EQ(trace.name.function, "DCV");
    EXPECT_EQ(trace.name.unit, "V");
    ASSERT_EQ(trace.samples.size(), 3u);
    EXPECT_FLOAT_EQ(trace.samples[0].value, 0.999f);
    EXPECT_FLOAT_EQ(trace.samples[1].value, 1.001f);
    EXPECT_FLOAT_EQ(trace.samples[2].value, -0.0005f);
    EXPECT_TRUE(Joined(trace, 1, model.GapSeconds()));
    EXPECT_TRUE(Joined(trace, 2, model.GapSeconds()));
    // Rows count from 0 at the header, so the second reading has row 2.
    EXPECT_EQ(trace.samples[1].row, 2u) << "the line in the file, header first";
    EXPECT_EQ(model.Kind(), TimeKind::WallClock);
    EXPECT_EQ(model.UtcOffset(), 3600);
}

TEST(RunModel, TheBaseUnitColumnsAreTakenWhenTheRecordingHasThem) {
    const double t = Midnight();
    const std::string header =
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling\n";
    // The second row has neither value nor si_value, just the over-range flag. It still becomes a
    // sample, with NaN for its value, instead of being skipped as damaged.
    const RunModel model = Open(header + IsoText(t) + ",1.500,kOHM,,,OHM,0,1500,Ω,\n" +
                                IsoText(t + 1) + ",,,,,OHM,1,,Ω,\n");
    ASSERT_EQ(model.Traces().size(), 1u);
    EXPECT_EQ(model.Traces()[0].name.unit, "Ω");
    EXPECT_FLOAT_EQ(model.Traces()[0].samples[0].value, 1500.f);
    EXPECT_TRUE(std::isnan(model.Traces()[0].samples[1].value)) << "over range";
}

// Without base unit columns the factor has to come from the unit's text: 12.34 kOHM gives 12340 Ω
// and 3.000 µAdc gives 3e-6 A. Vac has no prefix, so 0.230 stays as it is.
TEST(RunModel, OlderRecordingsGetTheSameBaseUnitsAsTheLogLines) {
    struct Case {
        const char* value;
        const char* unit;
        const char* function;
        float si;
        const char* siUnit;
    } const cases[] = {
        {"1.234", "mVdc", "DCV", 0.001234f, "V"},      {"12.34", "kOHM", "OHM", 12340.f, "Ω"},
        {"3.000", "µAdc", "mA / µA [DC]", 3e-6f, "A"}, {"50.00", "kHz", "FREQ", 50000.f, "Hz"},
        {"0.230", "Vac", "ACV", 0.23f, "V"},
    };
    for (const Case& c : cases) {
        // A new model for each case, so that each file yields exactly one trace.
        const RunModel model = Open(kHeader + Row(Midnight(), c.value, c.unit, c.function));
        ASSERT_EQ(model.Traces().size(), 1u) << c.unit;
        EXPECT_EQ(model.Traces()[0].name.unit, c.siUnit) << c.unit;
        EXPECT_FLOAT_EQ(model.Traces()[0].samples[0].value, c.si) << c.unit;
    }
}

TEST(RunModel, AChangeOfFunctionStartsAnotherTraceAndBreaksTheFirst) {
    const double t = Midnight();
    const RunModel model =
        Open(kHeader + Row(t, "1.000") + Row(t + 1, "1.100") + Row(t + 2, "2.000", "kOHM", "OHM") +
             Row(t + 3, "1.200") + Row(t + 4, "1.300"));
    ASSERT_EQ(model.Traces().size(), 2u);
    const Trace& dcv = model.Traces()[0];
    EXPECT_EQ(model.Traces()[1].name.function, "OHM");
    ASSERT_EQ(dcv.samples.size(), 4u);
    EXPECT_TRUE(Joined(dcv, 1, model.GapSeconds()));
    // Index 2 counts within the DCV trace: it is the reading at t + 3, the fourth of the file, as
    // the OHM row went to a trace of its own.
    EXPECT_FALSE(Joined(dcv, 2, model.GapSeconds())) << "OHM was measured between";
    EXPECT_TRUE(Joined(dcv, 3, model.GapSeconds()));
}

// Of the 39 steps 38 are 0.25 s and one is 30.25 s. The gap must come out as 0.75 s, three times
// the usual step; the mean step, about 1.02 s, would already be pulled up by the pause.
TEST(RunModel, APauseIsAGap) {
    std::string csv = kHeader;
    const double t = Midnight();
    for (int i = 0; i < 40; ++i)
        csv += Row(t + i * 0.25 + (i >= 20 ? 30 : 0), "1.000");
    const RunModel model = Open(csv);
    const Trace& trace = model.Traces()[0];
    EXPECT_NEAR(model.GapSeconds(), 0.75, 1e-9);
    // Joined takes the index of the later sample, so the pause between samples 19 and 20 shows at
    // 20 alone.
    for (std::size_t i = 1; i < 40; ++i)
        EXPECT_EQ(Joined(trace, i, model.GapSeconds()), i != 20) << i;
}

TEST(RunModel, DamagedRowsAreSkippedAndCountedWithTheirFirstLine) {
    const double t = Midnight();
    const std::string csv = kHeader + Row(t, "1.000") + "garbage\n" + Row(t + 1, "1.000") +
                            "2026-13-40T99:00:00.000+01:00,1.0,Vdc,,,DCV,0\n" + IsoText(t + 2) +
                            ",1.x,Vdc,,,DCV,0\n" + "garbage too\n" + Row(t + 3, "1.000") +
                            IsoText(t + 4) + ",1.0,Vd";
    const RunModel model = Open(csv);
    EXPECT_EQ(model.SampleCount(), 3u);
    // The unfinished last row is not among the four, since the rest of it may still come.
    EXPECT_EQ(model.Skipped().Total(), 4u);
    EXPECT_TRUE(model.Unfinished());
    // The report counts lines from 1, while a sample's row counts from 0. The words "the first on"
    // appear where a reason has more than one row.
    EXPECT_EQ(SkipReportText(model),
              "Skipped 4 rows: 2 with cells missing (the first on line 3), 1 with a time that is "
              "no time (line 5), 1 with a value that is no number (line 6). The last row is "
              "unfinished; it is shown once the rest of it is written.");
}

TEST(RunModel, ANumberThatNoSampleHoldsIsNoValue) {
    const double t = Midnight();
    // 1e300 does not fit a float at all. -5e31 would fit and is refused all the same, while 1e29
    // is taken. The last row is judged in base units: 2e28 kOHM is 2e31 Ω, although the number as
    // written is smaller than the one accepted.
    const RunModel model = Open(kHeader + Row(t, "1e300") + Row(t + 1, "-5e31") +
                                Row(t + 2, "1e29") + Row(t + 3, "2e28", "kOHM", "OHM"));
    EXPECT_EQ(model.SampleCount(), 1u);
    EXPECT_EQ(model.Skipped().count[std::size_t(SkipReason::BadValue)], 3u);
    EXPECT_FLOAT_EQ(model.Traces()[0].samples[0].value, 1e29f);
}

// One row arrives in three pieces, cut at bytes 10 and 30, so the model has to keep the tail
// between calls. The last piece also brings a whole further row, which takes the count from 1
// straight to 3.
TEST(RunModel, AnUnfinishedRowIsTakenOnceItsRestArrives) {
    const double t = Midnight();
    const std::string row = Row(t + 1, "2.000");
    RunModel model = Open(kHeader + Row(t, "1.000") + row.substr(0, 10));
    EXPECT_EQ(model.SampleCount(), 1u);
    model.Append(row.substr(10, 20));
    EXPECT_EQ(model.SampleCount(), 1u) << "never half a row";
    model.Append(row.substr(30) + Row(t + 2, "3.000"));
    EXPECT_EQ(model.SampleCount(), 3u);
    EXPECT_FALSE(model.Unfinished());
    // The pieces were neither counted as damaged rows nor as rows of their own, so the third
    // reading still has row 3.
    EXPECT_EQ(model.Skipped().Total(), 0u);
    EXPECT_FLOAT_EQ(model.Traces()[0].samples[1].value, 2.f);
    EXPECT_EQ(model.Traces()[0].samples[2].row, 3u);
}

// The name given is a bare x without an extension, so the verdict has to come from the bytes; the
// name is merely quoted in the sentence.
TEST(RunModel, FilesThatAreNoRunAreRefusedInOneSentence) {
    const struct {
        std::string bytes;
        std::string sentence;
    } cases[] = {
        {"", "\"x\" is empty: it holds no readings."},
        {"GRAPH*1KRAV340.0   2  90", "\"x\" is a logic dump, not a run of readings (File > Open "
                                     "shows it)."},
        {"\x89PNG\r\n\x1a\n....",
         "\"x\" is neither a recording nor a log file: it begins with neither the header of a "
         "recording's readings nor a log line."},
        {"name,age\nbob,12\n",
         "\"x\" is neither a recording nor a log file: it begins with neither the header of a "
         "recording's readings nor a log line."},
    };
    for (const auto& c : cases) {
        RunModel model;
        std::string refusal;
        EXPECT_FALSE(model.Start(c.bytes, "x", refusal));
        EXPECT_EQ(refusal, c.sentence);
    }
}

// Four records carry 23:59:59, second 86399 of the day, and get 0, 0.25, 0.5 and 0.75 s added in
// their order. 00:00:00 then counts on as 86400 instead of falling back to 0.
TEST(RunModel, ALogFileSharesEachSecondAmongItsSamplesAndGoesPastMidnight) {
    std::string kvd = Record("23:59:59", " 1.000") + Record("23:59:59", " 1.100") +
                      Record("23:59:59", " 1.200") + Record("23:59:59", " 1.300") +
                      Record("00:00:00", " 1.400") +
                      "not a record at all, but 68 bytes long of "
                      "nothing much, really.....\n" +
                      Record("00:00:01", " OVER ");
    // Records are 68 bytes each, and the damaged one has that length too, so those after it keep
    // their places.
    ASSERT_EQ(kvd.size() % 68, 0u);
    RunModel model;
    std::string refusal;
    ASSERT_TRUE(model.Start(kvd, "run.kvd", refusal)) << refusal;
    EXPECT_EQ(model.Format(), FileFormat::LogFile);
    EXPECT_EQ(model.Kind(), TimeKind::Clock);
    const Trace& trace = model.Traces()[0];
    // Seven records, of which the sixth holds no log line. The OVER record counts as a sample.
    ASSERT_EQ(trace.samples.size(), 6u);
    const double times[] = {86399, 86399.25, 86399.5, 86399.75, 86400, 86401};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(trace.samples[i].time, times[i]) << i;
    EXPECT_TRUE(std::isnan(trace.samples[5].value)) << "over range";
    EXPECT_EQ(SkipReportText(model), "Skipped 1 record: 1 that hold no log line (record 6).");
}

// A second is shared within one trace: the three DCV readings of 12:00:00 lie a third of a second
// apart, and the OHM record between them takes no share.
TEST(RunModel, TheSamplesOfASecondStayInOrderAcrossAnotherFunction) {
    std::string kvd = Record("12:00:00", " 1.000") + Record("12:00:00", " 1.100") +
                      Record("12:00:00", " 2.000", " kOHM", "OHM") + Record("12:00:00", " 1.200");
    for (int i = 0; i < 70; ++i)
        kvd += Record("12:00:01", " 1.300");
    kvd += Record("11:59:59", " 1.400") + Record("12:00:02", " 1.500");
    RunModel model;
    std::string refusal;
    ASSERT_TRUE(model.Start(kvd, "run.kvd", refusal)) << refusal;
    const Trace& dcv = model.Traces()[0];
    // 3 + 70 + 1 + 1. Indices 3 to 72 are the readings of 12:00:01, 73 is the one stamped 11:59:59
    // and 74 the one of 12:00:02.
    ASSERT_EQ(dcv.samples.size(), 75u);
    EXPECT_DOUBLE_EQ(dcv.samples[1].time, 43200 + 1.0 / 3);
    EXPECT_DOUBLE_EQ(dcv.samples[2].time, 43200 + 2.0 / 3);
    // This includes index 73, whose earlier clock time must not put it before its neighbour.
    // Searches by time need the samples in order.
    for (std::size_t i = 1; i < dcv.samples.size(); ++i)
        ASSERT_LE(dcv.samples[i - 1].time, dcv.samples[i].time) << i;
    EXPECT_LT(dcv.samples[72].time, 43202) << "a clock set back keeps its second";
    EXPECT_DOUBLE_EQ(dcv.samples[74].time, 43202);
}

TEST(RunModel, ASampleTakesSixteenBytesWithItsPyramid) {
    std::string csv = kHeader;
    const double t = Midnight();
    for (int i = 0; i < 20000; ++i)
        csv += Row(t + i * 0.25, i % 2 ? "1.000" : "1.001");
    const RunModel model = Open(csv);
    ASSERT_EQ(model.SampleCount(), 20000u);
    // The bound is 32 bytes a sample, 640000 for the run; with 20000 samples, fixed costs hardly
    // weigh in it.
    EXPECT_LE(double(model.Bytes()) / 20000, 32.0);
}

} // namespace
