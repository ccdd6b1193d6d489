#pragma once

// The meter side of the cable, without any I/O: frame text, the meter's display rules, the
// function defaults, the signal walk and the dump image. kelo-meter puts these on a line; tests
// and other tools use them to know what the meter sends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelosim {

constexpr std::size_t kFrameLength = 26;
constexpr std::size_t kDumpImageLength = 1022;
constexpr std::size_t kDumpFrameLength = 2 + kDumpImageLength;
constexpr char kStx = '\x02';
constexpr char kFrameEnd = '\r';
constexpr char kDumpLetter = 'Z';

// The main display has 4000 counts: 3999 is the highest reading at each decimal position.
constexpr long kMainCountLimit = 3999;
// The auxiliary display (frequency, second scale) has four full digits.
constexpr long kAuxCountLimit = 9999;

// 9600 baud with a start bit, 8 data bits and a stop bit.
constexpr double kBytesPerSecond = 9600.0 / 10.0;

using Rng = std::mt19937_64;

// ---- frame text --------------------------------------------------------------------------

// Blanks, then an optional sign, then digits with at most one point; exactly 6 characters.
// Six blanks (an empty display) count as valid.
bool IsValueText(std::string_view text);

// Right-aligns text to 6 characters; returns it unchanged when longer.
std::string PadValue(std::string_view text);

struct FrameFields {
    char function = 'B';
    bool ac = false;
    std::string value = "  0.00";
    char prefix = ' ';
    std::string unit = "VDC";
    bool auxAc = false;
    std::string auxValue;
    std::string auxUnit;
    char last = kFrameEnd;
};

// The 26 characters of a MeterFrame. Value texts are right-aligned and units left-aligned to
// their width. Throws std::invalid_argument for a letter outside 'A'..'T', a prefix other than
// K, M, m, n, u or blank, a value text that the meter could not show, or a field too wide.
std::string ComposeFrame(char function, bool ac, std::string_view value, char prefix,
                         std::string_view unit3, std::string_view auxValue = {},
                         std::string_view auxUnit4 = {}, bool auxAc = false, char last = kFrameEnd);
std::string ComposeFrame(const FrameFields& fields);

// STX, 'Z' and the image. Throws std::invalid_argument unless the image has 1022 bytes.
std::string ComposeDumpFrame(std::span<const std::uint8_t> image);

// ---- display rules -----------------------------------------------------------------------

// The 6-character value text with `decimals` (0..3) digits behind the point, as the meter
// shows it: " 1.234", "-12.34", "  0.00", "  1234". A reading at or beyond full scale shows
// full scale (" 3.999", " 39.99", " 399.9", "  3999", negative alike), which a receiver reads
// as over range. Throws std::invalid_argument for other decimal positions.
std::string FormatValue(double value, int decimals);

// True when the reading rounds to 3999 counts or more in magnitude at that decimal position.
bool IsOverRange(double value, int decimals);

// FormatValue with another count limit (the auxiliary display has 9999).
std::string FormatDigits(double value, int decimals, long countLimit);

// Multiplier of a unit prefix character (blank and unknown characters give 1).
double PrefixFactor(char prefix);

// A measuring range: where the point stands and which prefix the reading carries, so the
// "4 V" range shows 3.999 and "400m" shows 399.9 with prefix 'm'.
struct Range {
    char prefix = ' ';
    int decimals = 3;
    bool operator==(const Range&) const = default;
};

// "4", "40", "400" or "4000" with an optional prefix letter: "400m", "4K", "40M". Returns false
// for anything else.
bool ParseRange(std::string_view text, Range& out);
std::string RangeName(const Range& range);

// Display counts of a value (in base units, e.g. volts) in a range, rounded; magnitude only.
long RangeCounts(double value, const Range& range);

