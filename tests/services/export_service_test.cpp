// The CSV writers byte for byte, under a German locale so that a decimal
// comma leaking in from the C or C++ locale fails them: the results CSV with
// and without airgap samples, the performance map with reordered and empty
// selections, the winding pattern, the checks on short lists, and a read-back
// of the written files by Python's csv module that every real survives exactly.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "../support/german_locale.h"
#include "services/export_service.h"
#include "support/test_class.h"

// Builds small results, map points and winding layouts in memory, hands them to the export
// functions and compares the returned text with literals, after csvBytes has turned it into bytes.
// The fixture functions return fresh copies, so a case can shorten or fill a list without touching
// another case. Table-driven tests take their rows from the function with the _data suffix, and
// the types used as columns need the metatype declarations, which must stand outside any
// namespace. The last test goes the other way: it writes three files to a temporary directory,
// lets a Python child process parse them and compares the doubles it prints with the ones put in.
Q_DECLARE_METATYPE(corvane::SimulationResult)
Q_DECLARE_METATYPE(std::vector<corvane::PerformanceMapPoint>)
Q_DECLARE_METATYPE(std::vector<corvane::PerformanceMapField>)

namespace export_service_test {
namespace {

using namespace corvane;

// NaN is unequal to itself, so this value is checked through its text or through sameDouble, not
// with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Three steps; the time list is shorter than the angles and the mechanical
// torque list empty, as the local solver leaves it.
SimulationResult threeSteps() {
  SimulationResult r;
  // The figures cover the forms a real can take in the text: 3000.0 keeps its ".0", 1.5e-7 has no
  // padded exponent, 1e21 becomes 1e+21, -0.0 keeps its sign, and NaN and infinity are written as
  // words.
  SimulationSummary& s = r.summary;
  s.avgTorqueNm = 3000.0;
  s.peakTorqueNm = 1.5e-7;
  s.torqueRipplePct = kNaN;
  s.efficiencyPct = 0.25;
  s.inputPowerW = -0.0;
  s.outputPowerW = 1e21;
  s.coreLossW = 12.5;
  s.copperLossW = kInf;
  s.ldH = 0.001;
  s.lqH = 0.0025;
  s.bPeakAirgapT = 1.1;
  s.rmsBackEmfLineV = 230.0;
  Waveforms& w = r.waveforms;
  // The length of this list sets the number of waveform rows, and the "3 needed" in the refusal
  // messages comes from it.
  w.angleElecRad = {0.0, 2.5, 3000.0};
  // Only step 0 has a time. Steps 1 and 2 take the angle instead, so their rows begin "2.5,2.5"
  // and "3000.0,3000.0".
  w.timeS = {1.5e-7};
  w.torqueNm = {kNaN, 1.5e-7, 3000.0};
  w.fluxAWb = {0.1, 0.2, 0.3};
  w.fluxBWb = {-0.1, -0.2, -0.3};
  w.fluxCWb = {0.0, 0.0, 0.0};
  w.emfAV = {1, 2, 3};
  w.emfBV = {4, 5, 6};
  w.emfCV = {7, 8, 9};
  return r;
}

// The middle dot of the unit is spelled as its two UTF-8 bytes, which keeps the expected text
// independent of how the compiler encodes literals. A hex escape runs on as long as hex digits
// follow; the "m" after \xB7 is none, so it ends there.
const char kSummaryAndWaveforms[] =
    "# Summary\n"
    "metric,value,unit\n"
    "avg_torque_nm,3000.0,N\xC2\xB7m\n"
    "peak_torque_nm,1.5e-7,N\xC2\xB7m\n"
    "torque_ripple_pct,NaN,%\n"
    "efficiency_pct,0.25,%\n"
    "input_power_w,-0.0,W\n"
    "output_power_w,1e+21,W\n"
    "core_loss_w,12.5,W\n"
    "copper_loss_w,Infinity,W\n"
    "ld_h,0.001,H\n"
    "lq_h,0.0025,H\n"
    "b_peak_airgap_t,1.1,T\n"
    "rms_back_emf_line_v,230.0,V\n"
    "\n"
    "# Waveforms\n"
    "angle_elec_rad,time_s,torque_nm,mech_torque_nm,flux_a_wb,flux_b_wb,flux_c_wb,emf_a_v,emf_b_v,emf_c_v\n";

// The rows for a result without mechanical torque: the fourth column repeats the third, NaN
// included.
const char kStepsMechFromTorque[] =
    "0.0,1.5e-7,NaN,NaN,0.1,-0.1,0.0,1.0,4.0,7.0\n"
    "2.5,2.5,1.5e-7,1.5e-7,0.2,-0.2,0.0,2.0,5.0,8.0\n"
    "3000.0,3000.0,3000.0,3000.0,0.3,-0.3,0.0,3.0,6.0,9.0\n";

// The braces fill speed and torque by position, so this relies on the member order of
// PerformanceMapPoint. The summary's other figures keep their defaults.
PerformanceMapPoint mapPoint(double speed, double torque, double coreLoss, double efficiency) {
  PerformanceMapPoint p{speed, torque, {}};
  p.summary.coreLossW = coreLoss;
  p.summary.efficiencyPct = efficiency;
  return p;
}

// The efficiency of 101.0 lies above the limit on purpose: the map must show 100.0 for it, while
// the NaN of the second point must stay NaN.
std::vector<PerformanceMapPoint> twoPoints() {
  return {mapPoint(1000.0, -2.5, 12.0, 101.0), mapPoint(3000.0, 0.1, 1e-7, kNaN)};
}

// Three slots with an unknown phase, a zero sign, and factors that must be
// left out (0, 0.000001, negative, NaN, an order above 30).
WindingLayout oddLayout() {
  WindingLayout l;
  l.slots = 3;
  l.poles = 2;
  l.coilPitch = 1;
  l.layers = WindingLayers::single;
  l.parallelPaths = 2;
  // Phase 5 has no letter and is written as "?". Only a positive sign gives "+", so slot 3 with
  // sign 0 reads "?-" while its sign column still says 0.
  l.phase = {0, 1, 5};
  l.sign = {1, -1, 0};
  l.path = {0, 1, 1};
  // Two factors remain, orders 1 and 7. The pair 0.000001 and 0.0000015 brackets the lower limit:
  // the first is dropped, the second is kept and rounds to 0.000002 at six decimals.
  l.kw = {{1, 0.866025403784}, {2, 0.0}, {3, 0.000001}, {4, -0.5}, {5, kNaN}, {7, 0.0000015}, {31, 0.5}};
  return l;
}

// Python's float.hex text ("-0x1.8p+1", "nan", "inf") as a double.
double fromPythonHex(const QByteArray& text) {
  if (text == "nan") return kNaN;
  if (text == "inf") return kInf;
  if (text == "-inf") return -kInf;
  const bool negative = text.startsWith('-');
  // std::from_chars takes hex digits without the "0x" prefix, so the prefix is cut off together
  // with a minus sign. "-0x1.8p+1" leaves "1.8p+1", which is 1.5 times 2, and the sign makes it
  // -3.
  const QByteArray digits = text.mid(negative ? 3 : 2);  // after "0x"
  double v = 0;
  std::from_chars(digits.constData(), digits.constData() + digits.size(), v, std::chars_format::hex);
  // Negating the parsed number instead of subtracting it from zero keeps "-0x0.0p+0" as -0.0,
  // which sameDouble tells apart from 0.0.
  return negative ? -v : v;
}

// Any two NaNs count as equal, because the text "NaN" carries no payload bits. Everything else
// must match bit for bit, so 0.0 and -0.0 differ although == would accept them.
bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads each file with Python's csv module. Every section (rows between blank
// rows) starts, after its comment lines, with a header; every later row must
// have the header's field count. Prints "bad <file> <row>" for a row that has
// not, then every field that float() accepts as float.hex, one per line.
const char kReadBack[] = R"(
import csv, sys
for name in sys.argv[1:]:
    print("file", name)
    with open(name, newline="", encoding="utf-8") as f:
        header = None
        for row in csv.reader(f):
            if not row:
                header = None
                continue
            if row[0].startswith("#"):
                continue
            if header is None:
                header = row
                continue
            if len(row) != len(header):
                print("bad", name, row)
            for field in row:
                try:
                    print(float(field).hex())
                except ValueError:
                    pass
)";

// Qt Test calls initTestCase before the other slots, and each _data slot before the test it feeds.
// The tests share nothing but the two directories, which are removed along with the object.
class ExportServiceTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir localeDir_;
  QTemporaryDir out_;

