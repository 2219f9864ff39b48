// Project files that hold what no form could, opened through File › Open
// from file… of the whole window: each is refused with its field and the
// allowed range named and the design before it kept, or (a combination the
// forms can hold, such as an inner diameter above the outer one) opened with
// every figure finite or shown as "no value".
#include <cmath>

#include <QFile>
#include <QFileInfo>

#include "support/app_test_env.h"
#include "providers/coil_mass_cells.h"
#include "models/field_limits.h"
#include "support/test_class.h"

namespace hostile_projects_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

bool writeFile(const QString& path, const Json& json) {
  QFile f(path);
  const QByteArray bytes = QByteArray::fromStdString(writeJson(json, JsonLayout::indented));
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One value of the file replaced: in a section, or in a section's map
// ("performance" / "speed_range").
struct Mutant {
  const char* section;
  const char* range;  // a sweep range's key, or nullptr
  const char* key;
  Json value;
  // The key the refusal names (with its range's key before it), or nullptr
  // when the file opens.
  const char* refused;
};

std::vector<Mutant> mutants() {
  const double huge = 1e300;
  return {
      {"winding_config", nullptr, "parallel_paths", 2147483647, "parallel_paths"},
      {"winding_config", nullptr, "parallel_paths", 100000, "parallel_paths"},
      {"winding_config", nullptr, "parallel_paths", 1001, "parallel_paths"},
      {"winding_config", nullptr, "parallel_paths", 0, "parallel_paths"},
      {"winding_config", nullptr, "visible_parallel_paths", Json::array({0, 1, 2147483647}), "visible_parallel_paths"},
      {"geometry", nullptr, "tooth_depth_mm", 0.0, "tooth_depth_mm"},
      {"geometry", nullptr, "tooth_depth_mm", -3.0, "tooth_depth_mm"},
      {"geometry", nullptr, "stack_length_mm", 1.5e5, "stack_length_mm"},
      {"geometry", nullptr, "airgap_mm", -huge, "airgap_mm"},
      {"geometry", nullptr, "stator_outer_d_mm", huge, "stator_outer_d_mm"},
      {"geometry", nullptr, "magnet_height_mm", 0.0, "magnet_height_mm"},
      {"geometry", nullptr, "magnet_height_mm", -5e-324, "magnet_height_mm"},
      {"geometry", nullptr, "magnet_arc_deg", 1e308, "magnet_arc_deg"},
      {"geometry", nullptr, "slots", 2, "slots"},
      {"geometry", nullptr, "slots", 2147483647, "slots"},
      {"geometry", nullptr, "pole_pairs", 0, "pole_pairs"},
      {"geometry", nullptr, "pole_pairs", -1, "pole_pairs"},
      {"geometry", nullptr, "skew_sectors", 1000000, "skew_sectors"},
      {"geometry", nullptr, "magnet_reduction", 7.0, "magnet_reduction"},
      {"coil_config", nullptr, "turns_per_coil", 2147483647, "turns_per_coil"},
      {"coil_config", nullptr, "conductor_dia_mm", -huge, "conductor_dia_mm"},
      {"operating_point", nullptr, "speed_rpm", huge, "speed_rpm"},
      {"mesh", nullptr, "rotor_steps", 2147483647, "rotor_steps"},
      {"em_solve", nullptr, "stacking_factor", -huge, "stacking_factor"},
      {"winding_config", nullptr, "parallel_paths", 5, "parallel_paths"},
      {"operating_point", nullptr, "winding_temp_c", -300.0, "winding_temp_c"},
      {"losses", nullptr, "core_loss_multiplier", huge, "core_loss_multiplier"},
      {"performance", "speed_range", "steps", 2147483647, "speed_range.steps"},
      {"performance", "peak_current_range", "steps", 0, "peak_current_range.steps"},
      {"performance", "speed_range", "max", 2e307, "speed_range.max"},
      // Combinations a form can hold: opened, with the banner saying why the
      // machine cannot be built.
      {"geometry", nullptr, "stator_inner_d_mm", 150.0, nullptr},
      // 26 slots are no three-phase winding, but the 2 paths are still a
      // count its layout can lay.
      {"geometry", nullptr, "slots", 26, nullptr},
  };
}

class HostileProjectsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void hostileValuesAreRefusedAndTheDesignKept() {
    AppEnv env;
    // The design before: opened from a file, so that no open asks about
    // unsaved work.
    ProjectFile kept;
    kept.name = "Kept";
    kept.geometry = kept.geometry.copyWith({.slots = 36, .polePairs = 3});
    kept.windingConfig = kept.windingConfig.copyWith({.parallelPaths = 2});
    const Json base = kept.toJson();
    const QString keptFile = env.path(QStringLiteral("kept.motproj"));
    QVERIFY(writeFile(keptFile, base));
    const auto openKept = [&] {
      // The mutant's own "Opened Kept" must not pass for this one.
      env.dismissSnack();
      env.dialogs.answers.push_back(keptFile);
      return env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")) &&
             env.waitSnack(QStringLiteral("Opened Kept"));
    };
    QVERIFY(openKept());
    const ProjectFile before = env.state->session.buildProjectFile(QStringLiteral("Kept"));
    int n = 0;
    for (const Mutant& m : mutants()) {
      Json j = base;
      Json& target = m.range ? j[m.section][m.range] : j[m.section];
      target[m.key] = m.value;
      const QString row = QStringLiteral("%1.%2%3 = %4")
                              .arg(m.section, m.range ? QString::fromLatin1(m.range) + "." : QString(), m.key,
                                   QString::fromStdString(writeJson(m.value, JsonLayout::compact)));
      const QString file = env.path(QStringLiteral("mutant%1.motproj").arg(n++));
      QVERIFY2(writeFile(file, j), qPrintable(row));
      // The snack of the row before is cleared: this row's is its own.
      env.dismissSnack();
      QVERIFY2(env.snackText().isEmpty(), qPrintable(row));
      env.dialogs.answers.push_back(file);
      QVERIFY2(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")), qPrintable(row));
      if (m.refused) {
        // The first offending field, its section and what it may hold.
        const QString named = QFileInfo(file).fileName() +
                              QStringLiteral(": Value out of range: \"%1\" in %2 must be ").arg(m.refused, m.section);
        QVERIFY2(QTest::qWaitFor([&] { return env.snackText().startsWith(named); }, 60000),
                 qPrintable(row + ": " + env.snackText()));
        // Nothing else asked or shown, and every cell as it was.
        QVERIFY2(!AppEnv::dialog(QStringLiteral("unsavedChangesDialog")), qPrintable(row));
        QVERIFY2(env.state->session.buildProjectFile(QStringLiteral("Kept")) == before, qPrintable(row));
        continue;
      }
      QVERIFY2(env.waitSnack(QStringLiteral("Opened Kept")), qPrintable(row));
      QVERIFY2(env.state->design.geometryProvider.value().validationError().has_value(), qPrintable(row));
      // Every figure the window derives is a value or "no value", never an
      // infinity or a figure no machine has.
      const double kg = env.state->design.coilMass().weightsProvider.value().totalKg();
      QVERIFY2(std::isnan(kg) || (std::isfinite(kg) && std::fabs(kg) < 1e9), qPrintable(row));
      const double q = env.state->design.geometryProvider.value().q();
      QVERIFY2(std::isfinite(q), qPrintable(row));
      QVERIFY2(!env.state->session.buildProjectFile(QStringLiteral("Kept")).rangeError(), qPrintable(row));
      // Back to the design before, for the next row.
      QVERIFY2(openKept(), qPrintable(row));
    }
  }
};

CORVANE_TEST_CLASS(HostileProjectsTest)

}  // namespace
}  // namespace hostile_projects_test
#include "hostile_projects_test.moc"