// Picks the range of a reading. With several ranges it autoranges like the meter: up as soon as
// the reading is over range, down only when it fits the lower range with some margin, so the
// point does not flicker around a range boundary.
class Ranger {
public:
    Ranger(std::vector<Range> ladder, long countLimit = kMainCountLimit);
    const Range& Pick(double value);

private:
    std::vector<Range> m_ladder;
    long m_countLimit;
    std::size_t m_current = 0;
    bool m_started = false;
};

// ---- signal ------------------------------------------------------------------------------

enum class SignalShape { Sine, Walk, Constant };

struct SignalParams {
    SignalShape shape = SignalShape::Sine;
    double center = 0;
    double amplitude = 0; // sine: peak; walk: typical distance from the centre
    double period = 10;   // sine: period in s; walk: how fast it drifts back to the centre
    double noise = 0;     // standard deviation added to each reading
};

// A measured quantity over time: t in seconds, called with non-decreasing t.
class Signal {
public:
    Signal(const SignalParams& params, std::uint64_t seed);
    double At(double t);

private:
    SignalParams m_params;
    Rng m_rng;
    std::normal_distribution<double> m_gauss{0.0, 1.0};
    double m_walk;
    double m_lastT = 0;
};

// ---- functions ---------------------------------------------------------------------------

// What the auxiliary display shows.
enum class AuxKind {
    None,      // blank
    Frequency, // its own quantity (centre and noise below), e.g. the mains frequency
    Derived,   // auxScale * main + auxOffset: the other temperature scale, the diode voltage
};

// Everything needed to make the frames of one function.
struct ReadingSetup {
    char function = 'B';
    bool ac = false;
    std::string unit = "VDC";
    std::vector<Range> ranges; // the autorange ladder, or one range for a fixed range
    SignalParams signal;
    bool fixedValue = false; // send `value` and `prefix` as they are instead of a reading
    std::string value;
    char prefix = ' ';

    AuxKind aux = AuxKind::None;
    double auxCenter = 0;
    double auxNoise = 0;
    double auxScale = 1;
    double auxOffset = 0;
    std::vector<Range> auxRanges;
    std::string auxUnit;          // 4 characters, prefix first
    bool auxUnitPrefixed = false; // the aux range's prefix goes to the unit's first character
    bool auxAc = false;
    bool fixedAux = false; // send auxValue / auxUnit as they are
    std::string auxValue;
};

// The meter's defaults for a function letter 'A'..'T': unit, ranges and a plausible reading.
// Throws std::invalid_argument for other letters.
ReadingSetup DefaultSetup(char function);

// Human name of a function letter ("DCV", "OHM", ...), empty for other letters.
std::string_view FunctionName(char function);

// Makes the frames of one function, one reading per call.
class ReadingSource {
public:
    ReadingSource(ReadingSetup setup, std::uint64_t seed);
    FrameFields FieldsAt(double t);
    std::string FrameAt(double t) { return ComposeFrame(FieldsAt(t)); }

private:
    ReadingSetup m_setup;
    Signal m_signal;
    Ranger m_ranger;
    Ranger m_auxRanger;
    Rng m_rng;
    std::normal_distribution<double> m_gauss{0.0, 1.0};
};

// ---- line trouble ------------------------------------------------------------------------

// Random junk as a line picks it up. Never contains STX, so it cannot fake a frame start.
std::string JunkBytes(Rng& rng, std::size_t count);

enum class Damage { BadValueChar, Truncated, UnknownFunction };

// A copy of a frame spoilt in the given way: a comma or letter in the value text, the frame cut
// off after 2..24 characters, or a function letter outside 'A'..'T'.
std::string DamageFrame(std::string_view frame, Damage damage, Rng& rng);

// ---- dump --------------------------------------------------------------------------------

// A fixed memory image that looks like a logic capture: counters, clocks, a serial line with
// chip select, Gray code, a walking bit, PWM, a Johnson counter and a pseudo-random tail.
// Byte i is sample i; bit k of each byte is trace k.
std::array<std::uint8_t, kDumpImageLength> DefaultDumpImage();

} // namespace kelosim