  // Returns an empty path if the file can't be opened; the caller has to check for it. Without the
  // text flag Qt leaves the line feeds as they are on every platform. The file is flushed and
  // closed when f goes out of scope, before the path is used to read it.
  QString write(const char* name, const std::string& text) {
    const QString path = out_.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(csvBytes(text));
    return path;
  }

 private Q_SLOTS:
  // A failure here keeps Qt Test from running the tests, so none of them can pass under a locale
  // with a decimal point.
  void initTestCase() {
    QVERIFY2(testing::enterGermanLocale(localeDir_), "no German locale to test under");
    QVERIFY(out_.isValid());
  }

  void csvBytesAreUtf8WithoutMark() {
    const QByteArray b = csvBytes("N\u00b7m\n");
    QCOMPARE(b, QByteArray("N\xC2\xB7m\n"));
    QVERIFY(!b.startsWith("\xEF\xBB\xBF"));
  }

  void resultsCsv_data() {
    QTest::addColumn<SimulationResult>("result");
    QTest::addColumn<QByteArray>("expected");
    const SimulationResult base = threeSteps();
    // Wrapped in a QByteArray because two character arrays can't be joined with +.
    const QByteArray head = QByteArray(kSummaryAndWaveforms);

    // No airgap samples: the text ends with the last waveform line.
    QTest::newRow("no airgap") << base << head + kStepsMechFromTorque;

    SimulationResult withBt = base;
    // Full time and mechanical torque lists must win over the fallbacks: the first row now starts
    // "0.0,0.0,NaN,9.0", with 9.0 instead of a repeated NaN.
    withBt.waveforms.mechTorqueNm = {9, 8, 7};
    withBt.waveforms.timeS = {0.0, 0.001, 0.002};
    withBt.airgapAngleDeg = std::vector<double>{0.0, 90.0};
    withBt.airgapBrT = std::vector<double>{0.5, -0.5};
    withBt.airgapBtT = std::vector<double>{0.01};  // shorter: the integer 0 after it
    QTest::newRow("airgap, tangential short") << withBt
                                              << head +
                                                     "0.0,0.0,NaN,9.0,0.1,-0.1,0.0,1.0,4.0,7.0\n"
                                                     "2.5,0.001,1.5e-7,8.0,0.2,-0.2,0.0,2.0,5.0,8.0\n"
                                                     "3000.0,0.002,3000.0,7.0,0.3,-0.3,0.0,3.0,6.0,9.0\n"
                                                     "\n# Airgap flux density\nangle_deg,br_t,bt_t\n"
                                                     "0.0,0.5,0.01\n"
                                                     "90.0,-0.5,0\n";

    // With no tangential list at all, the third column is the same integer 0 that fills up a short
    // one.
    SimulationResult noBt = base;
    noBt.airgapAngleDeg = std::vector<double>{45.0};
    noBt.airgapBrT = std::vector<double>{1.5e-7};
    QTest::newRow("airgap without tangential")
        << noBt << head + kStepsMechFromTorque + "\n# Airgap flux density\nangle_deg,br_t,bt_t\n45.0,1.5e-7,0\n";

    // Radial samples without angles are not an airgap section.
    SimulationResult onlyBr = base;
    onlyBr.airgapBrT = std::vector<double>{1.0};
    QTest::newRow("radial only") << onlyBr << head + kStepsMechFromTorque;

    // No mean torque: the ripple has no value.
    SimulationResult empty;
    // Both section headings and the waveform header stay even with no rows below them, and the
    // zero figures read 0.0, unlike the filler 0 of the airgap section.
    QTest::newRow("no steps") << empty
                              << QByteArray(
                                     "# Summary\nmetric,value,unit\n"
                                     "avg_torque_nm,0.0,N\xC2\xB7m\npeak_torque_nm,0.0,N\xC2\xB7m\n"
                                     "torque_ripple_pct,NaN,%\nefficiency_pct,0.0,%\n"
                                     "input_power_w,0.0,W\noutput_power_w,0.0,W\ncore_loss_w,0.0,W\n"
                                     "copper_loss_w,0.0,W\nld_h,0.0,H\nlq_h,0.0,H\n"
                                     "b_peak_airgap_t,0.0,T\nrms_back_emf_line_v,0.0,V\n"
                                     "\n# Waveforms\n") +
                                     "angle_elec_rad,time_s,torque_nm,mech_torque_nm,flux_a_wb,flux_b_wb,"
                                     "flux_c_wb,emf_a_v,emf_b_v,emf_c_v\n";
  }
  // Runs once for each row of the table. The names given to QFETCH must match the column names, as
  // they are looked up as text.
  void resultsCsv() {
    QFETCH(SimulationResult, result);
    QFETCH(QByteArray, expected);
    const std::string text = exportResultsCsv(result);
    QCOMPARE(csvBytes(text), expected);
  }

