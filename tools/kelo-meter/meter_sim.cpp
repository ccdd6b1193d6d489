/*
 * Simulates the meter: it makes readings that change over time, picks a display range for them,
 * and writes them as fixed-length frames. A ReadingSource joins the parts, taking a value from its
 * Signal, a range from its Ranger, digits from FormatDigits, and returning fields that
 * ComposeFrame checks and lays out. The table of function rows supplies the defaults for each
 * letter. Signals and rangers remember earlier calls, so a source should be asked for times in
 * rising order. The rest makes junk, damaged frames and a repeatable dump image.
 */
#include "meter_sim.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace kelosim {

namespace {

// Indexed by the number of decimals, so an index must be 0 to 3; CheckDecimals guards the
// formatting functions.
constexpr double kPow10[] = {1.0, 10.0, 100.0, 1000.0};

bool IsPrintable(std::string_view text) {
    for (char c : text) {
        // Bytes above 0x7e are refused whether char is signed or not: as negative numbers they
        // fail the first test, as positive ones the second.
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

std::string PadRight(std::string_view text, std::size_t width) {
    std::string out(text);
    // resize also cuts text that is too long, so ComposeFrame checks the length before it pads.
    out.resize(width, ' ');
    return out;
}

void CheckDecimals(int decimals) {
    if (decimals < 0 || decimals > 3)
        throw std::invalid_argument("decimal position must be 0 to 3");
}

// The number a value text stands for; blanks give 0.
double ValueOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // from_chars reads a minus sign but not a plus, so the plus is taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Stays 0 when there is nothing to read, which is how blanks come to mean 0.
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

} // namespace

bool IsValueText(std::string_view text) {
    if (text.size() != 6)
        return false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // A field of six blanks is valid: it is how an unused auxiliary display is sent.
    if (i == text.size())
        return true;
    // One sign is taken here, after the blanks. A blank or sign further on falls into the refusal
    // below, so " -1.50" passes while "1.5   " and "- 1.50" do not.
    if (text[i] == '+' || text[i] == '-')
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    // At least one digit is needed, so a lone sign or point is no value.
    return digits > 0 && points <= 1;
}

std::string PadValue(std::string_view text) {
    // Text that is too long comes back whole and not cut, so IsValueText can refuse it by its
    // length.
    if (text.size() >= 6)
        return std::string(text);
    return std::string(6 - text.size(), ' ') + std::string(text);
}

std::string ComposeFrame(char function, bool ac, std::string_view value, char prefix,
                         std::string_view unit3, std::string_view auxValue,
                         std::string_view auxUnit4, bool auxAc, char last) {
    if (function < 'A' || function > 'T')
        throw std::invalid_argument(std::string("function letter must be A to T, not '") +
                                    function + "'");
    // Everything is checked before the frame is begun. Padding comes first because IsValueText
    // wants exactly six characters: "1.5" becomes "   1.5".
    std::string main = PadValue(value);
    if (!IsValueText(main))
        throw std::invalid_argument("value '" + std::string(value) +
                                    "' is not a meter value (blanks, sign, digits, one point; "
                                    "at most 6 characters)");
    if (prefix != ' ' && prefix != 'K' && prefix != 'M' && prefix != 'm' && prefix != 'n' &&
        prefix != 'u')
        throw std::invalid_argument(std::string("prefix must be K, M, m, n, u or blank, not '") +
                                    prefix + "'");
    if (unit3.size() > 3 || !IsPrintable(unit3))
        throw std::invalid_argument("unit '" + std::string(unit3) +
                                    "' must be at most 3 printable characters");
    std::string aux = PadValue(auxValue);
    if (!IsValueText(aux))
        throw std::invalid_argument("auxiliary value '" + std::string(auxValue) +
                                    "' is not a meter value");
    if (auxUnit4.size() > 4 || !IsPrintable(auxUnit4))
        throw std::invalid_argument("auxiliary unit '" + std::string(auxUnit4) +
                                    "' must be at most 4 printable characters");

    // Positions: 0 STX, 1 function, 2 AC, 3 to 8 value, 9 prefix, 10 to 12 unit, 13 blank, 14
    // auxiliary AC, 15 to 20 auxiliary value, 21 to 24 auxiliary unit, 25 end. That makes 26
    // characters. DamageFrame relies on these positions.
    std::string frame;
    frame.reserve(kFrameLength);
    frame += kStx;
    frame += function;
    frame += ac ? 'A' : ' ';
    frame += main;
    frame += prefix;
    frame += PadRight(unit3, 3);
    frame += ' ';
    frame += auxAc ? 'A' : ' ';
    frame += aux;
    frame += PadRight(auxUnit4, 4);
    frame += last;
    return frame;
}

std::string ComposeFrame(const FrameFields& f) {
    return ComposeFrame(f.function, f.ac, f.value, f.prefix, f.unit, f.auxValue, f.auxUnit, f.auxAc,
                        f.last);
}

std::string ComposeDumpFrame(std::span<const std::uint8_t> image) {
    // A dump frame has no end character: the receiver can tell where it stops only by its length,
    // so the image must have exactly this size.
    if (image.size() != kDumpImageLength)
        throw std::invalid_argument("a dump image has " + std::to_string(kDumpImageLength) +
                                    " bytes, not " + std::to_string(image.size()));
    std::string frame;
    frame.reserve(kDumpFrameLength);
    frame += kStx;
    frame += kDumpLetter;
    // append with a length copies zero bytes too, which a plain C string would end at.
    frame.append(reinterpret_cast<const char*>(image.data()), image.size());
    return frame;
}

std::string FormatDigits(double value, int decimals, long countLimit) {
    CheckDecimals(decimals);
    // Works in counts, the value in steps of the last digit. With 3 decimals, 1.5 is 1500 counts
    // and comes out as " 1.500".
    double scaled = value * kPow10[decimals];
    long counts;
    // Limits are applied before rounding, because lround gives no defined result for numbers a
    // long cannot hold. NaN shows as the positive limit.
    if (std::isnan(scaled) || scaled >= static_cast<double>(countLimit))
        counts = countLimit;
    else if (scaled <= -static_cast<double>(countLimit))
        counts = -countLimit;
    else
        counts = std::lround(scaled);
    if (counts > countLimit)
        counts = countLimit;
    if (counts < -countLimit)
        counts = -countLimit;

    // The sign is taken from the rounded counts, so a tiny negative value that rounds to 0 shows
    // no minus.
    bool negative = counts < 0;
    std::string text = std::to_string(negative ? -counts : counts);
    // Leaves at least one digit before the point: 62 counts with 3 decimals become "0062", then
    // "0.062".
    auto minDigits = static_cast<std::size_t>(decimals) + 1;
    if (text.size() < minDigits)
        text.insert(0, minDigits - text.size(), '0');
    if (decimals > 0)
        text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
    // The minus is put on last, so the zeros and the point are placed by digits alone: -0.5 with 1
    // decimal goes from "05" to "0.5" to "-0.5".
    if (negative)
        text.insert(0, "-");
    return PadValue(text);
}

std::string FormatValue(double value, int decimals) {
    return FormatDigits(value, decimals, kMainCountLimit);
}

bool IsOverRange(double value, int decimals) {
    CheckDecimals(decimals);
    double scaled = std::fabs(value * kPow10[decimals]);
    if (std::isnan(scaled) || scaled >= static_cast<double>(kMainCountLimit))
        return true;
    // Rounds as FormatDigits does, so a value just below the limit that would be displayed as the
    // limit counts as over range.
    return std::lround(scaled) >= kMainCountLimit;
}

// Multiplying a displayed number by the factor gives the base unit; dividing goes the other way. A
// blank and any other character give 1.
double PrefixFactor(char prefix) {
    switch (prefix) {
    case 'K':
        return 1e3;
    case 'M':
        return 1e6;
    case 'm':
        return 1e-3;
    case 'u':
        return 1e-6;
    case 'n':
        return 1e-9;
    default:
        return 1.0;
    }
}

bool ParseRange(std::string_view text, Range& out) {
    // The prefix letter is optional and comes last, as in "40m". Upper and lower case differ: 'M'
    // is mega, 'm' is milli.
    char prefix = ' ';
    if (!text.empty() && std::string_view("KMmnu").find(text.back()) != std::string_view::npos) {
        prefix = text.back();
        text.remove_suffix(1);
    }
    // The index is the number of decimals, since each range has four digits: "4" shows 3 decimals
    // and "4000" none. "40m" thus gives prefix 'm' with 2 decimals. `out` is untouched when
    // nothing matches.
    static constexpr std::string_view kScales[] = {"4000", "400", "40", "4"};
    for (int d = 0; d < 4; ++d) {
        if (text == kScales[d]) {
            out = Range{prefix, d};
            return true;
        }
    }
    return false;
}

std::string RangeName(const Range& range) {
    // The reverse of ParseRange: 1 decimal gives two zeros and "400". More than 3 decimals would
    // make the zero count negative, so a range must stay within 0 to 3.
    std::string name = "4" + std::string(static_cast<std::size_t>(3 - range.decimals), '0');
    if (range.prefix != ' ')
        name += range.prefix;
    return name;
}

long RangeCounts(double value, const Range& range) {
    // The sign is dropped, because the range depends on the size of the value alone.
    double scaled = std::fabs(value / PrefixFactor(range.prefix) * kPow10[range.decimals]);
    // NaN and huge values count as beyond any range, which also keeps lround within what a long
    // can hold.
    if (std::isnan(scaled) || scaled > 1e15)
        return LONG_MAX;
    return std::lround(scaled);
}

Ranger::Ranger(std::vector<Range> ladder, long countLimit)
    : m_ladder(std::move(ladder)), m_countLimit(countLimit) {
    // Pick needs at least one range, so an empty ladder gets a default one.
    if (m_ladder.empty())
        m_ladder.push_back(Range{});
}

const Range& Ranger::Pick(double value) {
    const std::size_t n = m_ladder.size();
    // The first value goes straight to the lowest range that holds it. If none does, the highest
    // is used and the display stops at its limit.
    if (!m_started) {
        m_started = true;
        m_current = n - 1;
        for (std::size_t i = 0; i < n; ++i) {
            if (RangeCounts(value, m_ladder[i]) < m_countLimit) {
                m_current = i;
                break;
            }
        }
        return m_ladder[m_current];
    }
    // Goes up as soon as the value reaches the limit, several ranges at once if needed.
    while (m_current + 1 < n && RangeCounts(value, m_ladder[m_current]) >= m_countLimit)
        ++m_current;
    // Back down only with a 10 % margin, as the meter does.
    while (m_current > 0 && RangeCounts(value, m_ladder[m_current - 1]) < m_countLimit * 9 / 10)
        --m_current;
    return m_ladder[m_current];
}

// The walk begins at the centre, so the first reading is not far off.
Signal::Signal(const SignalParams& params, std::uint64_t seed)
    : m_params(params), m_rng(seed), m_walk(params.center) {}

double Signal::At(double t) {
    // A repeated or earlier time gives a step of 0, which leaves the walk where it is. The sine
    // depends on `t` alone.
    double dt = t > m_lastT ? t - m_lastT : 0.0;
    m_lastT = t;
    double base = m_params.center;
    switch (m_params.shape) {
    case SignalShape::Sine:
        if (m_params.period > 0)
            base += m_params.amplitude * std::sin(2.0 * std::numbers::pi * t / m_params.period);
        break;
    case SignalShape::Walk:
        // Drifts back to the centre with time constant `period`; stays about `amplitude` off.
        if (dt > 0 && m_params.period > 0) {
            // `keep` is the share of the old offset that is left, and the random part is sized to
            // make up for what faded. With dt equal to the period, keep is about 0.37 and the
            // random factor about 0.93. As their squares add up to 1, the spread does not depend
            // on how often At is called.
            double keep = std::exp(-dt / m_params.period);
            m_walk = m_params.center + (m_walk - m_params.center) * keep +
                     m_params.amplitude * std::sqrt(1.0 - keep * keep) * m_gauss(m_rng);
        }
        base = m_walk;
        break;
    case SignalShape::Constant:
        break;
    }
    // Draws a random number only when noise is wanted, so a signal without noise leaves the
    // generator alone.
    if (m_params.noise > 0)
        base += m_params.noise * m_gauss(m_rng);
    return base;
}

namespace {

// The meter's ranges of each kind of quantity, lowest first.
constexpr Range kVolts[] = {{' ', 3}, {' ', 2}, {' ', 1}, {' ', 0}};
constexpr Range kMillivolts[] = {{'m', 1}};
// Ranges must stand in rising order, because Ranger moves through neighbours. With a limit of
// 4000, 4700 ohms gives 47000 counts in the first range, 4700 in the second and 470 in the third,
// so it shows as 4.70 with prefix K.
constexpr Range kOhms[] = {{' ', 1}, {'K', 3}, {'K', 2}, {'K', 1}, {'M', 3}, {'M', 2}};
constexpr Range kNanosiemens[] = {{'n', 2}};
constexpr Range kFarads[] = {{'n', 3}, {'n', 2}, {'n', 1}, {'u', 3}, {'u', 2}, {'u', 1}, {'u', 0}};
constexpr Range kMilliamps[] = {{'u', 1}, {'u', 0}, {'m', 2}, {'m', 1}};
constexpr Range kAmps[] = {{' ', 3}, {' ', 2}};
constexpr Range kHertz[] = {{' ', 3}, {' ', 2}, {' ', 1}, {'K', 3}, {'K', 2}, {'K', 1}, {'M', 3}};
constexpr Range kFrequencyOut[] = {{' ', 1}, {'K', 3}, {'K', 2}};
// A ladder with one range never switches; a value too large for it shows the limit.
constexpr Range kOneVolt[] = {{' ', 3}};
constexpr Range kTenVolts[] = {{' ', 2}};
constexpr Range kDegrees[] = {{' ', 1}, {' ', 0}};
constexpr Range kPercent[] = {{' ', 1}};
constexpr Range kKilopascals[] = {{'K', 1}};
constexpr Range kWhole[] = {{' ', 0}};

constexpr SignalParams Sine(double center, double amplitude, double period, double noise) {
    // Centre, amplitude and noise are in the base unit, volts or farads without a prefix; the
    // range adds the prefix later.
    return {SignalShape::Sine, center, amplitude, period, noise};
}
constexpr SignalParams Constant(double center) {
    // The amplitude and noise are 0, so At returns the centre each time.
    return {SignalShape::Constant, center, 0, 10, 0};
}

// What the auxiliary display of a function shows: the aux fields of ReadingSetup.
struct AuxRow {
    AuxKind kind = AuxKind::None;
    double center = 0;
    double noise = 0;
    double scale = 1;
    double offset = 0;
    // A view of one of the range tables above, which last for the whole run.
    std::span<const Range> ranges;
    std::string_view unit;
    bool unitPrefixed = false;
};

// Its own quantity, a frequency, with the range's prefix in the unit's first character.
constexpr AuxRow Frequency(double center, double noise) {
    return {AuxKind::Frequency, center, noise, 1, 0, kHertz, " Hz ", true};
}
constexpr AuxRow Derived(double scale, double offset, std::span<const Range> ranges,
                         std::string_view unit) {
    // The auxiliary value is scale * reading + offset, in base units. The temperature row turns
    // 23.4 C into 1.8 * 23.4 + 32 = 74.12 and shows 74.1 F.
    return {AuxKind::Derived, 0, 0, scale, offset, ranges, unit, false};
}

struct FunctionRow {
    char function;
    std::string_view name;
    bool ac;
    // Three characters, since the prefix before it comes from the range in use.
    std::string_view unit;
    std::span<const Range> ranges;
    SignalParams signal;
    AuxRow aux;
};

// FunctionRowOf finds a row by its letter's distance from 'A', so the rows must stay in letter
// order without gaps. The assertion below stops the build otherwise.
constexpr FunctionRow kFunctionRows[] = {
    {'A', "ACV", true, "VAC", kVolts, Sine(230.0, 1.5, 20, 0.2), Frequency(50.0, 0.005)},
    {'B', "DCV", false, "VDC", kVolts, Sine(1.5, 0.01, 60, 0.0008), {}},
    {'C', "mV AC", true, "VAC", kMillivolts, Sine(0.120, 0.004, 10, 0.0003),
     Frequency(1000.0, 0.4)},
    {'D', "mV DC", false, "VDC", kMillivolts, Sine(0.025, 0.002, 30, 0.0001), {}},
    {'E', "OHM", false, "OHM", kOhms, Sine(4700.0, 15, 40, 0.8), {}},
    {'F', "nS", false, "S  ", kNanosiemens, Sine(12e-9, 0.3e-9, 30, 0.02e-9), {}},
    // The receiver shows the diode's state from the aux voltage; the main display repeats it.
    {'G', "diode", false, "   ", kOneVolt, Sine(0.62, 0.005, 30, 0.001),
     Derived(1.0, 0.0, kOneVolt, "Vdc ")},
    {'H', "capacitance", false, "F  ", kFarads, Sine(100e-9, 0.4e-9, 60, 0.05e-9), {}},
    {'I', "mA/uA AC", true, "AAC", kMilliamps, Sine(12.3e-3, 0.2e-3, 15, 0.01e-3),
     Frequency(50.0, 0.005)},
    {'J', "mA/uA DC", false, "ADC", kMilliamps, Sine(12.5e-3, 0.5e-3, 30, 0.005e-3), {}},
    {'K', "20A AC", true, "AAC", kAmps, Sine(5.3, 0.2, 20, 0.01), Frequency(50.0, 0.005)},
    {'L', "20A DC", false, "ADC", kAmps, Sine(2.4, 0.05, 30, 0.003), {}},
    // Swings through low, middle and high logic levels.
    {'M', "logic", false, "VDC", kTenVolts, Sine(2.5, 2.45, 8, 0.02), {}},
    {'N', "signal out", false, "Hz ", kFrequencyOut, Constant(1000.0), {}},
    {'O', "temperature", false, "C  ", kDegrees, Sine(23.4, 0.6, 120, 0.05),
     Derived(1.8, 32.0, kDegrees, " F  ")},
    {'P', "humidity", false, "%RH", kPercent, Sine(45.0, 3.0, 120, 0.1), {}},
    // kPa on the main display, hPa beside it.
    {'Q', "pressure", false, "Pa ", kKilopascals, Sine(101325.0, 150.0, 600, 5.0),
     Derived(0.01, 0.0, kWhole, "hPa ")},
    {'R', "A current", false, "ADC", kAmps, Sine(1.25, 0.02, 30, 0.002), {}},
    {'S', "setup", false, "   ", kWhole, Constant(60.0), {}},
    // Every segment lit.
    {'T', "self test", false, "   ", kOneVolt, Constant(8.888), {}},
};

constexpr bool RowsRunFromAToT() {
    char letter = 'A';
    for (const FunctionRow& row : kFunctionRows)
        if (row.function != letter++)
            return false;
    // After the last row `letter` must have moved one past 'T'; this catches rows missing at the
    // end, which the loop alone would miss.
    return letter == 'T' + 1;
}
static_assert(RowsRunFromAToT(), "one row a function letter, in order");

const FunctionRow* FunctionRowOf(char function) {
    // The range check comes before the index, so any char may be passed. Callers have to handle
    // the null pointer.
    if (function < 'A' || function > 'T')
        return nullptr;
    return &kFunctionRows[function - 'A'];
}

} // namespace

std::string_view FunctionName(char function) {
    const FunctionRow* row = FunctionRowOf(function);
    // An unknown letter gives an empty name, while DefaultSetup throws for it.
    return row ? row->name : std::string_view();
}

ReadingSetup DefaultSetup(char function) {
    const FunctionRow* row = FunctionRowOf(function);
    if (!row)
        throw std::invalid_argument(std::string("function letter must be A to T, not '") +
                                    function + "'");
    // The setup gets its own copies of the ranges, so a caller can change them without touching
    // the table.
    ReadingSetup s;
    s.function = function;
    s.ac = row->ac;
    s.unit = row->unit;
    s.ranges.assign(row->ranges.begin(), row->ranges.end());
    s.signal = row->signal;
    s.aux = row->aux.kind;
    s.auxCenter = row->aux.center;
    s.auxNoise = row->aux.noise;
    s.auxScale = row->aux.scale;
    s.auxOffset = row->aux.offset;
    s.auxRanges.assign(row->aux.ranges.begin(), row->aux.ranges.end());
    s.auxUnit = row->aux.unit;
    s.auxUnitPrefixed = row->aux.unitPrefixed;
    return s;
}

// The signal and the rangers are built from m_setup, because `setup` has been moved from; m_setup
// must therefore be declared before them in the class. The changed seed gives the auxiliary noise
// a random sequence other than the signal's.
ReadingSource::ReadingSource(ReadingSetup setup, std::uint64_t seed)
    : m_setup(std::move(setup)), m_signal(m_setup.signal, seed), m_ranger(m_setup.ranges),
      m_auxRanger(m_setup.auxRanges, kAuxCountLimit), m_rng(seed ^ 0x9e3779b97f4a7c15ULL) {}

FrameFields ReadingSource::FieldsAt(double t) {
    FrameFields f;
    f.function = m_setup.function;
    f.ac = m_setup.ac;
    f.unit = m_setup.unit;
    f.auxAc = m_setup.auxAc;

    double reading;
    if (m_setup.fixedValue) {
        f.value = m_setup.value;
        f.prefix = m_setup.prefix;
        // The number is needed even when the text is fixed, since a derived auxiliary value is
        // worked out from it: a fixed temperature of 23.4 still gives 74.1 F beside it.
        reading = ValueOf(m_setup.value) * PrefixFactor(m_setup.prefix);
    } else {
        // Moves the signal and ranger on, so asking twice for one time can give two different
        // readings when there is noise.
        reading = m_signal.At(t);
        const Range& r = m_ranger.Pick(reading);
        f.prefix = r.prefix;
        // The reading is in base units. 0.025 V in the range with prefix m and 1 decimal becomes
        // 25, then "  25.0".
        f.value = FormatValue(reading / PrefixFactor(r.prefix), r.decimals);
    }

    // Returns before the auxiliary ranger and generator are used, so a fixed pair is sent as
    // given, without a range prefix put into its unit.
    if (m_setup.fixedAux) {
        f.auxValue = m_setup.auxValue;
        f.auxUnit = m_setup.auxUnit;
        return f;
    }
    double aux = 0;
    switch (m_setup.aux) {
    case AuxKind::None:
        return f;
    case AuxKind::Frequency:
        aux = m_setup.auxCenter + (m_setup.auxNoise > 0 ? m_setup.auxNoise * m_gauss(m_rng) : 0.0);
        break;
    case AuxKind::Derived:
        aux = m_setup.auxScale * reading + m_setup.auxOffset;
        break;
    }
    // The auxiliary display has its own ranger and count limit, so its range moves independently
    // of the main one.
    const Range& r = m_auxRanger.Pick(aux);
    f.auxValue = FormatDigits(aux / PrefixFactor(r.prefix), r.decimals, kAuxCountLimit);
    f.auxUnit = m_setup.auxUnit;
    // Overwrites the unit's leading blank with the prefix: " Hz " becomes "KHz " in a kilohertz
    // range. The emptiness test keeps the index valid.
    if (m_setup.auxUnitPrefixed && !f.auxUnit.empty())
        f.auxUnit[0] = r.prefix;
    return f;
}

std::string JunkBytes(Rng& rng, std::size_t count) {
    // Draws from 255 values and shifts those from STX up by one, so 1 stays 1, 2 becomes 3 and 254
    // becomes 255. Each byte but STX is equally likely, and junk cannot look like the start of a
    // frame.
    std::uniform_int_distribution<int> byte(0, 254);
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        int b = byte(rng);
        if (b >= static_cast<unsigned char>(kStx))
            ++b;
        out += static_cast<char>(b);
    }
    return out;
}

std::string DamageFrame(std::string_view frame, Damage damage, Rng& rng) {
    // The cases below write to fixed positions, so a shorter frame is refused first.
    if (frame.size() < kFrameLength)
        throw std::invalid_argument("not a whole frame");
    std::string out(frame);
    switch (damage) {
    case Damage::BadValueChar: {
        static constexpr std::string_view kBad = ",;:OLEabx";
        // Positions 3 to 8 are the main value field. None of the characters in kBad can appear in
        // a valid value, so the result is sure to be a bad one.
        std::uniform_int_distribution<std::size_t> pos(3, 8);
        std::uniform_int_distribution<std::size_t> pick(0, kBad.size() - 1);
        out[pos(rng)] = kBad[pick(rng)];
        break;
    }
    case Damage::Truncated: {
        // Keeps 2 to 24 characters: STX and the function letter remain, while the end character is
        // lost in each case.
        std::uniform_int_distribution<std::size_t> length(2, kFrameLength - 2);
        out.resize(length(rng));
        break;
    }
    case Damage::UnknownFunction: {
        // Never 'Z': that would announce a dump.
        static constexpr std::string_view kLetters = "UVWXY?@0#";
        std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
        out[1] = kLetters[pick(rng)];
        break;
    }
    }
    return out;
}

namespace {

// Galois LFSR, taps 8, 6, 5, 4: a full 255-step cycle.
class Lfsr {
public:
    unsigned Next() {
        const bool out = m_state & 1;
        // From 0xa5 the low bit is 1, so the state becomes 0x52 ^ 0xb8 = 0xea; the step after that
        // just shifts to 0x75.
        m_state >>= 1;
        if (out)
            m_state ^= 0xb8;
        return m_state;
    }

private:
    // Any start but 0 works; from 0 the register would stay at 0.
    std::uint8_t m_state = 0xa5;
};

// The byte of sample c (0..127) of one kind of trace block.
using TraceBlock = unsigned (*)(unsigned c, Lfsr& lfsr);

// "KELO" sent as 8N1 serial, 3 samples a bit, with chip select and bit clock.
unsigned SerialBlock(unsigned c, Lfsr&) {
    static constexpr char kMessage[] = "KELO";
    // Idle levels, used before the first start bit and after the last stop bit: data and select
    // high, clock low.
    bool tx = true, select = true, clock = false;
    // Four idle samples come first, then 4 bytes of 10 bits at 3 samples each, 120 in all. Samples
    // 124 to 127 are idle again.
    if (c >= 4) {
        unsigned bit = (c - 4) / 3;
        unsigned byteIndex = bit / 10;
        if (byteIndex < 4) {
            unsigned within = bit % 10;
            auto ch = static_cast<unsigned char>(kMessage[byteIndex]);
            // Bit 0 of the ten is the low start bit and bit 9 the high stop bit. The data bits
            // between go out lowest first, so `within` 1 reads bit 0 of the character.
            tx = within == 0 ? false : within == 9 ? true : ((ch >> (within - 1)) & 1u);
            select = false;
            clock = bit & 1u;
        }
    }
    // Bits 0 to 2 carry data, select and clock. The upper five count down from 31 to 0, one step
    // every 4 samples, so these traces move too.
    return (tx ? 1u : 0u) | (select ? 2u : 0u) | (clock ? 4u : 0u) |
           ((((127 - c) >> 2) & 0x1fu) << 3);
}

// One block of 128 samples each, in the order they stand in the image; the last fills the rest.
constexpr TraceBlock kTraceBlocks[] = {
    // binary counter: bit k is a clock of period 2^(k+1)
    [](unsigned c, Lfsr&) { return c; },
    // free-running clocks of periods 2, 4, 6, ... 16
    [](unsigned c, Lfsr&) {
        unsigned b = 0;
        // Trace k changes every k + 1 samples: trace 2 is low for samples 0 to 2 and high for 3 to
        // 5, a period of 6.
        for (unsigned k = 0; k < 8; ++k)
            b |= ((c / (k + 1)) & 1u) << k;
        return b;
    },
    SerialBlock,
    // Gray code counter
    [](unsigned c, Lfsr&) { return c ^ (c >> 1); },
    // walking one
    [](unsigned c, Lfsr&) { return 1u << ((c / 4) % 8); },
    // PWM: trace k has duty (2k + 1) / 16
    [](unsigned c, Lfsr&) {
        unsigned b = 0;
        // Trace 0 is high for 1 sample of 16 and trace 7 for 15.
        for (unsigned k = 0; k < 8; ++k)
            b |= ((c % 16) < 2 * k + 1 ? 1u : 0u) << k;
        return b;
    },
    // 3-bit Johnson counter under pseudo-random upper bits
    [](unsigned c, Lfsr& lfsr) {
        // Neighbouring states differ in one bit, also from the last back to the first. Each lasts
        // 4 samples, so the cycle takes 24.
        static constexpr std::uint8_t kJohnson[] = {0b000, 0b001, 0b011, 0b111, 0b110, 0b100};
        // The mask clears the low three bits of the random byte, leaving them to the counter.
        return kJohnson[(c / 4) % 6] | (lfsr.Next() & 0xf8u);
    },
    // pseudo-random tail
    [](unsigned, Lfsr& lfsr) { return lfsr.Next(); },
};
// For 1022 bytes this is 1149 / 128 = 8 blocks, the last one 126 bytes long. A change of the image
// size that needs another block stops the build here, before DefaultDumpImage could index past the
// table.
static_assert((kDumpImageLength + 127) / 128 == std::size(kTraceBlocks),
              "the last block reaches the end of the image");

} // namespace

std::array<std::uint8_t, kDumpImageLength> DefaultDumpImage() {
    std::array<std::uint8_t, kDumpImageLength> image{};
    // One register serves the whole image, so the random tail goes on where the block before it
    // stopped. It starts from the same state at each call, which makes the image identical every
    // time.
    Lfsr lfsr;
    for (std::size_t i = 0; i < image.size(); ++i) {
        const TraceBlock block = kTraceBlocks[i / 128];
        // The cast keeps the low eight bits, one per trace.
        image[i] = static_cast<std::uint8_t>(block(static_cast<unsigned>(i % 128), lfsr));
    }
    return image;
}

} // namespace kelosim
