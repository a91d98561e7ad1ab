// What the window says beside the result texts: the cohort's case share or the population value at
// the phenotype's prevalence (remembered per phenotype between sessions), and the classes that are
// not estimable or thinly informed.
#include <QBarCategoryAxis>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <string>

#include "chart_window.h"
#include "fake_desktop.h"
#include "form1.h"
#include "window_fixture.h"

using namespace WFA;
using namespace WFA::fixture;

namespace {

// a/a, a/b, a/c and four b/b (a = AC, b = AT, c = GC), 12 of 40 affected; nobody carries GT.
std::string cohort_file(const char* target_line) {
  std::string out = "estimability\n2\t40\nSNP1\tA\tG\nSNP2\tC\tT\n";
  const struct {
    const char* codes;
    int n, cases;
  } groups[] = {{"0\t0", 16, 4}, {"0\t1", 12, 4}, {"1\t0", 8, 2}, {"0\t2", 4, 2}};
  int s = 0;
  for (const auto& g : groups)
    for (int i = 0; i < g.n; ++i) out += "S" + std::to_string(++s) + "\t" + (i < g.cases ? "1" : "0") + "\t" + g.codes + "\n";
  return out + target_line + "\n";
}

}  // namespace

class Form1BasisTest : public QObject {
  Q_OBJECT

  FakeDesktop desktop_;
  std::unique_ptr<working_folder> folder_;

  std::unique_ptr<Form1> open_window() {
    std::unique_ptr<Form1> window(new Form1(desktop_));
    window->show();
    return window;
  }
  static QLabel* basis(const Form1& w) { return named<QLabel>(w, "labelBasis"); }
  static QLineEdit* prevalence(const Form1& w) { return named<QLineEdit>(w, "textBoxK"); }
  // Genotype a/a at both loci, or the one of the codes given, and "リスク算出".
  static void calculate(const form_controls& c, int first = 0, int second = 0) {
    c.calculate([&](int k, int) { return k == 1 ? first : second; });
  }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    QSettings(QStringLiteral("Velmora"), QStringLiteral("velmora")).clear();
    folder_ = std::make_unique<working_folder>();
    desktop_ = FakeDesktop{};
    write_bytes(folder_->filePath("absent.txt"), cohort_file("DOMINANT\t11"));
    write_bytes(folder_->filePath("thin.txt"), cohort_file("RECESSIVE\t01"));
    write_control(folder_->path(), {{"不在", "absent.txt", "absent_est.txt"}, {"少数", "thin.txt", "thin_est.txt"}});
  }
  void cleanup() { folder_.reset(); }

  void notEstimableAndThinClassesAreNamedBesideTheTexts() {
    const auto window = open_window();
    const form_controls c(*window);
    calculate(c);
    QVERIFY(c.textBoxAA->toPlainText().contains("0.3000"));  // the text as ever
    QString said = basis(*window)->text();
    QVERIFY2(said.contains("対象者での値（発症の割合 0.3000）"), qPrintable(said));
    QVERIFY2(said.contains("標的ハプロタイプはデータファイルの対象者に見られません"), qPrintable(said));
    QVERIFY2(said.contains("推定不能：「GT を一つ以上持つ場合」の群の対象者は期待値 0.00 人"),
             qPrintable(said));

    c.comboBox1->setCurrentIndex(1);
    calculate(c, 0, 2);
    said = basis(*window)->text();
    QVERIFY2(said.contains("注意（少数）：「AT を二つ持つ場合」の群の対象者は期待値 4.00 人"),
             qPrintable(said));
    QVERIFY(!said.contains("推定不能"));
  }

  // A carrier of the target nobody in the data file carries: its class and its onset probability
  // show no number in the chart either.
  void theChartShowsNoNumberForAClassNobodyInforms() {
    const auto window = open_window();
    const form_controls c(*window);
    calculate(c, 1, 2);
    c.button5->click();
    auto* charts = window->findChild<ChartWindow*>();
    QVERIFY(charts != nullptr);
    QStringList names;
    for (QAbstractAxis* axis : charts->penetrance_view->chart()->axes())
      if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) names = categories->categories();
    QCOMPARE(names.size(), 3);
    QVERIFY2(names[0].contains("0.3000"), qPrintable(names[0]));
    QCOMPARE(names[1], QString("GT を一つ以上持つ場合<br>推定不能"));
    QCOMPARE(names[2], QString("遺伝子型が指定された検体<br>推定不能"));
  }

  void thePrevalenceIsAppliedAndRememberedPerPhenotype() {
    {
      const auto window = open_window();
      const form_controls c(*window);
      c.comboBox1->setCurrentIndex(1);
      prevalence(*window)->setText("0.02");
      calculate(c, 0, 2);
      const QString said = basis(*window)->text();
      QVERIFY2(said.contains("有病率 0.02 に補正した発症確率 = 0.0455 (0.0057 - 0.2840)"), qPrintable(said));
      c.comboBox1->setCurrentIndex(0);
      QCOMPARE(prevalence(*window)->text(), QString());
      c.comboBox1->setCurrentIndex(1);
      QCOMPARE(prevalence(*window)->text(), QString("0.02"));
    }
    const auto again = open_window();
    form_controls(*again).comboBox1->setCurrentIndex(1);
    QCOMPARE(prevalence(*again)->text(), QString("0.02"));
  }

  void aPrevalenceOutsideZeroToOneIsRefused() {
    const auto window = open_window();
    const form_controls c(*window);
    for (const char* text : {"1.5", "0", "x"}) {
      desktop_.messages.clear();
      prevalence(*window)->setText(text);
      calculate(c);
      QCOMPARE(desktop_.messages.size(), std::size_t{1});
      QVERIFY(desktop_.messages[0].text.contains(QString("入力：") + text));
      QCOMPARE(c.label_case->text(), QString("0"));  // nothing was calculated
    }
  }
};

QTEST_MAIN(Form1BasisTest)
#include "form1_basis_test.moc"