  void resultsCsvRefusesShortLists_data() {
    QTest::addColumn<SimulationResult>("result");
    QTest::addColumn<QString>("message");
    SimulationResult shortTorque = threeSteps();
    shortTorque.waveforms.torqueNm.pop_back();
    QTest::newRow("torque") << shortTorque << "waveforms.torque_nm has 2 entries, 3 needed";
    SimulationResult shortEmf = threeSteps();
    shortEmf.waveforms.emfCV = {1.0};
    QTest::newRow("emf c") << shortEmf << "waveforms.emf_c_v has 1 entries, 3 needed";
    SimulationResult shortFlux = threeSteps();
    shortFlux.waveforms.fluxBWb.clear();
    QTest::newRow("flux b") << shortFlux << "waveforms.flux_b_wb has 0 entries, 3 needed";
    // The needed count is that of the airgap angles here. A short radial list is refused, whereas
    // a short tangential one is filled up with 0.
    SimulationResult shortBr = threeSteps();
    shortBr.airgapAngleDeg = std::vector<double>{0, 1, 2};
    shortBr.airgapBrT = std::vector<double>{0, 1};
    QTest::newRow("airgap radial") << shortBr << "airgap_br_t has 2 entries, 3 needed";
  }
  void resultsCsvRefusesShortLists() {
    QFETCH(SimulationResult, result);
    QFETCH(QString, message);
    // QFAIL leaves the function, so it is reached only if no exception came. The whole message is
    // compared because it names the list and both counts.
    try {
      exportResultsCsv(result);
      QFAIL("a short list was written");
    } catch (const ExportError& e) {
      QCOMPARE(QString::fromStdString(e.what()), message);
    }
  }

