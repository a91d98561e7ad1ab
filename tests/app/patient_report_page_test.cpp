// A patient's report page from a batch: what it shows and in which order, the breakdown's cut,
// and its PDF made the same from the same report with the given creation time.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "fake_desktop.h"
#include "patient_report_page.h"
#include "report_painter.h"
#include "window_fixture.h"

using namespace WFA;

namespace {

// Two loci, a dominant model and `rows` breakdown rows.
velmora::patient_report report_of(std::size_t rows) {
  velmora::patient_report r;
  r.file = "P-7.pdf";
  r.sample_id = "P-7";
  r.phenotype = "NAT2副作用";
  r.date = "2025/12/06";
  r.version = "0.1";
  r.loci = {{"rs1801280", "T/C"}, {"rs1799929", "不明"}};
  r.risk = "0.3182";
  r.lower = "0.1512";
  r.upper = "0.5252";
  velmora::chart_data& f = r.figures;
  f.model = "遺伝形式：優性";
  f.target = "T*";
  f.penetrance_labels = {"T* を持たない場合", "T* を一つ以上持つ場合"};
  f.penetrances = {0.0727, 0.3182};
  f.penetrance_lower = {0.0534, 0.1512};
  f.penetrance_upper = {0.0957, 0.5252};
  f.penetrance_subjects = {420.0, 180.0};
  f.penetrance_affected = {30.0, 19.0};
  f.affected = 49;
  f.unaffected = 551;
  f.unknown_phenotype = 2;
  for (std::size_t i = 0; i < rows; ++i) {
    f.diplotype_labels.push_back("TC CC" + std::to_string(i));
    f.diplotype_probabilities.push_back(0.5 / static_cast<double>(i + 1));
    f.diplotype_classes.push_back(static_cast<int>(i % 2));
  }
  f.subject_risk = 0.3182;
  f.subject_risk_lower = 0.1512;
  f.subject_risk_upper = 0.5252;
  r.basis = "データファイルの対象者（発症の割合 0.0817）での値です。";
  r.data_file = "nat2_adr.txt";
  r.data_sha256 = std::string(64, 'a');
  return r;
}

// The report of a keyed-in carrier when `carriers` expected subjects carry the target.
velmora::patient_report carrier_report(double carriers) {
  velmora::patient_report r = report_of(2);
  r.figures.penetrance_subjects = {600.0 - carriers, carriers};
  return r;
}

}  // namespace

class PatientReportPageTest : public QObject {
  Q_OBJECT

 private slots:
  void theRiskComesFirstAndLargest() {
    FakeDesktop desktop;
    desktop.print(patient_report_job(report_of(3)));
    QCOMPARE(desktop.print_jobs.size(), std::size_t{1});
    QCOMPARE(desktop.print_jobs[0].size(), std::size_t{1});  // one page
    const FakeDesktop::page& page = desktop.print_jobs[0][0];
    const QStringList texts = FakeDesktop::texts(page);

    const auto largest = std::max_element(page.begin(), page.end(), [](const auto& a, const auto& b) {
      return a.points < b.points;
    });
    QCOMPARE(largest->text, QString("0.3182"));
    const auto at = [&texts](const QString& text) {
      const auto found = texts.indexOf(text);
      if (found < 0) qWarning() << "not drawn:" << text << texts;
      return found;
    };
    const auto risk = at("0.3182");
    QVERIFY(at("検体ID：P-7") < risk && at("表現型：NAT2副作用") < risk);
    QVERIFY(risk < at("95%信頼区間 0.1512 - 0.5252"));
    QVERIFY(risk < at("rs1801280 T/C") && at("rs1801280 T/C") < at("rs1799929 不明"));
    QVERIFY(at("作成日 2025/12/06") >= 0 && at("Velmora 0.1") >= 0);
    // Breakdown rows in the risk text's columns: the class's penetrance, the probability, the
    // diplotype.
    const auto row = at("TC CC1");
    QVERIFY(at("TC CC0") > at("rs1799929 不明"));
    QCOMPARE(texts.mid(row - 2, 3), (QStringList{"0.3182", "0.2500", "TC CC1"}));
    QVERIFY(at("対象者：発症 49 人、非発症 551 人、不明 2 人") >= 0);
    QVERIFY(at("遺伝形式：優性　標的ハプロタイプ：T*") >= 0);
    QVERIFY(at("浸透率 T* を一つ以上持つ場合：0.3182（95%信頼区間 0.1512 - 0.5252、対象者 期待値 180.0 人）") >= 0);
    QVERIFY(risk < at("データファイルの対象者（発症の割合 0.0817）での値です。"));
    QVERIFY(at("データファイル：nat2_adr.txt") >= 0);
    QVERIFY(at("SHA-256：" + QString(64, 'a')) >= 0);
    QVERIFY(texts.last().contains("発症 49 人、非発症 551 人"));
    QVERIFY(texts.last().contains("決めるものではありません"));
  }

