// Charts of the last calculation: the values taken from a run (checked against the texts the run
// writes), the "グラフ" button before and after a calculation, the chart window's bars and colours,
// and saving the charts as PNG and PDF.
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "risk/chart_data.h"
#include "chart_window.h"
#include "text/cp932.h"
#include "fake_desktop.h"
#include "form1.h"
#include "messages.h"
#include "risk/risk_calculation.h"
#include "window_fixture.h"

using namespace velmora;

using namespace WFA;
using namespace WFA::fixture;

namespace {

// Three loci (A/G, C/T, G/A) and 25 subjects made of the haplotypes ACG, GCG and GTG; the
// double heterozygotes ACG/GTG also fit ATG/GCG, so the estimation meets ATG and drives it below
// the reporting cut. The target G** is the first locus's G.
std::string population(const std::string& mode) {
  struct group {
    const char* codes;
    int affected, unaffected;
  };
  const group groups[] = {{"0\t0\t0", 1, 5}, {"1\t0\t0", 2, 3}, {"2\t0\t0", 2, 1},
                          {"2\t1\t0", 2, 2}, {"2\t2\t0", 1, 2}, {"1\t1\t0", 1, 3}};
  std::string subjects;
  int n = 0;
  for (const group& g : groups)
    for (int phenotype : {1, 0})
      for (int i = 0; i < (phenotype == 1 ? g.affected : g.unaffected); ++i)
        subjects +=
            "S" + std::to_string(++n) + "\t" + std::to_string(phenotype) + "\t" + g.codes + "\n";
  return "# chart test\nchart test\n3\t" + std::to_string(n) +
         "\nSNP1\tA\tG\nSNP2\tC\tT\nSNP3\tG\tA\n" + subjects + mode + "\t1**\n";
}

// Keyed in: loci 1 and 2 unknown, locus 3 G/G: the ten diplotypes of ACG, ATG, GCG and GTG.
const std::vector<std::uint8_t> keyed_in{3, 3, 0};

struct text_row {
  QString label;
  double value;
};

QString utf8(const std::string& cp932_text) {
  return QString::fromStdString(cp932_to_utf8(cp932_text));
}

// The lines of `text` that match `row`, as (capture 2, capture 1 as a number).
std::vector<text_row> text_rows(const QString& text, const QString& row) {
  std::vector<text_row> rows;
  const QRegularExpression pattern(row);
  for (const QString& line : text.split(QStringLiteral("\r\n"))) {
    const auto match = pattern.match(line);
    if (match.hasMatch()) rows.push_back({match.captured(2), match.captured(1).toDouble()});
  }
  return rows;
}

// Rows of the frequency table: "      1  0.4219  0.4219  ACG".
const QString frequency_row = QStringLiteral("^ +\\d+ +(\\d\\.\\d{4}) +\\d\\.\\d{4}  (\\S+)$");
// Breakdown rows: "    0.1667                0.2646  ACG ACG" (the value is the probability).
const QString breakdown_row = QStringLiteral("^ +\\d\\.\\d{4} {12} +(\\d\\.\\d{4})  (\\S+ \\S+)$");

QStringList labels_of(const std::vector<std::string>& labels) {
  QStringList out;
  for (const auto& label : labels) out.push_back(QString::fromStdString(label));
  return out;
}

}  // namespace

class ChartsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<working_folder> folder_;
  FakeDesktop desktop_;

  risk_outcome calculate_directly(const std::string& mode) {
    write_bytes(folder_->filePath("pop.txt"), population(mode));
    risk_request request;
    request.data_file = folder_->filePath("pop.txt").toStdString();
    request.genotype = keyed_in;
    return run_risk_calculation(request);
  }

  // A window on the test population with the keyed-in genotype `codes` calculated once.
  std::unique_ptr<Form1> window_after_calculation(const QStringList& codes = {"3", "3", "0"}) {
    write_control(folder_->path(), {{"チャート", "pop.txt", "pop_out.txt"}});
    write_bytes(folder_->filePath("pop.txt"), population("DOMINANT"));
    auto window = std::make_unique<Form1>(desktop_);
    window->show();
    form_controls(*window).textBox_n->setText(QStringLiteral("ID-7"));
    calculate(*window, codes);
    return window;
  }

  static void calculate(const Form1& window, const QStringList& codes) {
    form_controls(window).calculate([&codes](int k, int) { return codes[k - 1].toInt(); });
  }

  static QStringList categories(QChartView* view) {
    for (QAbstractAxis* axis : view->chart()->axes())
      if (auto* names = qobject_cast<QBarCategoryAxis*>(axis)) return names->categories();
    return {};
  }

  static QList<QBarSet*> bar_sets(QChartView* view) {
    for (QAbstractSeries* series : view->chart()->series())
      if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) return bars->barSets();
    return {};
  }

 private slots:
  void init() {
    folder_ = std::make_unique<working_folder>();
    QVERIFY(folder_->dir.isValid());
    QCOMPARE(QDir::currentPath(), QDir(folder_->path()).canonicalPath());
    desktop_ = FakeDesktop{};
  }
  void cleanup() { folder_.reset(); }

  // The chart values of one run agree with the texts of the same run, row for row; the labels,
  // classes and cuts are the ones this population must give under each model.
  void chartDataOfEachModel_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("penetrance_labels");
    QTest::addColumn<QList<int>>("classes");  // of the reported diplotypes, largest first
    QTest::newRow("dominant") << "DOMINANT"
                              << "遺伝形式：優性"
                              << QStringList{"G** を持たない場合", "G** を一つ以上持つ場合"}
                              << QList<int>{0, 1, 1, 1, 1, 1};
    QTest::newRow("recessive") << "RECESSIVE"
                               << "遺伝形式：劣性"
                               << QStringList{"G** を一つ以下持つ場合", "G** を二つ持つ場合"}
                               << QList<int>{0, 0, 0, 1, 1, 1};
    QTest::newRow("genotype") << "GENOTYPE"
                              << "遺伝形式：遺伝子型依存"
                              << QStringList{"G** を持たない場合", "G** を一つ持つ場合",
                                             "G** を二つ持つ場合"}
                              << QList<int>{0, 1, 1, 2, 2, 2};
  }
  void chartDataOfEachModel() {
    QFETCH(QString, mode);
    QFETCH(QString, model);
    QFETCH(QStringList, penetrance_labels);
    QFETCH(QList<int>, classes);
    const risk_outcome outcome = calculate_directly(mode.toStdString());
    const chart_data data = make_chart_data(outcome);

    // (a) ATG is estimated but falls under the cut: three of four haplotypes are charted.
    QCOMPARE(outcome.record.number_of_haplotypes, 4);
    QCOMPARE(labels_of(data.haplotype_labels), (QStringList{"ACG", "GCG", "GTG"}));
    const auto frequencies = text_rows(utf8(outcome.population_text), frequency_row);
    QCOMPARE(frequencies.size(), data.haplotype_frequencies.size());
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
      QCOMPARE(QString::fromStdString(data.haplotype_labels[i]), frequencies[i].label);
      QVERIFY2(std::abs(data.haplotype_frequencies[i] - frequencies[i].value) <= 0.5e-4 + 1e-12,
               qPrintable(QStringLiteral("row %1: %2").arg(i).arg(data.haplotype_frequencies[i])));
      if (i > 0) QVERIFY(data.haplotype_frequencies[i] <= data.haplotype_frequencies[i - 1]);
    }

    // (b) The class lines of the text, value for value, and the subjects they rest on (the
    // keyed-in genotype is none of them).
    QCOMPARE(QString::fromStdString(data.model), model);
    QCOMPARE(QString::fromStdString(data.target), QString("G**"));
    QCOMPARE(data.affected, 9);
    QCOMPARE(data.unaffected, 16);
    QCOMPARE(data.unknown_phenotype, 0);
    QCOMPARE(labels_of(data.penetrance_labels), penetrance_labels);
    const QString text = utf8(outcome.population_text);
    for (std::size_t c = 0; c < data.penetrance_labels.size(); ++c) {
      // The label, the blanks that align the "=", then the values.
      const QString line =
          QRegularExpression::escape(QStringLiteral("  ハプロタイプ ") +
                                     penetrance_labels[int(c)]) +
          QString::asprintf("[ \u3000]+= %6.4f \\(95%%信頼区間 : %6.4f - %6.4f\\)\r\n",
                            data.penetrances[c], data.penetrance_lower[c],
                            data.penetrance_upper[c]);
      QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(line + "\n" + text));
      QVERIFY(data.penetrance_lower[c] <= data.penetrances[c] &&
              data.penetrances[c] <= data.penetrance_upper[c]);
    }

    // (c) Six of the ten diplotypes pass the cut (the four with ATG do not); labels and order
    // as the breakdown rows, classes by the copies of G** that the model counts.
    const auto breakdown = text_rows(utf8(outcome.risk_text), breakdown_row);
    QCOMPARE(labels_of(data.diplotype_labels),
             (QStringList{"ACG ACG", "ACG GCG", "ACG GTG", "GCG GCG", "GCG GTG", "GTG GTG"}));
    QCOMPARE(breakdown.size(), data.diplotype_labels.size());
    for (std::size_t i = 0; i < breakdown.size(); ++i) {
      QCOMPARE(QString::fromStdString(data.diplotype_labels[i]), breakdown[i].label);
      QVERIFY(std::abs(data.diplotype_probabilities[i] - breakdown[i].value) <= 0.5e-4 + 1e-12);
      QVERIFY(data.diplotype_probabilities[i] >= 5e-05);
    }
    QCOMPARE(QList<int>(data.diplotype_classes.begin(), data.diplotype_classes.end()), classes);
    const QString risk =
        QString::asprintf("の発症確率 = %6.4f (95%%信頼区間 : %6.4f - %6.4f)", data.subject_risk,
                          data.subject_risk_lower, data.subject_risk_upper);
    QVERIFY2(utf8(outcome.risk_text).contains(risk), qPrintable(risk));
  }

  void buttonBesideExit() {
    const auto window = std::make_unique<Form1>(desktop_);
    const form_controls c(*window);
    QCOMPARE(c.button5->text(), QString("グラフ"));
    QCOMPARE(c.button5->geometry(), QRect(496, 36, 72, 24));
    QCOMPARE(c.button5->font(), c.button3->font());
    QCOMPARE(c.button5->property("TabIndex").toInt(), 138);
  }

  void beforeAnyCalculationThereIsNothingToShow() {
    write_control(folder_->path(), {{"チャート", "pop.txt", "pop_out.txt"}});
    write_bytes(folder_->filePath("pop.txt"), population("DOMINANT"));
    const auto window = std::make_unique<Form1>(desktop_);
    window->show();
    const form_controls c(*window);
    c.button5->click();
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, messages::nothing_to_chart());
    QCOMPARE(desktop_.messages[0].buttons, message_buttons::ok);
    QVERIFY(window->findChild<ChartWindow*>() == nullptr);

    // A failed calculation charts nothing either.
    c.textBox(1)->setText(QStringLiteral("0:A/A"));
    c.button2->click();  // loci 2 and 3 are empty
    c.button5->click();
    QCOMPARE(desktop_.messages.back().text, messages::nothing_to_chart());
  }

  // One non-modal window, reused, redrawn by each calculation; diplotype bars coloured by class.
  void chartWindowShowsTheLastCalculation() {
    const auto window = window_after_calculation();
    QVERIFY(desktop_.messages.empty());
    const form_controls c(*window);
    c.button5->click();
    auto* charts = window->findChild<ChartWindow*>();
    QVERIFY(charts != nullptr);
    QVERIFY(charts->isVisible());
    QVERIFY(!charts->isModal());
    QCOMPARE(charts->windowTitle(), QString("グラフ - チャート / ID-7"));

    // Bar charts list rank 1 at the top, so their category axes run from the last row up.
    QCOMPARE(categories(charts->haplotype_view), (QStringList{"GTG", "GCG", "ACG"}));
    QCOMPARE(categories(charts->diplotype_view),
             (QStringList{"GTG GTG", "GCG GTG", "GCG GCG", "ACG GTG", "ACG GCG", "ACG ACG"}));
    QCOMPARE(categories(charts->penetrance_view).size(),
             3);  // two classes and the keyed-in genotype
    QVERIFY(categories(charts->penetrance_view)[0].startsWith("G** を持たない場合"));

    const QList<QBarSet*> sets = bar_sets(charts->diplotype_view);
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[0]->label(), QString("G** を持たない場合"));
    QCOMPARE(sets[1]->label(), QString("G** を一つ以上持つ場合"));
    QCOMPARE(sets[0]->color(), QColor::fromRgb(class_colours[0]));
    QCOMPARE(sets[1]->color(), QColor::fromRgb(class_colours[1]));
    // ACG ACG (the last category) is class 0 only; the others class 1 only.
    const chart_data expected = make_chart_data(calculate_directly("DOMINANT"));
    QCOMPARE(sets[0]->at(5), expected.diplotype_probabilities[0]);
    QCOMPARE(sets[1]->at(5), 0.0);
    QCOMPARE(sets[0]->at(0), 0.0);
    QCOMPARE(sets[1]->at(0), expected.diplotype_probabilities[5]);

    c.button5->click();
    QCOMPARE(window->findChildren<ChartWindow*>().size(), 1);

    // Keyed in: every locus homozygous for the first allele, one diplotype.
    calculate(*window, {"0", "0", "0"});
    QCOMPARE(window->findChildren<ChartWindow*>().size(), 1);
    QCOMPARE(categories(charts->diplotype_view), QStringList{"ACG ACG"});
    QCOMPARE(bar_sets(charts->diplotype_view).size(), 1);
  }

  // Long lists are cut at chart_bar_limit bars (the title gives the full count), so that the
  // picture stays a sensible size; equal labels still get a bar each.
  void longAndRepeatedLabels() {
    chart_data data;
    for (int i = 0; i < 50; ++i) {
      data.haplotype_labels.push_back("H" + std::to_string(i));
      data.haplotype_frequencies.push_back(0.02);
    }
    data.diplotype_labels = {"AC AC", "AC AC", "AC GT"};  // a one-allele locus keyed in as unknown
    data.diplotype_probabilities = {0.5, 0.3, 0.2};
    data.diplotype_classes = {0, 0, 1};
    ChartWindow charts(desktop_);
    charts.show_data(data, QStringLiteral("x"));

    const QStringList haplotypes = categories(charts.haplotype_view);
    QCOMPARE(haplotypes.size(), chart_bar_limit);
    QCOMPARE(haplotypes.back(), QString("H0"));
    QCOMPARE(haplotypes.front(), QString("H%1").arg(chart_bar_limit - 1));
    QVERIFY2(charts.haplotype_view->chart()->title().contains("全 50 件"),
             qPrintable(charts.haplotype_view->chart()->title()));
    QCOMPARE(categories(charts.diplotype_view).size(), 3);
    QCOMPARE(bar_sets(charts.diplotype_view)[0]->count(), 3);
    QCOMPARE(bar_sets(charts.diplotype_view)[0]->label(),
             QString("クラス 0"));  // no model named it
    QCOMPARE(charts.render_image().height(),
             bar_chart_height(chart_bar_limit) + penetrance_chart_height + bar_chart_height(3));
  }

  // With an allele table each diplotype bar carries its allele names and class.
  void diplotypeBarsCarryTheirAlleleNames() {
    chart_data data;
    data.diplotype_labels = {"AC AC", "AC GT"};
    data.diplotype_probabilities = {0.6, 0.4};
    data.diplotype_classes = {0, 1};
    data.diplotype_names = {"X*1/*1", "X*1/未定義"};
    data.phenotype_classes = {"迅速型", "未定義"};
    ChartWindow charts(desktop_);
    charts.show_data(data, QStringLiteral("x"));
    QCOMPARE(categories(charts.diplotype_view), (QStringList{"AC GT  X*1/未定義 未定義", "AC AC  X*1/*1 迅速型"}));
  }

  void savingAsPngAndPdf() {
    const auto window = window_after_calculation();
    form_controls(*window).button5->click();
    auto* charts = window->findChild<ChartWindow*>();
    QVERIFY(charts != nullptr);
    const QString png = folder_->filePath("charts.png");
    const QString pdf = folder_->filePath("charts.pdf");

    desktop_.save_paths = {png, pdf};
    charts->png_button->click();
    charts->pdf_button->click();
    QCOMPARE(desktop_.save_requests.size(), std::size_t{2});
    QCOMPARE(desktop_.save_requests[0].filter, QString("PNG (*.png)"));
    QCOMPARE(desktop_.save_requests[1].filter, QString("PDF (*.pdf)"));
    QVERIFY(desktop_.messages.empty());

    // Three haplotype bars, the penetrance chart, six diplotype bars, one under the other.
    const QImage image(png);
    QVERIFY(!image.isNull());
    const int haplotype_chart = bar_chart_frame_height + 3 * bar_chart_row_height;
    const int diplotype_chart = bar_chart_frame_height + 6 * bar_chart_row_height;
    QCOMPARE(image.size(),
             QSize(chart_width, haplotype_chart + penetrance_chart_height + diplotype_chart));
    // The bar of ACG (frequency 0.42) crosses the middle of the haplotype chart's first row.
    int bar_pixels = 0;
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, 56) == QColor::fromRgb(0x4e79a7)) ++bar_pixels;
    QVERIFY2(bar_pixels > 100, qPrintable(QString::number(bar_pixels)));

    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.size() > 1000);
    QVERIFY(file.read(5) == "%PDF-");
    file.close();

    // Cancelled: nothing written, nothing said. A folder that does not exist: a message.
    charts->png_button->click();
    QVERIFY(desktop_.messages.empty());
    desktop_.save_paths = {folder_->filePath("no_such_folder/charts.png"),
                           folder_->filePath("no_such_folder/charts.pdf")};
    charts->png_button->click();
    charts->pdf_button->click();
    QCOMPARE(desktop_.messages.size(), std::size_t{2});
    QCOMPARE(desktop_.messages[0].text,
             messages::file_not_written(folder_->filePath("no_such_folder/charts.png")));
    QCOMPARE(desktop_.messages[1].text,
             messages::file_not_written(folder_->filePath("no_such_folder/charts.pdf")));

    const QString pdftotext = WFA::fixture::pdftotext_program();
    if (pdftotext.isEmpty()) QSKIP("pdftotext cannot run here (not installed, or a thread sanitizer build)");
    QProcess process;
    process.start(pdftotext, {"-enc", "UTF-8", pdf, "-"});
    QVERIFY(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* expected :
         {"与えられた集団におけるハプロタイプ頻度の推定結果", "GCG", "G** を一つ以上持つ場合",
          "遺伝形式：優性", "発症確率内訳", "ACG GTG", "遺伝子型が指定された検体の発症確率"})
      QVERIFY2(text.contains(QString::fromUtf8(expected)),
               qPrintable(QString::fromUtf8(expected) + "\n" + text));
    QCOMPARE(text.count(QChar('\f')), 3);  // one page per chart
  }
};

QTEST_MAIN(ChartsTest)
#include "charts_test.moc"