  void performanceMapCsv_data() {
    using Fields = std::vector<PerformanceMapField>;
    QTest::addColumn<std::vector<PerformanceMapPoint>>("points");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("expected");
    const Fields coreThenEfficiency{PerformanceMapField::coreLoss, PerformanceMapField::efficiency};
    QTest::newRow("selection order")
        << twoPoints() << coreThenEfficiency
        << QByteArray("speed_rpm,torque_nm,core_loss_w,efficiency_pct\n1000.0,-2.5,12.0,100.0\n3000.0,0.1,1e-7,NaN\n");
    QTest::newRow("reordered") << twoPoints() << Fields{PerformanceMapField::efficiency, PerformanceMapField::coreLoss}
                               << QByteArray(
                                      "speed_rpm,torque_nm,efficiency_pct,core_loss_w\n1000.0,-2.5,100.0,12.0\n"
                                      "3000.0,0.1,NaN,1e-7\n");
    QTest::newRow("no field") << twoPoints() << Fields{}
                              << QByteArray("speed_rpm,torque_nm\n1000.0,-2.5\n3000.0,0.1\n");
    QTest::newRow("no point") << std::vector<PerformanceMapPoint>{} << coreThenEfficiency
                              << QByteArray("speed_rpm,torque_nm,core_loss_w,efficiency_pct\n");
    // Takes the fields in the order of kAllPerformanceMapFields, so the expected header pins that
    // order too. The comment line about id_a appears because that field is selected; the rows
    // above do without it.
    const Fields all(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields));
    QTest::newRow("all keys")
        << std::vector<PerformanceMapPoint>{} << all
        << QByteArray(
               "# id_a: d-axis current, peak; positive weakens the magnet field\n"
               "speed_rpm,torque_nm,efficiency_pct,i_rms_a,id_a,iq_a,flux_linkage_wb,copper_loss_w,core_loss_w,"
               "magnet_loss_w,bearing_loss_w,windage_loss_w,total_loss_w,ld_h,lq_h,torque_ripple_pct,"
               "shaft_power_w,dc_bus_current_a\n");
  }
  void performanceMapCsv() {
    QFETCH(std::vector<PerformanceMapPoint>, points);
    QFETCH(std::vector<PerformanceMapField>, fields);
    QFETCH(QByteArray, expected);
    QCOMPARE(csvBytes(exportPerformanceMapCsv(points, fields)), expected);
    // A partial map says so in a comment line first; the columns stay.
    const std::string note = "Cancelled after 32 of 1,575 points";
    // The expected text is reused whole, so in the "all keys" row the note has to stand even above
    // the id_a comment.
    QCOMPARE(csvBytes(exportPerformanceMapCsv(points, fields, note)),
             "# " + QByteArray::fromStdString(note) + "\n" + expected);
  }

  void windingPattern() {
    // The double-layer 24-slot, 4-pole winding at pitch 6.
    const WindingLayout l = computeWinding(24, 2, 6, WindingLayers::double_, 1);
    // QList::value returns an empty entry for an index past the end, so a text that is too short
    // fails a comparison instead of reading out of range.
    const QList<QByteArray> lines = csvBytes(exportWindingPattern(l)).split('\n');
    QCOMPARE(lines.value(0), QByteArray("# Winding pattern 24S/4P"));
    QCOMPARE(lines.value(1), QByteArray("# Pitch: 6 slots, q=2/1"));
    QCOMPARE(lines.value(2), QByteArray("# Layers: double, paths: 1"));
    QCOMPARE(lines.value(3), QByteArray("slot,phase,sign,path"));
    QCOMPARE(lines.value(4), QByteArray("1,A+,1,0"));
    // Three comment lines and the header take indices 0 to 3 and the 24 slots 4 to 27, one row per
    // slot even with two layers. The blank line between the sections is therefore number 28.
    QCOMPARE(lines.value(28), QByteArray());
    QCOMPARE(lines.value(29), QByteArray("# Winding factor harmonics"));
    QCOMPARE(lines.value(30), QByteArray("harmonic,kw"));
    // Full pitch with two slots per pole and phase: kw1 = kd1 = 0.5 / (2 sin 15 deg).
    QCOMPARE(lines.value(31), QByteArray("1,0.965926"));
    QCOMPARE(lines.last(), QByteArray());  // the text ends with a line feed

    // Here q is 3 over 2 times 3, reduced to 1/2. Slots count from 1 in the text, paths from 0.
    QCOMPARE(csvBytes(exportWindingPattern(oddLayout())),
             QByteArray("# Winding pattern 3S/2P\n# Pitch: 1 slots, q=1/2\n# Layers: single, paths: 2\n"
                        "slot,phase,sign,path\n1,A+,1,0\n2,B-,-1,1\n3,?-,0,1\n"
                        "\n# Winding factor harmonics\nharmonic,kw\n1,0.866025\n7,0.000002\n"));
  }

  void windingPatternRefusesShortLists() {
    WindingLayout l = oddLayout();
    l.path.pop_back();
    // Checks the exception type and ends the test if nothing is thrown. The second call below is
    // there to read the message, which the macro doesn't hand out.
    QVERIFY_THROWS_EXCEPTION(ExportError, exportWindingPattern(l));
    try {
      exportWindingPattern(l);
    } catch (const ExportError& e) {
      QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("winding path has 2 entries, 3 needed"));
    }
    // A layout with no slots (or a negative count) writes its header only.
    WindingLayout none;
    none.slots = -4;
    // The blank line right after the header shows that no slot row was written, and the "#" that
    // the harmonics section still follows.
    QVERIFY(exportWindingPattern(none).find("slot,phase,sign,path\n\n#") != std::string::npos);
  }

  void pythonReadsEveryRealBack() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) QSKIP("python3 is not installed");

    SimulationResult result = threeSteps();
    // Filled because the loop below reads this list by index. The time list stays short, so the
    // fallback to the angle is read back as well.
    result.waveforms.mechTorqueNm = {9, 8, 7};
    result.airgapAngleDeg = std::vector<double>{0.0, 90.0, 1.0 / 3.0};
    // 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits to survive; fewer would give back a
    // different double.
    result.airgapBrT = std::vector<double>{0.1 + 0.2, -0.5, 1e-300};
    // 5e-324 is the smallest positive double, and 99.99999999999999 would turn into 100 if the
    // writer rounded it.
    const std::vector<PerformanceMapPoint> points = {mapPoint(1.0 / 3.0, -2.0 / 3.0, 5e-324, 99.99999999999999),
                                                     mapPoint(123456789.0123, 0.1, kNaN, -kInf)};
    const std::vector<PerformanceMapField> fields{PerformanceMapField::coreLoss, PerformanceMapField::efficiency};
    const QString resultsPath = write("results.csv", exportResultsCsv(result));
    const QString mapPath = write("map.csv", exportPerformanceMapCsv(points, fields));
    const QString windingPath =
        write("winding.csv", exportWindingPattern(computeWinding(24, 2, 5, WindingLayers::double_, 2)));
    QVERIFY(!resultsPath.isEmpty() && !mapPath.isEmpty() && !windingPath.isEmpty());

    // The reals in the order the files hold them.
    std::vector<double> expected;
    const SimulationSummary& s = result.summary;
    // The order must follow the rows of the summary section. Each row yields one number, since
    // float() rejects the metric name and the unit.
    for (double v : {s.avgTorqueNm, s.peakTorqueNm, s.torqueRipplePct, s.efficiencyPct, s.inputPowerW, s.outputPowerW,
                     s.coreLossW, s.copperLossW, s.ldH, s.lqH, s.bPeakAirgapT, s.rmsBackEmfLineV})
      expected.push_back(v);
    const Waveforms& w = result.waveforms;
    for (std::size_t i = 0; i < 3; ++i) {
      const double time = i < w.timeS.size() ? w.timeS[i] : w.angleElecRad[i];
      for (double v : {w.angleElecRad[i], time, w.torqueNm[i], w.mechTorqueNm[i], w.fluxAWb[i], w.fluxBWb[i],
                       w.fluxCWb[i], w.emfAV[i], w.emfBV[i], w.emfCV[i]})
        expected.push_back(v);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      expected.push_back((*result.airgapAngleDeg)[i]);
      expected.push_back((*result.airgapBrT)[i]);
      // There is no tangential list, so the file holds the integer 0, which Python reads as 0.0.
      expected.push_back(0.0);
    }
    // Marks where the map's numbers begin: 12 figures, 3 steps of 10 columns and 3 airgap rows of
    // 3 make 51. The two map points add 4 each.
    const std::size_t resultsCount = expected.size();
    for (const PerformanceMapPoint& p : points) {
      expected.push_back(p.speedRpm);
      expected.push_back(p.torqueNm);
      // Asks fieldValue rather than the summary, so that the expectation follows the value a map
      // column shows, such as an efficiency held at 100.
      for (PerformanceMapField f : fields) expected.push_back(p.fieldValue(f));
    }

    QProcess py;
    // What follows the script becomes sys.argv[1:], so the order of the paths fixes the index of
    // each file in perFile.
    py.start(python, {QStringLiteral("-c"), QString::fromLatin1(kReadBack), resultsPath, mapPath, windingPath});
    QVERIFY(py.waitForFinished(30000));
    QCOMPARE(py.exitCode(), 0);
    // Trimming drops the last line break, which would otherwise leave an empty entry at the end of
    // the list.
    const QList<QByteArray> out = py.readAllStandardOutput().trimmed().split('\n');
    std::vector<QList<QByteArray>> perFile;
    for (const QByteArray& line : out) {
      // A row of the wrong width doesn't change Python's exit code, so it has to be caught here.
      // This is the check the winding file gets; its numbers aren't compared.
      QVERIFY2(!line.startsWith("bad"), line.constData());
      if (line.startsWith("file")) {
        perFile.emplace_back();
      } else if (!perFile.empty()) {
        perFile.back().append(line);
      }
    }
    QCOMPARE(perFile.size(), std::size_t(3));
    QCOMPARE(std::size_t(perFile[0].size()), resultsCount);
    // With both counts confirmed, the loop below can index reals by the positions of expected.
    QCOMPARE(std::size_t(perFile[1].size()), expected.size() - resultsCount);
    const QList<QByteArray> reals = perFile[0] + perFile[1];
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const double back = fromPythonHex(reals[qsizetype(i)]);
      QVERIFY2(sameDouble(back, expected[i]),
               qPrintable(QStringLiteral("value %1 read back as %2").arg(i).arg(QString::fromLatin1(reals[i]))));
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(ExportServiceTest)

}  // namespace
}  // namespace export_service_test
#include "export_service_test.moc"