  // Not estimable: 推定不能 and why in place of the number; thinly informed: marked.
  void aClassNobodyInformsIsNoNumber() {
    struct {
      double carriers;
      const char* withheld;
      const char* caution;
      QString class_line;
    } cases[] = {
        {0.0, "この検体の内訳が含む群は推定できません。", "",
         "浸透率 T* を一つ以上持つ場合：推定不能（対象者 期待値 0.0 人）"},
        {3.0, "", "注意：少数の対象者にもとづく推定です。",
         "浸透率 T* を一つ以上持つ場合：0.3182（95%信頼区間 0.1512 - 0.5252、対象者 期待値 3.0 人、少数）"},
    };
    for (const auto& c : cases) {
      velmora::patient_report r = carrier_report(c.carriers);
      r.withheld = c.withheld;
      r.caution = c.caution;
      FakeDesktop desktop;
      desktop.print(patient_report_job(r));
      const FakeDesktop::page& page = desktop.print_jobs[0][0];
      const QStringList texts = FakeDesktop::texts(page);
      const auto largest = std::max_element(page.begin(), page.end(), [](const auto& a, const auto& b) {
        return a.points < b.points;
      });
      const bool withheld = !r.withheld.empty();
      QCOMPARE(largest->text, withheld ? QString("推定不能") : QString("0.3182"));
      QCOMPARE(texts.contains("95%信頼区間 0.1512 - 0.5252"), !withheld);
      for (const std::string& line : {r.withheld, r.caution})
        if (!line.empty()) QVERIFY2(texts.contains(QString::fromStdString(line)), qPrintable(texts.join("|")));
      QVERIFY2(texts.contains(c.class_line), qPrintable(texts.join("|")));
      // The breakdown row of class 1 ("TC CC1") gives its penetrance, or says there is none.
      const auto row = texts.indexOf("TC CC1");
      QCOMPARE(texts[row - 2], withheld ? QString("推定不能") : QString("0.3182"));
    }
  }

  void aLongBreakdownIsCut() {
    FakeDesktop desktop;
    desktop.print(patient_report_job(report_of(report_breakdown_rows + 3)));
    const QStringList texts = FakeDesktop::texts(desktop.print_jobs[0][0]);
    QCOMPARE(texts.filter(QRegularExpression("^TC CC\\d+$")).size(), int(report_breakdown_rows));
    QVERIFY(texts.contains(QString("ほか 3 件のディプロタイプ（全 %1 件）").arg(report_breakdown_rows + 3)));
  }

  void thePdfIsTheSameFromTheSameReport() {
    const print_job job = patient_report_job(report_of(2));
    const QByteArray first = report_pdf_bytes(job, "P-7", 1765000000);
    QVERIFY(first.startsWith("%PDF-"));
    QVERIFY(first.contains("/CreationDate (D:20251206054640Z)"));
    QCOMPARE(report_pdf_bytes(job, "P-7", 1765000000), first);
    QVERIFY(report_pdf_bytes(job, "P-7", 1765000060) != first);

    const QString pdftotext = WFA::fixture::pdftotext_program();
    if (pdftotext.isEmpty()) QSKIP("pdftotext cannot run here (not installed, or a thread sanitizer build)");
    QProcess process;
    process.start(pdftotext, {"-enc", "UTF-8", "-", "-"});
    process.write(first);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(text.contains("検体ID：P-7") && text.contains("0.3182") && text.contains("rs1801280"),
             qPrintable(text));
    QCOMPARE(text.count(QChar('\f')), 1);  // one page
  }
};

QTEST_MAIN(PatientReportPageTest)
#include "patient_report_page_test.moc"
