// A patient's report from a batch: what it shows and in which order, the percentages, the named
// diplotype, the laboratory's fields and lines to fill, the breakdown over several pages with the
// rows the reporting cut leaves out, and its PDF made the same from the same report with the given
// creation time.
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
  r.description = "NAT2遺伝子型とイソニアジド副作用";
  r.date = "2025/12/06";
  r.version = "0.1";
  r.loci = {{"rs1801280", "T/C"}, {"rs1799929", "不明"}};
  r.risk = "0.3182";
  r.lower = "0.1512";
  r.upper = "0.5252";
  r.onset = 0.31818;
  r.onset_lower = 0.15125;
  r.onset_upper = 0.52524;
  r.cohort_rate = 49.0 / 600.0;
  r.diplotypes = static_cast<std::int32_t>(rows);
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

const FakeDesktop::drawn_text& largest_text(const FakeDesktop::page& page) {
  return *std::max_element(page.begin(), page.end(), [](const auto& a, const auto& b) { return a.points < b.points; });
}

FakeDesktop::page first_page(const velmora::patient_report& r) {
  FakeDesktop desktop;
  desktop.print(patient_report_job(r));
  return desktop.print_jobs[0][0];
}

// The PDF's text, pages ended by form feeds; empty when pdftotext cannot run here.
QString pdf_text(const QByteArray& pdf) {
  const QString pdftotext = WFA::fixture::pdftotext_program();
  if (pdftotext.isEmpty()) return {};
  QProcess process;
  process.start(pdftotext, {"-enc", "UTF-8", "-", "-"});
  process.write(pdf);
  process.closeWriteChannel();
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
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

    QCOMPARE(largest_text(page).text, QString("31.8 %"));
    const auto at = [&texts](const QString& text) {
      const auto found = texts.indexOf(text);
      if (found < 0) qWarning() << "not drawn:" << text << texts;
      return found;
    };
    const auto risk = at("31.8 %");
    QVERIFY(at("NAT2遺伝子型とイソニアジド副作用") < at("検体ID：P-7"));
    QVERIFY(at("検体ID：P-7") < risk && at("表現型：NAT2副作用") < risk);
    QVERIFY(risk < at("（95 % 信頼区間 15.1–52.5 %）"));
    // The values of the results table, and the cohort's rate named as such.
    QVERIFY(risk < at("結果表の値 0.3182（95%信頼区間 0.1512 - 0.5252）"));
    QVERIFY(risk < at("比較：データファイルの対象者の発症割合 8.2 %（発症 49 人、非発症 551 人。集団の発症率ではありません）"));
    QVERIFY(risk < at("rs1801280 T/C") && at("rs1801280 T/C") < at("rs1799929 不明"));
    QVERIFY(at("作成日 2025/12/06") >= 0 && at("Velmora 0.1") >= 0);
    // Breakdown rows in the risk text's columns: the class's penetrance, the probability, the
    // diplotype; all of them shown, so no line of omitted ones.
    const auto row = at("TC CC1");
    QVERIFY(at("TC CC0") > at("rs1799929 不明"));
    QCOMPARE(texts.mid(row - 2, 3), (QStringList{"0.3182", "0.2500", "TC CC1"}));
    QVERIFY(texts.filter("報告基準").isEmpty());
    QVERIFY(at("対象者：発症 49 人、非発症 551 人、不明 2 人") >= 0);
    QVERIFY(at("遺伝形式：優性　標的ハプロタイプ：T*") >= 0);
    QVERIFY(at("浸透率 T* を一つ以上持つ場合：0.3182（95%信頼区間 0.1512 - 0.5252、対象者 期待値 180.0 人）") >= 0);
    QVERIFY(risk < at("データファイルの対象者（発症の割合 0.0817）での値です。"));
    QVERIFY(at("データファイル：nat2_adr.txt") >= 0);
    QVERIFY(at("SHA-256：" + QString(64, 'a')) >= 0);
    // What the figure means, before the sign-off.
    const auto meaning = texts.indexOf(QRegularExpression(".*決めるものではありません.*"));
    QVERIFY(texts[meaning].contains("発症 49 人、非発症 551 人"));
    QVERIFY(meaning < at("コメント："));
    QCOMPARE(texts.last(), QString("1 / 1"));
  }

  // Percentages that keep a small risk from reading as none, and the prevalence the values are
  // carried to; the allele names and their class only when an allele table gave them.
  void percentsPrevalenceAndNamedAlleles() {
    struct {
      double onset, lower, upper, prevalence;
      const char *diplotype, *phenotype_class;
      QString risk, interval, prevalence_line;
    } cases[] = {
        {0.31818, 0.15125, 0.52524, 0.0, "", "", "31.8 %", "（95 % 信頼区間 15.1–52.5 %）", ""},
        {0.0040, 0.00099, 0.0126, 0.02, "NAT2*4/*6A", "中間型アセチル化", "0.40 %", "（95 % 信頼区間 0.10–1.3 %）",
         "集団の有病率 2 %：発症確率はこの有病率の集団に補正した値です"},
        {0.99996, 0.9, 1.0, 0.1, "*4/未定義", "未定義", "100.0 %", "（95 % 信頼区間 90.0–100.0 %）",
         "集団の有病率 10 %：発症確率はこの有病率の集団に補正した値です"},
    };
    for (const auto& c : cases) {
      velmora::patient_report r = report_of(2);
      r.onset = c.onset;
      r.onset_lower = c.lower;
      r.onset_upper = c.upper;
      r.prevalence = c.prevalence;
      r.diplotype_name = c.diplotype;
      r.phenotype_class = c.phenotype_class;
      const FakeDesktop::page page = first_page(r);
      const QStringList texts = FakeDesktop::texts(page);
      QCOMPARE(largest_text(page).text, c.risk);
      QVERIFY2(texts.contains(c.interval), qPrintable(texts.join("|")));
      QCOMPARE(texts.filter("集団の有病率").value(0), c.prevalence_line);
      QCOMPARE(texts.contains("内訳の発症確率は対象者での値です（有病率による補正前）"), c.prevalence > 0.0);
      const bool named = !r.diplotype_name.empty();
      QCOMPARE(texts.contains(QString("ディプロタイプ ") + c.diplotype), named);
      QCOMPARE(texts.contains(QString("推定表現型 ") + c.phenotype_class), named);
      QCOMPARE(texts.filter(QRegularExpression("^(ディプロタイプ|推定表現型) ")).size(), named ? 2 : 0);
    }
  }

  // Not estimable: 推定不能 and why in place of the number, and no number of the patient anywhere;
  // thinly informed: marked.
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
      const FakeDesktop::page page = first_page(r);
      const QStringList texts = FakeDesktop::texts(page);
      const bool withheld = !r.withheld.empty();
      QCOMPARE(largest_text(page).text, withheld ? QString("推定不能") : QString("31.8 %"));
      for (const char* number : {"31.8", "0.3182", "15.1", "52.5", "結果表の値"})
        QCOMPARE(texts.filter(number).isEmpty(), withheld);
      for (const std::string& line : {r.withheld, r.caution})
        if (!line.empty()) QVERIFY2(texts.contains(QString::fromStdString(line)), qPrintable(texts.join("|")));
      QVERIFY2(texts.contains(c.class_line), qPrintable(texts.join("|")));
      // The breakdown row of class 1 ("TC CC1") gives its penetrance, or says there is none.
      const auto row = texts.indexOf("TC CC1");
      QCOMPARE(texts[row - 2], withheld ? QString("推定不能") : QString("0.3182"));
    }
  }

  // The laboratory's fields where the settings give them; a label and a ruled line to fill in
  // where they do not.
  void settingsFieldsAndLinesToFill() {
    velmora::patient_report r = report_of(2);
    r.settings.laboratory = "臨床検査センター";
    r.settings.method = "PCR-RFLP法";
    r.settings.approved_by = "承認 花子";
    FakeDesktop desktop;
    desktop.print(patient_report_job(r));
    const FakeDesktop::page& page = desktop.print_jobs[0][0];
    const QStringList texts = FakeDesktop::texts(page);
    const struct {
      QString label;
      QString value;  // empty: a line to fill
    } fields[] = {{"検査施設", "臨床検査センター"}, {"所在地", ""},      {"検査法", "PCR-RFLP法"},
                  {"検体", ""},                     {"コメント", ""},    {"確認者", ""},
                  {"承認者", "承認 花子"}};
    for (const auto& f : fields) {
      const auto at = texts.indexOf(f.label + "：");
      QVERIFY2(at >= 0, qPrintable(f.label));
      const FakeDesktop::drawn_text& label = page[static_cast<std::size_t>(at)];
      const bool ruled = std::any_of(desktop.rules.begin(), desktop.rules.end(), [&label](const QLine& l) {
        return l.y1() == l.y2() && l.y1() == label.y + 15 && l.x1() == label.x + 80 && l.x2() > l.x1() + 100;
      });
      QCOMPARE(ruled, f.value.isEmpty());
      if (!f.value.isEmpty()) {
        QCOMPARE(page[static_cast<std::size_t>(at) + 1].text, f.value);
        QCOMPARE(page[static_cast<std::size_t>(at) + 1].y, label.y);
      }
    }
    // The laboratory's lines under the sample, the sign-off at the end.
    QVERIFY(texts.indexOf("表現型：NAT2副作用") < texts.indexOf("検査施設："));
    QVERIFY(texts.indexOf("検体：") < texts.indexOf("31.8 %"));
    QVERIFY(texts.indexOf("データファイル：nat2_adr.txt") < texts.indexOf("確認者："));
  }

  // Every row of a long breakdown, over as many pages as it takes, each page numbered and naming
  // the sample, nothing below the margin; the rows under the reporting cut are counted.
  void aLongBreakdownGoesOnOverPages() {
    velmora::patient_report r = report_of(150);
    r.diplotypes = 162;
    FakeDesktop desktop;
    desktop.print(patient_report_job(r));
    const std::vector<FakeDesktop::page>& pages = desktop.print_jobs[0];
    const int n = static_cast<int>(pages.size());
    QVERIFY(n >= 3);
    QStringList rows;
    for (int p = 0; p < n; ++p) {
      const QStringList texts = FakeDesktop::texts(pages[static_cast<std::size_t>(p)]);
      QCOMPARE(texts.last(), QString("%1 / %2").arg(p + 1).arg(n));
      if (p > 0) QCOMPARE(texts.first(), QString("検体ID：P-7　表現型：NAT2副作用（続き）"));
      for (const auto& d : pages[static_cast<std::size_t>(p)])
        QVERIFY2(d.y + 12 < 1100 || d.text == texts.last(), qPrintable(d.text));
      rows += texts.filter(QRegularExpression("^TC CC\\d+$"));
    }
    QCOMPARE(rows.size(), 150);
    for (int i = 0; i < 150; ++i) QCOMPARE(rows[i], QString("TC CC%1").arg(i));
    QVERIFY(FakeDesktop::texts(pages[1]).contains("ディプロタイプ内訳（続き）"));
    int omitted = 0;
    for (const auto& page : pages)
      omitted += static_cast<int>(FakeDesktop::texts(page).count("報告基準 (0.005 %) 未満の 12 個のディプロタイプは省略（全 162 個）"));
    QCOMPARE(omitted, 1);
  }

  // The same PDF from the same report; read back, one page for a short breakdown, several
  // numbered pages for a long one.
  void thePdfIsTheSameFromTheSameReport() {
    const print_job job = patient_report_job(report_of(2));
    const QByteArray first = report_pdf_bytes(job, "P-7", 1765000000);
    QVERIFY(first.startsWith("%PDF-"));
    QVERIFY(first.contains("/CreationDate (D:20251206054640Z)"));
    QCOMPARE(report_pdf_bytes(job, "P-7", 1765000000), first);
    QVERIFY(report_pdf_bytes(job, "P-7", 1765000060) != first);

    const QString text = pdf_text(first);
    if (text.isEmpty()) QSKIP("pdftotext cannot run here (not installed, or a thread sanitizer build)");
    for (const char* piece : {"検体ID：P-7", "31.8 %", "15.1–52.5 %", "0.3182", "rs1801280", "8.2 %"})
      QVERIFY2(text.contains(piece), qPrintable(text));
    // pdftotext drops the narrow blanks around the page number's slash.
    const auto page_number = [](qsizetype page, qsizetype pages) {
      return QRegularExpression(QString("\\b%1 ?/ ?%2\\b").arg(page).arg(pages));
    };
    QVERIFY(text.contains(page_number(1, 1)));
    QCOMPARE(text.count(QChar('\f')), 1);  // one page

    velmora::patient_report long_one = report_of(150);
    long_one.diplotypes = 151;
    const QString pages = pdf_text(report_pdf_bytes(patient_report_job(long_one), "P-7", 1765000000));
    const auto n = pages.count(QChar('\f'));
    QVERIFY2(n >= 3, qPrintable(pages));
    QVERIFY(pages.contains(page_number(2, n)) && pages.contains(page_number(n, n)) && pages.contains("TC CC149"));
    QVERIFY(pages.contains("報告基準 (0.005 %) 未満の 1 個のディプロタイプは省略"));
  }
};

QTEST_MAIN(PatientReportPageTest)
#include "patient_report_page_test.moc"
